#include "analysis/CAnalyse.h"
#include "analysis/SyntheticTable.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

using otdr::test::MakeSyntheticTrace;
using otdr::test::SyntheticTable;
using otdr::test::SyntheticTrace;
using otdr::test::TraceSpec;

// The trace scan and the preparation (with the detection) of one wave, as the standard analysis
// runs them, over the whole table of synthetic traces: one iteration per trace.
void BM_ScanAndPrepare(benchmark::State& state)
{
    const std::vector<TraceSpec> specs = SyntheticTable();
    std::vector<SyntheticTrace> traces;
    for (const auto& s : specs)
        traces.push_back(MakeSyntheticTrace(s));
    auto a = otdr::CAnalyse::Create();
    std::size_t i = 0;
    for (auto _ : state) {
        const TraceSpec& spec = specs[i];
        const SyntheticTrace& t = traces[i];
        std::copy(t.levels.begin(), t.levels.end(), a->m_Trace.begin());
        a->m_dSampleSpacing = t.spacing;
        a->m_nRangeIndex = static_cast<std::int16_t>(spec.rangeIndex);
        a->m_nPulseWidth = static_cast<std::int16_t>(spec.pulseNs);
        a->m_nWavelengthIndex = static_cast<std::int16_t>(spec.wavelengthIndex);
        a->m_bFullMode = 1;
        a->ScanTrace();
        a->PrepareTrace(t.levels.data());
        benchmark::DoNotOptimize(a->m_EventList[0]);
        i = (i + 1) % traces.size();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ScanAndPrepare)->Unit(benchmark::kMicrosecond);

}  // namespace
