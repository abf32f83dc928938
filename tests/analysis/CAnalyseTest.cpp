// The small routines and the edge cases of preparation, trace scan and detection.

#include "analysis/CAnalyse.h"

#include "analysis/SyntheticTable.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <type_traits>

namespace otdr::test {
namespace {

static_assert(!std::is_default_constructible_v<CAnalyse>, "the engine is made only by Create()");
static_assert(!std::is_copy_constructible_v<CAnalyse>);

TEST(FitLine, SingleSampleLeavesBothResultsZero)
{
    auto a = CAnalyse::Create();
    a->m_Trace.fill(30000);
    a->m_fLsaOffset = 5;
    a->m_fLsaSlope = 5;
    a->FitLine(700, 700);
    EXPECT_EQ(a->m_fLsaOffset, 0.0f);
    EXPECT_EQ(a->m_fLsaSlope, 0.0f);
    a->FitLine(100, 20000);  // beyond the trace
    EXPECT_EQ(a->m_fLsaSlope, 0.0f);
}

TEST(FitLine, FitsTheSameRangeWhicheverEndComesFirstAndGivesDbPerKm)
{
    auto a = CAnalyse::Create();
    a->m_dSampleSpacing = 2.0;
    // 0.35 dB/km at 2 m per sample: 0.7 level units per sample.
    for (int i = 0; i < TraceLength; ++i)
        a->m_Trace[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::lround(40000 - 0.7 * i));
    a->FitLine(1000, 3000);
    const float slope = a->m_fLsaSlope;
    const float offset = a->m_fLsaOffset;
    EXPECT_NEAR(slope, -0.35f, 1e-3f);
    EXPECT_NEAR(offset, 40000.0f, 1.0f);
    a->FitLine(3000, 1000);
    EXPECT_EQ(a->m_fLsaSlope, slope);
    EXPECT_EQ(a->m_fLsaOffset, offset);

    a->m_dSampleSpacing = 0;  // replaced by 1
    a->FitLine(1000, 3000);
    EXPECT_EQ(a->m_dSampleSpacing, 1.0);
    EXPECT_NEAR(a->m_fLsaSlope, -0.7f, 1e-3f);
}

TEST(EstimateNoiseFloor, KeepsTheFartherBlockOnTies)
{
    auto a = CAnalyse::Create();
    a->m_Trace.fill(4000);
    // The farthest block has the same mean as the others but a deviation of 100.
    for (int i = 15381; i <= 16380; ++i)
        a->m_Trace[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i % 2 ? 4100 : 3900);
    int floor = 0;
    const int dev = a->EstimateNoiseFloor(floor);
    EXPECT_EQ(floor, 4000);
    EXPECT_GE(dev, 99);  // the far block was kept

    // One unit lower is strictly quieter: the nearer block wins.
    for (int i = 14381; i <= 15380; ++i)
        a->m_Trace[static_cast<std::size_t>(i)] = 3999;
    EXPECT_EQ(a->EstimateNoiseFloor(floor), 0);
    EXPECT_EQ(floor, 3999);
}

TEST(SmallRoutines, Median100AndLevelBefore)
{
    std::array<std::uint16_t, 100> v{};
    for (int i = 0; i < 100; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>((i * 37) % 100);  // 0..99 shuffled
    EXPECT_EQ(CAnalyse::Median100(v.data()), 50);

    auto a = CAnalyse::Create();
    a->m_Trace.fill(1000);
    for (int i = 400; i < 420; ++i)
        a->m_Trace[static_cast<std::size_t>(i)] = 1600;  // the oldest of the three means
    EXPECT_EQ(a->LevelBefore(459, 5000), 1600);
    EXPECT_EQ(a->LevelBefore(459, 1500), 1500);  // a mean at or above the cap gives the cap
    EXPECT_EQ(a->LevelBefore(79, 5000), 5000);
    EXPECT_EQ(a->LevelBefore(16201, 5000), 5000);
}

TEST(PrepareTrace, FallbacksOfTheEndAndNoiseEstimates)
{
    // A trace that never falls: no noise tail, no sample above the far-end mean, nothing
    // above 1.3 × the noise maximum.
    auto a = CAnalyse::Create();
    std::vector<std::uint16_t> flat(TraceLength, 30000);
    a->m_dSampleSpacing = 1.0;
    a->m_nRangeIndex = 5;
    a->m_nPulseWidth = 1000;
    a->PrepareTrace(flat.data());
    EXPECT_EQ(a->m_nEndSearch, 20);
    EXPECT_EQ(a->m_nFarEnd, 105);
    EXPECT_EQ(a->m_nTraceMax, 30000);

    // High up to the far blocks, noise only from 15550 on: the 9-sample means never reach the
    // noise maximum before 15500.
    std::vector<std::uint16_t> late(TraceLength, 30000);
    for (int i = 15550; i < TraceLength; ++i)
        late[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(3000 + (i % 7) * 100);
    a->PrepareTrace(late.data());
    EXPECT_EQ(a->m_nNoiseStart, 15500);
    EXPECT_GT(a->m_nEndSearch, 15000);  // the last high sample stands out above the far end
}

// A short trace with a steep, narrow rise at sample `at` (a reflection right after the front
// panel): six steps of 0.4 dB, then straight back. Too narrow for the strong-rise search of the
// detection, so only the start-edge step of the preparation can list it.
std::vector<std::uint16_t> RiseNearStart(int at)
{
    std::vector<std::uint16_t> t(TraceLength, 3000);
    for (int i = 0; i < 12000; ++i)
        t[static_cast<std::size_t>(i)] = 20000;
    for (int k = 0; k < 6; ++k)
        t[static_cast<std::size_t>(at + k)] = static_cast<std::uint16_t>(20000 + 400 * (k + 1));
    return t;
}

TEST(PrepareTrace, StartEdgesOnlyForShortRangesAndPulses)
{
    auto a = CAnalyse::Create();
    a->m_dSampleSpacing = 0.0638;
    const auto trace = RiseNearStart(60);

    struct Case
    {
        int range;
        int pulse;
        bool expected;
    };

    for (const Case c : {Case{1, 10, true}, Case{2, 5, true}, Case{3, 10, false}, Case{1, 30, false}}) {
        a->m_nRangeIndex = static_cast<std::int16_t>(c.range);
        a->m_nPulseWidth = static_cast<std::int16_t>(c.pulse);
        a->PrepareTrace(trace.data());
        // FindEvents may add strong rises of its own; PrepareTrace's entry lies at the rise.
        bool found = false;
        for (const EventEntry& e : a->m_StartEdges)
            found |= std::abs(e.position - 60) <= 5;
        EXPECT_EQ(found, c.expected) << "range " << c.range << ", pulse " << c.pulse;
    }
    // Beyond sample 150 PrepareTrace looks for none.
    a->m_nRangeIndex = 1;
    a->m_nPulseWidth = 10;
    const auto late = RiseNearStart(400);
    a->PrepareTrace(late.data());
    for (const EventEntry& e : a->m_StartEdges)
        EXPECT_GT(std::abs(e.position - 400), 5);
}

TEST(ScanTrace, NothingWithinTheDeadZoneOfLongPulses)
{
    for (const TraceDescription& desc : SyntheticTable()) {
        if (desc.pulseNs < 5000)
            continue;
        const auto t = MakeSyntheticTrace(desc);
        auto a = EngineFor(desc, t);
        a->ScanTrace();
        ASSERT_GT(a->m_nCandidateCount, 0) << desc.name;
        EXPECT_GT(a->m_Candidates[0] * t.spacing, a->DeadZoneMetres()) << desc.name;
        EXPECT_GE(a->m_Candidates[0], t.deadZoneEnd) << desc.name;
    }
}

TEST(ScanTrace, DeadZoneTable)
{
    auto a = CAnalyse::Create();

    struct Row
    {
        int range;
        int pulse;
        int wl;
        double metres;
    };

    for (const Row r : {Row{0, 5, 6, 0.8},
                        Row{0, 5, 10, 2},
                        Row{1, 10, 6, 2},
                        Row{3, 80, 6, 8},
                        Row{4, 160, 6, 10},
                        Row{5, 1000, 6, 20},
                        Row{6, 1000, 6, 50},
                        Row{7, 500, 6, 24},
                        Row{7, 3000, 6, 200},
                        Row{8, 5000, 6, 200},
                        Row{8, 20000, 6, 400},
                        Row{8, 3000, 6, 30},
                        Row{9, 5000, 6, 360},
                        Row{9, 10000, 6, 600},
                        Row{9, 3000, 6, 36},
                        Row{11, 10, 6, 1}}) {
        a->m_nRangeIndex = static_cast<std::int16_t>(r.range);
        a->m_nPulseWidth = static_cast<std::int16_t>(r.pulse);
        a->m_nWavelengthIndex = static_cast<std::int16_t>(r.wl);
        EXPECT_EQ(a->DeadZoneMetres(), r.metres) << "range " << r.range << " pulse " << r.pulse;
    }
}

// A fibre ending in a strong reflection, and its ghost in the noise at twice the distance.
TraceDescription GhostTrace()
{
    TraceDescription s;
    s.name = "ghost";
    s.rangeIndex = 5;
    s.pulseNs = 320;
    s.startLevelDb = 40;
    s.events = {{SynthKind::End, 5.0, 0, -14}};
    s.ghostAboveFloorDb = 8;
    return s;
}

TEST(ScanTrace, AReflectionAtTwiceTheDistanceIsAGhostWhateverTheEndThreshold)
{
    const TraceDescription desc = GhostTrace();
    const auto t = MakeSyntheticTrace(desc);
    ASSERT_GT(t.ghostPosition, 0);

    for (const float threshold : {10.0f, 6.0f, 3.0f}) {
        auto a = EngineFor(desc, t, threshold);
        a->ScanTrace();
        EXPECT_EQ(a->m_bScanEndFound, 1) << threshold << " dB";
        EXPECT_NEAR(a->m_nScanEnd, t.endPosition, std::max(10.0, t.pulseSamples)) << threshold << " dB";
        for (int i = 0; i < a->m_nCandidateCount; ++i)
            EXPECT_LE(a->m_Candidates[static_cast<std::size_t>(i)], t.endPosition + 40) << threshold << " dB";
    }

    // Without the ghost there is nothing to take the end from.
    TraceDescription plain = desc;
    plain.ghostAboveFloorDb = 0;
    const auto tp = MakeSyntheticTrace(plain);
    auto c = EngineFor(plain, tp, 10.0f);
    c->ScanTrace();
    EXPECT_EQ(c->m_bScanEndFound, 0);
}

TEST(ScanTrace, AWalkThatReachesAHundredCandidatesKeepsTheFirstTen)
{
    // 120 small connectors 120 samples apart along one fibre.
    TraceDescription s;
    s.rangeIndex = 5;
    s.pulseNs = 80;
    s.startLevelDb = 40;
    const double sp = 0.3125 * 32 * 14990.0 / (1.468 * 100000.0);
    for (int k = 0; k < 120; ++k)
        s.events.push_back({SynthKind::Reflection, (600 + 120 * k) * sp / 1000.0, 0.0, -40});
    s.events.push_back({SynthKind::End, 15500 * sp / 1000.0, 0, -14});
    const auto t = MakeSyntheticTrace(s);
    auto a = EngineFor(s, t);
    a->ScanTrace();
    ASSERT_EQ(a->m_nCandidateCount, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(a->m_Candidates[static_cast<std::size_t>(i)], t.events[static_cast<std::size_t>(i)].position, 10)
            << "candidate " << i;
}

TEST(Analysis, PlainFibreGivesNoEventAtAll)
{
    // Fibre over the whole trace: no end, no event, no mark.
    TraceDescription s;
    s.rangeIndex = 6;
    s.pulseNs = 1000;
    s.startLevelDb = 45;
    const auto t = MakeSyntheticTrace(s);
    auto a = EngineFor(s, t);
    a->ScanTrace();
    EXPECT_EQ(a->m_nCandidateCount, 0);
    a->PrepareTrace(t.levels.data());
    EXPECT_TRUE(a->m_EventList.Empty());
}

TEST(Analysis, ShortPulseScanFillsTheEventList)
{
    const TraceDescription desc = StandardRow(0, 5, 6, true, 3);
    const auto t = MakeSyntheticTrace(desc);
    auto a = EngineFor(desc, t);
    ASSERT_EQ(a->m_bFullMode, 0);
    a->ScanTrace();
    ASSERT_EQ(a->m_EventList.Size(), a->m_nCandidateCount);
    for (int i = 0; i < a->m_nCandidateCount; ++i) {
        EXPECT_EQ(a->m_EventList[i].position, a->m_Candidates[static_cast<std::size_t>(i)]);
        EXPECT_FALSE(a->m_EventList[i].reflective);
    }
}

TEST(Analysis, ScanListsOfTheStandardAnalysis)
{
    // Connectors with high peaks go to list A (flagged); the loss events go to no list.
    const TraceDescription desc = StandardRow(3, 30, 6, true, 5);
    const auto t = MakeSyntheticTrace(desc);
    auto a = EngineFor(desc, t);
    a->ScanTrace();
    ASSERT_GE(a->m_ScanListA.Size(), 2);
    for (const EventEntry& e : a->m_ScanListA)
        EXPECT_TRUE(e.reflective);
    EXPECT_NEAR(a->m_ScanListA[0].position, t.events[1].position, 10);  // the connector
}

TEST(MergeCloseEvents, KeepsTheDetectionWhereTheStepStarts)
{
    // Two non-reflective detections within a 10 us pulse (123 samples): the merge keeps the one
    // where the trace leaves the fibre. One on the fibre 100 samples before a flat end's fall,
    // the other at the fall: the end is where the fall begins. One at a splice, the other on its
    // ramp: the splice. One on a weak connector's reflection that a slow receiver draws out, the
    // other where its loss shows past it: the connector, though the trace between them stays
    // close to the fibre's line.
    struct Case
    {
        const char* name;
        SynthEvent event;
        double receiverTau;
        int first;  // the detections, from the event's place
        int second;
        int kept;
    };

    const Case cases[] = {
        {"flat end", {SynthKind::End, 60, 0, -100}, 0, -100, 2, 2},
        {"splice", {SynthKind::Loss, 40, 0.6, -100}, 0, 0, 70, 0},
        {"weak connector", {SynthKind::Reflection, 40, 0.25, -54}, 61, 30, 110, 30},
    };
    for (const Case& c : cases) {
        TraceDescription s;
        s.rangeIndex = 8;
        s.pulseNs = 10000;
        s.startLevelDb = 38;
        s.receiverTauSamples = c.receiverTau;
        s.events = {c.event};
        if (c.event.kind != SynthKind::End)
            s.events.push_back({SynthKind::End, 100, 0, -100});
        const auto t = MakeSyntheticTrace(s);
        auto a = EngineFor(s, t);
        a->ScanTrace();
        a->PrepareTrace(t.levels.data());
        const int p = t.events[0].position;
        a->m_EventList.Clear();
        a->m_EventList.PushBack({.position = p - 2000});
        a->m_EventList.PushBack({.position = p + c.first});
        a->m_EventList.PushBack({.position = p + c.second});
        a->MergeCloseEvents();
        ASSERT_EQ(a->m_EventList.Size(), 2) << c.name;
        EXPECT_EQ(a->m_EventList[1].position, p + c.kept) << c.name;
    }
}

TEST(ShiftToInstrumentLevels, MovesOnlyForeignFloors)
{
    auto a = CAnalyse::Create();
    std::vector<std::uint16_t> own(TraceLength, 4500);
    EXPECT_EQ(a->ShiftToInstrumentLevels(own.data()), 0);
    EXPECT_EQ(a->m_ShiftedLevels[100], 4500);

    std::vector<std::uint16_t> high(TraceLength, 41000);  // a floor at 41 dB
    for (int i = 0; i < 1000; ++i)
        high[static_cast<std::size_t>(i)] = 64000;
    EXPECT_EQ(a->ShiftToInstrumentLevels(high.data()), 4000 - 41000);
    EXPECT_EQ(a->m_ShiftedLevels[16000], 4000);
    EXPECT_EQ(a->m_ShiftedLevels[10], 27000);  // losses keep their size
}

}  // namespace
}  // namespace otdr::test
