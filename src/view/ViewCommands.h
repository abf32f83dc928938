#pragma once

#include <string_view>

namespace otdr {

class MessageSink;
struct TestHeader;
struct ViewState;
struct WaveStore;

// The view commands of the main window. Each changes the view state and answers whether the
// plot area is to be repainted.

/// Init: full view, no vertical zoom or offset; the marks keep their samples.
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

/// Change wave: the next loaded wave becomes current (nothing with fewer than two waves in the
/// header). Resets the selected row and places the marks on the new wave's first and last events;
/// the caller refills the panels and the event table.
bool ChangeWave(ViewState& view, WaveStore& store, const TestHeader& header);

}  // namespace otdr
