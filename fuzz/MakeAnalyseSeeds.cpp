// Makes the seed corpus of the analysis fuzz target from real files: every wave of every file as
// a load leaves it in the store, with all its levels, so that the fuzzer starts from the traces
// of real instruments and their conditions.
//   analyse_fuzz_seeds OUT_FOLDER FILE...

#include "AnalyseFuzzInput.h"
#include "cli/CliTrace.h"
#include "platform/MessageSink.h"
#include "sor/LoadTraceFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: analyse_fuzz_seeds OUT_FOLDER FILE...\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    int written = 0;
    for (int i = 2; i < argc; ++i) {
        auto store = std::make_unique<otdr::WaveStore>();
        auto files = std::make_unique<otdr::TraceFileState>();
        otdr::MarkSamples marks{};
        otdr::NullMessageSink sink;
        if (!otdr::cli::OpenTrace(argv[i], *files, *store, marks, sink))
            continue;
        for (int w = 0; w < store->m_nWaveCount; ++w) {
            otdr::cli::ShowWave(*store, files->m_TestHeader, w);
            const std::vector<std::uint8_t> bytes =
                otdr::fuzz::EncodeAnalyseInput(*store, files->m_TestHeader, files->m_nFileKind, otdr::TraceLength);
            const std::string name = "seed-" + std::to_string(i - 1) + "-" + std::to_string(w + 1);
            std::ofstream f(out / name, std::ios::binary);
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            written += f ? 1 : 0;
        }
    }
    std::printf("%d seeds\n", written);
    return written > 0 ? 0 : 1;
}
