/*
 * Checks that SOR trace files on disk end up as the right waves, events, thresholds and marks in
 * memory. The fixture cases build files in a temporary folder with SorBuilder, run LoadTraceFile
 * on one of them, and then compare the WaveStore, the TraceFileState and the messages in the sink;
 * others use real sample files. Loading and applying are two steps: ApplyLoadedParams works on
 * what a successful load left behind, so it comes second. The store and file state last for a
 * whole test case, so a second load meets the results of the first, which the cases on refused
 * files rely on. The closing cases call ResampleDataPoints directly, without a file.
 */
#include "sor/LoadTraceFile.h"

#include "sor/ResampleDataPoints.h"
#include "store/Units.h"
#include "support/Samples.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

namespace otdr {
namespace {

using test::SorBuilder;

// A file of one wavelength of a measurement; siblings share the date, pulse widths and range.
SorBuilder Trace(int nm)
{
    SorBuilder b;
    // The two fields hold the wavelength in different units: nanometres here, tenths of a
    // nanometre in the next one. For 1550 they are 1550 and 15500, and both fit in 16 bits for the
    // wavelengths used here.
    b.gen.nominalWavelength = static_cast<std::uint16_t>(nm);
    b.fxd.actualWavelength = static_cast<std::uint16_t>(nm * 10);
    return b;
}

class LoadTraceFileTest : public testing::Test
{
protected:
    // Runs the loader on a file of the temporary folder with the fixture's own state. Nothing is
    // reset between calls, so a test that loads twice sees what the first load left wherever the
    // second did not write.
    LoadResult Load(const std::string& name)
    {
        return LoadTraceFile(dir.File(name), dir.Folder(), *files, *store, sink);
    }

    // A failed ASSERT in a helper returns from the helper only. The test records the failure but
    // runs on, and its next Load then fails too.
    void Write(const std::string& name, const SorBuilder& b) { ASSERT_TRUE(b.Write(dir.File(name))); }

