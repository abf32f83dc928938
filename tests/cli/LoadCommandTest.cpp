#include "cli/Cli.h"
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
    json object;
    std::string err;
};

CliRun RunLoadWith(std::vector<std::string> args)
{
    args.insert(args.begin(), "load");
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunCli(args, out, err);
    return {status, out.str().empty() ? json() : json::parse(out.str()), err.str()};
}

TEST(LoadCommand, PrintsTheLoadedWavesAndTheTestConditions)
{
    test::TempDir dir;
    for (int nm : {1550, 1310}) {
        test::SorBuilder b;
        b.gen.nominalWavelength = static_cast<std::uint16_t>(nm);
        b.fxd.actualWavelength = static_cast<std::uint16_t>(nm * 10);
        b.gen.cableId = "Cable " + std::to_string(nm);
        b.fxd.lossThreshold = 150;
        b.fxd.averages = 60;
        b.Events({test::MakeEvent(1, 0, 0, "1F9999"), test::MakeEvent(2, 97934, -25, "0E9999")});
        ASSERT_TRUE(b.Write(dir.File("span-" + std::to_string(nm) + ".sor")));
    }
    const CliRun r = RunLoadWith({"--pretty", dir.File("span-1550.sor")});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_TRUE(r.err.empty());
    const json& o = r.object;
    EXPECT_EQ(o["wave_count"], 2);
    EXPECT_EQ(o["current_wave"], 0);
    EXPECT_EQ(o["file_kind"], "sor");
    EXPECT_EQ(o["test_conditions"]["pulse_width"], 100);
    EXPECT_EQ(o["test_conditions"]["average_time"], 60);
    EXPECT_EQ(o["test_conditions"]["range_index"], 5);  // 16.4 km
    EXPECT_EQ(o["thresholds"]["loss"], 0.15);
    EXPECT_EQ(o["thresholds"]["reflectance"], -40.0);
    EXPECT_EQ(o["supplier"]["supplier_name"], "ACME");
    ASSERT_EQ(o["waves"].size(), 2u);
    EXPECT_EQ(o["waves"][0]["file_name"], "span-1550.sor");
    EXPECT_EQ(o["waves"][0]["wavelength_nm"], 1550);
    EXPECT_EQ(o["waves"][1]["file_name"], "span-1310.sor");
    EXPECT_EQ(o["waves"][1]["wavelength_index"], 1);
    EXPECT_EQ(o["waves"][1]["fiber"]["cable_id"], "Cable 1310");
    EXPECT_NEAR(o["waves"][0]["sample_spacing"].get<double>(), 1.0, 1e-3);
    const json& events = o["waves"][1]["events"];
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["index"], 2000);
    EXPECT_EQ(events[1]["type_name"], "gain");
    EXPECT_EQ(events[1]["loss"], -0.025);
    EXPECT_EQ(o["test_conditions"]["marks"], json::array({0, 2000}));
}

TEST(LoadCommand, AFailedLoadShowsOneMessageAndAnErrorObjectWithTheReason)
{
    test::TempDir dir;
    const CliRun r = RunLoadWith({dir.File("trace.txt")});
    EXPECT_EQ(r.status, ExitFailed);
    EXPECT_EQ(r.err,
              "velkrin-cli: Opening data file is failed！ " + dir.File("trace.txt")
                  + ": the name does not end in \".sor\"\n");
    EXPECT_EQ(r.object["error"], "Opening data file is failed！");
    EXPECT_EQ(r.object["reason"], "the name does not end in \".sor\"");
}

TEST(LoadCommand, BadArguments)
{
    EXPECT_EQ(RunLoadWith({}).status, ExitBadArguments);
    EXPECT_EQ(RunLoadWith({"a.sor", "b.sor"}).status, ExitBadArguments);
    EXPECT_EQ(RunLoadWith({"--wave", "a.sor"}).status, ExitBadArguments);
}

}  // namespace
}  // namespace otdr::cli
