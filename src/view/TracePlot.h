#pragma once

#include "platform/Surface.h"

#include <array>
#include <span>
#include <string>

namespace otdr {

class MessageSink;
struct ReadoutValues;
struct ViewState;
struct WaveStore;

/// Colours of the plot.
inline constexpr Rgb PlotBackground{254, 254, 254};
inline constexpr Rgb GridColor{205, 205, 205};
inline constexpr std::array<Rgb, 4> WaveColors = {Rgb{255, 0, 0}, Rgb{0, 0, 255}, Rgb{0, 255, 0}, Rgb{255, 255, 0}};
inline constexpr Rgb FibreEndColor{180, 180, 180};  // launch and receive fibre parts of a curve
inline constexpr Rgb ActiveMarkColor{255, 0, 0};
inline constexpr Rgb InactiveMarkColor{0, 0, 0};
inline constexpr Rgb EventMarkColor{150, 10, 15};

/// Fonts of the plot's texts: the scale labels and mark letters, the event numbers, and the tick
/// labels (distances in the strip between the grid and the distance axis, levels right of the
/// grid).
inline const Font ScaleFont{"Arial", 16, 550};
inline const Font EventNumberFont{"Arial", 14, 550};
inline const Font DistanceTickFont{"Arial", 13, 400};
inline const Font LevelTickFont{"Arial", 11, 400};

/// The colour of wave w's curve.
Rgb WaveColor(int wave);

/// The distance-per-division label ("536m/", "1.76kft/", "0.333110mi/") of a window that shows
/// traceWidth columns of samplesPerColumn samples spaced dx metres apart.
std::string FormatScaleLabel(int unit, double dx, int samplesPerColumn, int traceWidth);

/// The level-per-division label of vertical zoom step vz ("5.0dB/" .. "0.3dB/").
std::string FormatLevelLabel(int verticalZoom);

/// Which events of a wave carry a number: event i is numbered i + m_nFirst when that is at
/// least 0 and i < m_nLast. The event that ends the launch fibre is number 0, so the events of
/// the launch fibre itself and those inside the receive fibre go unnumbered.
struct EventNumbering
{
    int m_nFirst = 1;
    int m_nLast = 0;

    /// Whether event i has a number.
    bool HasNumber(int i) const { return i + m_nFirst >= 0 && i < m_nLast; }

    /// The number of event i (meaningful when HasNumber(i)).
    int Number(int i) const { return i + m_nFirst; }
};

/// The numbering of the current wave's events, from its distances and the launch and receive
/// fibre lengths.
EventNumbering NumberEvents(const WaveStore& store);

/// The same rule over any event table (a report's): distances in km, f the length of one sample,
/// g the launch and g2 the receive fibre length, all in km.
EventNumbering NumberEvents(std::span<const float> distances, double f, double g, double g2);

/// Everything paint step 1 depends on. The scale labels follow the zoom, the unit and the
/// sample spacing, so a kept background is drawn again whenever this changes, not only on a
/// resize.
struct PlotBackgroundKey
{
    bool m_bPlotVisible = false;
    int m_nPlotWidth = 0;
    int m_nPlotHeight = 0;
    int m_nSamplesPerColumn = 0;
    int m_nVerticalZoom = 0;
    int m_nLengthUnit = 0;
    double m_dSampleSpacing = 0;

    friend bool operator==(const PlotBackgroundKey&, const PlotBackgroundKey&) = default;
};

/// The key of the background that DrawPlotBackground would draw now.
PlotBackgroundKey BackgroundKeyOf(const WaveStore& store, const ViewState& view);

/// Paint step 1 alone: background, grid, axes and scale labels. The window keeps this part on a
/// surface of its own while its BackgroundKeyOf stays the same.
void DrawPlotBackground(Surface& surface, const WaveStore& store, const ViewState& view);

/// Paint steps 2 to 5: curves, mark lines with crosses and letters, read-outs and event
/// triangles. Rebuilds the column levels and the read-out values; tells a failure to draw the
/// curves once through sink.
void DrawPlotForeground(
    Surface& surface, WaveStore& store, ViewState& view, ReadoutValues& readouts, MessageSink& sink);

/// The whole plot on a surface of the plot size (Wp × Hp of the last resize); draws nothing
/// when the client area was too small for a plot.
void DrawTracePlot(Surface& surface, WaveStore& store, ViewState& view, ReadoutValues& readouts, MessageSink& sink);

}  // namespace otdr
