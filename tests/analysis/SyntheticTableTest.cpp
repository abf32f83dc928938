// The engine on the table of synthetic traces: every true event found where it is, nothing on
// plain fibre, in the noise after the end or in the dead zone of the front panel.

#include "analysis/SyntheticTable.h"

#include "analysis/CAnalyse.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

namespace otdr::test {
namespace {

// An event the analysis must find: a loss or gain of at least 0.1 dB (0.03 dB where the
// backscatter stands 25 dB or more above the floor), a reflectance above -60 dB, or the fibre end.
bool MustBeFound(const TrueEvent& e)
{
    const double smallest = e.levelAboveFloorDb >= 25 ? 0.03 : 0.1;
    return std::fabs(e.lossDb) >= smallest - 1e-9 || e.reflectanceDb > -60 || e.kind == SynthKind::End;
}

// Checks a list of reported positions against the truth; returns the failures, one a line.
std::string Check(const std::string& who, const SyntheticTrace& t, const std::vector<int>& found)
{
    std::ostringstream out;
    const int tol = std::max(10, static_cast<int>(std::ceil(t.pulseSamples)));
    // Each true event takes its own reported event (the nearest one left): one event between two
    // connectors a pulse apart must not pass for both.
    std::vector<bool> used(found.size(), false);
    for (const auto& e : t.events) {
        if (!MustBeFound(e))
            continue;
        int best = -1;
        for (std::size_t k = 0; k < found.size(); ++k) {
            const int d = std::abs(found[k] - e.position);
            if (!used[k] && d <= tol && (best < 0 || d < std::abs(found[static_cast<std::size_t>(best)] - e.position)))
                best = static_cast<int>(k);
        }
        const bool hit = best >= 0;
        if (hit)
            used[static_cast<std::size_t>(best)] = true;
        if (!hit)
            out << "  " << who << " missed the " << SynthKindName(e.kind) << " at sample " << e.position << " (loss "
                << e.lossDb << " dB, reflectance " << e.reflectanceDb << " dB)\n";
    }
    for (int p : found) {
        const bool near = std::any_of(
            t.events.begin(), t.events.end(), [&](const TrueEvent& e) { return std::abs(p - e.position) <= tol; });
        if (near)
            continue;
        const char* where = p < t.deadZoneEnd   ? "in the start dead zone"
                            : p > t.endPosition ? "in the noise after the end"
                                                : "on plain fibre";
        out << "  " << who << " reported an event at sample " << p << " " << where << "\n";
    }
    return out.str();
}

struct RunResult
{
    std::vector<int> candidates;
    std::vector<int> events;
    bool standard = true;
};

RunResult RunEngine(const TraceDescription& desc, const SyntheticTrace& t)
{
    auto a = CAnalyse::Create();
    RunResult r;
    r.standard = desc.rangeIndex >= 1 || desc.pulseNs >= 10;
    std::copy(t.levels.begin(), t.levels.end(), a->m_Trace.begin());
    a->m_dSampleSpacing = t.spacing;
    a->m_nRangeIndex = static_cast<std::int16_t>(desc.rangeIndex);
    a->m_nPulseWidth = static_cast<std::int16_t>(desc.pulseNs);
    a->m_nWavelengthIndex = static_cast<std::int16_t>(desc.wavelengthIndex);
    a->m_bFullMode = r.standard ? 1 : 0;
    a->m_bAutoAnalysis = 1;
    a->m_fEndThreshold = desc.endThresholdDb;
    // A row with a splice under the start-up 0.1 dB runs with the table reporting losses from
    // 0.02 dB, as an engineer who wants such splices sets it (the smallest loss bounds the steps
    // the detection keeps where it cannot tell them from the fibre's undulation).
    if (std::any_of(t.events.begin(), t.events.end(), [](const TrueEvent& e) {
            return e.kind != SynthKind::End && std::fabs(e.lossDb) < 0.1;
        }))
        a->m_fLossThreshold = 0.02f;
    a->ScanTrace();
    for (int i = 0; i < a->m_nCandidateCount; ++i)
        r.candidates.push_back(a->m_Candidates[static_cast<std::size_t>(i)]);
    if (r.standard) {
        // The standard analysis's candidate list: the difference-array events with the scan's
        // merged in, as the analysis measures them.
        a->PrepareTrace(t.levels.data());
        a->MergeScanResults();
        for (const EventEntry& e : a->m_EventList)
            r.events.push_back(e.position);
    }
    return r;
}

class SyntheticTableTest : public ::testing::TestWithParam<TraceDescription>
{
};

TEST_P(SyntheticTableTest, FindsTheTrueEventsOnly)
{
    const TraceDescription& desc = GetParam();
    const SyntheticTrace t = MakeSyntheticTrace(desc);
    const RunResult r = RunEngine(desc, t);
    std::string failures = Check("ScanTrace", t, r.candidates);
    if (r.standard)
        failures += Check("Detection", t, r.events);
    std::ostringstream truth;
    for (const auto& e : t.events)
        truth << " " << SynthKindName(e.kind) << "@" << e.position;
    EXPECT_TRUE(failures.empty()) << "trace " << desc.name << " (true events:" << truth.str() << "; dead zone ends at "
                                  << t.deadZoneEnd << ")\n"
                                  << failures;
}

INSTANTIATE_TEST_SUITE_P(Table,
                         SyntheticTableTest,
                         ::testing::ValuesIn(SyntheticTable()),
                         [](const ::testing::TestParamInfo<TraceDescription>& row) { return row.param.name; });

}  // namespace
}  // namespace otdr::test
