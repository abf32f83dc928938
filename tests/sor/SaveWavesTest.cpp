/*
 * Checks that traces held in memory are written as SOR files and come back unchanged, down to
 * single fields and file names. The round-trip tests put a file in a temporary folder, load it
 * into a Window, save it to a second folder and load the result into another Window for
 * comparison. The fixture tests instead fill a store by hand, save it and read the raw blocks
 * back, so that file values can be compared with numbers worked out beforehand. A save works on
 * the store and file state it is given and leaves results in both, such as the last file written
 * and the sample spacing, which some tests inspect afterwards.
 */
#include "sor/SaveWaves.h"

#include "sor/LoadTraceFile.h"
#include "store/Units.h"
#include "support/FailingFile.h"
#include "support/Samples.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace otdr {
namespace {

using test::SorBuilder;

// The store, the file state and the marks of one main window.
struct Window
{
    // The body runs after the default member initialisers below, so the store already exists when
    // it is reset.
    Window() { ResetWaveStore(*store, marks); }

    // Parameters are applied only after a successful load, since they are derived from what the
    // load left in the file state and the store. Callers assert the result, because nothing after
    // a failed load would be meaningful.
    bool Load(const std::string& path, const std::string& folder)
    {
        if (!LoadTraceFile(path, folder, *files, *store, sink))
            return false;
        ApplyLoadedParams(*files, *store, marks);
        return true;
    }

