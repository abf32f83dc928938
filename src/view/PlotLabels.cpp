#include "view/PlotLabels.h"

#include "view/TextFormat.h"

#include <algorithm>
#include <cmath>

namespace otdr {

double RoundStep(double minStep)
{
    if (!(minStep > 0) || !std::isfinite(minStep))
        return 1;
    const double decade = std::pow(10.0, std::floor(std::log10(minStep)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        // A hair of tolerance so that 0.2 asked for is 0.2, not 0.5 after rounding noise.
        if (m * decade >= minStep * (1 - 1e-9))
            return m * decade;
    }
    return 10 * decade;
}

double NextRoundStep(double step)
{
    return RoundStep(step * 1.5);
}

std::string FormatTickValue(double value, double step)
{
    int decimals = 0;
    if (step > 0 && step < 1)
        decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    decimals = std::clamp(decimals, 0, 6);
    std::string text = StrPrintf("%.*f", decimals, value);
    // -0.0 and values that round to zero read as 0.
    if (text.find_first_not_of("-0.") == std::string::npos)
        text = StrPrintf("%.*f", decimals, 0.0);
    return text;
}

int EstimateTextWidth(std::string_view text, int fontHeight)
{
    // Widths in hundredths of the font's cell height: Arial bold (whose character height is
    // seven eighths of the cell) and a little more, rounded up. Metric-compatible substitutes
    // of "Arial" take the same room.
    int hundredths = 0;
    for (const char ch : text) {
        if (ch == '.' || ch == ',' || ch == ':' || ch == ' ' || ch == 'i' || ch == 'l' || ch == 'j' || ch == '/'
            || ch == '(' || ch == ')')
            hundredths += 29;
        else if (ch == '-' || ch == 'f' || ch == 't' || ch == 'r')
            hundredths += 36;
        else if (ch == 'm' || ch == 'w' || ch == 'M' || ch == 'W')
            hundredths += 85;
        else if (ch >= 'A' && ch <= 'Z')
            hundredths += 68;
        else
            hundredths += 53;  // digits, other lower-case letters, and anything else
    }
    return (hundredths * std::abs(fontHeight) + 99) / 100;
}

bool BoxesOverlap(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool OverlapsAny(const Rect& box, std::span<const Rect> taken)
{
    return std::any_of(taken.begin(), taken.end(), [&box](const Rect& t) { return BoxesOverlap(box, t); });
}

int AxisScale::PositionOf(double v) const
{
    const double p = m_nOrigin + (v - m_dOriginValue) * m_dPixelsPerUnit;
    return static_cast<int>(std::lround(std::clamp(p, -1e9, 1e9)));
}

std::pair<int, int> LabelSpan(int pos, int extent, int low, int high)
{
    int from = pos - extent / 2;
    int to = from + extent;
    if (to > high) {
        from -= to - high;
        to = high;
    }
    if (from < low) {
        to += low - from;
        from = low;
    }
    return {from, to};
}

std::vector<AxisTick> ChooseTicks(const AxisScale& scale,
                                  const LabelExtent& extentOf,
                                  int gap,
                                  int low,
                                  int high,
                                  std::string_view lastSuffix,
                                  double& step)
{
    std::vector<AxisTick> ticks;
    const double perUnit = std::abs(scale.m_dPixelsPerUnit);
    step = 0;
    if (!(perUnit > 0) || !std::isfinite(perUnit) || !(scale.m_dHigh >= scale.m_dLow)
        || !std::isfinite(scale.m_dHigh - scale.m_dLow))
        return ticks;
    // Ticks closer than one digit's label cannot work: start the search there.
    double candidate = RoundStep(std::max(1, extentOf("0") + gap) / perUnit);
    for (int attempt = 0; attempt < 60; ++attempt, candidate = NextRoundStep(candidate)) {
        const double first = std::ceil(scale.m_dLow / candidate - 1e-9);
        const double last = std::floor(scale.m_dHigh / candidate + 1e-9);
        if (last - first > 4000)
            continue;  // far too many: a larger step is needed anyway
        ticks.clear();
        for (double k = first; k <= last; ++k) {
            const double v = k * candidate;
            ticks.push_back({scale.PositionOf(v), v, FormatTickValue(v, candidate)});
        }
        if (!ticks.empty())
            ticks.back().m_strText += lastSuffix;
        // Neighbours along the axis in position order (values may grow up or down the surface).
        std::vector<AxisTick> ordered = ticks;
        std::sort(
            ordered.begin(), ordered.end(), [](const AxisTick& a, const AxisTick& b) { return a.m_nPos < b.m_nPos; });
        bool apart = true;
        for (std::size_t i = 1; i < ordered.size() && apart; ++i) {
            const int previousEnd =
                LabelSpan(ordered[i - 1].m_nPos, extentOf(ordered[i - 1].m_strText), low, high).second;
            const int nextStart = LabelSpan(ordered[i].m_nPos, extentOf(ordered[i].m_strText), low, high).first;
            apart = nextStart - previousEnd >= gap;
        }
        if (apart) {
            step = candidate;
            return ticks;
        }
    }
    ticks.clear();
    return ticks;
}

namespace {

// One edge of Liang-Barsky: the part of the parameter range [t0, t1] with p·t ≤ q.
bool ClipEdge(double p, double q, double& t0, double& t1)
{
    if (p == 0)
        return q >= 0;
    const double t = q / p;
    if (p < 0) {
        if (t > t1)
            return false;
        t0 = std::max(t0, t);
    } else {
        if (t < t0)
            return false;
        t1 = std::min(t1, t);
    }
    return true;
}

}  // namespace

bool ClipLine(Point& a, Point& b, const Rect& box)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    double t0 = 0;
    double t1 = 1;
    if (!ClipEdge(-dx, a.x - box.left, t0, t1) || !ClipEdge(dx, box.right - a.x, t0, t1)
        || !ClipEdge(-dy, a.y - box.top, t0, t1) || !ClipEdge(dy, box.bottom - a.y, t0, t1))
        return false;
    const Point from = a;
    a = {static_cast<int>(std::lround(from.x + t0 * dx)), static_cast<int>(std::lround(from.y + t0 * dy))};
    b = {static_cast<int>(std::lround(from.x + t1 * dx)), static_cast<int>(std::lround(from.y + t1 * dy))};
    return true;
}

}  // namespace otdr
