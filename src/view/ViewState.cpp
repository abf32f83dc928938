/*
 * Holds the geometry shared by drawing and the view commands: it maps samples to columns and
 * levels to heights, and picks the column count and full-view step on a resize.
 * ComputeColumnLevels averages the samples behind each column into a per-wave cache that
 * CachedColumnLevel reads, so the cache has to be rebuilt after the window start or step changes.
 */
#include "view/ViewState.h"

#include <algorithm>
#include <cmath>

namespace otdr {

int ViewPointCount(const WaveStore& store)
{
    return std::clamp<int>(store.m_nPointCount, 1, TraceLength);
}

void ResizePlot(ViewState& view, int clientWidth, int clientHeight, int pointCount)
{
    view.m_nPlotWidth = clientWidth - PlotWidthMargin;
    view.m_nPlotHeight = clientHeight - PlotHeightMargin;
    view.m_bPlotVisible = clientWidth >= MinPlotClientWidth && clientHeight >= MinPlotClientHeight;

    const int n = std::max(1, pointCount);
    const int wt = TraceWidth(view);
    int columns = 512;
    int full = 32;
    if (wt >= 530) {
        // Of the widths Wt down to Wt − 20, the one leaving the fewest samples over; ties keep
        // the wider one.
        columns = wt;
        // For 16000 samples and wt = 600 the remainder is 400, but width 592 leaves only 16, so
        // the plot gets 592 columns of 27 samples.
        int best = n % wt;
        for (int r = 1; r <= 20; ++r) {
            const int candidate = wt - r;
            const int rem = n % candidate;
            if (rem < best) {
                best = rem;
                columns = candidate;
            }
        }
        full = std::max(1, (n - best) / columns);
    }
    view.m_nColumnCount = columns;
    view.m_nFullSamplesPerColumn = full;
    view.m_nSamplesPerColumn = full;
    view.m_nStartSample = 0;
    view.m_nVerticalZoom = 0;
    // Uses the full-view offset already stored in the view; it is not recalculated from the
    // samples here.
    view.m_nLevelOffset = view.m_nFullLevelOffset;
    for (int m = 0; m < 2; ++m)
        view.m_nMarkColumn[m] = static_cast<std::int32_t>(view.m_nMarkSample[m] / static_cast<std::uint32_t>(full));
}

std::int32_t LevelOffsetForHighest(int highestLevel)
{
    constexpr int FullHeightLevel = 50000;  // 0.001 dB
    constexpr int Division = 5000;
    if (highestLevel <= FullHeightLevel)
        return 0;
    // Rounds the excess up to whole 5 dB divisions: 52300 gives 5000 and 55001 gives 10000.
    return (highestLevel - FullHeightLevel + Division - 1) / Division * Division;
}

std::int32_t FullViewLevelOffset(const WaveStore& store)
{
    const int n = ViewPointCount(store);
    const int waves = std::clamp<int>(store.m_nWaveCount, 0, MaxWaves);
    int highest = 0;
    for (int w = 0; w < waves; ++w) {
        const auto& data = store.m_pSamples[static_cast<std::size_t>(w)];
        // Only the first n samples count, and n is at least 1, so the range is never empty.
        highest = std::max<int>(highest, *std::max_element(data.begin(), data.begin() + n));
    }
    return LevelOffsetForHighest(highest);
}

int SampleToColumn(const ViewState& view, double sample)
{
    const double c = (sample - view.m_nStartSample) / std::max(1, view.m_nSamplesPerColumn);
    // Clamped before the cast, since converting a double outside the int range is undefined.
    return static_cast<int>(std::clamp(c, -1e9, 1e9));
}

int LevelToHeight(const ViewState& view, int level)
{
    const double scale = std::ldexp(1.0, std::clamp(view.m_nVerticalZoom, 0, 4));
    // At step 1 with 500 pixels and offset 0, level 10000 gives 2 * 500 * 10 / 50 = 200. Levels
    // below the offset give negative heights.
    const double h = scale * LevelRangeHeight(view) * (static_cast<double>(level) - view.m_nLevelOffset) * 0.001 / 50;
    return static_cast<int>(std::clamp(h, -1e9, 1e9));
}

void ComputeColumnLevels(ViewState& view, const WaveStore& store, int wave)
{
    if (wave < 0 || wave >= MaxWaves)
        return;
    const auto& data = store.m_pSamples[wave];
    const int n = ViewPointCount(store);
    const int s = std::max(1, view.m_nSamplesPerColumn);
    const int columns = std::min(view.m_nColumnCount, ColumnCacheSize);
    auto& cache = view.m_nColumnLevel[wave];
    for (int c = 0; c < columns; ++c) {
        // The view commands keep the window inside the trace; should a column still reach past
        // either end, the samples that are not there count as 0.
        const std::int64_t start = static_cast<std::int64_t>(view.m_nStartSample) + static_cast<std::int64_t>(c) * s;
        const std::int64_t end = start + s;
        std::int64_t sum = 0;
        // The sum is 64 bits wide so that large steps cannot overflow it.
        for (std::int64_t k = std::max<std::int64_t>(start, 0); k < std::min<std::int64_t>(end, n); ++k)
            sum += data[static_cast<std::size_t>(k)];
        // Divides by the full step even for a partly filled column: two samples of 100 at s = 4
        // give 50.
        cache[c] = static_cast<std::int32_t>(sum / s);
    }
}

std::int32_t CachedColumnLevel(const ViewState& view, int wave, int column)
{
    // Out-of-range requests read as level 0 instead of indexing outside the cache.
    if (wave < 0 || wave >= MaxWaves || column < 0 || column >= ColumnCacheSize)
        return 0;
    return view.m_nColumnLevel[wave][column];
}

}  // namespace otdr
