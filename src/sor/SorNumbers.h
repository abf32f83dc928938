#pragma once

#include "store/Units.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace otdr {

/// A floating value in an integer field: truncated toward zero, and cut to the field's range
/// rather than wrapped (NaN gives 0).
template <typename T> T SaturateCast(double v)
{
    if (std::isnan(v))
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (v <= lo)
        return std::numeric_limits<T>::min();
    if (v >= hi)
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

/// No fibre is longer; the one-way time of this distance still fits a 32-bit time field.
inline constexpr double MaxFiberKm = 30000.0;

/// KmToTime for distances that come from files or the store: a distance beyond MaxFiberKm
/// (or not a number) cannot overflow the time field.
inline std::int32_t KmToTimeBounded(double km, double n)
{
    if (std::isnan(km))
        return 0;
    if (km > MaxFiberKm)
        km = MaxFiberKm;
    if (km < -MaxFiberKm)
        km = -MaxFiberKm;
    return KmToTime(km, n);
}

/// A value in thousandths, rounded to the nearest with halves away from zero:
/// 0.0015 gives 2, -0.0005 gives -1, -0.0004 gives 0.
inline double RoundThousandths(double v)
{
    return v >= 0 ? std::trunc((v + 0.0005) * 1000) : std::trunc((v - 0.0005) * 1000);
}

}  // namespace otdr
