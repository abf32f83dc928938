// velkrin-cli in-process: export of a four-wave measurement (4 × 16384 samples; target under
// 20 ms) and info over 500 files in one call (target under 0.15 ms per file), Release build.
// The start-up of the program itself is measured from the shell (README, "Start-up").

#include "cli/Cli.h"
#include "platform/MessageSink.h"
#include "sor/LoadTraceFile.h"
#include "sor/SaveWaves.h"
#include "support/Samples.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <sstream>

namespace otdr {
namespace {

// route-1550/1310/1625/1490.sor: four sibling files written by SaveWaves from a real trace.
struct FourWaves
{
    FourWaves()
    {
        const std::string name = "moosler__EXFO_FTB7400_1550_U.SOR";
        std::filesystem::copy_file(test::SorSamplePath(name), source.File(name));
        auto store = std::make_unique<WaveStore>();
        auto files = std::make_unique<TraceFileState>();
        MarkSamples marks{};
        ResetWaveStore(*store, marks);
        NullMessageSink sink;
        if (!LoadTraceFile(source.File(name), source.Folder(), *files, *store, sink))
            return;
        ApplyLoadedParams(*files, *store, marks);
        for (int w = 1; w < MaxWaves; ++w) {
            store->m_pSamples[w] = store->m_pSamples[0];
            files->m_TestHeader.m_dSampleSpacing[w] = files->m_TestHeader.m_dSampleSpacing[0];
        }
        store->m_nWaveCount = 4;
        files->m_TestHeader.m_nWavelengthIndex = {6, 1, 8, 5};
        for (int x : {1, 8, 5})
            store->m_fGroupIndex[x] = store->m_fGroupIndex[6];
        ok = SaveWaves(set.File("route.sor"), *files, *store, marks) == SaveOk;
    }

    test::TempDir source;
    test::TempDir set;
    bool ok = false;
};

void BM_ExportFourWaves(benchmark::State& state, const char* format)
{
    FourWaves four;
    // Into a file, as a user exports (-o): a growing string stream would measure its own copying.
    const std::string target = four.set.File(std::string("out.") + format);
    const std::vector<std::string> args{"export", four.set.File("route-1550.sor"), "--format", format, "-o", target};
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        if (!four.ok || cli::RunCli(args, out, err) != cli::ExitOk) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(target));
}

BENCHMARK_CAPTURE(BM_ExportFourWaves, csv, "csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportFourWaves, json, "json")->Unit(benchmark::kMillisecond);

// 500 files in one call, as a script hands a folder's files to velkrin-cli info.
void BM_Info500Files(benchmark::State& state)
{
    test::TempDir dir;
    std::vector<std::string> args{"info"};
    const auto names = test::SorIssue2SampleNames();
    for (int i = 0; i < 500; ++i) {
        const std::string& name = names[static_cast<std::size_t>(i) % names.size()];
        const std::string target = dir.File(std::to_string(i) + ".sor");
        std::filesystem::copy_file(test::SorSamplePath(name), target);
        args.push_back(target);
    }
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        cli::RunCli(args, out, err);
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 500);
}

BENCHMARK(BM_Info500Files)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace otdr
