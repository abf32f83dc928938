#pragma once

#include <string_view>

namespace otdr {

class MessageSink;
struct TestHeader;
struct ViewState;
struct WaveStore;

// The view commands of the main window. Each changes the view state and answers whether the
// plot area is to be repainted.

/// Init: full view, no vertical zoom, the level offset of the full view; the marks keep their
/// samples.
bool InitView(ViewState& view, const WaveStore& store);

/// Horizontal expand ("Horizon Zoom out"): half as many samples per column, around the active mark.
bool ExpandHorizontally(ViewState& view, const WaveStore& store, MessageSink& sink);

/// Horizontal compress ("Horizon Zoom in"): twice as many samples per column, up to the full view.
bool CompressHorizontally(ViewState& view, const WaveStore& store, MessageSink& sink);

/// Moves the window so that the active mark shows, centred where the trace allows. secondMessage
/// is the text shown when mark B lies past the trace; compress keeps the window start at 0 or more.
bool CenterViewOnActiveMark(
    ViewState& view, const WaveStore& store, std::string_view secondMessage, bool compress, MessageSink& sink);

/// Vertical expand ("Vertical Zoom out"): the level scale doubles, up to step 4.
bool ExpandVertically(ViewState& view, const WaveStore& store, MessageSink& sink);

/// Vertical compress ("Vertical Zoom in"): the level scale halves, down to step 0.
bool CompressVertically(ViewState& view, const WaveStore& store, MessageSink& sink);

/// Puts the active mark's level at half the plot height, or the offset at 0 when the level
/// fits; message is shown when the active mark is outside the visible columns.
bool CenterLevelOnActiveMark(ViewState& view, const WaveStore& store, std::string_view message, MessageSink& sink);

/// Move Up: the trace is drawn 1 dB higher.
bool MoveTraceUp(ViewState& view);

/// Move Down: the trace is drawn 1 dB lower.
bool MoveTraceDown(ViewState& view);

// The mouse in the plot. Each takes the zoom steps of the key commands, so the view never
// reaches a state the keys could not give, and keeps the marks on their samples.

/// Wheel across: one Horizontal expand (in) or compress step, keeping the sample under column
/// `column` under it instead of centring the active mark.
bool ZoomAcrossAt(ViewState& view, const WaveStore& store, int column, bool in, MessageSink& sink);

/// Drag across: the window moves by `columns` columns (positive: toward the trace start),
/// within the trace.
bool PanAcross(ViewState& view, const WaveStore& store, int columns);

/// Rubber band over columns c0..c1 and levels low..high (0.001 dB): the smallest key zoom step
/// that still shows the whole band across, starting at its left edge, and the largest vertical
/// step that still shows its levels, with its low level on the baseline.
bool ZoomToRectangle(ViewState& view, const WaveStore& store, int c0, int c1, int low, int high);

/// The level (0.001 dB) drawn h pixels above the baseline: the inverse of LevelToHeight.
int HeightToLevel(const ViewState& view, int h);

/// Change wave: the next loaded wave becomes current (nothing with fewer than two waves in the
/// header). Resets the selected row and places the marks on the new wave's first and last events;
/// the caller refills the panels and the event table.
bool ChangeWave(ViewState& view, WaveStore& store, const TestHeader& header);

}  // namespace otdr
