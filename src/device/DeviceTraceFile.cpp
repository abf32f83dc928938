#include "device/DeviceTraceFile.h"

#include "store/ByteOrder.h"
#include "store/Units.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace otdr {

namespace {

// A file that reaches this reader ends in ".sor" but does not start with a SOR Map.
constexpr const char* NoSorMap = "does not start with a SOR Map, and ";

float GetLeFloat(const std::uint8_t* p)
{
    return std::bit_cast<float>(GetLe32(p));
}

void PutLeFloat(std::uint8_t* p, float v)
{
    PutLe32(p, std::bit_cast<std::uint32_t>(v));
}

}  // namespace

DeviceEventRecord DeviceEventRecord::FromBytes(std::span<const std::uint8_t, DeviceFormat::EventRecordBytes> bytes)
{
    const std::uint8_t* p = bytes.data();
    DeviceEventRecord r;
    r.m_nCount = GetLe16(p);
    for (int i = 0; i < MaxEvents; ++i) {
        r.m_nIndex[i] = GetLe16(p + 2 + 2 * i);
        r.m_nType[i] = GetLe16(p + 402 + 2 * i);
        r.m_fDistance[i] = GetLeFloat(p + 802 + 4 * i);
        r.m_fAttenuation[i] = GetLeFloat(p + 1602 + 4 * i);
        r.m_fLoss[i] = GetLeFloat(p + 2402 + 4 * i);
        r.m_fReflectance[i] = GetLeFloat(p + 3202 + 4 * i);
        r.m_fTotalLoss[i] = GetLeFloat(p + 4002 + 4 * i);
    }
    return r;
}

void DeviceEventRecord::ToBytes(std::span<std::uint8_t, DeviceFormat::EventRecordBytes> bytes) const
{
    std::uint8_t* p = bytes.data();
    PutLe16(p, m_nCount);
    for (int i = 0; i < MaxEvents; ++i) {
        PutLe16(p + 2 + 2 * i, m_nIndex[i]);
        PutLe16(p + 402 + 2 * i, m_nType[i]);
        PutLeFloat(p + 802 + 4 * i, m_fDistance[i]);
        PutLeFloat(p + 1602 + 4 * i, m_fAttenuation[i]);
        PutLeFloat(p + 2402 + 4 * i, m_fLoss[i]);
        PutLeFloat(p + 3202 + 4 * i, m_fReflectance[i]);
        PutLeFloat(p + 4002 + 4 * i, m_fTotalLoss[i]);
    }
}

LoadResult LoadDeviceTraceBytes(std::span<const std::uint8_t> bytes, WaveStore& store, TestHeader& header)
{
    using namespace DeviceFormat;
    if (bytes.size() < MinFileSize) {
        return LoadResult::Failed(std::string(NoSorMap) + "its " + std::to_string(bytes.size())
                                  + " bytes are too few for a device trace file (at least "
                                  + std::to_string(MinFileSize) + ")");
    }
    const std::uint32_t version = GetLe32(bytes.data());
    if (version < FirstVersion || version > LastVersion) {
        return LoadResult::Failed(std::string(NoSorMap) + "its device format version " + std::to_string(version)
                                  + " is not one of " + std::to_string(FirstVersion) + " to "
                                  + std::to_string(LastVersion));
    }

    TestHeader h = TestHeader::FromBytes(bytes.subspan<HeaderOffset, TestHeader::Size>());
    // The store holds four waves; a header that names more, or none, describes no file we wrote.
    const int waves = h.m_nWaveCount;
    if (waves < 1 || waves > MaxWaves) {
        return LoadResult::Failed("the device trace header names " + std::to_string(waves) + " waves (1 to "
                                  + std::to_string(MaxWaves) + " possible)");
    }

    // Everything the header announces must be in the file before anything is taken from it.
    std::size_t needed = TraceOffset + static_cast<std::size_t>(waves) * TraceBytes;
    for (int w = 0; w < waves; ++w) {
        if (h.m_nHasEvents[w] == 1)
            needed += EventRecordBytes;
    }
    if (bytes.size() < needed) {
        return LoadResult::Failed("the device trace file ends after " + std::to_string(bytes.size())
                                  + " bytes; its header announces " + std::to_string(needed));
    }

    std::vector<DeviceEventRecord> records(static_cast<std::size_t>(waves));
    std::size_t offset = TraceOffset + static_cast<std::size_t>(waves) * TraceBytes;
    for (int w = 0; w < waves; ++w) {
        if (h.m_nHasEvents[w] != 1)
            continue;
        records[w] = DeviceEventRecord::FromBytes(bytes.subspan(offset).first<EventRecordBytes>());
        offset += EventRecordBytes;
        if (records[w].m_nCount > MaxEvents) {
            return LoadResult::Failed("the device trace file lists " + std::to_string(records[w].m_nCount)
                                      + " events for wave " + std::to_string(w + 1) + " (at most "
                                      + std::to_string(MaxEvents) + ")");
        }
    }

    ClearEventTables(store);
    store.m_nCurWave = 0;
    header = h;
    store.m_nPointCount = TraceLength;
    for (int w = 0; w < waves; ++w) {
        const std::uint8_t* p = bytes.data() + TraceOffset + static_cast<std::size_t>(w) * TraceBytes;
        for (int k = 0; k < TraceLength; ++k)
            store.m_pSamples[w][k] = GetLe16(p + 2 * k);
    }
    store.m_nWaveCount = static_cast<std::uint16_t>(waves);

    for (int w = 0; w < waves; ++w) {
        if (header.m_nHasEvents[w] != 1)
            continue;
        const DeviceEventRecord& r = records[w];
        store.m_nEventCount[w] = r.m_nCount;
        for (int i = 0; i < r.m_nCount; ++i) {
            // Every part of the program indexes the trace with it: an index past the trace is
            // placed on its last sample, as the SOR loader places positions beyond the trace.
            store.m_nEventIndex[w][i] = std::min<std::uint16_t>(r.m_nIndex[i], TraceLength - 1);
            store.m_nEventType[w][i] = r.m_nType[i];
            store.m_fEventDistance[w][i] = r.m_fDistance[i];
            store.m_fEventAttenuation[w][i] = r.m_fAttenuation[i];
            store.m_fEventLoss[w][i] = r.m_fLoss[i];
            store.m_fEventReflectance[w][i] = r.m_fReflectance[i];
            store.m_fEventTotalLoss[w][i] = r.m_fTotalLoss[i];
        }
    }

    if (header.m_nWavelengthIndex[0] >= WavelengthCount)
        header.m_nWavelengthIndex[0] = 0;
    for (int w = 1; w < waves; ++w) {
        if (header.m_nWavelengthIndex[w] > WavelengthCount - 1)
            header.m_nWavelengthIndex[w] = 0;
    }

    store.m_nLaunchFiberTime.fill(0);
    // The instrument's own traces start at its front panel.
    store.m_dFrontPanelSample.fill(0);
    store.m_dLaunchFiberKm = 0;
    store.m_dReceiveFiberKm = 0;
    store.m_dSampleSpacing = SampleSpacingFromRange(store);
    return LoadResult::Loaded();
}

LoadResult LoadDeviceTraceFile(const std::string& path, WaveStore& store, TestHeader& header)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return LoadResult::Failed(std::strerror(errno));
    // Read no more than the largest file the format describes; bytes beyond it are never used.
    std::vector<std::uint8_t> bytes(DeviceFormat::MaxUsedSize);
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(n);
    return LoadDeviceTraceBytes(bytes, store, header);
}

}  // namespace otdr
