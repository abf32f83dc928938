// SOR files: reading each real sample, the load of a four-wave sibling set and the save of four
// waves. Targets on the development machine: a four-wave load under 2 ms, a four-wave save
// under 5 ms (Release build).

#include "platform/MessageSink.h"
#include "sor/CSorFileRW.h"
#include "sor/LoadTraceFile.h"
#include "sor/SaveWaves.h"
#include "support/Samples.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>

namespace otdr {
namespace {

void ReadSample(benchmark::State& state, const std::string& path)
{
    auto sor = std::make_unique<CSorFileRW>();
    for (auto _ : state) {
        if (sor->ReadFile(path) != 0)
            state.SkipWithError("the sample is not read");
        benchmark::DoNotOptimize(sor->m_DataPts.m_nPointCount);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

const int Registered = [] {
    for (const std::string& name : test::SorIssue2SampleNames()) {
        benchmark::RegisterBenchmark(("ReadFile/" + name).c_str(), ReadSample, test::SorSamplePath(name))
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

// Four sibling files of one measurement at 1550, 1310, 1625 and 1490 nm, written by SaveWaves
// from a real trace with 24 events.
struct FourWaves
{
    FourWaves()
    {
        const std::string name = "moosler__EXFO_FTB7400_1550_U.SOR";
        std::filesystem::copy_file(test::SorSamplePath(name), source.File(name));
        ResetWaveStore(*store, marks);
        NullMessageSink sink;
        if (!LoadTraceFile(source.File(name), source.Folder(), *files, *store, sink))
            return;
        ApplyLoadedParams(*files, *store, marks);
        for (int w = 1; w < MaxWaves; ++w) {
            store->m_pSamples[w] = store->m_pSamples[0];
            store->m_nEventCount[w] = store->m_nEventCount[0];
            store->m_nEventIndex[w] = store->m_nEventIndex[0];
            store->m_fEventLoss[w] = store->m_fEventLoss[0];
            files->m_TestHeader.m_dSampleSpacing[w] = files->m_TestHeader.m_dSampleSpacing[0];
        }
        store->m_nWaveCount = 4;
        files->m_TestHeader.m_nWavelengthIndex = {6, 1, 8, 5};
        // One measurement: the same sampling at every wavelength.
        for (int x : {1, 8, 5})
            store->m_fGroupIndex[x] = store->m_fGroupIndex[6];
        ok = SaveWaves(set.File("route.sor"), *files, *store, marks) == SaveOk;
    }

    test::TempDir source;
    test::TempDir set;
    std::unique_ptr<WaveStore> store = std::make_unique<WaveStore>();
    std::unique_ptr<TraceFileState> files = std::make_unique<TraceFileState>();
    MarkSamples marks{};
    bool ok = false;
};

void BM_LoadFourSiblings(benchmark::State& state)
{
    FourWaves four;
    auto store = std::make_unique<WaveStore>();
    auto files = std::make_unique<TraceFileState>();
    MarkSamples marks{};
    ResetWaveStore(*store, marks);
    NullMessageSink sink;
    for (auto _ : state) {
        if (!four.ok || !LoadTraceFile(four.set.File("route-1550.sor"), four.set.Folder(), *files, *store, sink)
            || store->m_nWaveCount != 4) {
            state.SkipWithError("the four waves are not loaded");
            break;
        }
        ApplyLoadedParams(*files, *store, marks);
        benchmark::DoNotOptimize(store->m_pSamples[3][100]);
    }
}

BENCHMARK(BM_LoadFourSiblings)->Unit(benchmark::kMicrosecond);

void BM_SaveFourWaves(benchmark::State& state)
{
    FourWaves four;
    test::TempDir out;
    for (auto _ : state) {
        if (!four.ok || SaveWaves(out.File("saved.sor"), *four.files, *four.store, four.marks) != SaveOk) {
            state.SkipWithError("the four waves are not saved");
            break;
        }
    }
}

BENCHMARK(BM_SaveFourWaves)->Unit(benchmark::kMicrosecond);

void BM_WriteBufferFourWaves(benchmark::State& state)
{
    // The save without the disk: preparing and encoding the four files.
    FourWaves four;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            CSorFileRW& sor = four.files->m_SorFile;
            sor.FreeBlocks();
            sor.SetDefaults();
            sor.SetDataPoints(four.store->m_pSamples[i]);
            PrepareSorForSave(
                i, four.files->m_TestHeader.m_nWavelengthIndex[i], 0, *four.files, *four.store, four.marks);
            benchmark::DoNotOptimize(sor.WriteBuffer());
        }
    }
}

BENCHMARK(BM_WriteBufferFourWaves)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace otdr
