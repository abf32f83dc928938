// The engine allocates nothing while it runs: every buffer is a member. This program replaces
// the global operator new to count the allocations made between two points.

#include "analysis/AnalyseCurrentWave.h"
#include "analysis/CAnalyse.h"
#include "analysis/SyntheticTable.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace {
std::atomic<long> g_nAllocations{0};
}

void* operator new(std::size_t size)
{
    ++g_nAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    ++g_nAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace otdr::test {
namespace {

TEST(CAnalyse, AllocatesNothingWhileItRuns)
{
    for (const TraceSpec& desc : SyntheticTable()) {
        const SyntheticTrace t = MakeSyntheticTrace(desc);
        auto a = CAnalyse::Create();
        const long before = g_nAllocations.load();
        a->ShiftToInstrumentLevels(t.levels.data());
        std::copy(t.levels.begin(), t.levels.end(), a->m_Trace.begin());
        a->m_dSampleSpacing = t.spacing;
        a->m_nRangeIndex = static_cast<std::int16_t>(desc.rangeIndex);
        a->m_nPulseWidth = static_cast<std::int16_t>(desc.pulseNs);
        a->m_nWavelengthIndex = static_cast<std::int16_t>(desc.wavelengthIndex);
        a->m_bFullMode = 1;
        a->ScanTrace();
        a->PrepareTrace(t.levels.data());
        const long during = g_nAllocations.load() - before;
        EXPECT_EQ(during, 0) << desc.name;
    }
    // The whole analysis, measurement and launch/receive placement included, in both modes.
    for (const TraceSpec& desc : SyntheticTable()) {
        const SyntheticTrace t = MakeSyntheticTrace(desc);
        auto store = std::make_unique<WaveStore>();
        TestHeader header;
        LoadIntoStore(desc, t, *store, header);
        store->m_nLaunchFiberTime[0] = 50000;  // about 1 km
        auto a = CAnalyse::Create();
        NullMessageSink sink;
        const long before = g_nAllocations.load();
        AnalyseCurrentWave(*store, header, SorFile, *a, sink);
        EXPECT_EQ(g_nAllocations.load() - before, 0) << desc.name;
    }
    // The counter itself works: making an engine allocates.
    const long before = g_nAllocations.load();
    auto b = CAnalyse::Create();
    EXPECT_GT(g_nAllocations.load(), before);
}

}  // namespace
}  // namespace otdr::test
