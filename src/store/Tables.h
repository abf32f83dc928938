#pragma once

#include <array>
#include <cstdint>

namespace otdr {

/// Waves of one load: traces of the same fibre at different wavelengths.
inline constexpr int MaxWaves = 4;
/// Levels of every stored trace, whatever the file held.
inline constexpr int TraceLength = 16384;
/// Rows of a per-wave event table.
inline constexpr int MaxEvents = 200;
/// Wavelength indexes 0..11 of the fixed tables.
inline constexpr int WavelengthCount = 12;
/// Range indexes 0..9 of the fixed tables.
inline constexpr int RangeCount = 10;
/// Pulse indexes 0..15 of the fixed table.
inline constexpr int PulseCount = 16;

/// Kind of an event-table row. Splitter and End come only from device trace files.
enum EventType : std::uint16_t
{
    NonReflective = 0,
    Gain = 1,
    Reflective = 2,
    Splitter = 3,
    End = 4,
};

/// Nominal wavelength in nm of each wavelength index.
inline constexpr std::array<int, WavelengthCount> WavelengthNm = {
    1260, 1310, 1360, 1383, 1410, 1490, 1550, 1570, 1625, 1650, 850, 1300};

/// Pulse width in ns of each pulse index.
inline constexpr std::array<int, PulseCount> PulseWidthNs = {
    3, 5, 10, 30, 50, 80, 160, 320, 500, 800, 1000, 3000, 5000, 8000, 10000, 20000};

/// Range labels of each range index, in km, kft and mi.
inline constexpr std::array<double, RangeCount> RangeKm = {0.5, 1, 2, 4, 8, 16, 32, 64, 128, 256};
inline constexpr std::array<double, RangeCount> RangeKft = {1.64, 3.28, 6.56, 13, 26, 53, 105, 210, 420, 840};
inline constexpr std::array<double, RangeCount> RangeMi = {0.31, 0.62, 1.24, 2.485, 4.97, 9.94, 19.9, 39.8, 79.5, 159};

/// Sampling interval in ns of each range index.
inline constexpr std::array<double, RangeCount> SamplingIntervalNs = {0.3125, 0.625, 1.25, 2.5, 5, 10, 20, 40, 80, 160};

/// Typical fibre attenuation in dB/km of each wavelength index, used by the analysis.
inline constexpr std::array<double, WavelengthCount> TypicalAttenuation = {
    0.32, 0.35, 0.2, 0.2, 0.2, 0.2, 0.19, 0.2, 0.2, 0.2, 3.0, 0.5};

/// Sampling interval in ns of a range index; an index outside the table gives 5 ns.
double SamplingInterval(int rangeIndex);

}  // namespace otdr
