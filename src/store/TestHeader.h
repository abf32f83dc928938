#pragma once

#include "store/Tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace otdr {

/// The 142-byte little-endian record of test conditions that heads a device trace file.
/// After a SOR load it is filled from the loaded files too, so it always describes the last load.
/// Read and written field by field, so its layout in memory never matters.
struct TestHeader
{
    static constexpr std::size_t Size = 142;

    std::uint16_t m_nTestMode = 0;   // 0 Auto-Test, 1 Real-Time Test, 2 Average-Test
    std::uint16_t m_nReserved2 = 0;  // offset 2
    std::uint16_t m_nWaveCount = 0;
    std::array<std::uint16_t, MaxWaves> m_nWavelengthIndex{};
    std::uint16_t m_nRangeIndex = 0;
    std::uint16_t m_nResolutionMode = 0;
    std::uint16_t m_nAverageTime = 0;      // Average-Test, s
    std::uint16_t m_nAutoAverageTime = 0;  // Auto-Test, s
    std::uint16_t m_nReserved22 = 0;       // offset 22
    std::uint16_t m_nPulse = 0;            // pulse index, or ns when m_nPulseIsNs is set
    std::uint16_t m_nSpclSetting = 0;
    std::uint16_t m_nLengthUnit = 0;
    std::array<std::uint32_t, MaxWaves> m_nGroupIndex{};  // group index × 100000
    std::uint16_t m_nMarkA = 0;                           // sample index
    std::uint16_t m_nMarkB = 0;                           // sample index
    std::uint16_t m_nReserved50 = 0;                      // offset 50
    std::uint16_t m_nFiberNumber = 0;                     // device fibre number ("OTDR-%d")
    std::uint32_t m_nTestTime = 0;                        // seconds since 1970-01-01 UTC
    std::uint32_t m_nPulseIsNs = 0;                       // 0: m_nPulse is a table index
    std::array<std::uint32_t, MaxWaves> m_nHasEvents{};   // 1: the file carries this wave's events
    std::array<double, MaxWaves> m_dSampleSpacing{};      // metres per sample
    std::array<std::uint8_t, 32> m_Reserved110{};         // offset 110, kept as read

    /// Fills every field from the 142 bytes of a file.
    static TestHeader FromBytes(std::span<const std::uint8_t, Size> bytes);
    /// Writes every field into 142 bytes at the offsets of the file layout.
    void ToBytes(std::span<std::uint8_t, Size> bytes) const;
    std::array<std::uint8_t, Size> ToBytes() const;

    friend bool operator==(const TestHeader&, const TestHeader&) = default;
};

}  // namespace otdr
