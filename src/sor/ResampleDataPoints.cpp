/*
 * Fits a file's data points to the store's fixed trace length. One ratio, taken from the total
 * point count, serves every segment, and a running base places each segment's levels directly
 * after those of the one before.
 */
#include "sor/ResampleDataPoints.h"

#include <algorithm>
#include <cmath>

namespace otdr {

namespace {

// Store level of one file point: the point's loss below the reference, scaled, measured down
// from the top of the 16-bit scale. A level outside the scale is cut to it.
std::int64_t LevelOf(std::uint16_t point, std::int16_t scale)
{
    // Widened to 64 bits so the product cannot overflow: point 20000 at scale 1000 gives 45535.
    return 65535 - (static_cast<std::int64_t>(point) * scale) / 1000;
}

std::uint16_t ToSample(double level)
{
    return static_cast<std::uint16_t>(std::clamp(level, 0.0, 65535.0));
}

}  // namespace

void ResampleDataPoints(const SorDataPts& points, std::span<std::uint16_t, TraceLength> out)
{
    std::fill(out.begin(), out.end(), std::uint16_t{0});
    if (points.m_nPointCount == 0)
        return;
    // File points per stored level: 32768 points give 2, so every second one is kept; 8192 give
    // 0.5.
    const double r = points.m_nPointCount / static_cast<double>(TraceLength);
    std::int64_t base = 0;
    for (const SorScaleSegment& segment : points.m_Segments) {
        if (base >= TraceLength)
            break;
        // The stated count may exceed the points held, so the smaller one bounds the indexes.
        const std::size_t count = std::min<std::size_t>(segment.m_nPointCount, segment.m_nPoints.size());
        if (count == 0)
            continue;
        const double m = std::trunc(count / r);
        const std::int64_t todo = static_cast<std::int64_t>(std::min(m, static_cast<double>(TraceLength - base)));
        const std::size_t last = count - 1;
        if (r >= 1) {
            for (std::int64_t k = 0; k < todo; ++k) {
                const auto i = std::min(static_cast<std::size_t>(k * r), last);
                out[base + k] = ToSample(static_cast<double>(LevelOf(segment.m_nPoints[i], segment.m_nScaleFactor)));
            }
        } else {
            for (std::int64_t k = 0; k < todo; ++k) {
                const double x = k * r;
                const auto i0 = static_cast<std::size_t>(x);
                const auto a = std::min(i0, last);
                // The segment's last point has no right neighbour, so it is repeated rather than
                // read past.
                const auto b = std::min(i0 + 1, last);
                const double va = static_cast<double>(LevelOf(segment.m_nPoints[a], segment.m_nScaleFactor));
                const double vb = static_cast<double>(LevelOf(segment.m_nPoints[b], segment.m_nScaleFactor));
                // Weighted by nearness: x = 1.5 takes half of point 1 and half of point 2.
                const double v = (static_cast<double>(i0) + 1 - x) * va + (x - static_cast<double>(i0)) * vb;
                out[base + k] = ToSample(std::trunc(v));
            }
        }
        base += static_cast<std::int64_t>(std::min(m, static_cast<double>(TraceLength)));
    }
}

}  // namespace otdr