    std::unique_ptr<WaveStore> store = std::make_unique<WaveStore>();
    std::unique_ptr<TraceFileState> files = std::make_unique<TraceFileState>();
    RecordingMessageSink sink;
    MarkSamples marks{};
};

// Waves are compared by position, so both windows must hold them in the same order, which means
// opening the same wavelength first. A failing ASSERT leaves this helper only; the calling test
// goes on.
void ExpectSameWaves(const Window& a, const Window& b)
{
    // Stops here on a mismatch, because the loop indexes both stores with the count of the first.
    ASSERT_EQ(a.store->m_nWaveCount, b.store->m_nWaveCount);
    for (int w = 0; w < a.store->m_nWaveCount; ++w) {
        SCOPED_TRACE("wave " + std::to_string(w));
        const WaveStore& x = *a.store;
        const WaveStore& y = *b.store;
        // Levels must match exactly, without a tolerance: the file stores them as whole numbers.
        EXPECT_EQ(x.m_pSamples[w], y.m_pSamples[w]);
        EXPECT_EQ(a.files->m_TestHeader.m_nWavelengthIndex[w], b.files->m_TestHeader.m_nWavelengthIndex[w]);
        // The event loop below uses the first store's count for both, so unequal counts must end
        // the comparison.
        ASSERT_EQ(x.m_nEventCount[w], y.m_nEventCount[w]);
        for (int i = 0; i < x.m_nEventCount[w]; ++i) {
            SCOPED_TRACE("event " + std::to_string(i));
            EXPECT_EQ(x.m_nEventIndex[w][i], y.m_nEventIndex[w][i]);
            EXPECT_EQ(x.m_nEventType[w][i], y.m_nEventType[w][i]);
            // The file holds thousandths of a dB (dB/km).
            EXPECT_NEAR(x.m_fEventLoss[w][i], y.m_fEventLoss[w][i], 0.0005);
            EXPECT_NEAR(x.m_fEventReflectance[w][i], y.m_fEventReflectance[w][i], 0.0005);
            EXPECT_NEAR(x.m_fEventAttenuation[w][i], y.m_fEventAttenuation[w][i], 0.0005);
        }
        // These texts are kept per wave. Walking over member pointers applies the same check to
        // each of them; a new per-wave text has to be added to the list to be covered.
        for (const auto text : {&WaveStore::m_strCableId,
                                &WaveStore::m_strFiberId,
                                &WaveStore::m_strOrigLocation,
                                &WaveStore::m_strTermLocation,
                                &WaveStore::m_strCableCode,
                                &WaveStore::m_strDataFlag,
                                &WaveStore::m_strOperator,
                                &WaveStore::m_strComment})
            EXPECT_EQ((x.*text)[w], (y.*text)[w]);
        EXPECT_EQ(x.m_nFiberType[w], y.m_nFiberType[w]);
        EXPECT_NEAR(a.files->m_TestHeader.m_dSampleSpacing[w], b.files->m_TestHeader.m_dSampleSpacing[w], 1e-6);
        EXPECT_EQ(x.m_nLaunchFiberTime[w], y.m_nLaunchFiberTime[w]);
    }
    // These texts describe the instrument and exist once per store, so they are compared outside
    // the wave loop.
    for (const auto text : {&WaveStore::m_strSupplier,
                            &WaveStore::m_strMainframeId,
                            &WaveStore::m_strMainframeSn,
                            &WaveStore::m_strModuleId,
                            &WaveStore::m_strModuleSn,
                            &WaveStore::m_strSoftwareRev,
                            &WaveStore::m_strSupOther})
        EXPECT_EQ((*a.store).*text, (*b.store).*text);
    EXPECT_EQ(a.store->m_tTestTime[0], b.store->m_tTestTime[0]);
}

TEST(SaveWavesRoundTrip, OneLoadedWave)
{
    test::TempDir in;
    test::TempDir out;
    const std::string name = "moosler__EXFO_FTB7400_1550_U.SOR";
    // The sample is copied into a folder of its own, so the load finds no neighbouring files to
    // join to it.
    std::filesystem::copy_file(test::SorSamplePath(name), in.File(name));
    Window loaded;
    ASSERT_TRUE(loaded.Load(in.File(name), in.Folder()));
    // Makes sure there are events to compare; two empty event lists would also pass as equal.
    ASSERT_EQ(loaded.store->m_nEventCount[0], 24);

    // A single wave is written under the chosen name itself, without a wavelength added.
    ASSERT_EQ(SaveWaves(out.File("copy.sor"), *loaded.files, *loaded.store, loaded.marks), SaveOk);
    Window again;
    ASSERT_TRUE(again.Load(out.File("copy.sor"), out.Folder()));
    ExpectSameWaves(loaded, again);
    // Both loads could lose a text in the same way and still agree, so two texts are also checked
    // against literals.
    EXPECT_EQ(again.store->m_strSupplier, "TelemaxX");
    EXPECT_EQ(again.store->m_strComment[0], "Vorlauffaser,");
}

TEST(SaveWavesRoundTrip, ThreeLoadedWavesAreFoundAgainAsSiblings)
{
    test::TempDir in;
    test::TempDir out;

    struct Wave
    {
        int nm;
        std::uint32_t groupIndex;
        const char* comment;
    };

    // The order is the one the load gives when 1550 nm is opened first: 1550, 1310, 1625. The
    // comments differ per wave, so a swapped wave would show up in the comparison.
    for (const Wave& wave :
         {Wave{1550, 146850, "Wave 1550"}, Wave{1310, 146750, "Wave 1310"}, Wave{1625, 146900, "W"}}) {
        SorBuilder b;
        b.gen.nominalWavelength = static_cast<std::uint16_t>(wave.nm);
        // The actual wavelength is held in tenths of a nanometre, so 1550 nm becomes 15500. The
        // group index is held in hundred-thousandths, so 146850 means 1.4685.
        b.fxd.actualWavelength = static_cast<std::uint16_t>(wave.nm * 10);
        b.fxd.groupIndex = wave.groupIndex;
        b.gen.comment = wave.comment;
        b.gen.cableId = "Route 66";
        b.gen.operatorName = "\xC8\xE2\xE0\xED\xEE\xE2 \xCF\xE5\xF2\xF0";  // Windows-1251
        std::vector<std::uint16_t> points = SorBuilder::FallingPoints(16384);
        // File points run opposite to levels (point = 65535 - level), so lowering them raises the
        // trace. The step is 155, 131 or 162 depending on the wavelength, which also gives each
        // wave its own samples.
        for (std::size_t i = 4000; i < 4010; ++i)
            points[i] -= static_cast<std::uint16_t>(wave.nm / 10);  // a reflection
        b.Points(points);
        // The arguments are the event number, its time, its loss in thousandths of a dB and its
        // code. At a group index of 1.468 the times lie near 4, 8 and 12 km. The third event has a
        // negative loss, so a gain goes through the round trip too.
        std::vector<test::SorEventDesc> events = {test::MakeEvent(1, 0, 0, "1F9999"),
                                                  test::MakeEvent(2, 195868, 230, "1F9999"),
                                                  test::MakeEvent(3, 391736, -40, "0F9999"),
                                                  test::MakeEvent(4, 587604, 1500, "1E9999")};
        for (auto& e : events) {
            // Thousandths of a dB/km that differ per wave: 1550 gives 193, 1310 gives 163 and 1625
            // gives 203.
            e.attenuation = static_cast<std::int16_t>(wave.nm / 8);
            // A code starting with '1' marks a reflective event, and only those get a reflectance,
            // here -45.123 dB.
            e.reflectance = e.code[0] == '1' ? -45123 : 0;
        }
        b.Events(events);
        ASSERT_TRUE(b.Write(in.File("route-" + std::to_string(wave.nm) + ".sor")));
    }
    Window loaded;
    ASSERT_TRUE(loaded.Load(in.File("route-1550.sor"), in.Folder()));
    ASSERT_EQ(loaded.store->m_nWaveCount, 3);
    // The Windows-1251 bytes have been decoded to UTF-8 in the store. Index 2 is a sibling, so
    // this also shows that the decoding is not limited to the file that was opened.
    EXPECT_EQ(loaded.store->m_strOperator[2], "Иванов Петр");

    ASSERT_EQ(SaveWaves(out.File("saved.sor"), *loaded.files, *loaded.store, loaded.marks), SaveOk);
    for (const char* file : {"saved-1550.sor", "saved-1310.sor", "saved-1625.sor"})
        EXPECT_TRUE(std::filesystem::exists(out.File(file))) << file;
    // With several waves the chosen name is only a stem, and no file of that exact name may
    // appear.
    EXPECT_FALSE(std::filesystem::exists(out.File("saved.sor")));

    WavePaths paths;
    // The opened file goes in slot 0 and the search fills the following slots. The returned count
    // includes the opened file, hence 3.
    paths[0] = out.File("saved-1550.sor");
    ASSERT_EQ(FindSiblingFiles(paths), 3);
    EXPECT_EQ(paths[1], out.File("saved-1310.sor"));
    EXPECT_EQ(paths[2], out.File("saved-1625.sor"));

    Window again;
    ASSERT_TRUE(again.Load(out.File("saved-1550.sor"), out.Folder()));
    ExpectSameWaves(loaded, again);
    // The operator's text is written back in the code page its files came in.
    EXPECT_EQ(again.files->m_SorFile.m_GenParams.m_strOperator, "\xC8\xE2\xE0\xED\xEE\xE2 \xCF\xE5\xF2\xF0");
}

// The instruments give each wavelength its own group index. A set saved together is found again
// whole, whichever of its files is opened first, and nothing of another measurement joins it.
TEST(SaveWavesRoundTrip, SetsWithAGroupIndexPerWaveOpenWhole)
{
    struct Wave
    {
        int nm;
        std::uint32_t groupIndex;
    };

    // Wavelengths rise within a set, so front() and back() further down are its shortest and
    // longest.
    const std::vector<std::vector<Wave>> sets = {
        {{1310, 146770}, {1550, 146820}},
        {{1310, 146770}, {1490, 146790}, {1550, 146820}, {1625, 146870}},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(std::to_string(set.size()) + " waves");
        test::TempDir in;
        test::TempDir out;
        for (const Wave& wave : set) {
            SorBuilder b;
            b.gen.nominalWavelength = static_cast<std::uint16_t>(wave.nm);
            b.fxd.actualWavelength = static_cast<std::uint16_t>(wave.nm * 10);
            b.fxd.groupIndex = wave.groupIndex;
            // One metre per point and 16.384 km at every wavelength: times that follow the
            // wavelength's group index, as the instruments write them.
            const double scale = wave.groupIndex / 146800.0;
            // The data spacing is the time of 10000 points, 10 km at one metre per point. For 1310
            // nm the scale is 146770 / 146800, which turns 489672 into 489572 and the range 802278
            // into 802114. Equal distances thus have slightly different times at each wavelength,
            // and sibling search has to accept that.
            b.fxd.dataSpacing = {static_cast<std::uint32_t>(std::lround(489672 * scale))};
            b.fxd.acquisitionRange = static_cast<std::uint32_t>(std::lround(802278 * scale));
            b.gen.userOffset = 24500;  // a 0.5 km launch fibre
            // A negative offset starts the trace ahead of the front panel, so the panel lies
            // inside the trace and not on sample 0.
            b.fxd.acquisitionOffset = -2147;
            b.Events({test::MakeEvent(1, 0, 0, "1F9999"), test::MakeEvent(2, 97934, 300, "1E9999")});
            ASSERT_TRUE(b.Write(in.File("m" + std::to_string(wave.nm) + ".sor")));
        }
        Window loaded;
        ASSERT_TRUE(loaded.Load(in.File("m1310.sor"), in.Folder()));
        ASSERT_EQ(loaded.store->m_nWaveCount, set.size());
        ASSERT_EQ(SaveWaves(out.File("saved.sor"), *loaded.files, *loaded.store, loaded.marks), SaveOk);
        // A file of the same wavelengths taken later is another measurement.
        SorBuilder later;
        // The name fits the pattern of the saved set, but the time is 60 later. If this file were
        // joined, the wave count checked below would be one too high.
        later.gen.nominalWavelength = 1383;
        later.fxd.actualWavelength = 13830;
        later.fxd.dateTime += 60;
        ASSERT_TRUE(later.Write(out.File("saved-1383.sor")));

        // The two-wave set is opened at 1310 and at 1550. The four-wave set is opened at 1310
        // only, since its last wave, 1625, is skipped by the test below.
        for (const Wave& first : {set.front(), set.back()}) {
            if (first.nm > 1600)
                continue;  // above 1600 nm only the shorter wavelengths below 1550 nm are looked for
            Window again;
            ASSERT_TRUE(again.Load(out.File("saved-" + std::to_string(first.nm) + ".sor"), out.Folder()));
            ASSERT_EQ(again.store->m_nWaveCount, set.size()) << "opened at " << first.nm;
            for (int w = 0; w < again.store->m_nWaveCount; ++w) {
                // Every wave's events lie on the samples they lay on before, after the start event
                // the save puts at the front panel.
                const int nm = WavelengthNm[again.files->m_TestHeader.m_nWavelengthIndex[w]];
                // The opened file becomes wave 0, so the order can differ from that of the first
                // load. Opened at 1550, for example, the pair comes back with 1550 ahead of 1310.
                // The matching wave is therefore looked up by its wavelength.
                int v = 0;
                while (v < loaded.store->m_nWaveCount
                       && WavelengthNm[loaded.files->m_TestHeader.m_nWavelengthIndex[v]] != nm)
                    ++v;
                // Without a match v would equal the wave count and index past the loaded waves.
                ASSERT_LT(v, loaded.store->m_nWaveCount) << nm;
                // Two events were loaded and the save puts one in front of them, so loaded event i
                // is now event i + 1.
                ASSERT_EQ(again.store->m_nEventCount[w], 3) << nm;
                EXPECT_EQ(again.store->m_nEventIndex[w][0], 44) << nm;  // 2147 time units: 43.9 m
                EXPECT_EQ(again.store->m_nEventIndex[w][1], loaded.store->m_nEventIndex[v][0]) << nm;
                EXPECT_EQ(again.store->m_nEventIndex[w][2], loaded.store->m_nEventIndex[v][1]) << nm;
                EXPECT_EQ(again.store->m_pSamples[w], loaded.store->m_pSamples[v]) << nm;
            }
        }
    }
}

// Every real file saved and loaded again: the same levels, texts and events. A file whose first
// event is not at the trace start gains the start event, and a foreign non-reflective code comes
// back as "0", a gain when its loss is negative.
class SavedSample : public testing::TestWithParam<std::string>
{
};

TEST_P(SavedSample, LoadsAgainWithTheSameWave)
{
    test::TempDir in;
    test::TempDir out;
    // The copy gets a neutral name without a wavelength, and the save uses the same name in
    // another folder.
    std::filesystem::copy_file(test::SorSamplePath(GetParam()), in.File("trace.sor"));
    Window a;
    ASSERT_TRUE(a.Load(in.File("trace.sor"), in.Folder()));
    ASSERT_EQ(SaveWaves(out.File("trace.sor"), *a.files, *a.store, a.marks), SaveOk);
    Window b;
    ASSERT_TRUE(b.Load(out.File("trace.sor"), out.Folder()));

    const WaveStore& x = *a.store;
    const WaveStore& y = *b.store;
    EXPECT_EQ(x.m_pSamples[0], y.m_pSamples[0]);
    EXPECT_EQ(x.m_strCableId[0], y.m_strCableId[0]);
    EXPECT_EQ(x.m_strComment[0], y.m_strComment[0]);
    EXPECT_EQ(x.m_strOperator[0], y.m_strOperator[0]);
    EXPECT_EQ(x.m_strSupplier, y.m_strSupplier);
    // The trace starts where it did, before or after the front panel, and every event lies on
    // its sample and as far from the front panel as before (to half a sample).
    const double spacing = a.files->m_TestHeader.m_dSampleSpacing[0];
    EXPECT_NEAR(y.m_dFrontPanelSample[0], x.m_dFrontPanelSample[0], 0.01);
    // Reflectances are computed with the same backscatter coefficient after the save.
    EXPECT_NEAR(BackscatterOf(y, 0), BackscatterOf(x, 0), 0.05);
    // The sample nearest the front panel, which is where the save puts a start event. A panel
    // before the trace has a negative position and is clamped to sample 0; a position of 43.85
    // gives 44.
    const auto start = static_cast<std::uint16_t>(std::lround(std::max(0.0, x.m_dFrontPanelSample[0])));
    // The shift between old and new event numbers: 1 when the save had to add a start event, 0
    // when the first event already lies there. A trace without events gains none.
    const int e = x.m_nEventCount[0] > 0 && x.m_nEventIndex[0][0] != start ? 1 : 0;
    ASSERT_EQ(y.m_nEventCount[0], x.m_nEventCount[0] + e);
    if (e == 1) {
        EXPECT_EQ(y.m_nEventIndex[0][0], start);
        EXPECT_NEAR(y.m_fEventDistance[0][0], 0.0, 1e-6);  // at the front panel
    }
    for (int i = 0; i < x.m_nEventCount[0]; ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(y.m_nEventIndex[0][i + e], x.m_nEventIndex[0][i]);
        // Events on the first or last sample have their distance left out of the check; their
        // index and values are still compared.
        if (x.m_nEventIndex[0][i] > 0 && x.m_nEventIndex[0][i] < TraceLength - 1) {
            // Distances are in km and the spacing in metres, so half a sample is spacing / 2000:
            // 0.0005 km at 1 m per sample. The extra 1e-5 absorbs the rounding of times and
            // floats.
            EXPECT_NEAR(y.m_fEventDistance[0][i + e], x.m_fEventDistance[0][i], spacing / 2000 + 1e-5);
        }
        // The file code tells reflective from non-reflective, and a gain is recognised by its
        // negative loss alone. Losses are written in thousandths, so -0.0004 becomes 0 and loses
        // its sign; that is why the limit lies at half a thousandth.
        const auto type = x.m_nEventType[0][i] == Reflective ? Reflective
                          : x.m_fEventLoss[0][i] < -0.0005f  ? Gain
                                                             : NonReflective;
        EXPECT_EQ(y.m_nEventType[0][i + e], type);
        EXPECT_NEAR(y.m_fEventLoss[0][i + e], x.m_fEventLoss[0][i], 0.0005);
        EXPECT_NEAR(y.m_fEventReflectance[0][i + e], x.m_fEventReflectance[0][i], 0.0005);
        EXPECT_NEAR(y.m_fEventAttenuation[0][i + e], x.m_fEventAttenuation[0][i], 0.0005);
    }
}

// The name generator is needed because a test name may hold only letters, digits and underscores,
// while the sample names also contain dots and the like.
INSTANTIATE_TEST_SUITE_P(Samples, SavedSample, testing::ValuesIn(test::SorIssue2SampleNames()), [](const auto& sample) {
    return test::TestName(sample.param);
});

// A store filled as a SOR load of one own-brand wave at 1 m per sample would leave it.
class SaveWavesTest : public testing::Test
{
protected:
    // Wave 0 is 1550 nm (index 6) and wave 1 is 1310 nm (index 1). The second wave is filled but
    // not counted, so tests that need two waves only raise the count. The different levels, 30000
    // and 31000, show which wave went into which file.
    void SetUp() override
    {
        ResetWaveStore(*store, marks);
        store->m_pSamples[0].fill(30000);
        store->m_pSamples[1].fill(31000);
        store->m_nWaveCount = 1;
        store->m_tTestTime[0] = 1700000123;
        files->m_nFileKind = SorFile;
        files->m_TestHeader.m_nWavelengthIndex = {6, 1, 0, 0};
        files->m_TestHeader.m_dSampleSpacing = {1.0, 1.0, 1.0, 1.0};
        store->m_fGroupIndex[6] = 1.468f;
        store->m_fGroupIndex[1] = 1.4675f;
    }

