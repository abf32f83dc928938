#pragma once

#include "store/LoadResult.h"
#include "store/Tables.h"
#include "store/TestHeader.h"
#include "store/WaveStore.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace otdr {

/// The instrument's binary trace file: a format version, the TestHeader, the traces of the
/// header's waves and one event record for each wave whose event flag is set.
namespace DeviceFormat {
inline constexpr std::size_t VersionSize = 4;
inline constexpr std::size_t HeaderOffset = 4;
inline constexpr std::size_t TraceOffset = HeaderOffset + TestHeader::Size;  // 146
inline constexpr std::size_t TraceBytes = TraceLength * 2;                   // 32768
inline constexpr std::size_t EventRecordBytes = 4802;
/// Version, header and one trace.
inline constexpr std::size_t MinFileSize = TraceOffset + TraceBytes;  // 32914
/// Version, header, four traces and four event records.
inline constexpr std::size_t MaxUsedSize = TraceOffset + MaxWaves * (TraceBytes + EventRecordBytes);
inline constexpr std::uint32_t FirstVersion = 201601;
inline constexpr std::uint32_t LastVersion = 201999;
}  // namespace DeviceFormat

/// The event table of one wave as the instrument stores it (4802 bytes).
struct DeviceEventRecord
{
    std::uint16_t m_nCount = 0;
    std::array<std::uint16_t, MaxEvents> m_nIndex{};
    std::array<std::uint16_t, MaxEvents> m_nType{};
    std::array<float, MaxEvents> m_fDistance{};     // km
    std::array<float, MaxEvents> m_fAttenuation{};  // dB/km
    std::array<float, MaxEvents> m_fLoss{};         // dB
    std::array<float, MaxEvents> m_fReflectance{};  // dB
    std::array<float, MaxEvents> m_fTotalLoss{};    // dB

    static DeviceEventRecord FromBytes(std::span<const std::uint8_t, DeviceFormat::EventRecordBytes> bytes);
    void ToBytes(std::span<std::uint8_t, DeviceFormat::EventRecordBytes> bytes) const;
};

/// Reads a device trace file (already known not to start with "Map") into the store: traces,
/// event tables and the header. Files too short, of another version, with more than four waves
/// or an event count above 200 are refused with the reason; a refused file leaves the store and
/// the header as they were. The caller runs the common end of the load (file names and dates)
/// and ApplyLoadedParams.
LoadResult LoadDeviceTraceFile(const std::string& path, WaveStore& store, TestHeader& header);

/// The same, from the file's bytes.
LoadResult LoadDeviceTraceBytes(std::span<const std::uint8_t> bytes, WaveStore& store, TestHeader& header);

}  // namespace otdr
