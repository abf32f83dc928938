#include "cli/Cli.h"
#include "support/Samples.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace otdr::cli {
namespace {

using nlohmann::json;

struct CliRun
{
    int status;
    std::vector<json> objects;  // one per line of output
    std::string err;
};

CliRun RunInfoWith(std::vector<std::string> args)
{
    args.insert(args.begin(), "info");
    std::ostringstream out;
    std::ostringstream err;
    CliRun r{RunCli(args, out, err), {}, err.str()};
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        r.objects.push_back(json::parse(line));
    return r;
}

TEST(InfoCommand, PrintsTheMapAndEveryKnownBlock)
{
    const CliRun r = RunInfoWith({test::SorSamplePath("diolan12__yokogawa.sor")});
    ASSERT_EQ(r.status, ExitOk);
    ASSERT_EQ(r.objects.size(), 1u);
    const json& o = r.objects[0];
    EXPECT_EQ(o["sor_issue"], 2);
    EXPECT_EQ(o["map"]["revision"], 200);
    EXPECT_EQ(o["map"]["number_of_blocks"], 8);
    ASSERT_EQ(o["map"]["blocks"].size(), 7u);
    EXPECT_EQ(o["map"]["blocks"][5]["name"], "YokogawaSpecial");
    EXPECT_EQ(o["map"]["blocks"][0]["offset"], 124);
    EXPECT_EQ(o["map"]["blocks"][1]["offset"], 124 + 37);
    EXPECT_EQ(o["sup_params"]["supplier_name"], "YOKOGAWA TEST AND MEASUREMENT CORPORATION");
    EXPECT_EQ(o["fxd_params"]["actual_wavelength"], 13100);
    EXPECT_EQ(o["fxd_params"]["pulse_widths"], json::array({20000}));
    EXPECT_EQ(o["fxd_params"]["data_spacing"], json::array({16000000}));
    EXPECT_EQ(o["fxd_params"]["number_of_data_points"], json::array({3125}));
    EXPECT_EQ(o["fxd_params"]["group_index"], 146000);
    EXPECT_EQ(o["fxd_params"]["number_of_averages"], 14848);
    EXPECT_EQ(o["fxd_params"]["acquisition_range"], 5000000);
    const json& events = o["key_events"]["events"];
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0]["event_number"], 1);
    EXPECT_EQ(events[0]["propagation_time"], 782400);
    EXPECT_EQ(events[0]["event_code"], "0F9999");
    EXPECT_TRUE(events[0]["marker_locations"].is_array());
    EXPECT_EQ(events[0]["marker_locations"].size(), 5u);
    for (const char* key : {"attenuation_coefficient", "event_loss", "reflectance"})
        EXPECT_TRUE(events[0][key].is_number_integer()) << key;
    EXPECT_EQ(o["data_pts"]["number_of_data_points"], 3125);
    EXPECT_EQ(o["data_pts"]["scale_factors"][0]["scale_factor"], 1000);
    EXPECT_TRUE(o["lnk_params"].is_null());
    EXPECT_TRUE(o["spcl_proprietary"].is_null());
    EXPECT_EQ(o["checksum"]["stored"], 0x8BB0);
    EXPECT_EQ(o["checksum"]["computed"], 0x8BB0);
    EXPECT_EQ(o["checksum"]["agree"], true);
}

TEST(InfoCommand, EverySamplePrintsWithItsIssue)
{
    std::vector<std::string> paths;
    for (const std::string& name : test::SorSampleNames())
        paths.push_back(test::SorSamplePath(name));
    const CliRun r = RunInfoWith(paths);
    EXPECT_EQ(r.status, ExitOk);
    ASSERT_EQ(r.objects.size(), paths.size());
    int errors = 0;
    int issue1 = 0;
    for (const json& o : r.objects) {
        if (o.contains("error")) {
            ++errors;
            continue;
        }
        const bool first = o["file"].get<std::string>().find("sid5432__M200") != std::string::npos
                           || o["file"].get<std::string>().find("sid5432__demo_ab") != std::string::npos;
        EXPECT_EQ(o["sor_issue"], first ? 1 : 2) << o["file"];
        issue1 += first ? 1 : 0;
        EXPECT_EQ(o["data_pts"]["number_of_data_points"], o["data_pts"]["scale_factors"][0]["number_of_points"]);
        EXPECT_EQ(o["checksum"]["agree"], o["checksum"]["stored"] == o["checksum"]["computed"]);
    }
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(issue1, 2);
}

