#include "convert/SorConversion.h"
#include "support/DeviceFiles.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A batch as users convert it: 200 instrument files of 16384 points with a few events each,
// read, converted and written next to their sources. Items per second are files per second.
void BM_ConvertTwoHundredFiles(benchmark::State& state)
{
    otdr::test::TempDir dir;
    std::vector<otdr::ConversionFile> files;
    otdr::test::OtdrDesc desc;
    desc.levels.resize(16384);
    for (int i = 0; i < 16384; ++i)
        desc.levels[i] = std::max(4.0, 32.0 - i * 0.0015 + (i % 7) * 0.01);
    desc.events = {{0, 1, -45, 0.5, 0, 0.5}, {3000, 2, -70, 0.2, 0.2, 1.2}, {9000, 1, -14, 0, 0.2, 3.0}};
    const std::string text = otdr::test::BuildOtdrText(desc);
    for (int i = 0; i < 200; ++i) {
        const std::string name = "trace" + std::to_string(i) + ".otdr";
        otdr::test::WriteFileBytes(dir.File(name), text);
        files.push_back({dir.Folder(), name});
    }
    const auto store = std::make_unique<otdr::WaveStore>();
    for (auto _ : state) {
        const otdr::ConversionProgress result = otdr::ConvertOtdrFiles(files, *store);
        if (result.m_nConverted != 200)
            state.SkipWithError("a file was not converted");
    }
    state.SetItemsProcessed(state.iterations() * 200);
}

BENCHMARK(BM_ConvertTwoHundredFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
