// velkrin-cli export, run in-process on a two-wavelength measurement.

#include "cli/Cli.h"
#include "cli/CliTrace.h"
#include "platform/MessageSink.h"
#include "support/Samples.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

namespace otdr::cli {
namespace {

using nlohmann::json;
using otdr::test::SorSamplePath;
using otdr::test::TempDir;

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

std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    if (!text.empty() && text.back() == sep && sep != '\n')
        parts.emplace_back();
    return parts;
}

// route-1310.sor and route-1550.sor: one fibre at two wavelengths, loaded as one measurement.
class ExportCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strPath = m_Dir.File("route-1310.sor");
        std::filesystem::copy_file(SorSamplePath("moosler__JDSU_MTS6000_1310_G.sor"), m_strPath);
        std::filesystem::copy_file(SorSamplePath("moosler__JDSU_MTS6000_1550_G.sor"), m_Dir.File("route-1550.sor"));
        RecordingMessageSink sink;
        MarkSamples marks{};
        ASSERT_TRUE(OpenTrace(m_strPath, *m_pFiles, *m_pStore, marks, sink));
        ASSERT_EQ(m_pStore->m_nWaveCount, 2);
    }

    // The distance the window's read-outs give sample k of wave w.
    double DistanceKm(int w, int k)
    {
        ShowWave(*m_pStore, m_pFiles->m_TestHeader, w);
        return SampleToKm(*m_pStore, k);
    }

    TempDir m_Dir;
    std::string m_strPath;
    std::unique_ptr<WaveStore> m_pStore = std::make_unique<WaveStore>();
    std::unique_ptr<TraceFileState> m_pFiles = std::make_unique<TraceFileState>();
};

TEST_F(ExportCommand, CsvHoldsEveryWaveSampleAsTheStoreHasIt)
{
    const CliRun r = RunWith({"export", m_strPath});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    std::vector<std::string> comments;
    std::vector<std::string> rows;
    for (const std::string& line : Split(r.out, '\n'))
        (line.rfind('#', 0) == 0 ? comments : rows).push_back(line);
    // Conditions and events first, then the header row and one row per sample.
    ASSERT_EQ(rows.size(), std::size_t(TraceLength) + 1);
    EXPECT_EQ(rows[0], "distance_km_1,level_db_1,distance_km_2,level_db_2");
    const int events = m_pStore->m_nEventCount[0] + m_pStore->m_nEventCount[1];
    EXPECT_EQ(comments.size(), std::size_t(1 + 2 + 2 + events));
    EXPECT_NE(comments[1].find("1310 nm"), std::string::npos) << comments[1];

    for (int k : {0, 1, 777, 8191, TraceLength - 1}) {
        const std::vector<std::string> cells = Split(rows[static_cast<std::size_t>(k) + 1], ',');
        ASSERT_EQ(cells.size(), 4u) << k;
        for (int w = 0; w < 2; ++w) {
            const auto wi = static_cast<std::size_t>(w);
            EXPECT_NEAR(std::stod(cells[2 * wi]), DistanceKm(w, k), 1e-6) << k;
            EXPECT_DOUBLE_EQ(std::stod(cells[2 * wi + 1]),
                             m_pStore->m_pSamples[wi][static_cast<std::size_t>(k)] / 1000.0)
                << k;
        }
    }
}

TEST_F(ExportCommand, JsonCarriesConditionsEventsAndTheTrace)
{
    const std::string out = m_Dir.File("route.json");
    const CliRun r = RunWith({"export", m_strPath, "--format", "json", "--wave", "2", "-o", out});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_TRUE(r.out.empty());
    std::ifstream in(out);
    const json doc = json::parse(in);
    ASSERT_EQ(doc["waves"].size(), 1u);
    const json& wave = doc["waves"][0];
    EXPECT_EQ(wave["wave"], 2);
    EXPECT_EQ(wave["wavelength_nm"], 1550);
    EXPECT_EQ(wave["file"], "route-1550.sor");
    EXPECT_EQ(wave["events"].size(), std::size_t(m_pStore->m_nEventCount[1]));
    EXPECT_NEAR(wave["events"][0]["distance_km"].get<double>(), m_pStore->m_fEventDistance[1][0], 1e-6);
    // The instrument's first event lies 1 km into the fibre: its lead-in attenuation applies and
    // it is numbered 1, as the window numbers it; the fibre end has no loss of its own.
    const json& first = wave["events"][0];
    EXPECT_GT(first["distance_km"].get<double>(), 0.5);
    EXPECT_EQ(first["number"], 1);
    EXPECT_NEAR(first["attenuation_db_per_km"].get<double>(), m_pStore->m_fEventAttenuation[1][0], 1e-6);
    EXPECT_EQ(first["type"], "non_reflective");
    EXPECT_TRUE(first["reflectance_db"].is_null());
    EXPECT_TRUE(wave["events"].back()["loss_db"].is_null());
    ASSERT_EQ(wave["level_db"].size(), std::size_t(TraceLength));
    ASSERT_EQ(wave["distance_km"].size(), std::size_t(TraceLength));
    for (int k : {0, 4096, TraceLength - 1}) {
        EXPECT_DOUBLE_EQ(wave["level_db"][k].get<double>(),
                         m_pStore->m_pSamples[1][static_cast<std::size_t>(k)] / 1000.0);
        // Distances carry the CSV's six decimals of a kilometre (a millimetre).
        EXPECT_NEAR(wave["distance_km"][k].get<double>(), DistanceKm(1, k), 5e-7);
    }
}

TEST_F(ExportCommand, RefusalsAndFailures)
{
    struct Case
    {
        std::vector<std::string> args;
        int status;
        const char* err;
    };

    const Case cases[] = {
        {{"export"}, ExitBadArguments, "no trace file given"},
        {{"export", m_strPath, "--format", "xml"}, ExitBadArguments, "--format takes csv or json"},
        {{"export", m_strPath, "--wave", "0"}, ExitBadArguments, "--wave takes 1 to 4"},
        {{"export", m_strPath, "--wave", "3"}, ExitBadArguments, "has 2 wave(s), not 3"},
        {{"export", m_strPath, "-o"}, ExitBadArguments, "-o needs a file name"},
        {{"export", m_Dir.File("missing.sor")}, ExitFailed, "Opening data file is failed"},
        {{"export", m_strPath, "-o", m_Dir.File("no/such/folder/out.csv")}, ExitFailed, "cannot write"},
    };
    for (const Case& c : cases) {
        const CliRun r = RunWith(c.args);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << c.err;
    }
}

}  // namespace
}  // namespace otdr::cli
