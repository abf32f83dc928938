#include "view/LineFit.h"

#include "analysis/LeastSquares.h"

namespace otdr {

LineFit FitSamples(std::span<const std::uint16_t> samples, std::int64_t i1, std::int64_t i2, double spacing)
{
    const LeastSquaresLine fit = FitLeastSquares(samples, i1, i2, spacing);
    return {fit.m_fSlope, fit.m_fOffset};
}

}  // namespace otdr
