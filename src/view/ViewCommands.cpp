/*
 * Changes the view state in answer to key and mouse commands: horizontal zoom and pan work on the
 * samples per column and the window start, vertical ones on the zoom step and level offset. The
 * key zooms change the step first and then recentre on the active mark, while the mouse commands
 * set the window start through PlaceWindow, which clamps it to the trace. Whichever path moves the
 * window also recomputes both mark columns, since these are derived from the mark samples.
 * Vertical centring reads the cached column levels, so it depends on these having been computed
 * for the current window.
 */
#include "view/ViewCommands.h"

#include "platform/MessageSink.h"
#include "store/WaveStore.h"
#include "view/EventTable.h"
#include "view/ViewState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace otdr {

namespace {

// The offset moves without limit but may not wrap round.
void ShiftLevelOffset(ViewState& view, std::int64_t delta)
{
    // The sum is formed in 64 bits because a signed 32-bit overflow would be undefined before the
    // clamp could act.
    const std::int64_t v = static_cast<std::int64_t>(view.m_nLevelOffset) + delta;
    view.m_nLevelOffset = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Puts the window start at xs, kept within the trace, and the mark columns on their samples.
void PlaceWindow(ViewState& view, const WaveStore& store, std::int64_t xs)
{
    const std::int64_t n = ViewPointCount(store);
    const std::int64_t s = std::max(1, view.m_nSamplesPerColumn);
    // When the window is wider than the trace the difference is negative, and the only start left
    // is 0.
    const std::int64_t last = std::max<std::int64_t>(0, n - s * view.m_nColumnCount);
    xs = std::clamp<std::int64_t>(xs, 0, last);
    view.m_nStartSample = static_cast<std::int32_t>(xs);
    for (int m = 0; m < 2; ++m)
        view.m_nMarkColumn[m] = static_cast<std::int32_t>((static_cast<std::int64_t>(view.m_nMarkSample[m]) - xs) / s);
}

}  // namespace

bool ZoomAcrossAt(ViewState& view, const WaveStore& store, int column, bool in, MessageSink& sink)
{
    const std::int64_t n = ViewPointCount(store);
    const int c = std::clamp(column, 0, std::max(0, view.m_nColumnCount - 1));
    // The anchor has to be taken before the zoom, which changes both the window start and the
    // samples per column. The point count is at least 1, so the upper bound n - 1 is never below
    // 0.
    const std::int64_t anchor = std::clamp<std::int64_t>(
        view.m_nStartSample + std::int64_t{c} * std::max(1, view.m_nSamplesPerColumn), 0, n - 1);
    const bool ok = in ? ExpandHorizontally(view, store, sink) : CompressHorizontally(view, store, sink);
    if (!ok)
        return false;
    // Replaces the centring just done by the key command: with the new step, the anchor sample
    // falls back under column c unless the clamp at a trace end shifts it.
    PlaceWindow(view, store, anchor - std::int64_t{c} * std::max(1, view.m_nSamplesPerColumn));
    return true;
}

bool PanAcross(ViewState& view, const WaveStore& store, int columns)
{
    const std::int32_t before = view.m_nStartSample;
    PlaceWindow(view, store, before - std::int64_t{columns} * std::max(1, view.m_nSamplesPerColumn));
    // False at a trace end, where the clamp leaves the start as it was and no repaint is needed.
    return view.m_nStartSample != before;
}

int HeightToLevel(const ViewState& view, int h)
{
    const double scale = std::ldexp(1.0, std::clamp(view.m_nVerticalZoom, 0, 4));
    const double ht = std::max(1, LevelRangeHeight(view));
    // With 500 pixels of level range, step 0 and offset 0, h = 100 gives 100 * 50000 / 500 =
    // 10000, that is 10 dB.
    const double level = view.m_nLevelOffset + h * 50.0 * 1000 / (scale * ht);
    return static_cast<int>(std::clamp(std::round(level), -2e9, 2e9));
}

bool ZoomToRectangle(ViewState& view, const WaveStore& store, int c0, int c1, int low, int high)
{
    const int p = std::max(1, view.m_nColumnCount);
    if (c1 < c0)
        std::swap(c0, c1);
    if (high < low)
        std::swap(low, high);
    c0 = std::clamp(c0, 0, p - 1);
    c1 = std::clamp(c1, 0, p - 1);
    if (c1 == c0)
        return false;  // a click, not a band
    const std::int64_t s = std::max(1, view.m_nSamplesPerColumn);
    // Start and width of the band in samples, worked out with the old samples per column before
    // that value is overwritten below.
    const std::int64_t first = view.m_nStartSample + c0 * s;
    const std::int64_t span = (c1 - c0) * s;
    // The key steps are the powers of two below Smax, and Smax itself.
    const int smax = std::max(1, view.m_nFullSamplesPerColumn);
    std::int64_t step = 1;
    // With 600 columns and a band of 1600 samples, steps 1 and 2 show 600 and 1200, so step 4 with
    // 2400 is chosen. The loop may pass smax when that is no power of two; the min below brings it
    // back.
    while (step * p < span && step < smax)
        step *= 2;
    view.m_nSamplesPerColumn = static_cast<std::int32_t>(std::min<std::int64_t>(step, smax));
    PlaceWindow(view, store, first);

    // 50 dB over the level range at step 0, halved with each step.
    int vz = 0;
    // A band of 10000 (10 dB) fits in 25000 and 12500 but not in 6250, so vz ends at 2.
    while (vz < 4 && (50000 >> (vz + 1)) >= high - low)
        ++vz;
    view.m_nVerticalZoom = vz;
    view.m_nLevelOffset = low;
    return true;
}

bool InitView(ViewState& view, const WaveStore& store)
{
    const double n = ViewPointCount(store);
    // Marks are placed in proportion to the whole trace: sample 3000 of 6000 over 600 columns
    // gives column 300.
    for (int m = 0; m < 2; ++m)
        view.m_nMarkColumn[m] =
            static_cast<std::int32_t>(view.m_nMarkSample[m] * static_cast<double>(view.m_nColumnCount) / n);
    view.m_nSamplesPerColumn = view.m_nFullSamplesPerColumn;
    view.m_nStartSample = 0;
    view.m_nVerticalZoom = 0;
    // Traces of other makers may lie above the 50 dB of the full height; they would be drawn
    // as a flat line along the top.
    view.m_nFullLevelOffset = FullViewLevelOffset(store);
    view.m_nLevelOffset = view.m_nFullLevelOffset;
    return true;
}

bool ExpandHorizontally(ViewState& view, const WaveStore& store, MessageSink& sink)
{
    int& s = view.m_nSamplesPerColumn;
    const int smax = view.m_nFullSamplesPerColumn;
    if (s < smax) {
        s = s / 2;
    } else {
        // From the full view the first step goes to the power of two just below Smax.
        for (int n = 1; n <= 19; ++n) {
            // For smax = 20 the loop stops at 32 and takes 16; for smax = 32 it also takes 16.
            // Later halvings then stay on powers of two.
            if ((1 << n) >= smax) {
                s = 1 << (n - 1);
                break;
            }
        }
    }
    if (s <= 1)
        s = 1;
    return CenterViewOnActiveMark(view, store, "error 22", false, sink);
}

bool CompressHorizontally(ViewState& view, const WaveStore& store, MessageSink& sink)
{
    int& s = view.m_nSamplesPerColumn;
    s = std::max(1, s) * 2;
    // The last doubling may overshoot, as from 16 to 32 with a full view of 20, so it is capped
    // there.
    if (s >= view.m_nFullSamplesPerColumn)
        s = view.m_nFullSamplesPerColumn;
    return CenterViewOnActiveMark(view, store, "error 23", true, sink);
}

bool CenterViewOnActiveMark(
    ViewState& view, const WaveStore& store, std::string_view secondMessage, bool compress, MessageSink& sink)
{
    const std::int64_t n = ViewPointCount(store);
    const std::int64_t s = std::max(1, view.m_nSamplesPerColumn);
    const std::int64_t p = view.m_nColumnCount;
    const int active = view.m_nActiveMark == 0 ? 0 : 1;
    const std::int64_t m = view.m_nMarkSample[active];

    const std::int64_t half = (s * p) / 2;
    std::int64_t xs = 0;
    std::int64_t col = 0;
    // Three cases, shown for n = 10000, s = 4, p = 600 and so half = 1200. Mark 500 is too near
    // the start: window at 0, column 125. Mark 5000 is centred: window at 3800, column 300. Mark
    // 9500 is too near the end: window at 7600, column 475.
    if (m - half < 0) {
        xs = 0;
        col = m / s;
    } else if (n - m > half) {
        xs = m - half;
        col = p / 2;
    } else {
        // Negative when the window is wider than the trace; without compress that value is kept
        // and reported below.
        xs = n - s * p;
        if (compress && xs < 0)
            xs = 0;
        col = (m - xs) / s;
    }
    const std::int64_t other = view.m_nMarkSample[1 - active];
    view.m_nMarkColumn[active] = static_cast<std::int32_t>(col);
    view.m_nMarkColumn[1 - active] = static_cast<std::int32_t>((other - xs) / s);
    view.m_nStartSample = static_cast<std::int32_t>(xs);

    // The view has already been updated here, so a false result means a message was shown, not
    // that the old view was restored.
    if (view.m_nMarkSample[0] >= n) {
        sink.Show("error 1");
        return false;
    }
    if (view.m_nMarkSample[1] >= n) {
        sink.Show(std::string(secondMessage));
        return false;
    }
    if (view.m_nStartSample < 0) {
        sink.Show("X_Start can not < 0");
        return false;
    }
    return true;
}

bool ExpandVertically(ViewState& view, const WaveStore& store, MessageSink& sink)
{
    if (view.m_nVerticalZoom >= 4)
        return false;
    // The step changes before the centring because the offset depends on the new scale; it stays
    // changed even if the centring fails.
    ++view.m_nVerticalZoom;
    return CenterLevelOnActiveMark(view, store, "V-Zoom In Failed!", sink);
}

bool CompressVertically(ViewState& view, const WaveStore& store, MessageSink& sink)
{
    if (view.m_nVerticalZoom <= 0)
        return false;
    --view.m_nVerticalZoom;
    return CenterLevelOnActiveMark(view, store, "V-Zoom Out Failed!", sink);
}

bool CenterLevelOnActiveMark(ViewState& view, const WaveStore& store, std::string_view message, MessageSink& sink)
{
    const int c = view.m_nMarkColumn[view.m_nActiveMark == 0 ? 0 : 1];
    if (c < 0 || c >= view.m_nColumnCount) {
        sink.Show(std::string(message));
        return false;
    }
    const std::int64_t x = std::int64_t{1} << std::clamp(view.m_nVerticalZoom, 0, 4);
    const auto lvl =
        static_cast<std::uint32_t>(CachedColumnLevel(view, std::min<int>(store.m_nCurWave, MaxWaves - 1), c));
    // 25000 / x is half the visible level range. At x = 2, level 30000 gives offset 30000 - 12500
    // = 17500, while level 12500 or lower keeps offset 0.
    if (lvl * x <= 25000)
        view.m_nLevelOffset = 0;
    else
        view.m_nLevelOffset =
            static_cast<std::int32_t>(lvl - static_cast<std::int64_t>(25.0 / static_cast<double>(x) * 1000));
    return true;
}

bool MoveTraceUp(ViewState& view)
{
    // Heights are measured from the offset, so lowering it by 1000 raises the curve by 1 dB.
    ShiftLevelOffset(view, -1000);
    return true;
}

bool MoveTraceDown(ViewState& view)
{
    ShiftLevelOffset(view, 1000);
    return true;
}

bool ChangeWave(ViewState& view, WaveStore& store, const TestHeader& header)
{
    if (!SwitchToNextWave(store, header))
        return false;
    view.m_nSelectedRow = 0;
    // Follows the switch because the marks are placed for the wave that is now current.
    PlaceMarksAfterFill(view, store);
    return true;
}

}  // namespace otdr
