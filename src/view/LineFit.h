#pragma once

#include <cstdint>
#include <span>

namespace otdr {

/// A straight line through trace levels: the level (0.001 dB) at sample 0 and the slope in
/// 0.001 dB per metre, which is numerically dB/km (a fibre losing 0.35 dB/km gives −0.35).
struct LineFit
{
    float m_fSlope = 0;
    float m_fOffset = 0;
};

/// The least-squares line over samples[min(i1, i2) .. max(i1, i2)] with samples spacing metres
/// apart, summed in extended precision. Both results are 0 when i1 = i2 or either index lies
/// outside samples. The analysis (with a spacing of 0 replaced by 1) and the mark read-outs
/// both fit with this.
LineFit FitSamples(std::span<const std::uint16_t> samples, std::int64_t i1, std::int64_t i2, double spacing);

}  // namespace otdr
