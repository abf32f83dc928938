#pragma once

#include <cstdint>

namespace otdr {

class MessageSink;
struct ViewState;
struct WaveStore;

/// What a left click in the main window did.
struct PlotClick
{
    bool m_bInPlot = false;  // the click fell on the trace and was taken; otherwise pass it on
    bool m_bRepaint = false;
};

/// A left click at (x, y) in client coordinates places the active mark on that column; the
/// other mark follows when the two would cross. "Error 21" when the sample cannot be brought
/// inside the trace.
PlotClick ClickPlot(ViewState& view, const WaveStore& store, int x, int y, MessageSink& sink);

/// Move Left: the active mark one column left, down to sample 0. Answers whether to repaint.
bool MoveMarkLeft(ViewState& view);

/// Move Right: the active mark one column right, up to the last column.
bool MoveMarkRight(ViewState& view, const WaveStore& store);

/// Change AB: the other mark becomes active; when zoomed in with a mark off the plot, the view
/// scrolls to show the newly active one.
bool ChangeActiveMark(ViewState& view, const WaveStore& store);

/// Places A on first and B on second when second lies after first and inside the trace (pass
/// −1 for no second), otherwise only the active mark on first; scrolls the view when the active
/// mark falls off the plot. The caller repaints.
void PlaceMarksAt(ViewState& view, const WaveStore& store, int first, int second);

}  // namespace otdr
