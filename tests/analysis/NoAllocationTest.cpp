// The engine allocates nothing while it runs: every buffer is a member. This program replaces
// the global operator new (CountingNew.cpp) to count the allocations made between two points.

#include "analysis/AnalyseCurrentWave.h"
#include "analysis/CAnalyse.h"
#include "analysis/CountingNew.h"
#include "analysis/SyntheticTable.h"

#include <gtest/gtest.h>

namespace otdr::test {
namespace {

TEST(CAnalyse, AllocatesNothingWhileItRuns)
{
    for (const TraceDescription& desc : SyntheticTable()) {
        const SyntheticTrace t = MakeSyntheticTrace(desc);
        auto a = CAnalyse::Create();
        const long before = AllocationCount();
        a->ShiftToInstrumentLevels(t.levels.data());
        std::copy(t.levels.begin(), t.levels.end(), a->m_Trace.begin());
        a->m_dSampleSpacing = t.spacing;
        a->m_nRangeIndex = static_cast<std::int16_t>(desc.rangeIndex);
        a->m_nPulseWidth = static_cast<std::int16_t>(desc.pulseNs);
        a->m_nWavelengthIndex = static_cast<std::int16_t>(desc.wavelengthIndex);
        a->m_bFullMode = 1;
        a->ScanTrace();
        a->PrepareTrace(t.levels.data());
        const long during = AllocationCount() - before;
        EXPECT_EQ(during, 0) << desc.name;
    }
    // The whole analysis, measurement and launch/receive placement included, in both modes.
    for (const TraceDescription& desc : SyntheticTable()) {
        const SyntheticTrace t = MakeSyntheticTrace(desc);
        auto store = std::make_unique<WaveStore>();
        TestHeader header;
        LoadIntoStore(desc, t, *store, header);
        store->m_nLaunchFiberTime[0] = 50000;  // about 1 km
        auto a = CAnalyse::Create();
        NullMessageSink sink;
        const long before = AllocationCount();
        AnalyseCurrentWave(*store, header, SorFile, *a, sink);
        EXPECT_EQ(AllocationCount() - before, 0) << desc.name;
    }
    // The counter itself works: making an engine allocates.
    const long before = AllocationCount();
    auto b = CAnalyse::Create();
    EXPECT_GT(AllocationCount(), before);
}

}  // namespace
}  // namespace otdr::test
