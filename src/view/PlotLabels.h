#pragma once

#include "platform/Surface.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace otdr {

/// The smallest step of 1, 2 or 5 times a power of ten that is at least minStep (positive).
double RoundStep(double minStep);

/// The round step after step: 1 → 2 → 5 → 10.
double NextRoundStep(double step);

/// The text of a tick value with as many decimals as the step needs ("2", "0.5", "0.25" is
/// never asked for); never "-0".
std::string FormatTickValue(double value, double step);

/// Width in pixels that a text of a font of the given height takes at most. The surfaces cannot
/// measure text, so this errs on the wide side: labels kept this far apart never touch.
int EstimateTextWidth(std::string_view text, int fontHeight);

/// Whether two boxes share a pixel.
bool BoxesOverlap(const Rect& a, const Rect& b);

/// Whether box overlaps any of taken.
bool OverlapsAny(const Rect& box, std::span<const Rect> taken);

/// One axis of the plot as ticks see it: value at pixel position m_nOrigin, pixels per unit of
/// value (negative where the values grow upwards), and the values shown.
struct AxisScale
{
    int m_nOrigin = 0;
    double m_dOriginValue = 0;
    double m_dPixelsPerUnit = 1;
    double m_dLow = 0;   // lowest value shown
    double m_dHigh = 0;  // highest value shown

    /// Pixel position of value v.
    int PositionOf(double v) const;
};

/// One labelled tick: its pixel position along the axis, its value and its text.
struct AxisTick
{
    int m_nPos = 0;
    double m_dValue = 0;
    std::string m_strText;
};

/// How long a label is along its axis, in pixels.
using LabelExtent = std::function<int(std::string_view text)>;

/// The ticks of an axis at the smallest round step (1-2-5) whose labels, each extentOf(text)
/// pixels long along the axis and centred on its tick, keep gap pixels apart; the label at the
/// high end of the values carries lastSuffix (the unit). A label that would leave low..high
/// (pixels along the axis) is moved inside. The step found goes to step (0 when none is).
std::vector<AxisTick> ChooseTicks(const AxisScale& scale,
                                  const LabelExtent& extentOf,
                                  int gap,
                                  int low,
                                  int high,
                                  std::string_view lastSuffix,
                                  double& step);

/// The span along the axis that tick's label takes: centred on the tick, moved inside low..high.
std::pair<int, int> LabelSpan(int pos, int extent, int low, int high);

/// A line cut to the part inside box (right and bottom included); false when none of it is.
bool ClipLine(Point& a, Point& b, const Rect& box);

}  // namespace otdr
