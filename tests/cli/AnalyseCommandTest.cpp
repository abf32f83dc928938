// velkrin-cli analyse, run in-process on real SOR samples.

#include "analysis/AnalyseCurrentWave.h"
#include "analysis/CAnalyse.h"
#include "analysis/CompareEvents.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "sor/CSorFileRW.h"
#include "sor/LoadTraceFile.h"
#include "support/Samples.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace otdr::cli {
namespace {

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

const char* const Sample = "moosler__JDSU_MTS6000_1550_G.sor";

// The event indexes the analysis gives the file's first wave, run directly on the engine.
std::vector<int> AnalysedIndexes(const std::string& path)
{
    auto store = std::make_unique<WaveStore>();
    auto files = std::make_unique<TraceFileState>();
    NullMessageSink sink;
    MarkSamples marks{};
    EXPECT_TRUE(LoadTraceFile(path, otdr::test::SorSamplesDir(), *files, *store, sink));
    ApplyLoadedParams(*files, *store, marks);
    auto a = CAnalyse::Create();
    AnalyseCurrentWave(*store, files->m_TestHeader, files->m_nFileKind, *a, sink);
    std::vector<int> out;
    for (int i = 0; i < store->m_nEventCount[0]; ++i)
        out.push_back(store->m_nEventIndex[0][static_cast<std::size_t>(i)]);
    return out;
}

// The index column of the CSV output.
std::vector<int> CsvIndexes(const std::string& csv)
{
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line,
              "file,wave,wavelength_nm,number,type,index,distance_km,loss_db,reflectance_db,attenuation_db_per_km,"
              "total_loss_db");
    std::vector<int> out;
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string cell;
        for (int c = 0; c < 6 && std::getline(cells, cell, ','); ++c) {
        }
        out.push_back(std::stoi(cell));
    }
    return out;
}