    // An empty filter leaves the writers as they are; a test that wants a write to fail passes one
    // that wraps them.
    int Save(const ByteWriterFilter& filter = {})
    {
        return SaveWaves(dir.File("route.sor"), *files, *store, marks, filter);
    }

    // Reads the file's blocks directly, so the tests see the stored integers and undecoded text
    // bytes. The check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value; after a failed read the caller still gets an object.
    std::unique_ptr<CSorFileRW> Saved(const std::string& name = "route.sor")
    {
        auto sor = std::make_unique<CSorFileRW>();
        EXPECT_EQ(sor->ReadFile(dir.File(name)), 0);
        return sor;
    }

    // Appends to wave 0, so events have to be added in rising sample order. Reflectance,
    // attenuation, total loss and markers stay as the reset left them unless the test sets them.
    void AddEvent(int index, EventType type, float loss)
    {
        const int i = store->m_nEventCount[0]++;
        store->m_nEventIndex[0][i] = static_cast<std::uint16_t>(index);
        store->m_nEventType[0][i] = type;
        store->m_fEventLoss[0][i] = loss;
    }

    test::TempDir dir;
    std::unique_ptr<WaveStore> store = std::make_unique<WaveStore>();
    std::unique_ptr<TraceFileState> files = std::make_unique<TraceFileState>();
    MarkSamples marks{};
};

TEST_F(SaveWavesTest, AWaveWithoutEventsHasNoKeyEventsBlock)
{
    ASSERT_EQ(Save(), SaveOk);
    auto own = Saved();
    EXPECT_EQ(own->m_KeyEvents.m_bPresent, 0);
    EXPECT_EQ(own->m_Spcl.m_bPresent, 1);
    // The Map and its six entries; the count includes the Map once.
    EXPECT_EQ(own->m_Map.m_nBlockCount, 7);
    // Block lookup gives a position in the Map, or -1 for a block that is not there.
    EXPECT_EQ(own->FindBlock("SpclProprietary"), 4);
    EXPECT_EQ(own->FindBlock("LnkParams"), -1);

    // Changing the supplier is enough to make the store foreign: the proprietary block is dropped
    // and the count falls from 7 to 6.
    store->m_strSupplier = "ACME";
    ASSERT_EQ(Save(), SaveOk);
    auto foreign = Saved();
    EXPECT_EQ(foreign->m_Map.m_nBlockCount, 6);
    EXPECT_EQ(foreign->m_Spcl.m_bPresent, 0);
    EXPECT_EQ(foreign->m_Cksum.m_nValue, foreign->m_Cksum.m_nComputed);
}

TEST_F(SaveWavesTest, AFirstEventAtTheStartGetsNoStartEvent)
{
    // Sample 0 is the front panel here, so this event already serves as the start event and the
    // numbers stay 1 and 2. The last event gets an 'E' in second place of its code, the others an
    // 'F'.
    AddEvent(0, Reflective, 0.5f);
    AddEvent(5000, NonReflective, 0.1f);
    ASSERT_EQ(Save(), SaveOk);
    auto sor = Saved();
    ASSERT_EQ(sor->m_KeyEvents.m_Events.size(), 2u);
    EXPECT_EQ(sor->m_KeyEvents.m_Events[0].m_nNumber, 1);
    EXPECT_EQ(sor->m_KeyEvents.m_Events[0].m_szCode.Text(), "1F9999");
    EXPECT_EQ(sor->m_KeyEvents.m_Events[1].m_nNumber, 2);
    EXPECT_EQ(sor->m_KeyEvents.m_Events[1].m_szCode.Text(), "0E9999");
}

TEST_F(SaveWavesTest, AFirstEventInsideTheTraceGetsTheStartEvent)
{
    // Sample 12 is not the start, so an event numbered 1 is put in front and these three become 2,
    // 3 and 4.
    AddEvent(12, NonReflective, 0.2f);
    AddEvent(3000, Gain, -0.1f);
    AddEvent(8000, Reflective, 0.4f);
    store->m_fEventReflectance[0][2] = -44.5f;
    store->m_fEventAttenuation[0][2] = 0.21f;
    // The total loss of the last event becomes the file's end-to-end loss, 1.25 dB written as
    // 1250, and its position becomes the end of the end-to-end span.
    store->m_fEventTotalLoss[0][2] = 1.25f;
    store->m_nEventMarker[0][2] = {7900, 7950, 8000, 8050, 8100};
    ASSERT_EQ(Save(), SaveOk);
    auto sor = Saved();
    const auto& events = sor->m_KeyEvents.m_Events;
    ASSERT_EQ(events.size(), 4u);
    // Kept as the widened float and not written as the double 1.468, so that the expected times
    // are computed from the same value as the saved ones.
    const double n = 1.468f;  // the store's group index, a float
    EXPECT_EQ(events[0].m_nNumber, 1);
    EXPECT_EQ(events[0].m_nPropagationTime, 0);
    EXPECT_EQ(events[0].m_szCode.Text(), "0M9999");
    EXPECT_EQ(events[0].m_szTechnique.Text(), "LS");
    EXPECT_EQ(events[0].m_nMarkers,
              (std::array<std::int32_t, 5>{0, 0, KmToTime(0.040, n), KmToTime(0.080, n), KmToTime(0.020, n)}));
    EXPECT_EQ(events[1].m_nNumber, 2);
    EXPECT_EQ(events[1].m_nPropagationTime, KmToTime(0.012, n));
    EXPECT_EQ(events[1].m_szCode.Text(), "0F9999");
    // A gain has no code of its own: it is written like a non-reflective event, and only the loss
    // of -100 on the next line tells it apart.
    EXPECT_EQ(events[2].m_szCode.Text(), "0F9999");
    EXPECT_EQ(events[2].m_nLoss, -100);
    EXPECT_EQ(events[3].m_nNumber, 4);
    EXPECT_EQ(events[3].m_szCode.Text(), "1E9999");
    EXPECT_EQ(events[3].m_nPropagationTime, KmToTime(8.0, n));
    EXPECT_EQ(events[3].m_nReflectance, -44500);
    EXPECT_EQ(events[3].m_nAttenuation, 210);
    EXPECT_EQ(events[3].m_nMarkers[4], KmToTime(8.1, n));
    EXPECT_EQ(sor->m_KeyEvents.m_nEndToEndLoss, 1250);
    EXPECT_EQ(sor->m_KeyEvents.m_nEndToEndMarkers, (std::array<std::int32_t, 2>{0, KmToTime(8.0, n)}));
}

TEST_F(SaveWavesTest, LossesAreRoundedToThousandthsHalfAwayFromZero)
{
    // The pairs are a loss in dB and the thousandths expected in the file. 0.0015 is 1.5
    // thousandths and goes to 2, -1.2345 goes to -1235. 40 dB would be 40000, which a 16-bit field
    // cannot hold, so it is capped at 32767.
    const std::vector<std::pair<float, std::int16_t>> cases = {
        {-0.0004f, 0}, {-0.0005f, -1}, {0.0015f, 2}, {0.0004f, 0}, {-1.2345f, -1235}, {40.0f, 32767}};
    // The events lie at samples 100, 200 and so on. As none lies at 0, the save adds a start
    // event, and case i is read back as event i + 1.
    for (const auto& [loss, written] : cases)
        AddEvent(100 * (store->m_nEventCount[0] + 1), NonReflective, loss);
    ASSERT_EQ(Save(), SaveOk);
    auto sor = Saved();
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(sor->m_KeyEvents.m_Events[i + 1].m_nLoss, cases[i].second) << cases[i].first;
}

TEST_F(SaveWavesTest, ForeignFilesKeepTheirSupplierAndTheirThresholds)
{
    store->m_strSupplier = "ANRITSU";
    store->m_strMainframeId = "MT9090A";
    store->m_strSoftwareRev = "3.02";
    // Only the loss threshold is changed, 0.05 dB giving 50; the other two are checked with the
    // values the reset gives them.
    store->m_fLossThreshold = 0.05f;
    ASSERT_EQ(Save(), SaveOk);
    auto sor = Saved();
    EXPECT_EQ(sor->m_SupParams.m_strSupplier, "ANRITSU");
    EXPECT_EQ(sor->m_SupParams.m_strMainframeId, "MT9090A");
    EXPECT_EQ(sor->m_SupParams.m_strSoftwareRev, "3.02");
    EXPECT_EQ(sor->m_Spcl.m_bPresent, 0);
    // The thresholds of the measurement, not fixed values in their place.
    EXPECT_EQ(sor->m_FxdParams.m_nLossThreshold, 50);
    EXPECT_EQ(sor->m_FxdParams.m_nReflThreshold, 40000);
    EXPECT_EQ(sor->m_FxdParams.m_nEndThreshold, 10000);
    // The save records in the file state whether the supplier is the own one.
    EXPECT_EQ(files->m_bOwnSupplier, 0);
}

TEST_F(SaveWavesTest, OwnFilesCarryTheThresholdsAndTheProprietaryRecord)
{
    store->m_fLossThreshold = 0.7f;
    // The file holds this threshold without its sign, so -40 dB is expected as 40000.
    store->m_fReflThreshold = -40.0f;
    store->m_fEndThreshold = 12.5f;
    store->m_nTestMode = 0;
    // One setting feeds two fields: 15 is written as the number of averages and, in tenths, as an
    // averaging time of 150.
    store->m_nAutoAverageTime = 15;
    store->m_nReadoutMode = 2;
    store->m_nResolutionMode = 1;
    store->m_nSpclSetting = 3;
    // The store keeps fibre lengths as times, while the proprietary record holds distances in
    // tenths of a metre: 0.5 km comes back as 5000 and 0.25 km as 2500.
    store->m_nReceiveFiberTime[0] = KmToTime(0.5, 1.468);
    store->m_nAuxFiberTime[0] = KmToTime(0.25, 1.468);
    store->m_nAuxCode1[0] = 7;
    marks = {123, 4567};
    ASSERT_EQ(Save(), SaveOk);
    auto sor = Saved();
    const SorFxdParams& f = sor->m_FxdParams;
    EXPECT_EQ(f.m_nLossThreshold, 700);
    EXPECT_EQ(f.m_nReflThreshold, 40000);
    EXPECT_EQ(f.m_nEndThreshold, 12500);
    EXPECT_EQ(f.m_nNumberOfAverages, 15u);
    EXPECT_EQ(f.m_nAveragingTime, 150);
    EXPECT_EQ(f.m_nDateTime, 1700000123u);
    EXPECT_EQ(f.m_nActualWavelength, 15500);
    EXPECT_EQ(f.m_nGroupIndex, 146800u);
    EXPECT_EQ(f.m_szDistanceUnits.Text(), "km");
    EXPECT_EQ(f.m_nPulseWidths, std::vector<std::uint16_t>{50});
    // The spacing is stored as the time of 10000 points, 10 km at 1 m per sample. The range covers
    // all 16384 points, hence 16.384 km.
    EXPECT_EQ(f.m_nDataSpacing, std::vector<std::uint32_t>{static_cast<std::uint32_t>(KmToTime(10.0, 1.468f))});
    EXPECT_EQ(f.m_nDataPointCount, std::vector<std::uint32_t>{16384});
    EXPECT_EQ(f.m_nAcquisitionRange, static_cast<std::uint32_t>(KmToTime(16.384, 1.468f)));
    const SorSpclProprietary& p = sor->m_Spcl;
    EXPECT_EQ(p.m_nTestMode, 0);
    EXPECT_EQ(p.m_nReadoutMode, 2);
    EXPECT_EQ(p.m_nResolutionMode, 1);
    EXPECT_EQ(p.m_nReserved, 0u);
    EXPECT_EQ(p.m_nSetting, 3);
    EXPECT_EQ(p.m_nMarkA, 123);
    EXPECT_EQ(p.m_nMarkB, 4567);
    EXPECT_EQ(p.m_nReceiveDist, 5000);
    EXPECT_EQ(p.m_nAuxDist, 2500);
    EXPECT_EQ(p.m_nAuxCode1, 7);
    EXPECT_EQ(sor->m_GenParams.m_szLanguageCode.Text(), "EN");
    EXPECT_EQ(sor->m_GenParams.m_nNominalWavelength, 1550);
    EXPECT_EQ(store->m_dSampleSpacing, 1.0);
}

TEST_F(SaveWavesTest, GroupIndexesDoNotDriftOverSaves)
{
    // Multiplied by 100000 the float gives about 146749.997. Cutting that off would write 146749,
    // and the value could sink further with each load and save; rounding keeps it at 146750.
    store->m_fGroupIndex[6] = 1.4675f;  // 1.46749997 as a float
    ASSERT_EQ(Save(), SaveOk);
    EXPECT_EQ(Saved()->m_FxdParams.m_nGroupIndex, 146750u);
}

TEST_F(SaveWavesTest, NoDataNoFile)
{
    // Everything is zero except 300 samples spaced 50 apart. At level 49 they do not count as
    // data, while level 50 at the very same places does, so only the level decides between the two
    // results.
    store->m_pSamples[0].fill(0);
    for (int k = 0; k < 15000; k += 50)
        store->m_pSamples[0][k] = 49;
    EXPECT_EQ(Save(), SaveNoData);
    EXPECT_FALSE(std::filesystem::exists(dir.File("route.sor")));
    for (int k = 0; k < 15000; k += 50)
        store->m_pSamples[0][k] = 50;
    EXPECT_EQ(Save(), SaveOk);
}

TEST_F(SaveWavesTest, WaveCountsOutsideOneToFourWriteNothing)
{
    // The counts just outside the valid range on either side. The folder must stay empty, without
    // even a leftover of a started file.
    for (std::uint16_t count : {0, 5}) {
        store->m_nWaveCount = count;
        EXPECT_EQ(Save(), SaveBadWaveCount);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(SaveWavesTest, SeveralWavesGoToFilesNamedAfterTheirWavelength)
{
    store->m_nWaveCount = 2;
    // The wavelengths are swapped against SetUp, so wave 0 with level 30000 belongs in the 1310
    // file and wave 1 with 31000 in the 1550 file.
    files->m_TestHeader.m_nWavelengthIndex = {1, 6, 0, 0};
    ASSERT_EQ(Save(), SaveOk);
    EXPECT_EQ(Saved("route-1310.sor")->m_DataPts.m_Segments[0].m_nPoints[0], 65535 - 30000);
    EXPECT_EQ(Saved("route-1550.sor")->m_DataPts.m_Segments[0].m_nPoints[0], 65535 - 31000);
    EXPECT_EQ(Saved("route-1310.sor")->m_FxdParams.m_nGroupIndex, 146750u);
    // m_SorFile holds the last file written.
    EXPECT_EQ(files->m_SorFile.m_GenParams.m_nNominalWavelength, 1550);
}

TEST_F(SaveWavesTest, OnlyASorSuffixGivesWayToTheWavelength)
{
    store->m_nWaveCount = 2;
    files->m_TestHeader.m_nWavelengthIndex = {1, 6, 0, 0};
    // Each chosen name is paired with the stem expected before the wavelength. The suffix is
    // recognised in upper, lower or mixed case and replaced by ".sor"; other endings stay part of
    // the name, so "x.otdr" gives "x.otdr-1310.sor".
    const std::vector<std::pair<std::string, std::string>> names = {
        {"route.sor", "route-"},
        {"ROUTE.SOR", "ROUTE-"},
        {"results", "results-"},
        {"a.sorx", "a.sorx-"},
        {"b.Sor", "b-"},
        {"x.otdr", "x.otdr-"},
    };
    for (const auto& [chosen, stem] : names) {
        ASSERT_EQ(SaveWaves(dir.File(chosen), *files, *store, marks), SaveOk) << chosen;
        for (const char* nm : {"1310", "1550"})
            EXPECT_TRUE(std::filesystem::exists(dir.File(stem + nm + ".sor"))) << chosen << " " << nm;
    }
    // Six names with two waves each make 12 files and nothing more. This counts "route-" and
    // "ROUTE-" as different names, as a case-sensitive file system does.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2 * 6);
}

// The names a caller is told ahead of a save are exactly the files the save writes.
TEST_F(SaveWavesTest, TheNamesAheadOfASaveAreTheFilesItWrites)
{
    // One wave covers the name used as it is, three waves the names with a wavelength added.
    for (std::uint16_t count : {1, 3}) {
        test::TempDir out;
        store->m_nWaveCount = count;
        files->m_TestHeader.m_nWavelengthIndex = {1, 6, 0, 0};
        const std::vector<std::string> names = SaveWaveFileNames(out.File("route.sor"), *files, *store);
        ASSERT_EQ(SaveWaves(out.File("route.sor"), *files, *store, marks), SaveOk);
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(out.Path()))
            written.push_back(entry.path().string());
        // Directory iteration has no defined order, so both lists are sorted before they are
        // compared.
        std::sort(written.begin(), written.end());
        std::vector<std::string> expected = names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(written, expected) << count << " waves";
        EXPECT_EQ(names.size(), std::size_t{count});
    }
    // A wave count the save would refuse gives no names, in keeping with a save that writes
    // nothing.
    store->m_nWaveCount = 5;
    EXPECT_TRUE(SaveWaveFileNames(dir.File("route.sor"), *files, *store).empty());
}

TEST(SaveNameSuggestion, SeveralWavesSuggestTheNameTheSiblingsShare)
{
    struct Case
    {
        const char* opened;
        int waves;
        const char* suggested;
    };

    // The suggestion undoes the naming of a multi-wave save: without it, saving "route-1550.sor"
    // again would lead to "route-1550-1550.sor". Only a hyphen followed by digits right before the
    // SOR suffix is taken off, and the suffix keeps its case.
    const Case cases[] = {
        {"route-1550.sor", 2, "route.sor"},
        {"route-1550.SOR", 2, "route.SOR"},
        {"a-b-1310.sor", 3, "a-b.sor"},
        {"route-1550.sor", 1, "route-1550.sor"},  // one wave writes the name itself
        {"route.sor", 2, "route.sor"},
        {"route1550.sor", 2, "route1550.sor"},  // no hyphen: not a sibling's mark
        {"route-.sor", 2, "route-.sor"},
        {"-1550.sor", 2, "-1550.sor"},  // nothing would be left of the name
        {"route-1550.otdr", 2, "route-1550.otdr"},
        {".sor", 2, ".sor"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveNameSuggestion(c.opened, c.waves), c.suggested) << c.opened << " " << c.waves;
}

TEST_F(SaveWavesTest, AFailedWriteIsResultFiveAndLeavesTheOldFile)
{
    store->m_nWaveCount = 2;
    files->m_TestHeader.m_nWavelengthIndex = {1, 6, 0, 0};
    ASSERT_TRUE(test::WriteFileBytes(dir.File("route-1310.sor"), "old 1310"));
    ASSERT_TRUE(test::WriteFileBytes(dir.File("route-1550.sor"), "old 1550"));
    int opened = 0;
    // Called once per file written. The first file gets no effective limit, the second fails after
    // 1000 bytes. The counter is captured by reference, so it has to outlive the save.
    const ByteWriterFilter secondFails = [&opened](ByteWriter& file) -> std::unique_ptr<ByteWriter> {
        return std::make_unique<test::FailingFile>(file, ++opened == 2 ? 1000 : SIZE_MAX);
    };
    EXPECT_EQ(Save(secondFails), SaveFailed);
    // The first file was complete before the second failed, and it stays replaced: a failed save
    // does not roll back earlier waves.
    EXPECT_NE(test::ReadFileBytes(dir.File("route-1310.sor")), "old 1310");
    EXPECT_EQ(test::ReadFileBytes(dir.File("route-1550.sor")), "old 1550");
    // Just the two named files remain, so the broken write has left no partial file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST_F(SaveWavesTest, TypedTextsAreWrittenInTheFilesCodePageWhenTheyFit)
{
    // Puts the file state where a load of a Windows-1251 file would leave it. The choice of code
    // page is made for each text separately, as the two fields below show.
    files->m_SorFile.SetCodec(TextCodec::Named("WINDOWS-1251"));
    store->m_strOperator[0] = "Иванов";
    store->m_strComment[0] = "光纤";  // does not fit: written as UTF-8
    ASSERT_EQ(Save(), SaveOk);
    auto sor = Saved();
    EXPECT_EQ(sor->m_GenParams.m_strOperator, "\xC8\xE2\xE0\xED\xEE\xE2");
    EXPECT_EQ(sor->m_GenParams.m_strComment, "光纤");
}

TEST_F(SaveWavesTest, AfterADeviceLoadTheSpacingComesFromTheRange)
{
    files->m_nFileKind = DeviceFile;
    store->m_nRangeIndex = 5;  // 10 ns
    store->m_nCurWavelengthIndex = 6;
    // The saved wave is 1310 nm while the store's current wavelength is 1550 nm, so the two group
    // indexes can be told apart in the results.
    files->m_TestHeader.m_nWavelengthIndex = {1, 0, 0, 0};
    ASSERT_EQ(Save(), SaveOk);
    // The spacing left in the store follows the current wavelength's group index and replaces the
    // 1.0 that SetUp put in the header as the source.
    EXPECT_NEAR(store->m_dSampleSpacing, SampleSpacingFromRange(5, 1.468f), 1e-12);
    // The data spacing uses the saved wavelength's group index.
    const double s1310 = SampleSpacingFromRange(5, 1.4675f);
    EXPECT_EQ(Saved()->m_FxdParams.m_nDataSpacing[0],
              static_cast<std::uint32_t>(KmToTime(s1310 / 1000 * 10000, 1.4675f)));
}

}  // namespace
}  // namespace otdr
