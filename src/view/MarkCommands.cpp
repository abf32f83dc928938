/*
 * Places and moves the two plot marks for clicks, step commands and direct sample positions. Each
 * mark is held twice, as a plot column and as a trace sample, normally tied by sample = column ×
 * samples per column + start sample. ChangeActiveMark and PlaceMarksAt may scroll by choosing a
 * new start sample, and then work out both columns again. Where a moved mark would pass the other,
 * Follow brings the other along, so that mark 0 stays at or before mark 1. Nothing is drawn here:
 * the caller repaints.
 */
#include "view/MarkCommands.h"

#include "platform/MessageSink.h"
#include "store/WaveStore.h"
#include "view/ViewState.h"

#include <algorithm>

namespace otdr {

namespace {

int Active(const ViewState& view)
{
    return view.m_nActiveMark == 0 ? 0 : 1;
}

// Limits at 0 before the cast, since a negative value would wrap to a huge unsigned sample.
// PlaceMarksAt gets −1 for a trace without points.
std::uint32_t ToSample(std::int64_t sample)
{
    return static_cast<std::uint32_t>(std::max<std::int64_t>(sample, 0));
}

// One mark takes the other's column and sample.
void Follow(ViewState& view, int follower, int leader)
{
    view.m_nMarkColumn[follower] = view.m_nMarkColumn[leader];
    view.m_nMarkSample[follower] = view.m_nMarkSample[leader];
}

}  // namespace

PlotClick ClickPlot(ViewState& view, const WaveStore& store, int x, int y, MessageSink& sink)
{
    PlotClick click;
    if (!(x > 12 && x < view.m_nPlotWidth - 28 && y > 82 && y < view.m_nPlotHeight + 17))
        return click;
    click.m_bInPlot = true;

    const std::int64_t n = ViewPointCount(store);
    const std::int64_t s = std::max(1, view.m_nSamplesPerColumn);
    const std::int64_t p = view.m_nColumnCount;
    const int a = Active(view);
    // Column 0 is drawn at x = 13. With 4 samples per column and a start sample of 1000, a click
    // at x = 113 gives column 100 and sample 1400.
    std::int64_t c = x - 13;
    if (c >= p)
        c = p - 1;
    std::int64_t sample = c * s + view.m_nStartSample;
    // The clicked column lies past the end of the trace. The view goes back to sample 0 and the
    // mark to the last column: 500 columns of 4 samples give sample 1996. If even that is outside
    // the trace, the check below reports it.
    if (sample >= n) {
        c = p - 1;
        view.m_nStartSample = 0;
        sample = (p - 1) * s;
    }
    view.m_nMarkColumn[a] = static_cast<std::int32_t>(c);
    view.m_nMarkSample[a] = ToSample(sample);
    if (a == 0 && view.m_nMarkColumn[1] < view.m_nMarkColumn[0])
        Follow(view, 1, 0);
    if (a == 1 && view.m_nMarkColumn[0] > view.m_nMarkColumn[1])
        Follow(view, 0, 1);

    if (sample >= n) {
        sink.Show("Error 21");
        return click;
    }
    click.m_bRepaint = true;
    return click;
}

bool MoveMarkLeft(ViewState& view)
{
    const int a = Active(view);
    if (view.m_nMarkSample[a] == 0)
        return false;
    const auto s = static_cast<std::uint32_t>(std::max(1, view.m_nSamplesPerColumn));
    --view.m_nMarkColumn[a];
    // Less than one step is left, so subtracting would wrap the unsigned sample: sample 3 with a
    // step of 4 stops at 0.
    if (view.m_nMarkSample[a] < s) {
        view.m_nMarkSample[a] = 0;
        view.m_nMarkColumn[a] = 0;
    } else {
        view.m_nMarkSample[a] -= s;
    }
    if (a == 1 && view.m_nMarkColumn[0] > view.m_nMarkColumn[1])
        Follow(view, 0, 1);
    return true;
}

bool MoveMarkRight(ViewState& view, const WaveStore& store)
{
    const int a = Active(view);
    if (view.m_nMarkColumn[a] >= view.m_nColumnCount - 1)
        return false;
    const auto n = static_cast<std::uint32_t>(ViewPointCount(store));
    const auto s = static_cast<std::uint32_t>(std::max(1, view.m_nSamplesPerColumn));
    view.m_nMarkSample[a] += s;
    ++view.m_nMarkColumn[a];
    // Stops one step before the end: 1000 points with a step of 8 give sample 992. A trace no
    // longer than one step gives 0, because n − s would wrap.
    if (view.m_nMarkSample[a] >= n) {
        view.m_nMarkColumn[a] = view.m_nColumnCount - 1;
        view.m_nMarkSample[a] = n > s ? n - s : 0;
    }
    if (a == 0 && view.m_nMarkColumn[0] > view.m_nMarkColumn[1])
        Follow(view, 1, 0);
    return true;
}

bool ChangeActiveMark(ViewState& view, const WaveStore& store)
{
    view.m_nActiveMark = view.m_nActiveMark == 0 ? 1 : 0;
    const int x = Active(view);
    const int y = 1 - x;
    const std::int64_t s = std::max(1, view.m_nSamplesPerColumn);
    const std::int64_t p = view.m_nColumnCount;
    if (s < view.m_nFullSamplesPerColumn && (view.m_nMarkColumn[0] <= 0 || view.m_nMarkColumn[1] >= p)) {
        const std::int64_t n = ViewPointCount(store);
        const std::int64_t xs = view.m_nStartSample;
        const std::int64_t pos = view.m_nMarkColumn[x] * s + xs;
        const std::int64_t span = s * p;
        const std::int64_t half = span / 2;
        std::int64_t newXs = 0;
        std::int64_t colX = 0;
        // Centres the newly active mark unless that would show columns before or after the trace.
        // Take 500 columns of 4 samples, so half is 1000, and 16000 points: position 3000 gives
        // start 2000 and column 250, while position 15600 is too near the end and gives start
        // 14000 and column 400.
        if (pos < half) {
            newXs = 0;
            colX = pos / s;
        } else if (n - pos > half) {
            newXs = pos - half;
            colX = p / 2;
        } else {
            newXs = n - span;
            colX = p - (n - pos) / s;
        }
        // The other mark's position is rebuilt from the old start sample and then measured from
        // the new one. Both samples stay as they are; only columns and view change.
        view.m_nMarkColumn[y] = static_cast<std::int32_t>((view.m_nMarkColumn[y] * s + xs - newXs) / s);
        view.m_nMarkColumn[x] = static_cast<std::int32_t>(colX);
        view.m_nStartSample = static_cast<std::int32_t>(newXs);
    }
    return true;
}

void PlaceMarksAt(ViewState& view, const WaveStore& store, int first, int second)
{
    const std::int64_t n = ViewPointCount(store);
    const std::int64_t s = std::max(1, view.m_nSamplesPerColumn);
    const std::int64_t p = view.m_nColumnCount;
    const int a = Active(view);
    // Event samples are 16-bit, so "no second" (−1) is 65535 and never inside the trace. A
    // sample past the trace is kept at its last sample.
    const std::int64_t f = std::min<std::int64_t>(static_cast<std::uint16_t>(first), n - 1);
    const std::int64_t g = static_cast<std::uint16_t>(second);
    std::int64_t xs = view.m_nStartSample;
    if (g > f && g < n) {
        view.m_nMarkSample = {ToSample(f), ToSample(g)};
        view.m_nMarkColumn[0] = static_cast<std::int32_t>((f - xs) / s);
        view.m_nMarkColumn[1] = static_cast<std::int32_t>((g - xs) / s);
    } else {
        view.m_nMarkSample[a] = ToSample(f);
        view.m_nMarkColumn[a] = static_cast<std::int32_t>((f - xs) / s);
    }

    const std::int64_t c = view.m_nMarkColumn[a];
    const std::int64_t sample = view.m_nMarkSample[a];
    // Only the active mark decides whether to scroll. It goes to the middle column, except near
    // either end of the trace, where the view is held to that end. With 500 columns of 4 samples
    // and 16000 points, sample 15600 off the right side has 400 samples after it, so it lands on
    // column 400 with start 14000.
    if (c < 0 || c > p - 1) {
        std::int64_t col = 0;
        if (c < 0) {
            const std::int64_t q = sample / s;
            if (q < p / 2) {
                xs = 0;
                col = q;
            } else {
                col = p / 2;
                xs = sample - (p / 2) * s;
            }
        } else {
            const std::int64_t r = n - sample;
            if (r < (p / 2) * s) {
                col = p - r / s;
                xs = sample - col * s;
            } else {
                col = p / 2;
                xs = sample - (p / 2) * s;
            }
        }
        view.m_nStartSample = static_cast<std::int32_t>(xs);
        view.m_nMarkColumn[a] = static_cast<std::int32_t>(col);
        view.m_nMarkColumn[1 - a] =
            static_cast<std::int32_t>((static_cast<std::int64_t>(view.m_nMarkSample[1 - a]) - xs) / s);
    }

    // Compares samples, not columns, because several samples share one column. This matters when
    // only the active mark was placed; a pair placed together is already in order.
    if (view.m_nMarkSample[1] < view.m_nMarkSample[0]) {
        if (a == 0)
            Follow(view, 1, 0);
        else
            Follow(view, 0, 1);
    }
}

}  // namespace otdr
