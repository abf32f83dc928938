#include "support/Samples.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

// The fuzz entry of fuzz/SorReadFuzz.cpp, compiled into this test.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace otdr {
namespace {

// Inputs the fuzzer found (crashes included, once mended) and a small corpus that covers the
// reader's paths; each is replayed under the sanitizers of the test build.
std::string KeptInputsDir()
{
    return test::TestDataDir() + "fuzz/sor/";
}

std::vector<std::string> KeptInputs()
{
    std::vector<std::string> names;
    if (std::filesystem::is_directory(KeptInputsDir())) {
        for (const auto& entry : std::filesystem::directory_iterator(KeptInputsDir()))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One process replays them all: hundreds of small inputs, a few milliseconds each.
TEST(SorFuzzReplay, EveryKeptInputRunsCleanly)
{
    for (const std::string& name : KeptInputs()) {
        // Names the input should the sanitizers stop the process.
        std::fprintf(stderr, "replaying %s\n", name.c_str());
        const std::string bytes = test::ReadFileBytes(KeptInputsDir() + name);
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0) << name;
    }
}

TEST(SorFuzzReplayInputs, AreThere)
{
    EXPECT_GE(KeptInputs().size(), 10u);
}

TEST(SorFuzzReplayInputs, TheRealSamplesRunCleanlyToo)
{
    for (const std::string& name : test::SorSampleNames()) {
        const std::string bytes = test::ReadFileBytes(test::SorSamplePath(name));
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0) << name;
    }
}

}  // namespace
}  // namespace otdr