// The cells of the CSV rows after the header (no cell of these files holds a comma).
std::vector<std::vector<std::string>> CsvRows(const std::string& csv)
{
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) {
        std::vector<std::string>& row = rows.emplace_back();
        std::size_t start = 0;
        for (std::size_t comma = line.find(',');; comma = line.find(',', start)) {
            row.push_back(line.substr(start, comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return rows;
}

// The rows of a CSV output without its header line.
std::string CsvBody(const std::string& csv)
{
    return csv.substr(csv.find('\n') + 1);
}

// SR-4731 issue 1 files analyse like issue-2 files: the analysis finds the events the
// instrument stored (HP E6000A: a splice, a reflection, a splice and the end at 12.7, 25.4,
// 38.1 and 50.7 km).
TEST(AnalyseCommand, AnalysesIssue1Files)
{
    const CliRun r = RunWith({"analyse", SorSamplePath("sid5432__demo_ab.sor"), "--format", "csv"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(CsvIndexes(r.out), AnalysedIndexes(SorSamplePath("sid5432__demo_ab.sor")));
    EXPECT_EQ(CsvIndexes(r.out), (std::vector<int>{0, 3474, 6923, 10389, 13853}));
    const CliRun noyes = RunWith({"analyse", SorSamplePath("sid5432__M200_Sample_005_S13.sor")});
    EXPECT_EQ(noyes.status, ExitOk) << noyes.err;
    EXPECT_NE(noyes.out.find("1310 nm"), std::string::npos) << noyes.out;
}

TEST(AnalyseCommand, PrintsTheEventsTheAnalysisGives)
{
    const std::string path = SorSamplePath(Sample);
    const std::vector<int> expected = AnalysedIndexes(path);
    ASSERT_GE(expected.size(), 2u);

    const CliRun csv = RunWith({"analyse", path, "--format", "csv"});
    EXPECT_EQ(csv.status, ExitOk) << csv.err;
    EXPECT_EQ(CsvIndexes(csv.out), expected);
    // The start event at 0 km ends a launch fibre of length 0: the window numbers it 0.
    EXPECT_EQ(CsvBody(csv.out).rfind(path + ",1,1550,0,reflective,0,0", 0), 0u) << csv.out;

    const CliRun json = RunWith({"analyse", "--format", "json", path});
    EXPECT_EQ(json.status, ExitOk) << json.err;
    EXPECT_EQ(json.out.rfind("{\"waves\":[{\"file\":" + JsonWriter::Quote(path)
                                 + ",\"wave\":1,\"wavelength_nm\":1550,\"sample_spacing_m\":",
                             0),
              0u)
        << json.out;
    EXPECT_NE(json.out.find("\"events\":[{\"number\":0,\"index\":0,\"type\":\"reflective\",\"distance_km\":0,"
                            "\"loss_db\":0,\"reflectance_db\":"),
              std::string::npos)
        << json.out;
    for (const char* key : {"\"attenuation_db_per_km\":", "\"total_loss_db\":"}) {
        std::size_t n = 0;
        for (std::size_t at = json.out.find(key); at != std::string::npos; at = json.out.find(key, at + 1))
            ++n;
        EXPECT_EQ(n, expected.size()) << key;
    }
    EXPECT_EQ(json.out.substr(json.out.size() - 4), "}]}\n");

    const CliRun text = RunWith({"analyse", path, "--all"});
    EXPECT_EQ(text.status, ExitOk);
    EXPECT_EQ(text.out.rfind("Wave 1: 1550 nm, ", 0), 0u) << text.out;
    EXPECT_NE(text.out.find("Sample  Type"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Distance(km)"), std::string::npos);
    EXPECT_NE(text.out.find("Section"), std::string::npos);
    EXPECT_EQ(text.out.find("Message:"), std::string::npos);
}

TEST(AnalyseCommand, ShowsTheMessageOfARefusedReceiveFibre)
{
    // A receive fibre of 30 km on a fibre of a few km.
    const CliRun r = RunWith({"analyse", SorSamplePath(Sample), "--receive", "30"});
    EXPECT_EQ(r.status, ExitOk);
    EXPECT_EQ(r.err, "velkrin-cli: It is failed to set launch and reveive fiber!\n");
    EXPECT_NE(r.out.find("Message: It is failed to set launch and reveive fiber!"), std::string::npos);
    EXPECT_NE(r.out.find("Section"), std::string::npos);  // the table is shown all the same
}

TEST(AnalyseCommand, RefusesBadArgumentsAndMissingFiles)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"analyse"},
             {"analyse", "a.sor", "b.sor", "--save", "c.sor"},
             {"analyse", "a.sor", "--format", "xml"},
             {"analyse", "a.sor", "--wave", "5"},
             {"analyse", "a.sor", "--launch", "41"},
             {"analyse", "a.sor", "--receive", "-1"},
             {"analyse", "a.sor", "--save"},
             {"analyse", "a.sor", "--frobnicate"},
             {"analyse", "a.sor", "--compare", "--format", "csv"},
             {"analyse", "a.sor", "--compare", "--save", "b.sor"},
             {"analyse", "a.sor", "--stages", "--format", "json"},
         }) {
        const CliRun r = RunWith(args);
        EXPECT_EQ(r.status, ExitBadArguments) << args.back();
        EXPECT_NE(r.err.find("Usage: velkrin-cli analyse"), std::string::npos);
        EXPECT_TRUE(r.out.empty());
    }
    const CliRun twoWaves = RunWith({"analyse", SorSamplePath(Sample), "--wave", "2"});
    EXPECT_EQ(twoWaves.status, ExitBadArguments);
    EXPECT_NE(twoWaves.err.find("has 1 wave(s), not 2"), std::string::npos);

    TempDir dir;
    const CliRun missing = RunWith({"analyse", dir.File("none.sor")});
    EXPECT_EQ(missing.status, ExitFailed);
    EXPECT_EQ(missing.err,
              "velkrin-cli: Opening data file is failed！ " + dir.File("none.sor") + ": No such file or directory\n");

    std::filesystem::create_directory(dir.File("empty"));
    const CliRun empty = RunWith({"analyse", dir.File("empty")});
    EXPECT_EQ(empty.status, ExitBadArguments);
    EXPECT_NE(empty.err.find("no trace files"), std::string::npos) << empty.err;
}

// A folder stands for its trace files: every row names the file of its wave, a file that does
// not open is named with its reason and the others still run.
TEST(AnalyseCommand, AFolderGivesTheRowsOfEachFileAndNamesTheFailures)
{
    TempDir dir;
    const std::string a = dir.File("a.sor");
    const std::string b = dir.File("b.SOR");
    std::filesystem::copy_file(SorSamplePath(Sample), a);
    std::filesystem::copy_file(SorSamplePath("sid5432__demo_ab.sor"), b);
    ASSERT_TRUE(otdr::test::WriteFileBytes(dir.File("c.sor"), "not a trace"));
    ASSERT_TRUE(otdr::test::WriteFileBytes(dir.File("notes.txt"), "not a trace file either"));
    ASSERT_TRUE(otdr::test::WriteFileBytes(dir.File(".hidden.sor"), "skipped"));

    const CliRun folder = RunWith({"analyse", dir.Folder(), "--format", "csv"});
    EXPECT_EQ(folder.status, ExitFailed);
    EXPECT_EQ(folder.err,
              "velkrin-cli: Opening data file is failed！ " + dir.File("c.sor")
                  + ": does not start with a SOR Map, and its 11 bytes are too few for a device trace file (at least "
                    "32914)\n");
    // The same rows as each file on its own, in the order of the names.
    const CliRun one = RunWith({"analyse", a, "--format", "csv"});
    const CliRun two = RunWith({"analyse", b, "--format", "csv"});
    ASSERT_EQ(one.status, ExitOk);
    ASSERT_EQ(two.status, ExitOk);
    EXPECT_EQ(CsvBody(folder.out), CsvBody(one.out) + CsvBody(two.out));
    std::set<std::string> named;
    for (const auto& row : CsvRows(folder.out))
        named.insert(row.at(0));
    EXPECT_EQ(named, (std::set<std::string>{a, b}));

    // Files and folders mix; text output heads each file with its path.
    const CliRun text = RunWith({"analyse", a, dir.Folder()});
    EXPECT_EQ(text.status, ExitFailed);
    EXPECT_EQ(text.out.rfind(a + "\nWave 1: 1550 nm", 0), 0u) << text.out;
    EXPECT_NE(text.out.find("\n" + b + "\nWave 1: "), std::string::npos) << text.out;
}

// The files of one measurement in a folder appear once each, every wave under its own file;
// one file alone brings every wave of its load, each still named by its own file.
TEST(AnalyseCommand, SiblingFilesInAFolderAppearOnceEach)
{
    TempDir dir;
    std::filesystem::copy_file(SorSamplePath("moosler__JDSU_MTS6000_1310_G.sor"), dir.File("route-1310.sor"));
    std::filesystem::copy_file(SorSamplePath(Sample), dir.File("route-1550.sor"));

    const auto waveFiles = [](const std::string& csv) {
        std::vector<std::string> seen;
        for (const auto& row : CsvRows(csv)) {
            const std::string wave = row.at(0) + " " + row.at(2);
            if (seen.empty() || seen.back() != wave)
                seen.push_back(wave);
        }
        return seen;
    };
    const CliRun folder = RunWith({"analyse", dir.Folder(), "--format", "csv"});
    ASSERT_EQ(folder.status, ExitOk) << folder.err;
    EXPECT_EQ(waveFiles(folder.out),
              (std::vector<std::string>{dir.File("route-1310.sor") + " 1310", dir.File("route-1550.sor") + " 1550"}));

    const CliRun one = RunWith({"analyse", dir.File("route-1550.sor"), "--format", "csv"});
    ASSERT_EQ(one.status, ExitOk) << one.err;
    EXPECT_EQ(waveFiles(one.out),
              (std::vector<std::string>{dir.File("route-1550.sor") + " 1550", dir.File("route-1310.sor") + " 1310"}));
}

// Text, CSV and JSON give an event the same number, the one the window gives it; values that
// do not apply are null in JSON and empty in CSV.
TEST(AnalyseCommand, FormatsAgreeOnNumbersAndLeaveOutWhatDoesNotApply)
{
    // A 1 km launch fibre: the start event has no number, the event that ends the launch is 0.
    const std::string path = SorSamplePath("lakeosoyoos__BARTUL159_1550.sor");
    const CliRun text = RunWith({"analyse", path, "--launch", "1.0"});
    const CliRun csv = RunWith({"analyse", path, "--launch", "1.0", "--format", "csv"});
    const CliRun json = RunWith({"analyse", path, "--launch", "1.0", "--format", "json"});
    ASSERT_EQ(text.status, ExitOk);
    ASSERT_EQ(csv.status, ExitOk);
    ASSERT_EQ(json.status, ExitOk);
    EXPECT_NE(text.out.find("\n 0    205     Reflect"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\n      0       Start"), std::string::npos) << text.out;

    const auto rows = CsvRows(csv.out);
    const auto doc = nlohmann::json::parse(json.out);
    const auto& events = doc["waves"][0]["events"];
    ASSERT_EQ(events.size(), rows.size());
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0][3], "");  // the start event, inside the launch fibre
    EXPECT_EQ(rows[0][5], "0");
    EXPECT_EQ(rows[1][3], "0");
    EXPECT_EQ(rows[1][5], "205");
    bool sawNonReflective = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& row = rows[i];
        const auto& e = events[i];
        EXPECT_EQ(row[5], std::to_string(e["index"].get<int>()));
        EXPECT_EQ(row[3], e["number"].is_null() ? std::string() : std::to_string(e["number"].get<int>()));
        // Empty in CSV exactly where JSON has null.
        EXPECT_EQ(row[7].empty(), e["loss_db"].is_null());
        EXPECT_EQ(row[8].empty(), e["reflectance_db"].is_null());
        EXPECT_EQ(row[9].empty(), e["attenuation_db_per_km"].is_null());
        if (e["type"] == "non_reflective") {
            sawNonReflective = true;
            EXPECT_TRUE(e["reflectance_db"].is_null());
        }
    }
    EXPECT_TRUE(sawNonReflective);
    EXPECT_TRUE(events.front()["attenuation_db_per_km"].is_null());  // no fibre before the start
    EXPECT_TRUE(events.back()["loss_db"].is_null());                 // the fibre end
    EXPECT_FALSE(events[1]["loss_db"].is_null());
}

TEST(AnalyseCommand, SavesTheAnalysedEventTable)
{
    TempDir dir;
    const std::string copy = dir.File("route.sor");
    std::filesystem::copy_file(SorSamplePath(Sample), copy);
    const std::string saved = dir.File("analysed.sor");
    const CliRun r = RunWith({"analyse", copy, "--format", "csv", "--save", saved});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    const std::vector<int> analysed = CsvIndexes(r.out);

    auto store = std::make_unique<WaveStore>();
    auto files = std::make_unique<TraceFileState>();
    NullMessageSink sink;
    ASSERT_TRUE(LoadTraceFile(saved, dir.Folder(), *files, *store, sink));
    ASSERT_EQ(store->m_nEventCount[0], analysed.size());
    for (std::size_t i = 0; i < analysed.size(); ++i)
        EXPECT_NEAR(store->m_nEventIndex[0][i], analysed[i], 1) << i;

    const CliRun refused = RunWith({"analyse", copy, "--save", dir.File("no/such/folder/x.sor")});
    EXPECT_EQ(refused.status, ExitFailed);
    EXPECT_NE(refused.err.find("Save Failed！"), std::string::npos);
}

TEST(AnalyseCommand, LaunchAndReceiveLengthsNumberTheTable)
{
    // A trace measured through a 1 km launch fibre: its own user offset says so.
    const std::string path = SorSamplePath("lakeosoyoos__BARTUL159_1550.sor");

    struct Case
    {
        std::vector<std::string> options;
        std::string row;  // the start of a row of the text table
    };

    const std::vector<Case> cases = {
        {{"--launch", "1.0"}, " 0    205     Reflect      0.0000 "},
        {{"--launch", "1.0"}, "      0       Start        -1.0000 "},
        {{"--launch", "0"}, " 0    0       Start        0.0000 "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"analyse", path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun r = RunWith(args);
        EXPECT_EQ(r.status, ExitOk) << r.err;
        EXPECT_NE(r.out.find("\n" + c.row), std::string::npos) << c.options[1] << "\n" << r.out;
    }
}

TEST(AnalyseCommand, SavesOneFilePerWavelengthUnderTheGivenName)
{
    TempDir dir;
    std::filesystem::copy_file(SorSamplePath("moosler__JDSU_MTS6000_1310_G.sor"), dir.File("route-1310.sor"));
    std::filesystem::copy_file(SorSamplePath("moosler__JDSU_MTS6000_1550_G.sor"), dir.File("route-1550.sor"));
    const CliRun r = RunWith({"analyse", dir.File("route-1310.sor"), "--save", dir.File("results")});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    for (const char* name : {"results-1310.sor", "results-1550.sor"})
        EXPECT_TRUE(std::filesystem::exists(dir.File(name))) << name;
    EXPECT_FALSE(std::filesystem::exists(dir.File("res-1310.sor")));
}

TEST(AnalyseCommand, TheSavedMarksAreThoseOfTheAnalysis)
{
    // The program's own file: it keeps its marks. Made from a real trace under the own brand,
    // without events (so that a load places mark B where the file says) and with a mark B far
    // from any event.
    TempDir dir;
    CSorFileRW own;
    ASSERT_EQ(own.ReadFile(SorSamplePath(Sample)), 0);
    own.m_SupParams.m_strSupplier = "MIRDAX";
    own.m_Spcl = SorSpclProprietary{};
    own.m_Spcl.m_bPresent = 1;
    own.m_Spcl.m_nMarkA = 300;
    own.m_Spcl.m_nMarkB = 12345;
    own.m_KeyEvents.m_bPresent = 0;
    ASSERT_EQ(own.WriteFile(dir.File("own.sor")), 0);

    const CliRun r = RunWith({"analyse", dir.File("own.sor"), "--format", "csv", "--save", dir.File("saved.sor")});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    const std::vector<int> analysed = CsvIndexes(r.out);
    ASSERT_GE(analysed.size(), 2u);
    CSorFileRW saved;
    ASSERT_EQ(saved.ReadFile(dir.File("saved.sor")), 0);
    ASSERT_EQ(saved.IsOwnSupplier(), 1);
    EXPECT_EQ(saved.m_Spcl.m_nMarkA, 0);
    EXPECT_EQ(saved.m_Spcl.m_nMarkB, analysed.back());
}

}  // namespace
}  // namespace otdr::cli

namespace otdr::cli {
namespace {

// --stages: before the table, the event list after each stage in the engine's order, from the
// detection's first pass to the measurement; the measured list is the table, on the stored trace
// (this file starts 16 samples before its front panel). Reflections carry R.
TEST(AnalyseCommand, StagesShowTheListAfterEachStage)
{
    const std::string path = SorSamplePath("JamesHarrison__example3-anritsu-accessmastermt9085.sor");
    const CliRun r = RunWith({"analyse", path, "--stages"});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    ASSERT_EQ(r.out.rfind("Wave 1: stages of the analysis\n", 0), 0u) << r.out.substr(0, 200);
    std::istringstream in(r.out);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> stages;
    std::vector<std::string> measured;
    while (std::getline(in, line) && line.rfind("  ", 0) == 0) {
        std::istringstream words(line);
        std::string stage;
        words >> stage;
        stages.push_back(stage);
        measured.clear();
        for (std::string place; words >> place;)
            measured.push_back(place);
    }
    ASSERT_GE(stages.size(), 3u);
    EXPECT_EQ(stages.front(), "MarkPass");
    EXPECT_EQ(stages.back(), "Measure");
    const std::vector<std::string> inOrder{"RefineEvents",
                                           "MergeCloseEvents",
                                           "MergeScanReflections",
                                           "CheckEventLevels",
                                           "CutAtFibreEnd",
                                           "PlaceAtTransitionStart"};
    auto at = stages.begin();
    for (const std::string& stage : inOrder) {
        at = std::find(at, stages.end(), stage);
        EXPECT_NE(at, stages.end()) << stage << " missing or out of order";
    }
    // What follows the stages is the usual table.
    EXPECT_EQ(line.rfind("Wave 1: 1310 nm", 0), 0u) << line;

    const CliRun csv = RunWith({"analyse", path, "--format", "csv"});
    std::vector<std::string> table;
    for (const int index : CsvIndexes(csv.out))
        table.push_back(std::to_string(index));
    ASSERT_EQ(measured.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(measured[i].substr(0, table[i].size()), table[i]) << i;
        EXPECT_TRUE(measured[i].size() == table[i].size() || measured[i].substr(table[i].size()) == "R") << measured[i];
    }
    EXPECT_NE(std::find(measured.begin() + 1, measured.end(), table.back() + "R"), measured.end())
        << "the fibre end's reflection is marked";

    // Without the option nothing of the stages shows; with --compare they come before each wave's comparison.
    EXPECT_EQ(RunWith({"analyse", path}).out.find("stages of the analysis"), std::string::npos);
    const CliRun compared = RunWith({"analyse", path, "--compare", "--stages"});
    EXPECT_EQ(compared.status, ExitOk);
    const auto stagesAt = compared.out.find("Wave 1: stages of the analysis");
    ASSERT_NE(stagesAt, std::string::npos);
    EXPECT_LT(stagesAt, compared.out.find("  found "));
}

// --compare over two samples: every instrument event of each file's own waves is named found or
// missed, the per-wave and total summaries agree with the engine's comparison, exit 0.
TEST(AnalyseCommand, ComparesEachFilesOwnWavesWithTheInstrumentsTable)
{
    const std::vector<std::string> names{"moosler__EXFO_FTB7400_1550_U.SOR", Sample};
    int instrument = 0;
    int found = 0;
    int extra = 0;
    for (const std::string& name : names) {
        auto store = std::make_unique<WaveStore>();
        auto files = std::make_unique<TraceFileState>();
        NullMessageSink sink;
        MarkSamples marks{};
        ASSERT_TRUE(LoadTraceFile(SorSamplePath(name), otdr::test::SorSamplesDir(), *files, *store, sink));
        ApplyLoadedParams(*files, *store, marks);
        const auto before = std::make_unique<WaveStore>(*store);
        for (int w = 0; w < store->m_nWaveCount; ++w) {
            if (store->m_strFileName[static_cast<std::size_t>(w)] != name)
                continue;  // the file of the other wavelength, compared under its own name
            store->m_nCurWave = static_cast<std::uint16_t>(w);
            store->m_nCurWavelengthIndex =
                static_cast<std::uint16_t>(store->m_nWaveWavelengthIndex[static_cast<std::size_t>(w)]);
            auto a = CAnalyse::Create();
            AnalyseCurrentWave(*store, files->m_TestHeader, files->m_nFileKind, *a, sink);
            const EventComparison c = CompareEvents(*before, *store, w);
            instrument += static_cast<int>(c.m_Instrument.size());
            found += c.Found();
            extra += static_cast<int>(c.m_Extra.size());
        }
    }
    ASSERT_GT(instrument, 0);

    const CliRun text = RunWith({"analyse", SorSamplePath(names[0]), SorSamplePath(names[1]), "--compare"});
    EXPECT_EQ(text.status, ExitOk) << text.err;
    auto count = [&](const std::string& what) {
        int n = 0;
        for (std::size_t at = text.out.find(what); at != std::string::npos; at = text.out.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("  found "), found);
    EXPECT_EQ(count("  missed "), instrument - found);
    EXPECT_EQ(count("  extra "), extra);
    const std::string total = "Total over 2 wave(s): instrument events " + std::to_string(instrument) + ", found "
                              + std::to_string(found) + " (";
    EXPECT_NE(text.out.find(total), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("extra " + std::to_string(extra) + " ("), std::string::npos);

    const CliRun json =
        RunWith({"analyse", SorSamplePath(names[0]), SorSamplePath(names[1]), "--compare", "--format", "json"});
    EXPECT_EQ(json.status, ExitOk);
    EXPECT_EQ(json.out.rfind("{\"files\":[{\"file\":", 0), 0u) << json.out.substr(0, 80);
    EXPECT_NE(json.out.find("\"waves\":2,\"summary\":{\"instrument_events\":" + std::to_string(instrument)
                            + ",\"found\":" + std::to_string(found) + ",\"extra\":" + std::to_string(extra)),
              std::string::npos)
        << json.out.substr(json.out.size() > 300 ? json.out.size() - 300 : 0);

    // A file that does not load is reported; the others are still compared.
    TempDir dir;
    const CliRun missing = RunWith({"analyse", dir.File("none.sor"), SorSamplePath(Sample), "--compare"});
    EXPECT_EQ(missing.status, ExitFailed);
    EXPECT_NE(missing.out.find("Total over 1 wave(s)"), std::string::npos);
}

}  // namespace
}  // namespace otdr::cli
