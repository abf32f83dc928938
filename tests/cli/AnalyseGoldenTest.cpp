// The golden master of the analysis: velkrin-cli analyse --format csv of every real sample,
// compared with the kept output in tests/data/analyse-golden/ (<sample>.csv; "exit N" for a file
// the command refuses). A change of the analysis that is meant shows here: regenerate the files
// with tools/update-analyse-golden.sh in the same commit and say why in its message. The file
// column holds the sample's name alone, as a run inside the samples folder prints it, so that
// the kept files do not depend on where the samples lie.

#include "cli/Cli.h"
#include "support/Samples.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace otdr::cli {
namespace {

std::string Golden(const std::string& name)
{
    std::ifstream in(otdr::test::TestDataDir() + "analyse-golden/" + name + ".csv", std::ios::binary);
    if (!in)
        return "(no golden file)";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class AnalyseGoldenTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(AnalyseGoldenTest, CsvOutputIsTheKeptOne)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunCli({"analyse", otdr::test::SorSamplePath(GetParam()), "--format", "csv"}, out, err);
    std::string got = status == ExitOk ? out.str() : "exit " + std::to_string(status) + "\n";
    const std::string folder = otdr::test::SorSamplesDir();
    for (std::size_t at = got.find("\n" + folder); at != std::string::npos; at = got.find("\n" + folder, at + 1))
        got.erase(at + 1, folder.size());
    EXPECT_EQ(got, Golden(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Samples,
                         AnalyseGoldenTest,
                         ::testing::ValuesIn(otdr::test::SorSampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                             return otdr::test::TestName(row.param);
                         });

}  // namespace
}  // namespace otdr::cli
