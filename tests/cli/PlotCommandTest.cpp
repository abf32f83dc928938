#include "cli/Cli.h"
#include "support/Samples.h"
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

CliRun RunWith(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunCli(args, out, err);
    return {status, out.str(), err.str()};
}

// Width and height from the IHDR chunk that follows the 8-byte PNG signature.
struct PngSize
{
    bool valid = false;
    int width = 0;
    int height = 0;
};

PngSize ReadPngSize(const std::string& path)
{
    const std::string bytes = test::ReadFileBytes(path);
    PngSize size;
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return size;
    auto be32 = [&](std::size_t at) {
        int v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v * 256 + static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    size.valid = true;
    size.width = be32(16);
    size.height = be32(20);
    return size;
}

// A single-wave file of another maker with an event table of its own.
const char* const Sample = "JamesHarrison__example1-noyes-ofl280.sor";

TEST(PlotCommand, AnalysesTheShownWaveFirst)
{
    test::TempDir dir;
    const std::string plain = dir.File("plain.png");
    const std::string analysed = dir.File("analysed.png");
    const std::string file = test::SorSamplePath("diolan12__yokogawa.sor");
    ASSERT_EQ(RunWith({"plot", file, "-o", plain}).status, ExitOk);
    const CliRun r = RunWith({"plot", file, "--analyse", "-o", analysed});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_TRUE(ReadPngSize(analysed).valid);
    // The analysis finds its own events, so the triangles and marks are drawn elsewhere.
    EXPECT_NE(test::ReadFileBytes(plain), test::ReadFileBytes(analysed));
}

// SR-4731 issue 1 files are plotted like issue-2 files.
TEST(PlotCommand, DrawsIssue1Files)
{
    test::TempDir dir;
    for (const char* name : {"sid5432__demo_ab.sor", "sid5432__M200_Sample_005_S13.sor"}) {
        const std::string png = dir.File("issue1.png");
        const CliRun r = RunWith({"plot", test::SorSamplePath(name), "--analyse", "-o", png});
        ASSERT_EQ(r.status, ExitOk) << name << ": " << r.err;
        EXPECT_EQ(ReadPngSize(png).width, 840) << name;
    }
}

TEST(PlotCommand, WritesThePlotOfTheWindowSize)
{
    test::TempDir dir;
    const std::string png = dir.File("plot.png");
    const CliRun r = RunWith({"plot", test::SorSamplePath(Sample), "-o", png});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    const PngSize size = ReadPngSize(png);
    EXPECT_TRUE(size.valid);
    // Client 1214 × 750 gives a plot of 840 × 494.
    EXPECT_EQ(size.width, 840);
    EXPECT_EQ(size.height, 494);

    const CliRun small =
        RunWith({"plot", test::SorSamplePath(Sample), "--width", "1000", "--height", "600", "--wave", "1", "-o", png});
    ASSERT_EQ(small.status, ExitOk) << small.err;
    EXPECT_EQ(ReadPngSize(png).width, 626);
    EXPECT_EQ(ReadPngSize(png).height, 344);
}

TEST(PlotCommand, RefusesWhatItCannotDraw)
{
    test::TempDir dir;
    const std::string png = dir.File("plot.png");
    const std::string sample = test::SorSamplePath(Sample);

    struct Case
    {
        std::vector<std::string> args;
        const char* complaint;
    };

    const Case cases[] = {
        {{"plot", sample}, "no output given"},
        {{"plot", "-o", png}, "no trace file given"},
        {{"plot", sample, "-o", png, "--width", "899"}, "900 x 500"},
        {{"plot", sample, "-o", png, "--height", "12x"}, "--height needs a whole number"},
        {{"plot", sample, "-o", png, "--wave", "5"}, "--wave takes 1 to 4"},
        {{"plot", sample, "-o", png, "--wave", "2"}, "has 1 wave(s), not 2"},
        {{"plot", sample, sample, "-o", png}, "their pictures would share a name"},
        {{"plot", sample, "-o", png, "--colour"}, "unknown option --colour"},
    };
    for (const Case& c : cases) {
        const CliRun r = RunWith(c.args);
        EXPECT_EQ(r.status, ExitBadArguments) << c.complaint;
        EXPECT_NE(r.err.find(c.complaint), std::string::npos) << r.err;
    }
    EXPECT_FALSE(ReadPngSize(png).valid);
}

TEST(PlotCommand, AFileThatDoesNotLoadFails)
{
    test::TempDir dir;
    const CliRun r = RunWith({"plot", dir.File("missing.sor"), "-o", dir.File("plot.png")});
    EXPECT_EQ(r.status, ExitFailed);
    EXPECT_NE(r.err.find("Opening data file is failed\xEF\xBC\x81 " + dir.File("missing.sor") + ": No such file"),
              std::string::npos)
        << r.err;

    // An output that cannot be written.
    const CliRun w = RunWith({"plot", test::SorSamplePath(Sample), "-o", dir.File("no/such/folder/plot.png")});
    EXPECT_EQ(w.status, ExitFailed);
    EXPECT_NE(w.err.find("cannot write"), std::string::npos) << w.err;
}

// Several files or a folder: one picture per trace file, named after it, in the output folder.
TEST(PlotCommand, SeveralFilesGiveOnePictureEachInTheOutputFolder)
{
    test::TempDir dir;
    const std::string traces = dir.File("traces");
    std::filesystem::create_directory(traces);
    std::filesystem::copy_file(test::SorSamplePath(Sample), traces + "/first.sor");
    std::filesystem::copy_file(test::SorSamplePath("diolan12__yokogawa.sor"), traces + "/second.SOR");
    ASSERT_TRUE(test::WriteFileBytes(traces + "/broken.sor", "no trace"));
    const std::string other = dir.File("other.sor");
    std::filesystem::copy_file(test::SorSamplePath(Sample), other);

    const std::string out = dir.File("pictures");  // made by the command
    const CliRun r = RunWith({"plot", traces, other, "-o", out, "--width", "1000", "--height", "600"});
    EXPECT_EQ(r.status, ExitFailed);  // broken.sor
    EXPECT_NE(r.err.find(traces + "/broken.sor: does not start with a SOR Map"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, out + "/first.png\n" + out + "/second.png\n" + out + "/other.png\n");
    for (const char* name : {"first.png", "second.png", "other.png"}) {
        const PngSize size = ReadPngSize(out + "/" + name);
        EXPECT_TRUE(size.valid) << name;
        EXPECT_GT(size.width, 0) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(out + "/broken.png"));

    // The picture in a folder is the one the file alone gives.
    const CliRun alone = RunWith({"plot", other, "-o", dir.File("alone.png"), "--width", "1000", "--height", "600"});
    ASSERT_EQ(alone.status, ExitOk);
    EXPECT_EQ(test::ReadFileBytes(out + "/other.png"), test::ReadFileBytes(dir.File("alone.png")));

    // One file into a folder named by a final "/".
    const CliRun into = RunWith({"plot", other, "-o", dir.File("one/")});
    EXPECT_EQ(into.status, ExitOk) << into.err;
    EXPECT_TRUE(ReadPngSize(dir.File("one/other.png")).valid);
}

TEST(PlotCommand, IsListedInTheHelp)
{
    EXPECT_NE(RunWith({"--help"}).out.find("plot"), std::string::npos);
    const CliRun r = RunWith({"plot", "--help"});
    EXPECT_EQ(r.status, ExitOk);
    EXPECT_NE(r.out.find("velkrin-cli plot FILE"), std::string::npos);
}

}  // namespace
}  // namespace otdr::cli
