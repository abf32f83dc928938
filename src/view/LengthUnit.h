#pragma once

#include <cstdint>

namespace otdr {

/// Display unit of a loaded trace, kept in the store as m_nLengthUnit. Distances are held in km
/// and attenuations in dB/km; only what is shown follows the unit.
enum LengthUnit : std::uint16_t
{
    Km = 0,
    Kft = 1,
    Mi = 2,
};

/// Kilofeet per kilometre (feet per metre).
inline constexpr double FeetPerMetre = 3.28083;
/// Kilometres per mile.
inline constexpr double KmPerMile = 1.609344;

/// A distance in km shown in the unit of code unit. Codes past Mi are shown in miles, as the
/// event table treats every code other than km and kft.
inline double KmToUnit(double km, int unit)
{
    if (unit == Km)
        return km;
    if (unit == Kft)
        return km * FeetPerMetre;
    return km / KmPerMile;
}

/// An attenuation in dB/km shown per unit length of code unit (codes past Mi as miles).
inline double DbPerKmToUnit(double dbPerKm, int unit)
{
    if (unit == Km)
        return dbPerKm;
    if (unit == Kft)
        return dbPerKm / FeetPerMetre;
    return dbPerKm * KmPerMile;
}

}  // namespace otdr
