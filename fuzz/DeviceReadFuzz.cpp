// Fuzz entry of the device trace reader. Whatever the bytes, reading stays inside them and inside
// the store; what it takes leaves every event on the trace, and the store's test conditions
// come out inside their tables. libFuzzer calls it; the replay test runs it over the kept inputs.

#include "device/DeviceTraceFile.h"
#include "store/WaveStore.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "DeviceReadFuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto store = std::make_unique<otdr::WaveStore>();
    otdr::TestHeader header;
    otdr::MarkSamples marks{};
    otdr::ResetWaveStore(*store, marks);
    const otdr::LoadResult loaded =
        otdr::LoadDeviceTraceBytes(std::span<const std::uint8_t>(data, size), *store, header);
    if (!loaded) {
        Check(!loaded.m_strReason.empty(), "a refusal without a reason");
        return 0;
    }
    otdr::ApplyLoadedParams(*store, header, otdr::DeviceFile, otdr::SorLoadParams{}, marks);
    Check(store->m_nWaveCount >= 1 && store->m_nWaveCount <= otdr::MaxWaves, "wave count outside 1..4");
    Check(store->m_nCurWavelengthIndex < otdr::WavelengthCount, "wavelength index outside the table");
    Check(store->m_nRangeIndex < otdr::RangeCount, "range index outside the table");
    Check(marks[0] < otdr::TraceLength && marks[1] < otdr::TraceLength, "a mark lies outside the trace");
    for (int w = 0; w < store->m_nWaveCount; ++w) {
        Check(store->m_nEventCount[w] <= otdr::MaxEvents, "more events than the table holds");
        for (int i = 0; i < store->m_nEventCount[w]; ++i)
            Check(store->m_nEventIndex[w][i] < otdr::TraceLength, "an event lies outside the trace");
    }
    return 0;
}
