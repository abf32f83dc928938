#pragma once

#include <cstdint>
#include <span>

namespace otdr {

/// A straight line through trace levels: the slope in level units (0.001 dB) per metre, which
/// is numerically dB/km (a fibre losing 0.35 dB/km gives −0.35), and the level at sample 0.
struct LeastSquaresLine
{
    float m_fSlope = 0;
    float m_fOffset = 0;
};

/// The least-squares line over samples[min(i1, i2) .. max(i1, i2)], samples spacing metres
/// apart, summed in extended precision. Both results are 0 when i1 = i2 or either index lies
/// outside samples; with a spacing of 0 the offset is 0. The analysis's FitLine and the mark
/// read-outs both fit with this.
LeastSquaresLine
FitLeastSquares(std::span<const std::uint16_t> samples, std::int64_t i1, std::int64_t i2, double spacing);

}  // namespace otdr
