// Every real SOR sample, loaded as the program loads it, runs through the trace scan and the
// preparation with its detection without a fault (the test build runs under ASan and UBSan),
// as it comes and after the level shift that other makers' traces get.

#include "analysis/CAnalyse.h"
#include "platform/MessageSink.h"
#include "sor/LoadTraceFile.h"
#include "support/Samples.h"

#include <gtest/gtest.h>
#include <memory>

namespace otdr::test {
namespace {

class SampleTracesTest : public ::testing::TestWithParam<std::string>
{
};

void Analyse(CAnalyse& a, const std::uint16_t* levels, const WaveStore& store, double spacing)
{
    std::copy(levels, levels + TraceLength, a.m_Trace.begin());
    a.m_dSampleSpacing = spacing;
    a.m_nRangeIndex = static_cast<std::int16_t>(store.m_nRangeIndex);
    a.m_nPulseWidth = static_cast<std::int16_t>(store.m_nPulseWidth);
    a.m_nWavelengthIndex = static_cast<std::int16_t>(store.m_nCurWavelengthIndex);
    a.m_bFullMode = (store.m_nRangeIndex >= 1 || store.m_nPulseWidth >= 10) ? 1 : 0;
    a.m_bAutoAnalysis = 1;
    a.m_fEndThreshold = store.m_fEndThreshold;
    a.ScanTrace();
    if (a.m_bFullMode)
        a.PrepareTrace(levels);
}

void ExpectConsistentLists(const CAnalyse& a)
{
    ASSERT_LE(a.m_nCandidateCount, MaxCandidates);
    for (int i = 1; i < a.m_nCandidateCount; ++i)
        EXPECT_GT(a.m_Candidates[static_cast<std::size_t>(i)], a.m_Candidates[static_cast<std::size_t>(i - 1)]);
    for (const EventEntry& e : a.m_EventList) {
        EXPECT_GE(e.position, 0);
        EXPECT_LT(e.position, TraceLength);
    }
}

TEST_P(SampleTracesTest, ScanAndPreparationRunCleanly)
{
    auto store = std::make_unique<WaveStore>();
    auto files = std::make_unique<TraceFileState>();
    NullMessageSink sink;
    const std::string path = SorSamplePath(GetParam());
    // Every sample loads, the SR-4731 issue 1 files included.
    ASSERT_TRUE(LoadTraceFile(path, SorSamplesDir(), *files, *store, sink)) << "the loader refuses " << GetParam();
    MarkSamples marks{};
    ApplyLoadedParams(*files, *store, marks);
    ASSERT_GT(store->m_nWaveCount, 0);

    auto a = CAnalyse::Create();
    for (int w = 0; w < store->m_nWaveCount; ++w) {
        const auto& levels = store->m_pSamples[static_cast<std::size_t>(w)];
        double spacing = files->m_TestHeader.m_dSampleSpacing[static_cast<std::size_t>(w)];
        if (!(spacing > 0))
            spacing = store->m_dSampleSpacing;
        Analyse(*a, levels.data(), *store, spacing);
        ExpectConsistentLists(*a);
        a->ShiftToInstrumentLevels(levels.data());
        Analyse(*a, a->m_ShiftedLevels.data(), *store, spacing);
        ExpectConsistentLists(*a);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples,
                         SampleTracesTest,
                         ::testing::ValuesIn(SorSampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& row) { return TestName(row.param); });

}  // namespace
}  // namespace otdr::test
