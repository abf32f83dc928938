#include "cli/Cli.h"
#include "support/DeviceFiles.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace otdr::cli {
namespace {

struct CliRun
{
    int status;
    std::string out;
    std::string err;
};

CliRun Convert(const std::vector<std::string>& paths)
{
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), paths.begin(), paths.end());
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunCli(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(ConvertCommand, AFolderIsConvertedFileByFile)
{
    test::TempDir dir;
    test::OtdrDesc good;
    test::OtdrDesc bad;
    bad.wavelength = 1701;
    ASSERT_TRUE(test::WriteFileBytes(dir.File("a.otdr"), test::BuildOtdrText(good)));
    ASSERT_TRUE(test::WriteFileBytes(dir.File("b.OTDR"), test::BuildOtdrText(good)));
    ASSERT_TRUE(test::WriteFileBytes(dir.File(".hidden.otdr"), test::BuildOtdrText(bad)));
    ASSERT_TRUE(test::WriteFileBytes(dir.File("notes.txt"), "x"));
    const CliRun r = Convert({dir.Path().string()});
    EXPECT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(r.out,
              "Sor Format Conversion : 1 / 2, sucessed num : 1, failed num : 0\n"
              "Sor Format Conversion : 2 / 2, sucessed num : 2, failed num : 0\n");
    EXPECT_TRUE(std::filesystem::exists(dir.File("a.sor")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("b.sor")));
    EXPECT_FALSE(std::filesystem::exists(dir.File(".hidden.sor")));
}

TEST(ConvertCommand, FailedFilesAreNamedWithTheirReason)
{
    test::TempDir dir;
    test::OtdrDesc good;
    test::OtdrDesc wrongRange;
    wrongRange.range = 8000;
    wrongRange.levels.assign(20000, 20.0);
    test::OtdrDesc bad;
    bad.wavelength = 1701;
    ASSERT_TRUE(test::WriteFileBytes(dir.File("good.otdr"), test::BuildOtdrText(good)));
    ASSERT_TRUE(test::WriteFileBytes(dir.File("range.otdr"), test::BuildOtdrText(wrongRange)));
    ASSERT_TRUE(test::WriteFileBytes(dir.File("bad.otdr"), test::BuildOtdrText(bad)));
    const CliRun r = Convert({dir.File("good.otdr"), dir.File("range.otdr"), dir.File("bad.otdr")});
    EXPECT_EQ(r.status, ExitFailed);
    EXPECT_NE(r.out.find("failed: " + dir.File("range.otdr")
                         + ": distance range 8000 m with 20000 points is not a combination the instrument writes\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("failed: " + dir.File("bad.otdr") + ": wavelength 1701 outside 800..1700 nm\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Sor Format Conversion : 3 / 3, sucessed num : 1, failed num : 2\n"), std::string::npos);
}

TEST(ConvertCommand, AnUnwritableTargetFails)
{
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFileBytes(dir.File("x.otdr"), test::BuildOtdrText(test::OtdrDesc{})));
    std::filesystem::create_directories(dir.File("x.sor/inside"));  // the target is a folder
    const CliRun r = Convert({dir.File("x.otdr")});
    EXPECT_EQ(r.status, ExitFailed);
    EXPECT_NE(r.out.find("failed: " + dir.File("x.otdr") + ": cannot write " + dir.File("x.sor")), std::string::npos);
}

TEST(ConvertCommand, BadArguments)
{
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFileBytes(dir.File("trace.sor"), "Map"));
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 std::vector<std::string>{dir.File("missing.otdr")},
                                                 std::vector<std::string>{dir.File("trace.sor")},
                                                 std::vector<std::string>{dir.Path().string()}}) {
        const CliRun r = Convert(args);
        EXPECT_EQ(r.status, ExitBadArguments) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(r.err.empty());
    }
}

}  // namespace
}  // namespace otdr::cli
