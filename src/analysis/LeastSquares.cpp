#include "analysis/LeastSquares.h"

#include <algorithm>

namespace otdr {

LeastSquaresLine
FitLeastSquares(std::span<const std::uint16_t> samples, std::int64_t i1, std::int64_t i2, double spacing)
{
    LeastSquaresLine fit;
    const auto size = static_cast<std::int64_t>(samples.size());
    if (i1 == i2 || i1 < 0 || i2 < 0 || i1 >= size || i2 >= size)
        return fit;
    const std::int64_t a = std::min(i1, i2);
    const std::int64_t b = std::max(i1, i2);
    // The sums of a whole trace reach about 1e17, beyond what a double holds exactly.
    long double sx = 0;
    long double sy = 0;
    long double sxy = 0;
    long double sxx = 0;
    for (std::int64_t x = a; x <= b; ++x) {
        const auto lx = static_cast<long double>(x);
        const long double ly = samples[static_cast<std::size_t>(x)];
        sx += lx;
        sy += ly;
        sxy += lx * ly;
        sxx += lx * lx;
    }
    const auto n = static_cast<long double>(b - a + 1);
    long double f = (n * sxx - sx * sx) * spacing;
    if (f == 0)
        f = 1;
    fit.m_fSlope = static_cast<float>((n * sxy - sx * sy) / f);
    // With a spacing of 0 the divisor F / spacing grows without bound: the level at sample 0
    // tends to 0.
    fit.m_fOffset = spacing == 0 ? 0.0f : static_cast<float>((sxx * sy - sx * sxy) / (f / spacing));
    return fit;
}

}  // namespace otdr
