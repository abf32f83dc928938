#include "analysis/AnalyseCurrentWave.h"
#include "analysis/CAnalyse.h"
#include "analysis/SyntheticTable.h"
#include "sor/LoadTraceFile.h"
#include "support/Samples.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

using otdr::test::MakeSyntheticTrace;
using otdr::test::SyntheticTable;
using otdr::test::SyntheticTrace;
using otdr::test::TraceDescription;

// The trace scan and the preparation (with the detection) of one wave, as the standard analysis
// runs them, over the whole table of synthetic traces: one iteration per trace.
void BM_ScanAndPrepare(benchmark::State& state)
{
    const std::vector<TraceDescription> descs = SyntheticTable();
    std::vector<SyntheticTrace> traces;
    for (const auto& s : descs)
        traces.push_back(MakeSyntheticTrace(s));
    auto a = otdr::CAnalyse::Create();
    std::size_t i = 0;
    for (auto _ : state) {
        const TraceDescription& desc = descs[i];
        const SyntheticTrace& t = traces[i];
        std::copy(t.levels.begin(), t.levels.end(), a->m_Trace.begin());
        a->m_dSampleSpacing = t.spacing;
        a->m_nRangeIndex = static_cast<std::int16_t>(desc.rangeIndex);
        a->m_nPulseWidth = static_cast<std::int16_t>(desc.pulseNs);
        a->m_nWavelengthIndex = static_cast<std::int16_t>(desc.wavelengthIndex);
        a->m_bFullMode = 1;
        a->ScanTrace();
        a->PrepareTrace(t.levels.data());
        benchmark::DoNotOptimize(a->m_EventList.Size());
        i = (i + 1) % traces.size();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ScanAndPrepare)->Unit(benchmark::kMicrosecond);

// One wave in a store with its header, as a load leaves it.
struct LoadedWave
{
    std::unique_ptr<otdr::WaveStore> store = std::make_unique<otdr::WaveStore>();
    otdr::TestHeader header;
    otdr::FileKind kind = otdr::SorFile;
};

void RunAnalyses(benchmark::State& state, std::vector<LoadedWave>& waves)
{
    if (waves.empty()) {
        state.SkipWithError("no traces");
        return;
    }
    auto a = otdr::CAnalyse::Create();
    otdr::NullMessageSink sink;
    std::size_t i = 0;
    for (auto _ : state) {
        LoadedWave& w = waves[i];
        otdr::AnalyseCurrentWave(*w.store, w.header, w.kind, *a, sink);
        benchmark::DoNotOptimize(w.store->m_nEventCount[w.store->m_nCurWave]);
        i = (i + 1) % waves.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// The whole analysis of one wave (scan, preparation and detection, merge, end cut,
// measurement) over the table of synthetic traces: one iteration per trace.
void BM_AnalyseCurrentWaveSynthetic(benchmark::State& state)
{
    std::vector<LoadedWave> waves;
    for (const auto& desc : SyntheticTable()) {
        LoadedWave& w = waves.emplace_back();
        otdr::test::LoadIntoStore(desc, MakeSyntheticTrace(desc), *w.store, w.header);
    }
    RunAnalyses(state, waves);
}

// The same over every wave of the real SOR samples, loaded as the program loads them.
void BM_AnalyseCurrentWaveSamples(benchmark::State& state)
{
    std::vector<LoadedWave> waves;
    otdr::NullMessageSink sink;
    for (const auto& name : otdr::test::SorSampleNames()) {
        auto store = std::make_unique<otdr::WaveStore>();
        auto files = std::make_unique<otdr::TraceFileState>();
        if (!otdr::LoadTraceFile(otdr::test::SorSamplePath(name), otdr::test::SorSamplesDir(), *files, *store, sink))
            continue;
        otdr::MarkSamples marks{};
        otdr::ApplyLoadedParams(*files, *store, marks);
        for (int k = 0; k < store->m_nWaveCount; ++k) {
            LoadedWave& w = waves.emplace_back();
            *w.store = *store;
            w.store->m_nCurWave = static_cast<std::uint16_t>(k);
            w.store->m_nCurWavelengthIndex =
                static_cast<std::uint16_t>(store->m_nWaveWavelengthIndex[static_cast<std::size_t>(k)]);
            w.header = files->m_TestHeader;
            w.kind = files->m_nFileKind;
        }
    }
    RunAnalyses(state, waves);
}

BENCHMARK(BM_AnalyseCurrentWaveSynthetic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnalyseCurrentWaveSamples)->Unit(benchmark::kMicrosecond);

}  // namespace