TEST(InfoCommand, AnIssue1FileShowsItsIssueAndItsMapRevision)
{
    const CliRun r = RunInfoWith({test::SorSamplePath("sid5432__demo_ab.sor")});
    EXPECT_EQ(r.status, ExitOk);
    ASSERT_EQ(r.objects.size(), 1u);
    const json& o = r.objects[0];
    EXPECT_EQ(o["sor_issue"], 1);
    EXPECT_EQ(o["map"]["revision"], 100);
    EXPECT_EQ(o["map"]["number_of_blocks"], 10);
    EXPECT_EQ(o["map"]["blocks"][7]["name"], "HPSpecialInfo");
    EXPECT_EQ(o["gen_params"]["cable_id"], "K1 AB");
    EXPECT_EQ(o["fxd_params"]["pulse_widths"][0], 1000);
    EXPECT_EQ(o["key_events"]["number_of_key_events"], 5);
    EXPECT_EQ(o["data_pts"]["number_of_data_points"], 11776);
    EXPECT_EQ(o["checksum"]["agree"], true);
}

TEST(InfoCommand, UnreadableFilesGiveErrorObjectsAndTheOthersStillPrint)
{
    test::TempDir dir;
    test::SorBuilder b;
    b.fxd.pulseWidthCount = 50000;  // more pulse widths than the file holds
    ASSERT_TRUE(b.Write(dir.File("bad.sor")));
    test::SorBuilder good;
    good.sup.supplier = "MIRDAX";
    good.Spcl(test::OwnSpclDesc{}.Bytes());
    ASSERT_TRUE(good.Write(dir.File("good.sor")));

    ASSERT_TRUE(test::WriteFileBytes(dir.File("text.sor"), "not a trace file at all"));

    const CliRun r =
        RunInfoWith({dir.File("missing.sor"), dir.File("bad.sor"), dir.File("text.sor"), dir.File("good.sor")});
    EXPECT_EQ(r.status, ExitFailed);
    ASSERT_EQ(r.objects.size(), 4u);
    EXPECT_EQ(r.objects[0]["error"], "No such file or directory");
    EXPECT_NE(r.objects[1]["error"].get<std::string>().find("block "), std::string::npos) << r.objects[1]["error"];
    EXPECT_NE(r.objects[2]["error"].get<std::string>().find("not a SOR file"), std::string::npos);
    EXPECT_EQ(r.objects[3]["file"], dir.File("good.sor"));
    EXPECT_EQ(r.objects[3]["spcl_proprietary"]["own_record"], true);
    EXPECT_EQ(r.objects[3]["spcl_proprietary"]["test_mode"], 2);
    EXPECT_EQ(r.objects[3]["checksum"]["agree"], true);
}

// A folder stands for its .sor files, by name, as analyse and plot take it.
TEST(InfoCommand, AFolderGivesAnObjectPerSorFile)
{
    test::TempDir dir;
    ASSERT_TRUE(test::SorBuilder{}.Write(dir.File("b.SOR")));
    ASSERT_TRUE(test::SorBuilder{}.Write(dir.File("a.sor")));
    ASSERT_TRUE(test::WriteFileBytes(dir.File("notes.txt"), "not listed"));
    const CliRun r = RunInfoWith({dir.Folder()});
    EXPECT_EQ(r.status, ExitOk);
    ASSERT_EQ(r.objects.size(), 2u);
    EXPECT_EQ(r.objects[0]["file"], dir.File("a.sor"));
    EXPECT_EQ(r.objects[1]["file"], dir.File("b.SOR"));
}

TEST(InfoCommand, BadArguments)
{
    EXPECT_EQ(RunInfoWith({}).status, ExitBadArguments);
    EXPECT_EQ(RunInfoWith({"--frobnicate", "x.sor"}).status, ExitBadArguments);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCli({"info", "--help"}, out, err), ExitOk);
    EXPECT_NE(out.str().find("Usage: velkrin-cli info"), std::string::npos);
}

}  // namespace
}  // namespace otdr::cli
