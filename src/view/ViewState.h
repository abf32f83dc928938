#pragma once

#include "store/Tables.h"
#include "store/WaveStore.h"

#include <array>
#include <cstdint>

namespace otdr {

/// Columns of the per-wave level cache: the trace may not be wider than this.
inline constexpr int ColumnCacheSize = 3000;

/// The smallest client area that shows a plot.
inline constexpr int MinPlotClientWidth = 900;
inline constexpr int MinPlotClientHeight = 500;

/// Where the plot surface sits in the main window's client area, and how much smaller than the
/// client area it is.
inline constexpr int PlotLeft = 2;
inline constexpr int PlotTop = 47;
inline constexpr int PlotWidthMargin = 374;
inline constexpr int PlotHeightMargin = 256;

/// Why the curves could not be drawn on a paint (each is told to the user once).
enum class PlotFailure
{
    None,
    TooSmall,        // trace width or level height of 50 pixels or less
    TooLarge,        // wider or higher than the column cache
    NarrowerThan512  // a loaded trace needs at least 512 columns
};

/// The zoom, pan and mark state of the trace plot, owned by the main window. Plot geometry
/// is in surface pixels; levels in 0.001 dB. About 50 KB: create it on the heap.
struct ViewState
{
    std::int32_t m_nStartSample = 0;                        // sample drawn at column 0 (xs)
    std::int32_t m_nSamplesPerColumn = 32;                  // horizontal zoom (S)
    std::int32_t m_nFullSamplesPerColumn = 32;              // S of the full view (Smax)
    std::int32_t m_nColumnCount = 512;                      // pixel columns used by the trace (P)
    std::int32_t m_nVerticalZoom = 0;                       // 0..4; the level scale is multiplied by 2^vz
    std::int32_t m_nLevelOffset = 0;                        // level that sits on the baseline
    std::int32_t m_nFullLevelOffset = 0;                    // offset of the full view, where a resize and Init go back
    std::array<std::int32_t, 2> m_nMarkColumn = {50, 200};  // mark A, mark B, relative to column 0
    MarkSamples m_nMarkSample = {1600, 6400};
    std::uint16_t m_nActiveMark = 0;  // 0 = A, 1 = B
    bool m_bTraceOpen = false;
    bool m_bShowEventMarks = false;
    // Average level of the samples of each column, per wave; rebuilt on every paint.
    std::array<std::array<std::int32_t, ColumnCacheSize>, MaxWaves> m_nColumnLevel{};
    std::int32_t m_nSelectedRow = 0;  // last clicked row of the event table

    // Plot surface size (Wp × Hp) of the last resize, and whether the client area was large
    // enough to show it.
    int m_nPlotWidth = 0;
    int m_nPlotHeight = 0;
    bool m_bPlotVisible = false;

    // The failure last told to the user, so that a repaint does not tell it again.
    PlotFailure m_nShownFailure = PlotFailure::None;
};

/// Width budget of the trace, Wt = Wp − 40.
inline int TraceWidth(const ViewState& view)
{
    return view.m_nPlotWidth - 40;
}

/// Height of the level range, Ht = Hp − 85.
inline int LevelRangeHeight(const ViewState& view)
{
    return view.m_nPlotHeight - 85;
}

/// The y of the baseline, where the level m_nLevelOffset lies.
inline int BaselineY(const ViewState& view)
{
    return view.m_nPlotHeight - 50;
}

/// Samples per trace as the view uses them: the store's count, kept within the sample buffers.
int ViewPointCount(const WaveStore& store);

/// The resize step: plot surface size from the client size, then the column count P and the
/// full-view zoom Smax that divide the trace most evenly into the width budget; resets the zoom
/// and maps the mark columns at Smax. The mark samples do not change.
void ResizePlot(ViewState& view, int clientWidth, int clientHeight, int pointCount);

/// The level offset of the full view of the loaded waves: 0 while every level fits in the
/// 50 dB of the full height (the instrument's own traces), else the smallest whole number of
/// 5 dB divisions that brings the highest level inside, so that the grid stays on round levels.
std::int32_t FullViewLevelOffset(const WaveStore& store);

/// The same offset from the highest level (0.001 dB) of the traces shown; the report's trace
/// boxes use it for their 50 dB as well.
std::int32_t LevelOffsetForHighest(int highestLevel);

/// Column of sample k in the current window (truncated toward zero; may lie outside 0..P−1).
int SampleToColumn(const ViewState& view, double sample);

/// Height in pixels above the baseline of level v (0.001 dB), not clamped.
int LevelToHeight(const ViewState& view, int level);

/// Rebuilds the cached column levels of wave w for columns 0..P−1 of the current window.
void ComputeColumnLevels(ViewState& view, const WaveStore& store, int wave);

/// The cached level of wave w at column c; 0 outside the cache.
std::int32_t CachedColumnLevel(const ViewState& view, int wave, int column);

}  // namespace otdr
