#pragma once

#include <cstdint>
#include <string_view>

namespace otdr {

/// Group index used wherever a file's value is outside the accepted window.
inline constexpr double DefaultGroupIndex = 1.468;

/// Speed of light in units that turn 100 ps of one-way time into km: c × 1e-5 / n.
inline constexpr double LightKmPer100ps = 2.99792458 / 100000.0;

/// Distance in km of a one-way time in 100 ps units, for a group index given × 100000.
/// A group index outside 1.2..1.8 is replaced by 1.468.
double TimeToKm(double time, double iorX100000);

/// One-way time in 100 ps units of a distance in km at group index n (outside 1.2..1.8 → 1.468).
std::int32_t KmToTime(double km, double n);

/// Wavelength index of a wavelength given in 0.1 nm.
int WavelengthToIndex(double tenthNm);

/// Length unit (0 km, 1 kft, 2 mi) of a SOR distance-unit code ("km", "mt", "ft", "kf", "mi").
int LengthUnitFromCode(std::string_view code);

/// Acquisition range in km from the SOR FxdParams range (time) or, when that is implausible,
/// from the range distance in the file's distance unit.
double AcqRangeToKm(double range, double rangeDistance, std::string_view unitCode, double iorX100000);

/// Range index 0..9 whose range covers km; 300 km or more gives 5.
int RangeIndexFromKm(double km);

/// Metres per sample of a range index at group index n (outside 1.0..2.0 → 1.468).
double SampleSpacingFromRange(int rangeIndex, double groupIndex);

/// Fibre length in km of a one-way time at group index n (outside 1.2..1.8 → 1.468),
/// as the launch and receive lengths are shown: below 0 or above 40 km gives 0.
double FiberLengthKm(std::int32_t time, double n);

}  // namespace otdr
