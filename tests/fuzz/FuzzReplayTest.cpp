#include "support/Samples.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

// The fuzz entry this program is built with (one of fuzz/*Fuzz.cpp).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace otdr {
namespace {

// The inputs kept for this entry: a small corpus that covers the reader's paths and every input
// the fuzzer ever found, replayed under the sanitizers of the test build.
std::string KeptInputsDir()
{
    return test::TestDataDir() + VELKRIN_FUZZ_INPUTS + "/";
}

std::vector<std::string> KeptInputs()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(KeptInputsDir()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FuzzReplay : public testing::TestWithParam<std::string>
{
};

TEST_P(FuzzReplay, RunsCleanly)
{
    const std::string bytes = test::ReadFileBytes(KeptInputsDir() + GetParam());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzReplay, testing::ValuesIn(KeptInputs()), [](const auto& input) {
    return test::TestName(input.param);
});

}  // namespace
}  // namespace otdr
