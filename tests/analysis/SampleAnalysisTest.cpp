// The whole analysis on every real SOR sample that carries the instrument's own event table:
// it runs without a fault (the test build runs under ASan and UBSan), leaves a well-formed
// event table, and is compared with the instrument's events. The comparison is printed, one
// line per wave (CompareEvents, as velkrin-cli analyse --compare prints it): how many of the
// instrument's events the analysis finds, how many events it adds, and the median absolute
// difference of the losses of the non-reflective events found by both.

#include "analysis/AnalyseCurrentWave.h"
#include "analysis/CAnalyse.h"
#include "analysis/CompareEvents.h"
#include "sor/LoadTraceFile.h"
#include "support/Samples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace otdr::test {
namespace {

std::size_t Ix(int i)
{
    return static_cast<std::size_t>(i);
}

int StartSample(const WaveStore& s, int w)
{
    return static_cast<int>(std::lround(std::max(0.0, s.m_dFrontPanelSample[Ix(w)])));
}

void ExpectWellFormedTable(const WaveStore& s, int w)
{
    const auto wi = Ix(w);
    const int n = s.m_nEventCount[wi];
    ASSERT_GE(n, 1);
    ASSERT_LE(n, MaxEvents);
    // The table starts at the front panel, 0 km from it.
    EXPECT_EQ(s.m_nEventIndex[wi][0], StartSample(s, w));
    EXPECT_NEAR(s.m_fEventDistance[wi][0], 0.0, s.m_dSampleSpacing / 1000);
    EXPECT_EQ(s.m_fEventLoss[wi][Ix(n - 1)], 0.0f);
    for (int i = 0; i < n; ++i) {
        const auto k = Ix(i);
        if (i > 0) {
            EXPECT_GT(s.m_nEventIndex[wi][k], s.m_nEventIndex[wi][k - 1]);
        }
        EXPECT_LT(s.m_nEventIndex[wi][k], TraceLength);
        EXPECT_LE(s.m_nEventType[wi][k], Reflective);
        EXPECT_TRUE(std::isfinite(s.m_fEventLoss[wi][k]) && std::isfinite(s.m_fEventTotalLoss[wi][k])
                    && std::isfinite(s.m_fEventAttenuation[wi][k]));
        EXPECT_LE(s.m_fEventReflectance[wi][k], 0.0f);
    }
}

class SampleAnalysisTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(SampleAnalysisTest, FindsTheInstrumentsEvents)
{
    auto store = std::make_unique<WaveStore>();
    auto files = std::make_unique<TraceFileState>();
    NullMessageSink quiet;
    // Every sample loads, the SR-4731 issue 1 files included.
    ASSERT_TRUE(LoadTraceFile(SorSamplePath(GetParam()), SorSamplesDir(), *files, *store, quiet))
        << "the loader refuses " << GetParam();
    MarkSamples marks{};
    ApplyLoadedParams(*files, *store, marks);
    const auto instrument = std::make_unique<WaveStore>(*store);
    auto a = CAnalyse::Create();
    for (int w = 0; w < store->m_nWaveCount; ++w) {
        store->m_nCurWave = static_cast<std::uint16_t>(w);
        store->m_nCurWavelengthIndex = static_cast<std::uint16_t>(store->m_nWaveWavelengthIndex[Ix(w)]);
        RecordingMessageSink sink;
        int calls = 0;
        AnalyseCurrentWave(*store, files->m_TestHeader, files->m_nFileKind, *a, sink, [&] { ++calls; });
        EXPECT_EQ(calls, 1);
        ExpectWellFormedTable(*store, w);
        // The stored samples are never changed by the analysis.
        EXPECT_EQ(store->m_pSamples[Ix(w)], instrument->m_pSamples[Ix(w)]);
        if (instrument->m_nEventCount[Ix(w)] == 0)
            continue;

        const EventComparison c = CompareEvents(*instrument, *store, w);
        char median[32] = "-";
        if (!c.m_LossDifferences.empty())
            std::snprintf(median, sizeof median, "%.3f dB (%zu)", c.MedianLossDifference(), c.m_LossDifferences.size());
        char line[256];
        std::snprintf(line,
                      sizeof line,
                      "| %-56s | %d | %5d | %4d | %2d | %2d | %2d | %s |",
                      GetParam().c_str(),
                      w + 1,
                      store->m_nPulseWidth,
                      c.m_nFrontPanel,
                      static_cast<int>(c.m_Instrument.size()),
                      c.Found(),
                      static_cast<int>(c.m_Extra.size()),
                      median);
        std::cout << line << '\n';
    }
}

// The first wave of a sample after the automatic analysis.
std::unique_ptr<WaveStore> AnalysedSample(const std::string& name)
{
    auto store = std::make_unique<WaveStore>();
    auto files = std::make_unique<TraceFileState>();
    NullMessageSink quiet;
    EXPECT_TRUE(LoadTraceFile(SorSamplePath(name), SorSamplesDir(), *files, *store, quiet)) << name;
    MarkSamples marks{};
    ApplyLoadedParams(*files, *store, marks);
    auto a = CAnalyse::Create();
    AnalyseCurrentWave(*store, files->m_TestHeader, files->m_nFileKind, *a, quiet);
    return store;
}

// The row of wave 1 within ten samples of a sample, -1 when there is none.
int RowNear(const WaveStore& s, int sample)
{
    for (int i = 1; i < s.m_nEventCount[0]; ++i) {
        if (std::abs(s.m_nEventIndex[0][Ix(i)] - sample) <= 10)
            return i;
    }
    return -1;
}

// The sample analysed has an event of this type within 10 samples of the instrument's, its loss
// within tol of the given one.
void ExpectEventNear(const char* file, int instrument, int type, double loss, double tol)
{
    const auto store = AnalysedSample(file);
    const int found = RowNear(*store, instrument);
    ASSERT_GT(found, 0) << file;
    EXPECT_EQ(store->m_nEventType[0][Ix(found)], type) << file;
    EXPECT_NEAR(store->m_fEventLoss[0][Ix(found)], loss, tol) << file;
}

// Two splices a few pulses apart at 100 ns, each a step of its own with its own loss, not part of
// the first: EXFO FTB-7400 1550 nm, 0.51 dB at 1.024 km and 0.18 dB 50 m on; 1625 nm, 0.15 dB at
// 2.232 km and 0.28 dB 43 m on, where the trace settles on a shelf between the two; the same pair
// at 1550 nm, 0.13 dB and 0.33 dB 34 m on, with a shelf shorter than a pulse after a ripple.
TEST(SampleCloseSteps, ASpliceAFewPulsesAfterAnotherIsAnEventOfItsOwn)
{
    struct Row
    {
        const char* file;
        int first;  // the instrument's samples and losses (dB)
        double firstLoss;
        int second;
        double secondLoss;
    };

    for (const Row& row : {Row{"moosler__EXFO_FTB7400_1550_U.SOR", 670, 0.51, 703, 0.18},
                           Row{"moosler__EXFO_FTB7400_1625_U.SOR", 1460, 0.15, 1488, 0.28},
                           Row{"moosler__EXFO_FTB7400_1550_U.SOR", 1465, 0.13, 1487, 0.33}}) {
        const auto store = AnalysedSample(row.file);
        const int first = RowNear(*store, row.first);
        const int second = RowNear(*store, row.second);
        ASSERT_GT(first, 0) << row.file;
        ASSERT_GT(second, first) << row.file;
        EXPECT_NEAR(store->m_fEventLoss[0][Ix(first)], row.firstLoss, 0.06) << row.file;
        EXPECT_NEAR(store->m_fEventLoss[0][Ix(second)], row.secondLoss, 0.06) << row.file;
    }
}

// A splice a few pulses after a connector: the connector's reflection falls back onto a shelf 5 m
// long and the trace steps 0.37 dB down from it (noyes OFL280, 1550 nm, 30 ns, 11 m after the
// connector at 0.503 km). Too close to the reflection for lines of fibre either side, the step is
// still an event of its own, right after the reflective one. The 1.1 dB connector of the next test,
// whose reflection falls back slowly, is the case that must stay one event.
TEST(SampleCloseSteps, AStepOnTheShelfAfterAReflectionIsAnEventOfItsOwn)
{
    const auto store = AnalysedSample("JamesHarrison__example1-noyes-ofl280.sor");
    const int connector = RowNear(*store, 1463);
    const int splice = RowNear(*store, 1492);
    ASSERT_GT(connector, 0);
    ASSERT_EQ(splice, connector + 1);
    EXPECT_EQ(store->m_nEventType[0][Ix(connector)], Reflective);
    EXPECT_EQ(store->m_nEventType[0][Ix(splice)], NonReflective);
    EXPECT_NEAR(store->m_fEventLoss[0][Ix(splice)], 0.374, 0.05);
}

// Weak reflections: a reflective event where the reflection begins, with its own loss and
// reflectance. A connector of 1.1 dB whose reflection (-68 dB) rises only 0.35 dB over a pulse,
// 200 m after a splice (EXFO FTB-7400, 1550 nm, 10.64 km): not a step placed on the fibre before
// it. A connector that loses nothing and reflects at -72 dB, 0.25 dB high at 30 ns (JDSU
// MTS-6000, 1310 nm, 1.016 km): not left out for want of a loss.
TEST(SampleSmallReflection, IsPlacedWhereItBeginsAndKeepsItsLossAndReflectance)
{
    struct Row
    {
        const char* file;
        int instrument;  // the instrument's sample
        double loss;     // dB
        double reflectance;
    };

    for (const Row& row : {Row{"moosler__EXFO_FTB7400_1550_U.SOR", 6961, 1.1, -68.0},
                           Row{"moosler__JDSU_MTS6000_1310_G.sor", 3467, 0.0, -72.0}}) {
        const auto store = AnalysedSample(row.file);
        const int found = RowNear(*store, row.instrument);
        ASSERT_GT(found, 0) << row.file;
        EXPECT_EQ(store->m_nEventType[0][Ix(found)], Reflective) << row.file;
        EXPECT_NEAR(store->m_fEventLoss[0][Ix(found)], row.loss, 0.1) << row.file;
        EXPECT_NEAR(store->m_fEventReflectance[0][Ix(found)], row.reflectance, 1.5) << row.file;
    }
}

// A weak connector far out under a 500 ns pulse rises 1.5 dB onto a flat top a pulse long. The
// detection marks it at its foot as a step; the refinement finds the reflection hidden in it and
// walks back from the top to the foot, over the top's own noise: placed on the top, the event
// showed no height and a reflectance of -80 dB.
TEST(SampleFlatToppedReflection, IsMeasuredFromTheFootOfItsRise)
{
    struct Row
    {
        const char* file;
        int instrument;  // the instrument's sample
        double reflectance;
    };

    for (const Row& row : {Row{"lakeosoyoos__MILELM0004_1550.sor", 11246, -55.77},
                           Row{"lakeosoyoos__MILELM0006_1550.sor", 11248, -55.81},
                           Row{"lakeosoyoos__SUIWSC0242.sor", 13341, -56.33}}) {
        const auto store = AnalysedSample(row.file);
        const int found = RowNear(*store, row.instrument);
        ASSERT_GT(found, 0) << row.file;
        EXPECT_EQ(store->m_nEventType[0][Ix(found)], Reflective) << row.file;
        EXPECT_LE(store->m_nEventIndex[0][Ix(found)], row.instrument) << row.file;
        EXPECT_NEAR(store->m_fEventReflectance[0][Ix(found)], row.reflectance, 0.5) << row.file;
    }
}

// A connector between fibres that scatter back differently reflects and shows a gain: the
// level after it stands above the fibre before. Where the lines either side do not agree and the
// loss comes from the levels, the table still shows the gain the instrument reports (noyes OFL280
// at 0.503 km, -0.215 dB; DNN1DNN20002 at 1.005 km, -0.275 dB), not a loss of nil.
TEST(SampleReflectiveGain, KeepsItsNegativeLoss)
{
    struct Row
    {
        const char* file;
        int instrument;  // the instrument's sample
        double loss;
    };

    for (const Row& row : {Row{"JamesHarrison__example1-noyes-ofl280.sor", 1463, -0.215},
                           Row{"lakeosoyoos__DNN1DNN20002.sor", 3297, -0.275}})
        ExpectEventNear(row.file, row.instrument, Reflective, row.loss, 0.1);
}

// A connector near the end of a 2.5 us trace (KANLAN439, 117.26 km) rises 0.7 dB over ten
// samples. The scan marks the rise halfway up; moved onto that place, the event measured its
// height from there, 0.2 dB, and a reflectance of -58.8 dB against the instrument's -52.7 dB. It
// begins at the foot of the rise. The fibre end 1.1 km on, with a reflection of its own a few
// samples high, stays where that reflection rises, not on the fibre before it.
TEST(SampleReflectionOnItsRise, IsPlacedAtTheFootOfTheRise)
{
    const auto store = AnalysedSample("lakeosoyoos__KANLAN439_1550.sor");
    const int connector = RowNear(*store, 13742);
    ASSERT_GT(connector, 0);
    EXPECT_EQ(store->m_nEventType[0][Ix(connector)], Reflective);
    EXPECT_LE(store->m_nEventIndex[0][Ix(connector)], 13743);
    EXPECT_NEAR(store->m_fEventReflectance[0][Ix(connector)], -52.70, 0.5);
    const int end = store->m_nEventCount[0] - 1;
    EXPECT_NEAR(store->m_nEventIndex[0][Ix(end)], 13869, 10);
}

// Splices of 0.03 dB between events far apart, which neither the detection's nor the scan's
// windows see: a line fitted to the fibre either side of the pulse shows them, out of the noise
// of such lines. MILELM0006 (500 ns) at 15.88 km, KANLAN439 (2.5 us) at 87.69 km. And one the
// detection sees, at 6.94 km on KANLAN439, whose levels step by 0.03 dB where the file reports
// losses from 0.02 dB on: kept.
TEST(SampleSmallSplice, IsFoundBetweenDistantEvents)
{
    struct Row
    {
        const char* file;
        int instrument;  // the instrument's sample
        int within;      // the comparison's window: ten samples or a pulse
        double loss;     // the instrument's loss, dB
    };

    for (const Row& row : {Row{"lakeosoyoos__MILELM0006_1550.sor", 2605, 10, 0.031},
                           Row{"lakeosoyoos__KANLAN439_1550.sor", 10276, 29, 0.030},
                           Row{"lakeosoyoos__KANLAN439_1550.sor", 813, 29, 0.030}}) {
        const auto store = AnalysedSample(row.file);
        int found = -1;
        for (int i = 1; i < store->m_nEventCount[0]; ++i) {
            if (std::abs(store->m_nEventIndex[0][Ix(i)] - row.instrument) <= row.within)
                found = i;
        }
        ASSERT_GT(found, 0) << row.file;
        EXPECT_NEAR(store->m_fEventLoss[0][Ix(found)], row.loss, 0.015) << row.file;
    }
}

// Places the detection takes for steps that do not stand out of the noise: no events. Where the
// fibre lines either side stand apart by less than one noise deviation of their difference: a
// 0.05 dB bump in the 10 ns trace's 0.05 dB noise (example4 1310 nm, 1.418 km), a wave of the
// backscatter at 100 ns (EXFO 1625 nm, 3.03 km). Where blocks of the fibre either side differ by
// less than two deviations of their means, measured from the means' scatter: the 0.04 dB "gains"
// of the 20 ns trace (example4 1550 nm, 0.534 and 0.841 km) and a 0.06 dB "splice" at 10 ns
// (example4 1310 nm, 0.44 km). Where the whole fibre sections either side, fitted with one slope,
// stand apart by less than three deviations of their offset, from the scatter of means: drops of
// 0.03-0.05 dB among the undulations of the smoothed 100 ns traces (EXFO 1550 nm at 7.74 and
// 8.62 km, 1625 nm at 7.72 km), and two of its waves that pass for gains (1625 nm, 8.35 and 8.86 km)
// once the drops around them are gone.
TEST(SampleStepWithinNoise, IsNoEvent)
{
    struct Row
    {
        const char* file;
        int from;  // no event in these samples
        int to;
    };

    for (const Row& row : {Row{"JamesHarrison__example4-exfo-ftb4ftbx730c-mfdgainer-1310nm.sor", 5600, 5640},
                           Row{"moosler__EXFO_FTB7400_1625_U.SOR", 1970, 1995},
                           Row{"JamesHarrison__example4-exfo-ftb4ftbx730c-mfdgainer-1550nm.sor", 2100, 2140},
                           Row{"JamesHarrison__example4-exfo-ftb4ftbx730c-mfdgainer-1550nm.sor", 3316, 3356},
                           Row{"JamesHarrison__example4-exfo-ftb4ftbx730c-mfdgainer-1310nm.sor", 1726, 1766},
                           Row{"moosler__EXFO_FTB7400_1550_U.SOR", 5051, 5071},
                           Row{"moosler__EXFO_FTB7400_1550_U.SOR", 5630, 5650},
                           Row{"moosler__EXFO_FTB7400_1625_U.SOR", 5040, 5060},
                           Row{"moosler__EXFO_FTB7400_1625_U.SOR", 5451, 5471},
                           Row{"moosler__EXFO_FTB7400_1625_U.SOR", 5784, 5804}}) {
        const auto store = AnalysedSample(row.file);
        for (int i = 1; i < store->m_nEventCount[0]; ++i) {
            const int at = store->m_nEventIndex[0][Ix(i)];
            EXPECT_FALSE(at >= row.from && at <= row.to) << row.file << ": an event at sample " << at;
        }
    }
}

// The 20 us front reflection of groupfusion 6-17 (1550 nm) falls at 2.03 km and its tail settles
// into the fibre over the next few hundred metres: a "splice" 0.24 km after the fall has no fibre
// before it and is no event. The table runs from the start to the connector at 10.03 km.
TEST(SampleFrontTail, IsNoEvent)
{
    const auto store = AnalysedSample("groupfusion__6-17.sor");
    ASSERT_GE(store->m_nEventCount[0], 2);
    EXPECT_EQ(store->m_nEventIndex[0][1], 685);
    EXPECT_EQ(store->m_nEventType[0][1], Reflective);
}

// With a 20 us pulse (Yokogawa, 1310 nm, loss threshold 0.1 dB) the trace bends where the
// receiver recovers from the front reflection (6.96 km) and where the slow tail of a 5 dB step
// comes to the fibre again (32.57 km): the levels either side, brought together along the
// fibre's slope, step by less than the smallest loss the table reports there. No events.
TEST(SampleLongPulseBend, IsNoEvent)
{
    const auto store = AnalysedSample("diolan12__yokogawa.sor");
    for (const int sample : {1110, 5197}) {
        for (int i = 1; i < store->m_nEventCount[0]; ++i) {
            const int at = store->m_nEventIndex[0][Ix(i)];
            EXPECT_GT(std::abs(at - sample), 100) << "an event at sample " << at;
        }
    }
}

// A 0.75 dB loss under a 20 µs pulse comes down over one and a half pulses (Yokogawa AQ1210,
// 1310 nm, 7.72 km: the instrument's sample 1232), detected every half pulse along its ramp and
// on the fibre just before it: an event where the ramp begins, with most of the step as its loss.
TEST(SampleLongPulseSlowLoss, IsAnEventWhereItsRampBegins)
{
    const auto store = AnalysedSample("diolan12__Core-1.SOR");
    const int pulse = PulseSamples(20000, store->m_dSampleSpacing);
    int row = -1;
    for (int i = 1; i < store->m_nEventCount[0]; ++i) {
        if (std::abs(store->m_nEventIndex[0][Ix(i)] - 1232) <= pulse / 4)
            row = i;
    }
    ASSERT_GT(row, 0);
    EXPECT_EQ(store->m_nEventType[0][Ix(row)], NonReflective);
    EXPECT_GT(store->m_fEventLoss[0][Ix(row)], 0.5);
    EXPECT_LT(store->m_fEventLoss[0][Ix(row)], 0.85);
}

// A 17 dB loss under the same pulse (Core-1, 19.9 km) falls over a pulse from sample 3170, slowly
// in dB at first, then steeply. The fibre before it lies just under 1 dB above the level where
// the detection sees the step, and a few hundredths of a dB of noise 2.4 km before (17.5 km)
// took it across that line and back: the loss was placed there, as a reflection of -52 dB. It
// is one non-reflective event where its fall begins, and no reflection is on the fibre before.
TEST(SampleLongPulseLargeLoss, IsPlacedWhereItsFallBeginsAndReflectsNothing)
{
    const auto store = AnalysedSample("diolan12__Core-1.SOR");
    const int pulse = PulseSamples(20000, store->m_dSampleSpacing);
    int row = -1;
    for (int i = 1; i < store->m_nEventCount[0]; ++i) {
        const int at = store->m_nEventIndex[0][Ix(i)];
        if (at > 2400 && at < 3170 + pulse) {
            EXPECT_NE(store->m_nEventType[0][Ix(i)], Reflective) << "a reflection at sample " << at;
        }
        if (store->m_fEventLoss[0][Ix(i)] > 10)
            row = i;
    }
    ASSERT_GT(row, 0);
    EXPECT_NEAR(store->m_nEventIndex[0][Ix(row)], 3170, pulse / 4);
    EXPECT_EQ(store->m_nEventType[0][Ix(row)], NonReflective);
}

// A 0.22 dB splice the EXFO FTB-7400 (1625 nm, 100 ns) draws out over three pulses, which the
// detection takes twice, at the foot of its ramp (17.986 km) and halfway down (18.009 km): one
// event where the ramp begins (the instrument: sample 11767), with the loss of the whole step.
TEST(SampleTwoDetectionsOnOneRamp, AreOneEvent)
{
    const auto store = AnalysedSample("moosler__EXFO_FTB7400_1625_U.SOR");
    const int found = RowNear(*store, 11767);
    ASSERT_GT(found, 0);
    EXPECT_NEAR(store->m_fEventLoss[0][Ix(found)], 0.22, 0.03);
    for (int i = 1; i < store->m_nEventCount[0]; ++i) {
        const int at = store->m_nEventIndex[0][Ix(i)];
        EXPECT_FALSE(i != found && at > 11767 && at < 11800) << "an event at sample " << at;
    }
}

// A 0.67 dB loss at 4 us (groupfusion, 1550 nm) that a 0.47 dB gain follows three pulses on: the
// trace bends 0.5 km ahead of the loss's ramp (64.39 km), runs down it and turns into the gain
// with no fibre between them. The loss is measured down to that turn and placed where its ramp
// begins (the instrument: sample 10398), the gain stays an event of its own after it.
TEST(SampleLossIntoGain, IsPlacedWhereItsRampBegins)
{
    const auto store = AnalysedSample("groupfusion__test.sor");
    int loss = -1;
    for (int i = 1; i < store->m_nEventCount[0]; ++i) {
        const int at = store->m_nEventIndex[0][Ix(i)];
        EXPECT_FALSE(at > 10300 && at < 10360) << "an event at sample " << at;
        if (std::abs(at - 10398) <= 32)
            loss = i;
    }
    ASSERT_GT(loss, 0);
    EXPECT_EQ(store->m_nEventType[0][Ix(loss)], NonReflective);
    EXPECT_NEAR(store->m_fEventLoss[0][Ix(loss)], 0.67, 0.1);
    ASSERT_LT(loss + 1, store->m_nEventCount[0]);
    EXPECT_EQ(store->m_nEventType[0][Ix(loss + 1)], Gain);
}

// The fibre end of the EXFO FTB-7400 1625 nm trace (20.27 km) rises 0.25 dB on its weak
// reflection for five samples before it falls by 6 dB: the end begins where that rise does
// (the instrument: sample 13256), not on the fall after it (13267).
TEST(SampleFibreEnd, BeginsWhereItsWeakReflectionRises)
{
    const auto store = AnalysedSample("moosler__EXFO_FTB7400_1625_U.SOR");
    const int n = store->m_nEventCount[0];
    ASSERT_GE(n, 2);
    const int end = store->m_nEventIndex[0][Ix(n - 1)];
    EXPECT_GE(end, 13254);
    EXPECT_LE(end, 13260);
}

// A 0.21 dB splice of the smoothed EXFO FTB-7400 1550 nm trace (17.98 km) whose trace climbs
// 0.01 dB over the seven samples before its fall, where the fibre falls as much: the splice
// begins at the foot of that rise (the instrument: sample 11757), not at its top (11768).
TEST(SampleRiseBeforeStep, StartsTheStepAtItsFoot)
{
    ExpectEventNear("moosler__EXFO_FTB7400_1550_U.SOR", 11757, NonReflective, 0.213, 0.07);
}

// A 0.25 dB splice the slow receiver of the EXFO FTB-7400 (1625 nm, 100 ns) draws out over four
// pulses, from 13.89 km on, and that the detection takes 6 m early: the fibre after it is fitted
// past the ramp, so the splice stays where the ramp begins (the instrument: sample 9085) and not
// 26 m before it, where a line across the ramp made a gain of it.
TEST(SampleSlowStep, IsPlacedWhereItsRampBegins)
{
    ExpectEventNear("moosler__EXFO_FTB7400_1625_U.SOR", 9085, NonReflective, 0.25, 0.04);
}

// Splices of 0.11 dB on traces the instrument has not smoothed, where half a pulse of samples
// shows no ramp in the noise and the detection sees the splice up to 7 m late: each is placed
// where the fibre lines either side stand furthest apart. example4 1310 nm (10 ns) at 0.729 km,
// JDSU MTS-6000 1310 nm (30 ns) at 1.228 km.
TEST(SampleSmallStepInNoise, IsPlacedWhereTheFibreLinesStandFurthestApart)
{
    struct Row
    {
        const char* file;
        int instrument;  // the instrument's sample
        double loss;     // the instrument's loss, dB
    };

    for (const Row& row : {Row{"JamesHarrison__example4-exfo-ftb4ftbx730c-mfdgainer-1310nm.sor", 2891, 0.110},
                           Row{"moosler__JDSU_MTS6000_1310_G.sor", 4190, 0.110}})
        ExpectEventNear(row.file, row.instrument, NonReflective, row.loss, 0.04);
}

// A 0.1 dB splice 200 m before the end of the smoothed EXFO FTB-7400 1550 nm trace (20.04 km),
// in the stretch of 1024 samples that also holds the end and the receiver noise after it: the
// trace is judged smoothed by the stretch before, and the splice placed where its ramp begins.
TEST(SampleStepBeforeTheEnd, IsPlacedAsOnTheRestOfTheTrace)
{
    ExpectEventNear("moosler__EXFO_FTB7400_1550_U.SOR", 13106, NonReflective, 0.105, 0.04);
}

// After a strong front reflection at 10 ns the receiver brings the trace down onto the fibre
// over 100 m in slow steps of its own (Ravskij, 1310 and 1550 nm): none of them is an event, the
// first lies at the connector 1.01 km in. A launch connector on the tail of a long pulse's front
// (KANLAN, 2.5 us, 1.05 km) and the splices at the end of a launch fibre (EXFO, 1.02 km) stay.
TEST(SampleFrontRecovery, IsNoEventButWhatFollowsItIs)
{
    struct Row
    {
        const char* file;
        int firstEvent;  // sample of the first event after the front
    };

    for (const Row& row : {Row{"Ravskij__RFG1550НМ_2.sor", 6404},
                           Row{"Ravskij__Based OTDR.sor", 6403},
                           Row{"lakeosoyoos__KANLAN439_1550.sor", 123},
                           Row{"moosler__EXFO_FTB7400_1550_U.SOR", 671}}) {
        const auto store = AnalysedSample(row.file);
        ASSERT_GE(store->m_nEventCount[0], 2) << row.file;
        EXPECT_NEAR(store->m_nEventIndex[0][1], row.firstEvent, 3) << row.file;
    }
}

// Makers put very different backscatter coefficients in their files (Anritsu 60.0 dB, ZDB 83.0 dB,
// against the 80.3 dB of 1550 nm) and compute their reflectances with them: ours agree with the
// instrument's only when the analysis uses the coefficient the file states.
TEST(SampleReflectance, FollowsTheBackscatterCoefficientTheFileStates)
{
    struct Row
    {
        const char* name;
        double coefficient;
    };

    for (const Row& row : {Row{"JamesHarrison__example3-anritsu-accessmastermt9085.sor", 60.0},
                           Row{"lakeosoyoos__MILELM0004_1550.sor", 83.0},
                           Row{"groupfusion__6-17.sor", 79.4}}) {
        SCOPED_TRACE(row.name);
        auto store = std::make_unique<WaveStore>();
        auto files = std::make_unique<TraceFileState>();
        NullMessageSink quiet;
        ASSERT_TRUE(LoadTraceFile(SorSamplePath(row.name), SorSamplesDir(), *files, *store, quiet));
        MarkSamples marks{};
        ApplyLoadedParams(*files, *store, marks);
        EXPECT_NEAR(CurrentBackscatter(*store), row.coefficient, 1e-9);
        const auto instrument = std::make_unique<WaveStore>(*store);
        auto a = CAnalyse::Create();
        AnalyseCurrentWave(*store, files->m_TestHeader, files->m_nFileKind, *a, quiet);
        const EventComparison c = CompareEvents(*instrument, *store, 0);
        ASSERT_FALSE(c.m_ReflectanceDifferences.empty());
        // Before, these were 21.7 dB (Anritsu) and 2.7 dB (ZDB) apart.
        std::vector<double> d = c.m_ReflectanceDifferences;
        EXPECT_LT(Median(d), 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples,
                         SampleAnalysisTest,
                         ::testing::ValuesIn(SorSampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& row) { return TestName(row.param); });

}  // namespace
}  // namespace otdr::test