    test::TempDir dir;
    // Held on the heap because of its size: the samples alone are 4 waves of 16384 values of 2
    // bytes, 128 KiB.
    std::unique_ptr<WaveStore> store = std::make_unique<WaveStore>();
    std::unique_ptr<TraceFileState> files = std::make_unique<TraceFileState>();
    RecordingMessageSink sink;
    // Neither value is one the tests expect afterwards, so marks of 3000 or 5000 can only come
    // from ApplyLoadedParams.
    MarkSamples marks{1600, 6400};
};

TEST_F(LoadTraceFileTest, RefusedFilesSayWhy)
{
    // A sentinel: a successful load sets the event counts of all four waves anew, so the 3
    // survives only if the loader refuses before it clears anything.
    store->m_nEventCount[1] = 3;
    Write("trace.txt", Trace(1550));
    // The name passes the check on the ending, so this one has to be refused for being a folder.
    std::filesystem::create_directory(dir.File("folder.sor"));
    const std::pair<const char*, const char*> cases[] = {
        {"trace.txt", "the name does not end in \".sor\""},
        {"missing.sor", "No such file or directory"},
        {"folder.sor", "is a folder"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        // All three cases run on the same store, so the sentinel checked after the loop covers
        // every refusal at once.
        const LoadResult loaded = Load(name);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(loaded.m_strReason, reason);
        EXPECT_EQ(OpenFailedDetail(dir.File(name), loaded), dir.File(name) + ": " + reason);
    }
    // The reasons go to the caller, which shows one message; the loader shows none.
    EXPECT_TRUE(sink.m_Messages.empty());
    // Refused before anything was touched.
    EXPECT_EQ(store->m_nEventCount[1], 3);
}

// SR-4731 issue 1 files do not start with "Map"; they are SOR files all the same, not the
// instrument's device files.
TEST_F(LoadTraceFileTest, Issue1SamplesLoadAsSorFiles)
{
    // Copied under a name of its own into the empty temporary folder, so no neighbouring sample
    // can join as a further wave.
    std::filesystem::copy_file(test::SorSamplePath("sid5432__demo_ab.sor"), dir.File("hp.sor"));
    std::filesystem::copy_file(test::SorSamplePath("sid5432__M200_Sample_005_S13.sor"), dir.File("noyes.sor"));

    ASSERT_TRUE(Load("hp.sor"));
    EXPECT_EQ(files->m_nFileKind, SorFile);
    EXPECT_EQ(files->m_SorFile.m_nSorIssue, 1);
    EXPECT_EQ(store->m_nWaveCount, 1);
    EXPECT_EQ(store->m_strSupplier, "Hewlett Packard");
    EXPECT_EQ(store->m_strCableId[0], "K1 AB");
    EXPECT_EQ(files->m_TestHeader.m_nPulse, 1000);
    // 11776 points of 25 ns at group index 1.4711 make 16384 samples of 3.66 m.
    EXPECT_NEAR(files->m_TestHeader.m_dSampleSpacing[0], 3.6618, 1e-3);
    ASSERT_EQ(store->m_nEventCount[0], 5);
    EXPECT_EQ(store->m_nEventType[0][1], NonReflective);
    EXPECT_EQ(store->m_nEventType[0][2], Reflective);
    // Distance and index must agree: 50.727 km / 3.6618 m gives sample 13853, the index expected
    // next.
    EXPECT_NEAR(store->m_fEventDistance[0][4], 50.727, 1e-3);
    EXPECT_EQ(store->m_nEventIndex[0][4], 13853);
    EXPECT_NEAR(store->m_fEventLoss[0][1], 0.209, 1e-6);
    EXPECT_TRUE(sink.Texts().empty());

    ASSERT_TRUE(Load("noyes.sor"));
    EXPECT_EQ(files->m_nFileKind, SorFile);
    EXPECT_EQ(store->m_strSupplier, "Noyes");
    EXPECT_EQ(store->m_strOrigLocation[0], "Conant");
    // The launch fibre is kept as a time in units of 100 ps, not as a length. The event distance
    // below adds it to the event's own time: 192887 units are 19288.7 ns, and 19288.7 x 0.299792 /
    // 1.46770 gives 3939.9 m.
    EXPECT_EQ(store->m_nLaunchFiberTime[0], 7475);
    EXPECT_EQ(files->m_TestHeader.m_nPulse, 100);
    ASSERT_EQ(store->m_nEventCount[0], 5);
    // (7475 + 185412) x 100 ps at 1.46770: from the front panel, the times counting from the
    // user offset.
    EXPECT_NEAR(store->m_fEventDistance[0][4], 3.9399, 1e-4);
    EXPECT_TRUE(sink.Texts().empty());

    // Bytes that only start like an issue-1 Map are still no SOR file.
    std::string fake = test::ReadFileBytes(dir.File("hp.sor"));
    // Only one byte of the size changes and the rest stays a genuine issue-1 file, so the Map has
    // to be checked for consistency, not just recognised by its first bytes.
    fake[2] = static_cast<char>(fake[2] + 1);  // the Map size
    ASSERT_TRUE(test::WriteFileBytes(dir.File("fake.sor"), fake));
    EXPECT_FALSE(Load("fake.sor"));
    EXPECT_EQ(files->m_nFileKind, SorFile);  // a refused file changes nothing
}

TEST_F(LoadTraceFileTest, TracesWithoutDataAreRefusedWithoutAMessage)
{
    // Two ways of having no trace: a DataPts block that counts zero points, and no DataPts block
    // at all. Both end in a failed result and not in a message.
    SorBuilder empty = Trace(1550);
    empty.data.totalPoints = 0;
    Write("empty.sor", empty);
    SorBuilder none = Trace(1550);
    none.Omit("DataPts");
    Write("none.sor", none);
    EXPECT_FALSE(Load("empty.sor"));
    EXPECT_FALSE(Load("none.sor"));
    EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(LoadTraceFileTest, BlocksListedWithSizeZeroDoNotStopALoad)
{
    SorBuilder b = Trace(1550);
    b.Events({test::MakeEvent(1, 0, 0, "1F9999"), test::MakeEvent(2, 48967, 120)});
    // Entries are listed at the front, among the real blocks and at a position far past the last
    // one. Blocks are found by adding up the sizes before them, so an entry of size zero must not
    // shift those that follow.
    b.ZeroSizeAt("LnkParams", 0).ZeroSizeAt("UserName", 4).ZeroSizeAt("LinkParams", 99);
    Write("z-1550.sor", b);
    ASSERT_TRUE(Load("z-1550.sor"));
    EXPECT_EQ(store->m_nWaveCount, 1);
    EXPECT_EQ(store->m_nEventCount[0], 2);
    // Being listed is not enough: a block without bytes counts as absent.
    EXPECT_EQ(files->m_SorFile.m_LnkParams.m_bPresent, 0);
    EXPECT_TRUE(sink.Texts().empty());

    SorBuilder noTrace = Trace(1550);
    // The same rule for a required block: DataPts is listed, but with size zero there is no trace
    // to load.
    noTrace.Omit("DataPts").ZeroSizeAt("DataPts", 3);
    Write("n-1550.sor", noTrace);
    EXPECT_FALSE(Load("n-1550.sor"));
}

TEST_F(LoadTraceFileTest, SiblingsOfTheSameMeasurementBecomeWaves)
{
    // The names differ only in the wavelength digits, which is how one file leads to the others.
    // Date and range inside the files then decide which of them belong together.
    Write("a-1550.sor", Trace(1550));
    Write("a-1310.sor", Trace(1310));
    Write("a-1625.sor", Trace(1625));
    SorBuilder later = Trace(1490);
    later.fxd.dateTime += 1;  // one second apart: another measurement
    Write("a-1490.sor", later);
    SorBuilder otherRange = Trace(1260);
    otherRange.fxd.acquisitionRange *= 2;  // another range setting: another measurement
    Write("a-1260.sor", otherRange);

    ASSERT_TRUE(Load("a-1550.sor"));
    EXPECT_EQ(store->m_nWaveCount, 3);
    EXPECT_EQ(files->m_TestHeader.m_nWaveCount, 3);
    // The order of the waves is the chosen file first, then the siblings by rising wavelength.
    // Here 6 stands for 1550 nm, 1 for 1310 and 8 for 1625; the slot of the unused fourth wave
    // stays 0.
    EXPECT_EQ(files->m_TestHeader.m_nWavelengthIndex, (std::array<std::uint16_t, 4>{6, 1, 8, 0}));
    EXPECT_EQ(store->m_strFileName[0], "a-1550.sor");
    EXPECT_EQ(store->m_strFileName[1], "a-1310.sor");
    EXPECT_EQ(store->m_strFileName[2], "a-1625.sor");
    EXPECT_EQ(store->m_strFolder[2], dir.Folder());
    // Only the form is compared, a four-digit year, a month and day of one or two digits and a
    // 24-hour style time, so the expectation does not depend on the time zone of the machine.
    EXPECT_TRUE(std::regex_match(store->m_strFileDate[0], std::regex(R"(\d{4}/\d{1,2}/\d{1,2} \d\d:\d\d:\d\d)")))
        << store->m_strFileDate[0];
    EXPECT_EQ(store->m_nCurWave, 0);
    // The current wavelength index follows the current wave: wave 0 is the 1550 nm file, index 6.
    EXPECT_EQ(store->m_nCurWavelengthIndex, 6);
    // m_SorFile holds wave 0's file, read last.
    EXPECT_EQ(files->m_SorFile.m_GenParams.m_nNominalWavelength, 1550);
    EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(LoadTraceFileTest, SiblingRules)
{
    Write("a-1550.sor", Trace(1550));
    Write("a-1310.sor", Trace(1310));
    Write("a-1625.sor", Trace(1625));
    Write("b850.sor", Trace(850));
    Write("b1300.sor", Trace(1300));
    Write("trace.sor", Trace(1550));
    SorBuilder wrongDigits = Trace(1550);
    // Name and content must agree. The 1550 nm neighbour written next matches the content, yet the
    // expected list below holds the chosen file alone.
    Write("c-1310.sor", wrongDigits);  // says 1310 in its name, 1550 inside
    Write("c-1550.sor", Trace(1550));
    SorBuilder noPulses = Trace(1310);
    // Pulse widths, spacings and point counts are parallel lists with one entry per pulse width,
    // so they are emptied together. A file without them has nothing to compare and stays alone,
    // even though d-1550.sor has the fitting name.
    noPulses.fxd.pulseWidths.clear();
    noPulses.fxd.dataSpacing.clear();
    noPulses.fxd.pointCounts.clear();
    Write("d-1310.sor", noPulses);
    Write("d-1550.sor", Trace(1550));

    // The chosen file and the names expected back, in wave order. An empty list means that not
    // even the chosen file is counted, as for one that does not exist.
    struct Case
    {
        std::string chosen;
        std::vector<std::string> waves;
    };

    const std::vector<Case> cases = {
        {"a-1550.sor", {"a-1550.sor", "a-1310.sor", "a-1625.sor"}},
        {"a-1310.sor", {"a-1310.sor", "a-1550.sor", "a-1625.sor"}},
        // Above 1600 nm the longer wavelengths are not looked for.
        {"a-1625.sor", {"a-1625.sor", "a-1310.sor"}},
        {"b850.sor", {"b850.sor", "b1300.sor"}},
        {"b1300.sor", {"b850.sor", "b1300.sor"}},
        {"trace.sor", {"trace.sor"}},
        {"c-1310.sor", {"c-1310.sor"}},
        {"d-1310.sor", {"d-1310.sor"}},
        {"missing-1310.sor", {}},
    };
    for (const Case& c : cases) {
        WavePaths paths;
        // Only the first entry is input. FindSiblingFiles fills the others and may also reorder
        // the first: for b1300.sor the 850 nm file takes slot 0 and the chosen one moves to slot
        // 1.
        paths[0] = dir.File(c.chosen);
        const int count = FindSiblingFiles(paths);
        std::vector<std::string> waves;
        // Only the first count entries are read, as the count says how many of the paths are in
        // use.
        for (int i = 0; i < count; ++i)
            waves.push_back(std::filesystem::path(paths[i]).filename().string());
        EXPECT_EQ(waves, c.waves) << c.chosen;
    }
}

TEST_F(LoadTraceFileTest, OpeningTheLongerOfAnInfraredPairStillLoads850First)
{
    Write("b850.sor", Trace(850));
    Write("b1300.sor", Trace(1300));
    // The chosen file becomes wave 1 here, so code after a load must not assume that wave 0 is the
    // file the user picked.
    ASSERT_TRUE(Load("b1300.sor"));
    EXPECT_EQ(store->m_nWaveCount, 2);
    // 1300 nm has an index of its own, 11, apart from the 1 of 1310 nm; the multimode pair is 10
    // and 11.
    EXPECT_EQ(files->m_TestHeader.m_nWavelengthIndex[0], 10);
    EXPECT_EQ(files->m_TestHeader.m_nWavelengthIndex[1], 11);
    EXPECT_EQ(store->m_strFileName[0], "b850.sor");
}

TEST_F(LoadTraceFileTest, WaveValuesComeFromTheirFiles)
{
    SorBuilder b = Trace(1550);
    b.gen.cableId = "C-7";
    b.gen.fiberId = "F-3";
    b.gen.fiberType = 655;
    b.gen.origLocation = "North";
    b.gen.termLocation = "South";
    b.gen.cableCode = "X1";
    b.gen.dataFlag = "RC";
    b.gen.operatorName = "Ann";
    b.gen.comment = "after repair";
    b.gen.userOffset = 4897;  // 100 m at 1.468
    b.gen.userOffsetDistance = 1000;
    b.sup = {"ACME", "M1", "S1", "MOD", "S2", "1.0", "other"};
    // The file stores the group index times 100000, so 146500 is 1.465. It differs from the 1.468
    // the offset above was worked out with, which is why the launch length is expected to be 0.1 x
    // 1.468 / 1.465 = 0.1002 km.
    b.fxd.groupIndex = 146500;
    // Thresholds are in thousandths: 150 becomes 0.15 and 5000 becomes 5.0. The reflectance
    // threshold is stored without its sign, so 45000 becomes -45.0.
    b.fxd.lossThreshold = 150;
    b.fxd.reflThreshold = 45000;
    b.fxd.endThreshold = 5000;
    b.Points(SorBuilder::FallingPoints(16384));
    Write("w-1550.sor", b);
    // Text left from an earlier trace, which must not outlive the load.
    store->m_strMask[0] = "old mask";

    ASSERT_TRUE(Load("w-1550.sor"));
    EXPECT_EQ(store->m_strCableId[0], "C-7");
    EXPECT_EQ(store->m_strFiberId[0], "F-3");
    EXPECT_EQ(store->m_nFiberType[0], 655);
    EXPECT_EQ(store->m_strOrigLocation[0], "North");
    EXPECT_EQ(store->m_strTermLocation[0], "South");
    EXPECT_EQ(store->m_strCableCode[0], "X1");
    EXPECT_EQ(store->m_strDataFlag[0], "RC");
    EXPECT_EQ(store->m_strOperator[0], "Ann");
    EXPECT_EQ(store->m_strComment[0], "after repair");
    EXPECT_EQ(store->m_strMask[0], "");
    EXPECT_EQ(store->m_nLaunchFiberTime[0], 4897);
    EXPECT_EQ(store->m_nLaunchFiberDist[0], 1000);
    EXPECT_NEAR(store->m_dLaunchFiberKm, 0.1 * 1.468 / 1.465, 1e-5);
    EXPECT_EQ(store->m_strSupplier, "ACME");
    EXPECT_EQ(store->m_strSupOther, "other");
    // The store keeps this value by wavelength index, 6 for 1550 nm, while the test header keeps
    // its raw value by wave, 0. Mixing up the two subscripts reads another wavelength's value.
    EXPECT_FLOAT_EQ(store->m_fGroupIndex[6], 1.465f);
    EXPECT_EQ(files->m_TestHeader.m_nGroupIndex[0], 146500u);
    EXPECT_FLOAT_EQ(store->m_fLossThreshold, 0.15f);
    EXPECT_FLOAT_EQ(store->m_fReflThreshold, -45.0f);
    EXPECT_FLOAT_EQ(store->m_fEndThreshold, 5.0f);
    EXPECT_EQ(files->m_TestHeader.m_nPulse, 100);
    // 16384 points of 1 m at 1.468, read at 1.465.
    EXPECT_NEAR(store->m_dSampleSpacing, 1.468 / 1.465, 1e-4);
    // Levels are turned over: a point counts down from the top, so the level is 65535 minus the
    // point. The last point is 5000 + 16383 / 5 = 8276 in whole numbers, which gives 57259.
    EXPECT_EQ(store->m_pSamples[0][0], 65535 - 5000);
    EXPECT_EQ(store->m_pSamples[0][16383], 65535 - (5000 + 16383 / 5));
    EXPECT_EQ(files->m_bOwnSupplier, 0);
}

TEST_F(LoadTraceFileTest, ThresholdsWithAZeroLeaveTheStoresThresholds)
{
    SorBuilder b = Trace(1550);
    b.fxd.lossThreshold = 0;
    Write("t.sor", b);
    // With a loss threshold of zero in the file, neither this value nor the reflectance threshold
    // may be replaced. The positive 50 also differs from the negative sign a loaded reflectance
    // threshold gets.
    store->m_fLossThreshold = 0.3f;
    store->m_fReflThreshold = 50.0f;
    ASSERT_TRUE(Load("t.sor"));
    EXPECT_FLOAT_EQ(store->m_fLossThreshold, 0.3f);
    EXPECT_FLOAT_EQ(store->m_fReflThreshold, 50.0f);
}

TEST_F(LoadTraceFileTest, EventsBecomeTheWavesEventTable)
{
    SorBuilder b = Trace(1550);
    // 1 m per point at 1.468: 48.967 time units per sample.
    std::vector<test::SorEventDesc> events = {
        test::MakeEvent(1, 0, 0, "1F9999"),
        test::MakeEvent(2, 48967, -50, "0F9999"),   // 1 km, a gain
        test::MakeEvent(3, 97934, 120, "2F9999"),   // 2 km, code 2: non-reflective
        test::MakeEvent(4, 146901, 300, "1E9999"),  // 3 km, reflective end
    };
    // Attenuations are in thousandths of a dB per km, and the events lie 1 km apart, so each value
    // is also the fibre loss of the section before its event: 200 adds 0.2 dB.
    events[1].attenuation = 200;
    events[2].attenuation = 210;
    events[3].attenuation = 190;
    events[3].reflectance = -42500;
    // Marker times convert like event times: 48967 / 48.967 is sample 1000. The -10 and the
    // 1000000000 lie off the trace on either side and are brought to samples 0 and 16383.
    events[3].markers = {0, 48967, 146901, -10, 1000000000};
    b.Events(events);
    Write("e.sor", b);

    ASSERT_TRUE(Load("e.sor"));
    // An ASSERT, as the rows read below mean nothing if the count is wrong.
    ASSERT_EQ(store->m_nEventCount[0], 4);
    EXPECT_EQ(files->m_TestHeader.m_nHasEvents[0], 1u);
    EXPECT_EQ(store->m_nEventIndex[0][1], 1000);
    EXPECT_EQ(store->m_nEventIndex[0][3], 3000);
    EXPECT_EQ(store->m_nEventType[0][0], Reflective);
    EXPECT_EQ(store->m_nEventType[0][1], Gain);
    EXPECT_EQ(store->m_nEventType[0][2], NonReflective);
    EXPECT_EQ(store->m_nEventType[0][3], Reflective);
    EXPECT_NEAR(store->m_fEventDistance[0][2], 2.0, 1e-5);
    EXPECT_FLOAT_EQ(store->m_fEventAttenuation[0][2], 0.21f);
    EXPECT_FLOAT_EQ(store->m_fEventLoss[0][1], -0.05f);
    EXPECT_FLOAT_EQ(store->m_fEventReflectance[0][3], -42.5f);
    // Cumulative loss: fibre loss of each section plus every event's loss but the last's.
    EXPECT_NEAR(store->m_fEventTotalLoss[0][0], 0.0, 1e-6);
    EXPECT_NEAR(store->m_fEventTotalLoss[0][1], 0.2 - 0.05, 1e-5);
    EXPECT_NEAR(store->m_fEventTotalLoss[0][2], 0.15 + 0.21 + 0.12, 1e-5);
    EXPECT_NEAR(store->m_fEventTotalLoss[0][3], 0.48 + 0.19, 1e-5);
    // Markers are sample indexes, kept on the trace.
    EXPECT_EQ(store->m_nEventMarker[0][3], (std::array<std::int32_t, 5>{0, 1000, 3000, 0, 16383}));

    ApplyLoadedParams(*files, *store, marks);
    EXPECT_EQ(store->m_bHasEvents, 1);
    EXPECT_EQ(marks[1], 3000u);  // a foreign file: mark B on the last event
}

TEST_F(LoadTraceFileTest, ALoadClearsTheEventsOfEveryWave)
{
    Write("e.sor", Trace(1550));
    // Every wave is given events although the file brings one wave and no events. Row 4 of wave 3
    // shows that the table itself is cleared too, not only the counts.
    store->m_nEventCount = {5, 5, 5, 5};
    store->m_fEventLoss[3][4] = 1.5f;
    ASSERT_TRUE(Load("e.sor"));
    EXPECT_EQ(store->m_nEventCount, (PerWave<std::uint16_t>{0, 0, 0, 0}));
    EXPECT_EQ(store->m_fEventLoss[3][4], 0.0f);
    EXPECT_EQ(files->m_TestHeader.m_nHasEvents[0], 0u);
}

TEST_F(LoadTraceFileTest, TheProgramsOwnFilesCarryTheirProprietaryValues)
{
    SorBuilder b = Trace(1550);
    // The supplier name marks a file as the program's own. Without it the proprietary block below
    // would not be taken for this program's.
    b.sup.supplier = "MIRDAX";
    test::OwnSpclDesc own;
    own.testMode = 0;
    own.readoutMode = 1;
    own.setting = 3;
    own.markB = 5000;
    // A time of 9793 units of 100 ps at 1.468 is 200 m, the 0.2 km expected below.
    own.receiveTime = 9793;
    own.receiveDist = 2000;
    own.auxTime = 11;
    own.auxDist = 12;
    own.auxCode1 = 13;
    own.auxCode2 = 14;
    b.Spcl(own.Bytes());
    b.fxd.averages = 15;
    Write("own.sor", b);
    ASSERT_TRUE(Load("own.sor"));
    EXPECT_EQ(files->m_bOwnSupplier, 1);
    EXPECT_EQ(store->m_nReceiveFiberTime[0], 9793);
    EXPECT_EQ(store->m_nReceiveFiberDist[0], 2000);
    EXPECT_EQ(store->m_nAuxFiberTime[0], 11);
    EXPECT_EQ(store->m_nAuxCode2[0], 14);
    EXPECT_NEAR(store->m_dReceiveFiberKm, 0.2, 1e-4);

    // The per-wave fibre values are there right after the load. Settings and marks are compared
    // only after this call; mark A goes to 0 and mark B to the 5000 of the proprietary block.
    ApplyLoadedParams(*files, *store, marks);
    EXPECT_EQ(store->m_nTestMode, 0);
    EXPECT_EQ(store->m_nAutoAverageTime, 15);
    EXPECT_EQ(store->m_nReadoutMode, 1);
    EXPECT_EQ(store->m_nSpclSetting, 3);
    EXPECT_EQ(store->m_nPulseWidth, 100);
    EXPECT_EQ(marks, (MarkSamples{0, 5000}));
}

TEST_F(LoadTraceFileTest, PositionsOutsideTheTraceAndMissingSpacingsAreBounded)
{
    SorBuilder b = Trace(1550);
    b.fxd.dataSpacing = {0};
    b.fxd.acquisitionRange = 0;
    // One event before the trace and one far beyond it, close to the upper end of a 32-bit number.
    // They are kept, not dropped, and moved to the first and last sample, so an index can be used
    // on the sample array unchecked.
    b.Events({test::MakeEvent(1, -5000), test::MakeEvent(2, 2000000000)});
    Write("odd.sor", b);
    ASSERT_TRUE(Load("odd.sor"));
    // No data spacing: the spacing of the range is taken (range index 0 for a range of 0 km).
    EXPECT_EQ(files->m_TestHeader.m_nRangeIndex, 0);
    EXPECT_NEAR(files->m_TestHeader.m_dSampleSpacing[0], SampleSpacingFromRange(0, 1.468), 1e-9);
    EXPECT_EQ(store->m_nEventIndex[0][0], 0);
    EXPECT_EQ(store->m_nEventIndex[0][1], 16383);
}

TEST_F(LoadTraceFileTest, TextsAreStoredAsUtf8InTheFilesCodePage)
{
    SorBuilder b = Trace(1550);
    // "Оператор Иванов, кабель магистральный" in Windows-1251.
    b.gen.comment = "\xCE\xEF\xE5\xF0\xE0\xF2\xEE\xF0 \xC8\xE2\xE0\xED\xEE\xE2, \xEA\xE0\xE1\xE5\xEB\xFC "
                    "\xEC\xE0\xE3\xE8\xF1\xF2\xF0\xE0\xEB\xFC\xED\xFB\xE9";
    b.gen.operatorName = "\xC8\xE2\xE0\xED\xEE\xE2";
    Write("ru.sor", b);
    ASSERT_TRUE(Load("ru.sor"));
    EXPECT_EQ(files->m_SorFile.Codec().Name(), "WINDOWS-1251");
    // Each Cyrillic letter takes one byte in the file and two in UTF-8, so the stored text is
    // longer than the field it came from.
    EXPECT_EQ(store->m_strComment[0], "Оператор Иванов, кабель магистральный");
    EXPECT_EQ(store->m_strOperator[0], "Иванов");
}

// What a failed open must leave exactly as it was.
struct LoadedState
{
    // Copies, not references: the snapshot has to keep its values while later loads work on the
    // same store.
    PerWave<std::array<std::uint16_t, TraceLength>> samples;
    PerWave<std::uint16_t> eventCounts;
    EventColumn<std::uint16_t> eventIndexes;
    EventColumn<float> eventLosses;
    PerWave<std::string> fileNames;
    PerWave<double> frontPanels;
    std::uint16_t waveCount;
    double spacing;
    float lossThreshold;
    FileKind kind;
    std::array<std::uint16_t, 4> headerWavelengths;
    std::uint16_t headerWaves;
    // Comes from the parsed SOR file itself, so a failed open that replaced m_SorFile but left the
    // store alone shows as well.
    std::string sorCable;

    explicit LoadedState(const WaveStore& s, const TraceFileState& f)
        : samples(s.m_pSamples)
        , eventCounts(s.m_nEventCount)
        , eventIndexes(s.m_nEventIndex)
        , eventLosses(s.m_fEventLoss)
        , fileNames(s.m_strFileName)
        , frontPanels(s.m_dFrontPanelSample)
        , waveCount(s.m_nWaveCount)
        , spacing(s.m_dSampleSpacing)
        , lossThreshold(s.m_fLossThreshold)
        , kind(f.m_nFileKind)
        , headerWavelengths(f.m_TestHeader.m_nWavelengthIndex)
        , headerWaves(f.m_TestHeader.m_nWaveCount)
        , sorCable(f.m_SorFile.m_GenParams.m_strCableId)
    {}

    // Compares all the members above exactly, doubles included. A value that is not a member here
    // can change without the test noticing, so new state that a failed open must preserve has to
    // be added to the members and to the constructor.
    friend bool operator==(const LoadedState&, const LoadedState&) = default;
};

TEST_F(LoadTraceFileTest, AFailedOpenChangesNothing)
{
    // A two-wave measurement with events is open.
    for (int nm : {1550, 1310}) {
        SorBuilder b = Trace(nm);
        // The snapshot needs contents that a later file would visibly replace: a cable name, a
        // threshold, events and a second wave.
        b.gen.cableId = "open";
        b.fxd.lossThreshold = 150;
        b.Events({test::MakeEvent(1, 0, 0, "1F9999"), test::MakeEvent(2, 48967, 300, "1E9999")});
        Write("open-" + std::to_string(nm) + ".sor", b);
    }
    ASSERT_TRUE(Load("open-1550.sor"));
    ASSERT_EQ(store->m_nWaveCount, 2);
    const LoadedState before(*store, *files);

    // The chosen file lists its blocks but holds no trace.
    SorBuilder noTrace = Trace(1550);
    // Its 1310 nm sibling below is complete. As wave 0 is read last, a good sibling has already
    // been read when the chosen file fails, and none of it may have reached the store.
    noTrace.Omit("DataPts");
    Write("b-1550.sor", noTrace);
    Write("b-1310.sor", Trace(1310));
    // The chosen file lacks a required block (its siblings are fine).
    SorBuilder noChecksum = Trace(1550);
    noChecksum.Omit("Cksum");
    Write("c-1550.sor", noChecksum);
    Write("c-1310.sor", Trace(1310));
    // The chosen file ends in the middle of its trace.
    std::vector<std::uint8_t> cut = Trace(1550).Bytes();
    // The Map at the start survives the cut, but the sizes it lists now reach past the end of the
    // file.
    cut.resize(cut.size() / 2);
    ASSERT_TRUE(test::WriteFileBytes(dir.File("d-1550.sor"), std::string(cut.begin(), cut.end())));
    // A file of the instrument's own kind that is too short.
    ASSERT_TRUE(test::WriteFileBytes(dir.File("device.sor"), std::string(2000, '\x01')));

    const std::pair<const char*, const char*> cases[] = {
        {"b-1550.sor", "the Map lists no DataPts block: the file holds no trace"},
        {"c-1550.sor", "the Map lists no Cksum block"},
        {"d-1550.sor", "block DataPts ends beyond the file"},
        {"device.sor", "does not start with a SOR Map, and its 2000 bytes are too few for a device trace file"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        const LoadResult loaded = Load(name);
        EXPECT_FALSE(loaded);
        // A search for part of the text, since the full reason may hold more than the words given
        // here.
        EXPECT_NE(loaded.m_strReason.find(reason), std::string::npos) << loaded.m_strReason;
        // Every case is compared with the one snapshot taken before the loop, so damage done by
        // one failure also shows in the cases after it.
        EXPECT_TRUE(LoadedState(*store, *files) == before);
    }
}

TEST_F(LoadTraceFileTest, ASiblingThatCannotBeOpenedIsLeftOutAndNamed)
{
    Write("m-1550.sor", Trace(1550));
    SorBuilder noTrace = Trace(1310);
    noTrace.Omit("DataPts");  // its FxdParams still match the measurement
    Write("m-1310.sor", noTrace);
    SorBuilder longer = Trace(1625);
    // The spacing is the time of 10000 points: 489672 units of 100 ps for 1 m each. Doubled, 16384
    // points cover 32768 m. Date, pulse and range still match, so the file is found as a sibling
    // and refused only when its length is compared.
    longer.fxd.dataSpacing = {2 * 489672};  // 2 m per point over the same range: another length
    Write("m-1625.sor", longer);
    Write("m-1490.sor", Trace(1490));

    ASSERT_TRUE(Load("m-1550.sor"));
    EXPECT_EQ(store->m_nWaveCount, 2);
    EXPECT_EQ(files->m_TestHeader.m_nWaveCount, 2);
    EXPECT_EQ(store->m_strFileName[0], "m-1550.sor");
    // The waves stay without gaps: two siblings are dropped, and 1490 nm takes slot 1 right after
    // the chosen file.
    EXPECT_EQ(store->m_strFileName[1], "m-1490.sor");
    EXPECT_EQ(files->m_TestHeader.m_nWavelengthIndex[1], WavelengthToIndex(14900));
    // The messages come in order of wavelength. The colon after "file" is the full-width
    // character, so an ordinary one would not match.
    EXPECT_EQ(sink.Texts(),
              (std::vector<std::string>{"Reading file：m-1310.sor is failed!", "Reading file：m-1625.sor is failed!"}));
    // Each with the file and why it was left out.
    ASSERT_EQ(sink.m_Messages.size(), 2u);
    EXPECT_EQ(sink.m_Messages[0].detail,
              dir.File("m-1310.sor") + ": the Map lists no DataPts block: the file holds no trace");
    EXPECT_EQ(sink.m_Messages[1].detail,
              dir.File("m-1625.sor") + ": its trace covers 32768 m of fibre, the chosen file's 16384 m");
    // m_SorFile holds the chosen file.
    EXPECT_EQ(files->m_SorFile.m_GenParams.m_nNominalWavelength, 1550);
}

TEST_F(LoadTraceFileTest, EventsLieWhereTheInstrumentPutThem)
{
    // 1 m per point at 1.468: 48.967 time units per sample. The front panel lies 100 samples
    // after the first one, the user offset (a 1 km launch fibre) 1000 samples after that; the
    // instrument's event times count from the user offset.
    const std::vector<test::SorEventDesc> events = {
        test::MakeEvent(1, 0, 0, "1F9999"),        // the end of the launch fibre
        test::MakeEvent(2, 97934, 250, "1E9999"),  // 2 km further
    };

    // Offsets are times in units of 100 ps as the file stores them. The front panel is expected in
    // samples from the start of the trace, the km from the front panel.
    struct Case
    {
        const char* name;
        std::int32_t acquisitionOffset;
        std::int32_t frontPanelOffset;
        std::int32_t userOffset;
        const char* supplier;
        bool ownEarlier;  // the program's own file of an earlier version
        double frontPanel;
        std::array<int, 2> samples;
        std::array<double, 2> km;
    };

    // An event's sample is panel + user offset + its own time. First case: 4897 / 48.967 =
    // 100.006, plus 1000, gives 1100, and 2000 more gives 3100. With both offsets set the panel
    // still lies at 100, not 200. With the first sample after the panel, -100 is cut to 0 while
    // the distance stays 0.0 km. In an own file of an earlier version the times already count from
    // the panel, so the user offset is not added.
    const std::vector<Case> cases = {
        {"acquisition offset", -4897, 0, 48967, "ACME", false, 100.006, {1100, 3100}, {1.0, 3.0}},
        {"both offsets", -4897, 4897, 48967, "ACME", false, 100.006, {1100, 3100}, {1.0, 3.0}},
        {"front-panel offset", 0, 4897, 0, "ACME", false, 100.006, {100, 2100}, {0.0, 2.0}},
        {"first sample after the panel", 4897, 0, 0, "ACME", false, -100.006, {0, 1900}, {0.0, 2.0}},
        {"user offset only", 0, 0, 48967, "ACME", false, 0, {1000, 3000}, {1.0, 3.0}},
        {"own file of an earlier version", 0, 0, 48967, "MIRDAX", true, 0, {0, 2000}, {0.0, 2.0}},
        {"own file", 0, 0, 48967, "MIRDAX", false, 0, {1000, 3000}, {1.0, 3.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SorBuilder b = Trace(1550);
        b.fxd.acquisitionOffset = c.acquisitionOffset;
        b.fxd.frontPanelOffset = c.frontPanelOffset;
        b.gen.userOffset = c.userOffset;
        b.sup.supplier = c.supplier;
        if (std::string(c.supplier) == "MIRDAX") {
            std::vector<std::uint8_t> own = test::OwnSpclDesc{}.Bytes();
            // Byte 36 of the proprietary block says that the event times count from the user
            // offset. Left as built, the block stands for an earlier version.
            if (!c.ownEarlier)
                own[36] = static_cast<std::uint8_t>(EventTimesFromUserOffset);
            b.Spcl(own);
        }
        b.Events(events);
        Write("o.sor", b);
        ASSERT_TRUE(Load("o.sor"));
        EXPECT_NEAR(store->m_dFrontPanelSample[0], c.frontPanel, 0.01);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(store->m_nEventIndex[0][i], std::max(0, c.samples[i])) << i;
            EXPECT_NEAR(store->m_fEventDistance[0][i], c.km[i], 1e-4) << i;
        }
        // Distances on the trace count from the front panel.
        store->m_nCurWave = 0;
        EXPECT_NEAR(SampleToKm(*store, c.samples[1]), c.km[1], 2e-4);
    }
}

TEST(LoadTraceFileSamples, EverySampleLoads)
{
    for (const std::string& name : test::SorSampleNames()) {
        test::TempDir dir;
        // A folder of its own for each sample, so none of the others can be taken for a sibling
        // and the wave count must be 1.
        std::filesystem::copy_file(test::SorSamplePath(name), dir.File(name));
        auto store = std::make_unique<WaveStore>();
        auto files = std::make_unique<TraceFileState>();
        RecordingMessageSink sink;
        MarkSamples marks{};
        ASSERT_TRUE(LoadTraceFile(dir.File(name), dir.Folder(), *files, *store, sink)) << name;
        EXPECT_EQ(files->m_nFileKind, SorFile) << name;
        ApplyLoadedParams(*files, *store, marks);
        EXPECT_EQ(store->m_nWaveCount, 1) << name;
        EXPECT_GT(store->m_dSampleSpacing, 0.0) << name;
        EXPECT_LE(marks[1], 16383u) << name;
        for (int i = 0; i < store->m_nEventCount[0]; ++i)
            EXPECT_LE(store->m_nEventIndex[0][i], 16383) << name;
        // No event of the file may be lost or added on the way into the table.
        EXPECT_EQ(store->m_nEventCount[0], files->m_SorFile.m_KeyEvents.m_Events.size()) << name;
    }
}

// Every real file whose trace does not start at the front panel, or whose events count from a
// launch fibre: each reflective event of the instrument lies on its reflection, within a pulse
// length. (The re-saved Noyes copy is left out: its offsets no longer describe its data.)
TEST(LoadTraceFileSamples, ReflectiveEventsLieOnTheirReflections)
{
    int checked = 0;
    for (const std::string& name : test::SorSampleNames()) {
        if (name.find("fastreporter-save") != std::string::npos)
            continue;
        auto store = std::make_unique<WaveStore>();
        auto files = std::make_unique<TraceFileState>();
        NullMessageSink quiet;
        ASSERT_TRUE(LoadTraceFile(test::SorSamplePath(name), test::SorSamplesDir(), *files, *store, quiet)) << name;
        // With the panel at sample 0 and no launch fibre there is no offset to get wrong, so such
        // a file proves nothing here.
        if (store->m_dFrontPanelSample[0] == 0 && store->m_nLaunchFiberTime[0] == 0)
            continue;
        const double spacing = files->m_TestHeader.m_dSampleSpacing[0];
        const int pulse = files->m_TestHeader.m_nPulse;
        // The pulse length in samples, taking 0.1 m of fibre per ns: 1000 ns at 3.6618 m per
        // sample is 100 / 3.6618 = 27.3, rounded up to 28. Short pulses get at least 10 samples.
        const int tol = std::max(10, static_cast<int>(std::ceil(pulse * 0.1 / spacing)));
        const auto& level = store->m_pSamples[0];
        const int start = static_cast<int>(std::lround(std::max(0.0, store->m_dFrontPanelSample[0])));
        for (int i = 0; i < store->m_nEventCount[0]; ++i) {
            const int p = store->m_nEventIndex[0][i];
            // The limits keep both windows below inside the trace and behind the front panel: the
            // earliest sample read is p - 3 * tol, the last p + tol. Events nearer to either end
            // are skipped.
            if (store->m_nEventType[0][i] != Reflective || p <= start + 3 * tol || p >= TraceLength - tol)
                continue;
            int peak = 0;
            for (int k = p - tol; k <= p + tol; ++k)
                peak = std::max<int>(peak, level[k]);
            long before = 0;
            // The mean level before the event, from exactly tol samples. The window stops 2 * tol
            // short of the event and the peak search starts at p - tol, so the rise of the
            // reflection stays out of the mean.
            for (int k = p - 3 * tol; k < p - 2 * tol; ++k)
                before += level[k];
            before /= tol;
            // A higher level is a stronger signal, so a reflection stands out as a peak above the
            // mean before it. An event put in the wrong place would find only the falling trace.
            EXPECT_GT(peak - before, 300) << name << ": event " << i << " at sample " << p;
            ++checked;
        }
    }
    // Noyes, Anritsu, EXFO and ZDB files have such events.
    EXPECT_GE(checked, 5);
}

// Resampling onto the store's 16384 levels.
SorDataPts Points(std::vector<std::pair<std::int16_t, std::vector<std::uint16_t>>> segments)
{
    // Builds a DataPts block in memory from pairs of scale factor and points, where a scale of
    // 1000 leaves the points as they are. The total becomes the sum of the segments, as in a
    // consistent file.
    SorDataPts d;
    for (auto& [scale, points] : segments) {
        SorScaleSegment s;
        s.m_nScaleFactor = scale;
        // Taken before the points are moved away on the next line; afterwards their size could no
        // longer be relied on.
        s.m_nPointCount = static_cast<std::uint32_t>(points.size());
        s.m_nPoints = std::move(points);
        d.m_nPointCount += s.m_nPointCount;
        d.m_Segments.push_back(std::move(s));
    }
    d.m_nSegmentCount = static_cast<std::int16_t>(d.m_Segments.size());
    return d;
}

std::vector<std::uint16_t> Ramp(std::size_t n, unsigned step)
{
    // The remainder keeps values below 60000, so they fit 16 bits for any length and step.
    std::vector<std::uint16_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint16_t>((i * step) % 60000);
    return v;
}

TEST(ResampleDataPoints, TwoScaleSegments)
{
    // 10000 + 6384 points make exactly 16384, one per sample, so nothing is thinned or
    // interpolated and only the scale counts. The last point is 6383 * 5 = 31915, doubled 63830,
    // which leaves a level of 1705.
    const auto first = Ramp(10000, 3);
    const auto second = Ramp(6384, 5);
    std::array<std::uint16_t, TraceLength> out{};
    ResampleDataPoints(Points({{1000, first}, {2000, second}}), out);
    EXPECT_EQ(out[0], 65535);
    EXPECT_EQ(out[9999], 65535 - first[9999]);
    EXPECT_EQ(out[10000], 65535 - 2 * second[0]);
    EXPECT_EQ(out[10001], 65535 - 2 * second[1]);
    EXPECT_EQ(out[16383], 65535 - 2 * second[6383]);
}

TEST(ResampleDataPoints, MorePointsAreThinnedOut)
{
    // Two points per sample: sample k takes point 2k itself, not a mean of two. Sample 777 is
    // 65535 - 1554 = 63981.
    const auto points = Ramp(32768, 1);
    std::array<std::uint16_t, TraceLength> out{};
    ResampleDataPoints(Points({{1000, points}}), out);
    for (int k : {0, 1, 777, 16383})
        EXPECT_EQ(out[k], 65535 - points[2 * k]) << k;
}

TEST(ResampleDataPoints, FewerPointsAreInterpolated)
{
    // Half as many points as samples, so even samples fall on a point and odd ones halfway between
    // two. The last sample has no point after it and repeats the last one: 58337, level 7198.
    std::vector<std::uint16_t> points(8192);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = static_cast<std::uint16_t>(1000 + 7 * i);
    std::array<std::uint16_t, TraceLength> out{};
    ResampleDataPoints(Points({{1000, points}}), out);
    EXPECT_EQ(out[0], 65535 - 1000);
    EXPECT_EQ(out[2], 65535 - 1007);
    // Every second sample is the mean of its two neighbours, truncated: (64535 + 64528) / 2.
    EXPECT_EQ(out[1], 64531);
    EXPECT_EQ(out[16382], 65535 - (1000 + 7 * 8191));
    EXPECT_EQ(out[16383], 65535 - (1000 + 7 * 8191));
}

TEST(ResampleDataPoints, LevelsOutsideTheScaleAreCut)
{
    // Scale 1470 puts large points below zero; a negative scale above the top of the scale.
    std::array<std::uint16_t, TraceLength> out{};
    // 50000 x 1.47 = 73500 would give -7965, and the negative scale 115535. Neither fits 16 bits
    // and would wrap to a plausible level if it were not cut to 0 or 65535.
    ResampleDataPoints(
        Points({{1470, std::vector<std::uint16_t>(8192, 50000)}, {-1000, std::vector<std::uint16_t>(8192, 50000)}}),
        out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[16383], 65535);
}

TEST(ResampleDataPoints, WhatTheFileDoesNotReachIsZero)
{
    std::array<std::uint16_t, TraceLength> out;
    // Filled with a value that is not zero, so the zeros found below must have been written by the
    // call.
    out.fill(1234);
    // The total claims 16384 points; the only segment holds 100.
    SorDataPts d = Points({{1000, std::vector<std::uint16_t>(100, 10)}});
    // Set after Points has summed up 100. The claimed total still decides the spacing, one point
    // per sample, so the 100 points cover samples 0 to 99 and are not stretched over the trace.
    d.m_nPointCount = 16384;
    ResampleDataPoints(d, out);
    EXPECT_EQ(out[99], 65525);
    // Zero is the bottom of the scale. A missing point must not pass for a point of value 0, which
    // would give 65535.
    EXPECT_EQ(out[100], 0);
    EXPECT_EQ(out[16383], 0);
    // Very few points spread over the whole trace and stop at its end.
    ResampleDataPoints(Points({{1000, {0, 1000}}}), out);
    EXPECT_EQ(out[0], 65535);
    EXPECT_EQ(out[16383], 64535);
}

}  // namespace
}  // namespace otdr
