// The measurement's worked cases, the launch and receive fibre placement with its refusals,
// the mode choice and the end cut of the analysis driver.

#include "analysis/AnalyseCurrentWave.h"
#include "analysis/CAnalyse.h"
#include "analysis/SyntheticTable.h"
#include "store/Units.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace otdr::test {
namespace {

std::size_t Ix(int i)
{
    return static_cast<std::size_t>(i);
}

void SetList(CAnalyse& a, const std::vector<int>& positions)
{
    a.m_EventList.Clear();
    for (int p : positions)
        a.m_EventList.PushBack({.position = p});
}

void SetList(CAnalyse& a, const std::vector<EventEntry>& entries)
{
    a.m_EventList.Clear();
    for (const EventEntry& e : entries)
        a.m_EventList.PushBack(e);
}

EventEntry At(int p)
{
    return {.position = p};
}

EventEntry Refl(int p)
{
    return {.position = p, .reflective = true};
}

std::vector<int> ListPositions(const CAnalyse& a)
{
    std::vector<int> out;
    for (const EventEntry& e : a.m_EventList)
        out.push_back(e.position);
    return out;
}

// Fibre at 2 m per sample losing 0.19 dB/km from 35 dB, a 0.5 dB step at 5000 and the end at
// 10000 with the floor at 4 dB after it, in a one-wave store (range 6, 1000 ns, 1550 nm).
struct HandTrace
{
    std::unique_ptr<WaveStore> store = std::make_unique<WaveStore>();
    std::unique_ptr<CAnalyse> a = CAnalyse::Create();

    HandTrace()
    {
        auto& t = store->m_pSamples[0];
        for (int x = 0; x < TraceLength; ++x) {
            double level = 35000 - 0.38 * x - (x > 5000 ? 500 : 0);
            if (x >= 10000)
                level = 4000 + (x % 7) * 10;
            t[Ix(x)] = static_cast<std::uint16_t>(level);
        }
        store->m_nWaveCount = 1;
        store->m_nCurWave = 0;
        store->m_nCurWavelengthIndex = 6;
        store->m_nRangeIndex = 6;
        store->m_nPulseWidth = 1000;
        store->m_dSampleSpacing = 2.0;
        a->m_nTraceMax = *std::max_element(t.begin(), t.begin() + 16000);
        a->m_bAutoAnalysis = 0;  // no removal: these tests look at the measured values
    }

    const std::array<std::uint16_t, TraceLength>& Levels() const { return store->m_pSamples[0]; }
};

TEST(MeasureEvents, ReflectanceOfAThreeDbPeakAt1000Ns)
{
    // The worked example: 10 log10(10^0.6 - 1) + 30 - 80.3.
    EXPECT_NEAR(ReflectanceFromHeight(3.0, 1000, BackscatterCoefficient(6)), -45.56, 0.01);

    HandTrace h;
    auto& t = h.store->m_pSamples[0];
    const int p = 5000;
    for (int x = p + 1; x <= p + 50; ++x)
        t[Ix(x)] = static_cast<std::uint16_t>(t[Ix(p)] + 3000);
    SetList(*h.a, {Refl(p), At(10000)});
    h.a->MeasureEvents(*h.store, h.Levels().data(), 1.0, h.a->m_EventList);
    ASSERT_EQ(h.store->m_nEventCount[0], 3);  // the front panel, the reflection, the end
    EXPECT_EQ(h.store->m_nEventIndex[0][1], p);
    EXPECT_EQ(h.store->m_nEventType[0][1], Reflective);
    EXPECT_NEAR(h.store->m_fEventReflectance[0][1], -45.556, 0.01);
}

TEST(MeasureEvents, APeakNoHigherThanTheEventGivesTheBareReflectance)
{
    HandTrace h;
    auto& t = h.store->m_pSamples[0];
    const int p = 5000;
    t[Ix(p)] = static_cast<std::uint16_t>(t[Ix(p)] + 5000);  // nothing after it is higher
    SetList(*h.a, {Refl(p), At(10000)});
    h.a->MeasureEvents(*h.store, h.Levels().data(), 1.0, h.a->m_EventList);
    ASSERT_EQ(h.store->m_nEventCount[0], 3);
    EXPECT_NEAR(h.store->m_fEventReflectance[0][1], 10 * std::log10(1000.0) - 80.3, 1e-4);
    // 1310 nm has its own backscatter coefficient, and no height makes a reflectance positive.
    EXPECT_NEAR(ReflectanceFromHeight(-1.0, 1000, BackscatterCoefficient(1)), 30 - 81.7, 1e-9);
    EXPECT_EQ(ReflectanceFromHeight(60.0, 1000, BackscatterCoefficient(6)), 0.0);
}

TEST(MeasureEvents, MeasuresTheStepAndGivesTheLastEventNoLoss)
{
    HandTrace h;
    SetList(*h.a, {5001, 10000});
    h.a->MeasureEvents(*h.store, h.Levels().data(), 1.0, h.a->m_EventList);
    ASSERT_EQ(h.store->m_nEventCount[0], 3);
    EXPECT_NEAR(h.store->m_fEventLoss[0][1], 0.5, 0.01);
    EXPECT_NEAR(h.store->m_fEventAttenuation[0][1], 0.19, 0.005);
    EXPECT_NEAR(h.store->m_fEventAttenuation[0][2], 0.19, 0.005);
    EXPECT_EQ(h.store->m_fEventLoss[0][2], 0.0f);
    EXPECT_NEAR(h.store->m_fEventDistance[0][2], 20.0, 1e-4);
    // The end's total: both sections and the one step.
    EXPECT_NEAR(h.store->m_fEventTotalLoss[0][2], 20 * 0.19 + 0.5, 0.03);
    // The after-range markers of the last event lie one and two fit windows beyond it.
    const int w = h.a->m_nLsaWindow;
    EXPECT_EQ(h.store->m_nEventMarker[0][2][2], 10000 + w);
    EXPECT_EQ(h.store->m_nEventMarker[0][2][3], 10000 + 2 * w);
}

// An event that the next one follows 29 samples on, down a 1 dB ramp steeper than any fibre: the
// line after the first event is fitted to samples after it, never across the event itself.
TEST(MeasureEvents, TheLineAfterAnEventLiesAfterItWhenTheNextIsClose)
{
    HandTrace h;
    auto& t = h.store->m_pSamples[0];
    for (int x = 5010; x < 10000; ++x)
        t[Ix(x)] = static_cast<std::uint16_t>(t[Ix(x)] - 50 * std::min(x - 5010, 20));
    SetList(*h.a, {At(5001), At(5030), At(10000)});
    h.a->MeasureEvents(*h.store, h.Levels().data(), 1.0, h.a->m_EventList);
    ASSERT_EQ(h.store->m_nEventCount[0], 4);
    ASSERT_EQ(h.store->m_nEventIndex[0][1], 5001);
    const auto& markers = h.store->m_nEventMarker[0][1];
    EXPECT_LE(markers[1], 5001);
    EXPECT_GT(markers[2], 5001);
    EXPECT_GT(markers[3], markers[2]);
}

TEST(MeasureEvents, AnEmptyListGivesOnlyTheFrontPanelAndNoSecondOne)
{
    HandTrace h;
    h.a->m_EventList.Clear();
    h.a->MeasureEvents(*h.store, h.Levels().data(), 1.0, h.a->m_EventList);
    ASSERT_EQ(h.store->m_nEventCount[0], 1);
    EXPECT_EQ(h.store->m_nEventIndex[0][0], 0);
    EXPECT_EQ(h.store->m_nEventType[0][0], Reflective);
    EXPECT_LE(h.store->m_fEventReflectance[0][0], 0.0f);
    // The list now starts at sample 0: no second front-panel event.
    h.a->InsertStartEvent(*h.store, h.a->m_nLsaWindow);
    EXPECT_EQ(h.store->m_nEventCount[0], 1);
    EXPECT_EQ(h.a->m_EventList.Size(), 1);
}

// An engine on a synthetic trace, prepared as the standard analysis prepares it, removing what
// fails its checks.
std::unique_ptr<CAnalyse> AutoEngine(const TraceDescription& desc, const SyntheticTrace& t)
{
    auto a = EngineFor(desc, t);
    a->PrepareTrace(t.levels.data());  // the standard analysis's limits and marks
    a->m_bAutoAnalysis = 1;
    return a;
}

TEST(MeasureEvents, AWeakEventGoesInTheStandardAnalysisAndStaysInTheShortPulseOne)
{
    TraceDescription desc = StandardRow(0, 5, 6, false, 21);
    desc.events[0].lossDb = 0.05;
    const SyntheticTrace t = MakeSyntheticTrace(desc);
    auto store = std::make_unique<WaveStore>();
    TestHeader header;
    LoadIntoStore(desc, t, *store, header);
    ASSERT_FLOAT_EQ(store->m_fLossThreshold, 0.1f);
    const int weak = t.events[0].position;
    const int strong = t.events[3].position;  // 0.5 dB
    const int end = t.events[4].position;

    auto a = AutoEngine(desc, t);
    SetList(*a, {weak, strong, end});
    a->MeasureEvents(*store, t.levels.data(), 1.0, a->m_EventList);
    ASSERT_EQ(store->m_nEventCount[0], 3);
    EXPECT_EQ(store->m_nEventIndex[0][1], strong);
    EXPECT_EQ(store->m_nEventIndex[0][2], end);

    // Found by the scan it must meet the threshold all the same; asked for by the user (a launch
    // or receive end) it stays.
    for (const EventOrigin origin : {EventOrigin::Scan, EventOrigin::Forced}) {
        SetList(*a, {weak, strong, end});
        a->m_EventList[0].origin = origin;
        a->MeasureEvents(*store, t.levels.data(), 1.0, a->m_EventList);
        const bool kept = origin == EventOrigin::Forced;
        ASSERT_EQ(store->m_nEventCount[0], kept ? 4 : 3) << static_cast<int>(origin);
        EXPECT_EQ(store->m_nEventIndex[0][1], kept ? weak : strong) << static_cast<int>(origin);
    }

    SetList(*a, {weak, strong, end});
    a->MeasureEventsFine(*store, t.levels.data(), 1.0, a->m_EventList);
    ASSERT_EQ(store->m_nEventCount[0], 4);
    EXPECT_EQ(store->m_nEventIndex[0][1], weak);
    EXPECT_NEAR(store->m_fEventLoss[0][1], 0.05, 0.03);
    EXPECT_NEAR(store->m_fEventLoss[0][2], 0.5, 0.05);
}

// A stray detection on the fibre after a splice is dropped after the splice was measured against
// it, by the threshold or (two pulses on) for lying too close to the splice: the splice is measured
// again against the event now after it, and its row is the one the table shows without the stray.
TEST(MeasureEvents, AnEventIsMeasuredAgainAgainstTheNextOneLeftInTheTable)
{
    const TraceDescription desc = StandardRow(3, 100, 6, false, 5);
    const SyntheticTrace t = MakeSyntheticTrace(desc);
    auto store = std::make_unique<WaveStore>();
    TestHeader header;
    LoadIntoStore(desc, t, *store, header);
    const int splice = t.events[3].position;  // 0.5 dB
    const int end = t.events[4].position;
    const int pulse = PulseSamples(desc.pulseNs, t.spacing);

    auto a = AutoEngine(desc, t);
    SetList(*a, {splice, end});
    a->MeasureEvents(*store, t.levels.data(), 1.0, a->m_EventList);
    ASSERT_EQ(store->m_nEventCount[0], 3);
    const auto markers = store->m_nEventMarker[0][1];
    const float loss = store->m_fEventLoss[0][1];
    EXPECT_NEAR(loss, 0.5, 0.03);

    for (const int strayAfter : {2 * pulse, 8 * pulse, 20 * pulse, 60 * pulse}) {
        const int stray = splice + strayAfter;
        a = AutoEngine(desc, t);
        SetList(*a, {splice, stray, end});
        a->MeasureEvents(*store, t.levels.data(), 1.0, a->m_EventList);
        ASSERT_EQ(store->m_nEventCount[0], 3) << strayAfter;
        ASSERT_EQ(store->m_nEventIndex[0][1], splice) << strayAfter;
        EXPECT_EQ(store->m_nEventMarker[0][1], markers) << strayAfter;
        EXPECT_EQ(store->m_fEventLoss[0][1], loss) << strayAfter;
    }
}

TEST(MeasureEvents, LineDeviationOfAFibreLineIsZero)
{
    HandTrace h;
    std::copy(h.Levels().begin(), h.Levels().end(), h.a->m_Trace.begin());
    h.a->m_dSampleSpacing = 2.0;
    h.a->m_nWavelengthIndex = 6;
    EXPECT_LT(h.a->LineDeviation(1000, 1100), 2.0);    // only the rounding of the levels
    EXPECT_GT(h.a->LineDeviation(4950, 5050), 100.0);  // the 0.5 dB step in the middle
    EXPECT_EQ(h.a->LineDeviation(100, 100), 0.0);
    EXPECT_EQ(h.a->LineDeviation(-1, 100), 0.0);
    EXPECT_EQ(h.a->LineDeviation(100, 16384), 0.0);
}

// --- Launch and receive fibre ------------------------------------------------------------------

std::unique_ptr<CAnalyse> FibreEngine()
{
    HandTrace h;
    auto a = CAnalyse::Create();
    std::copy(h.Levels().begin(), h.Levels().end(), a->m_Trace.begin());
    a->m_dSampleSpacing = 2.0;
    a->m_nWavelengthIndex = 6;
    a->m_nPulseWidth = 1000;
    a->m_nRangeIndex = 6;
    SetList(*a, {1000, 5001, 10000});
    return a;
}

TEST(LaunchAndReceive, RefusalsLeaveTheListAsItWas)
{
    auto a = FibreEngine();
    const auto before = a->m_EventList;
    EXPECT_EQ(a->SetLaunchFiber(19), -1);
    EXPECT_EQ(a->SetLaunchFiber(16384), -2);
    EXPECT_EQ(a->SetReceiveFiber(16384, 0), -11);
    EXPECT_EQ(a->SetReceiveFiber(-100, 0), -11);     // would lie after the last event
    EXPECT_EQ(a->SetReceiveFiber(9000, 1000), -14);  // 1000 + 9000 reaches the end at 10000
    EXPECT_EQ(a->m_EventList, before);

    a->m_EventList.Clear();
    EXPECT_EQ(a->SetReceiveFiber(100, 0), -12);

    // A full list refuses an insertion, and the driver refuses before either call.
    a->m_EventList.Clear();
    for (int i = 1; i <= 199; ++i)
        ASSERT_TRUE(a->m_EventList.PushBack({.position = 50 * i}));
    ASSERT_TRUE(a->m_EventList.Full());
    const auto full = a->m_EventList;
    EXPECT_EQ(a->SetLaunchFiber(75), -3);
    EXPECT_EQ(a->SetReceiveFiber(25, 0), -13);
    EXPECT_EQ(PlaceLaunchAndReceive(*a, 75, 25), -99);
    EXPECT_EQ(a->m_EventList, full);
    // Lengths of 0 change nothing, even on a full list.
    EXPECT_EQ(PlaceLaunchAndReceive(*a, 0, 0), 0);
    EXPECT_EQ(a->m_EventList, full);
}

TEST(LaunchAndReceive, MovesANearEventOrInsertsAForcedOne)
{
    auto a = FibreEngine();
    // Within 20 samples of the event at 1000: it moves, nothing is added.
    EXPECT_EQ(a->SetLaunchFiber(1015), 1);
    EXPECT_EQ(ListPositions(*a), (std::vector<int>{1015, 5001, 10000}));
    EXPECT_EQ(a->m_EventList[0].origin, EventOrigin::Forced);

    // The receive fibre starts 2000 samples before the end: a new, forced event.
    EXPECT_EQ(a->SetReceiveFiber(2000, 1015), 1);
    EXPECT_EQ(ListPositions(*a), (std::vector<int>{1015, 5001, 8000, 10000}));
    EXPECT_EQ(a->m_EventList[2].origin, EventOrigin::Forced);
    EXPECT_EQ(a->m_EventList[3].origin, EventOrigin::Detected);
    EXPECT_FALSE(a->m_EventList[2].reflective);  // plain fibre there

    // Inserted at a reflection, the event is reflective; the flags move with the events.
    auto& t = a->m_Trace;
    for (int x = 3000; x < 3050; ++x)
        t[Ix(x)] = static_cast<std::uint16_t>(t[Ix(x)] + 3000);
    EXPECT_TRUE(a->IsReflectiveAt(3000));
    EXPECT_FALSE(a->IsReflectiveAt(7000));
    // Without a receive length the sequence answers the receive's 0.
    EXPECT_EQ(PlaceLaunchAndReceive(*a, 3000, 0), 0);
    EXPECT_EQ(ListPositions(*a), (std::vector<int>{1015, 3000, 5001, 8000, 10000}));
    EXPECT_TRUE(a->m_EventList[1].reflective);
    std::vector<EventOrigin> origins;
    for (const EventEntry& e : a->m_EventList)
        origins.push_back(e.origin);
    EXPECT_EQ(origins,
              (std::vector<EventOrigin>{EventOrigin::Forced,
                                        EventOrigin::Forced,
                                        EventOrigin::Detected,
                                        EventOrigin::Forced,
                                        EventOrigin::Detected}));
}

TEST(LaunchAndReceive, TwoEventsNearThePlaceKeepTheListInOrder)
{
    // Two events lie within 20 samples before the launch end: the nearer one moves onto it, so
    // the list stays sorted and no two events share a sample.
    struct Case
    {
        std::vector<int> list;
        int launch;
        std::vector<int> expected;
    };

    const std::vector<Case> cases = {
        {{1000, 1010, 5001, 10000}, 1015, {1000, 1015, 5001, 10000}},
        {{1000, 1015, 5001, 10000}, 1015, {1000, 1015, 5001, 10000}},
        {{1000, 1012, 1030, 10000}, 1020, {1000, 1020, 1030, 10000}},
        {{1000, 1030, 1034, 10000}, 1020, {1000, 1020, 1034, 10000}},
    };
    for (const Case& c : cases) {
        auto a = FibreEngine();
        SetList(*a, c.list);
        EXPECT_EQ(a->SetLaunchFiber(c.launch), 1);
        EXPECT_EQ(ListPositions(*a), c.expected);
    }
    // The receive start is placed by the same rule.
    auto a = FibreEngine();
    SetList(*a, {1000, 7990, 7995, 10000});
    EXPECT_EQ(a->SetReceiveFiber(2000, 1000), 1);
    EXPECT_EQ(ListPositions(*a), (std::vector<int>{1000, 7990, 8000, 10000}));
}

TEST(LaunchAndReceive, FibreLengthsInSamples)
{
    // 1 km at the group index 1.468 and 2 m per sample: 500 samples (truncated).
    const std::int32_t time = KmToTime(1.0, 1.468);
    EXPECT_NEAR(FiberTimeToSamples(time, 1.468, 2.0), 500, 1);
    // The group index is taken to five decimals and replaced outside 1.2..1.8.
    EXPECT_EQ(FiberTimeToSamples(time, 1.9, 2.0), FiberTimeToSamples(time, 1.468, 2.0));
    EXPECT_EQ(FiberTimeToSamples(0, 1.468, 2.0), 0);
    EXPECT_LT(FiberTimeToSamples(-time, 1.468, 2.0), 0);
}

// --- The driver ----------------------------------------------------------------------------------

struct DriverRun
{
    std::unique_ptr<WaveStore> store = std::make_unique<WaveStore>();
    std::unique_ptr<CAnalyse> a = CAnalyse::Create();
    TestHeader header;
    SyntheticTrace trace;
    RecordingMessageSink sink;
    int result = 0;
    int doneCalls = 0;

    explicit DriverRun(const TraceDescription& desc, double launchKm = 0, double receiveKm = 0)
    {
        trace = MakeSyntheticTrace(desc);
        LoadIntoStore(desc, trace, *store, header);
        store->m_nLaunchFiberTime[0] = KmToTime(launchKm, desc.groupIndex);
        store->m_nReceiveFiberTime[0] = KmToTime(receiveKm, desc.groupIndex);
        result = AnalyseCurrentWave(*store, header, SorFile, *a, sink, [this] { ++doneCalls; });
    }

    std::vector<int> Rows() const
    {
        std::vector<int> out;
        for (int i = 0; i < store->m_nEventCount[0]; ++i)
            out.push_back(store->m_nEventIndex[0][Ix(i)]);
        return out;
    }
};

TEST(AnalyseCurrentWave, ChoosesTheShortPulseAnalysisOnlyForRangeZeroBelowTenNs)
{
    EXPECT_FALSE(IsStandardAnalysis(0, 5));
    EXPECT_FALSE(IsStandardAnalysis(0, 3));
    EXPECT_TRUE(IsStandardAnalysis(0, 10));
    EXPECT_TRUE(IsStandardAnalysis(1, 5));
    EXPECT_EQ(DriverRun(StandardRow(0, 5, 6, true, 1)).a->m_bFullMode, 0);
    EXPECT_EQ(DriverRun(StandardRow(0, 10, 6, true, 1)).a->m_bFullMode, 1);
    EXPECT_EQ(DriverRun(StandardRow(1, 5, 6, true, 1)).a->m_bFullMode, 1);
}

TEST(AnalyseCurrentWave, AFailedReceivePlacementStillShowsTheTable)
{
    const TraceDescription desc = StandardRow(5, 1000, 6, true, 7);
    DriverRun plain(desc);
    EXPECT_EQ(plain.result, 0);
    EXPECT_TRUE(plain.sink.m_Messages.empty());
    EXPECT_EQ(plain.doneCalls, 1);

    // A receive fibre longer than the measured fibre (12.25 km).
    DriverRun refused(desc, 0, 13.0);
    EXPECT_EQ(refused.result, -14);
    EXPECT_EQ(refused.sink.Texts(), std::vector<std::string>{"It is failed to set launch and reveive fiber!"});
    EXPECT_EQ(refused.Rows(), plain.Rows());
    EXPECT_EQ(refused.doneCalls, 1);

    // A launch fibre shorter than 20 samples is refused too.
    DriverRun tooShort(desc, 0.01);
    EXPECT_EQ(tooShort.result, -1);
    EXPECT_EQ(tooShort.sink.Texts().size(), 1u);

    // One beyond the trace: refused with its own code.
    EXPECT_EQ(DriverRun(desc, 0, 20.0).result, -11);
}

TEST(AnalyseCurrentWave, PutsTheLaunchAndReceiveEventsWhereTheLengthsSay)
{
    const TraceDescription desc = StandardRow(5, 1000, 6, true, 7);
    DriverRun run(desc, 3.0, 2.0);
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.sink.m_Messages.empty());
    const std::vector<int> rows = run.Rows();
    const double sp = run.trace.spacing;
    const int launch = FiberTimeToSamples(run.store->m_nLaunchFiberTime[0], 1.468, sp);
    const int receive = FiberTimeToSamples(run.store->m_nReceiveFiberTime[0], 1.468, sp);
    EXPECT_NEAR(launch * sp, 3000, sp);
    EXPECT_NE(std::find(rows.begin(), rows.end(), launch), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), rows.back() - receive), rows.end());
}

TEST(AnalyseCurrentWave, DoesNothingWithoutAWave)
{
    auto store = std::make_unique<WaveStore>();
    auto a = CAnalyse::Create();
    RecordingMessageSink sink;
    int calls = 0;
    store->m_nEventCount[0] = 5;
    EXPECT_EQ(AnalyseCurrentWave(*store, TestHeader{}, SorFile, *a, sink, [&] { ++calls; }), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(store->m_nEventCount[0], 5);
}

TEST(AnalyseCurrentWave, UsesTheSpacingTheLoadRecorded)
{
    const TraceDescription desc = StandardRow(5, 1000, 6, true, 7);
    DriverRun run(desc);
    EXPECT_EQ(run.store->m_dSampleSpacing, run.trace.spacing);
    // A device-file load takes the spacing from the range index and the group index.
    run.header.m_dSampleSpacing[0] = 3.0;
    AnalyseCurrentWave(*run.store, run.header, DeviceFile, *run.a, run.sink);
    EXPECT_DOUBLE_EQ(run.store->m_dSampleSpacing, SampleSpacingFromRange(*run.store));
    AnalyseCurrentWave(*run.store, run.header, SorFile, *run.a, run.sink);
    EXPECT_EQ(run.store->m_dSampleSpacing, 3.0);
}

TEST(AnalyseCurrentWave, ThresholdsNoUserCouldEnterFallBackToTheStartUpValues)
{
    EXPECT_EQ(AnalysisEndThreshold(65.535f), 10.0f);  // a file's "not set"
    EXPECT_EQ(AnalysisEndThreshold(0.5f), 10.0f);
    EXPECT_EQ(AnalysisEndThreshold(1.0f), 1.0f);
    EXPECT_EQ(AnalysisEndThreshold(30.0f), 30.0f);
    EXPECT_EQ(AnalysisLossThreshold(0.02f), 0.02f);
    EXPECT_EQ(AnalysisLossThreshold(0.0f), 0.1f);
    EXPECT_EQ(AnalysisLossThreshold(65.535f), 0.1f);

    // With the end threshold of such a file the whole fibre is still analysed.
    const TraceDescription desc = StandardRow(6, 1000, 6, true, 7);
    DriverRun plain(desc);
    DriverRun unset(desc);
    unset.store->m_fEndThreshold = 65.535f;
    unset.store->m_fLossThreshold = 65.535f;
    AnalyseCurrentWave(*unset.store, unset.header, SorFile, *unset.a, unset.sink);
    EXPECT_EQ(unset.Rows(), plain.Rows());
    EXPECT_EQ(unset.store->m_fEndThreshold, 65.535f);  // the store keeps what the file said
}

// --- The cut at the fibre end ------------------------------------------------------------------

TEST(CutAtFibreEnd, CutsAfterTheEndButNotBeyondOneHundredKm)
{
    // Fibre down to 10 dB ending at 5000, the floor at 4 dB after it; an event in the noise at
    // 12000 after a reflection at 1000.
    std::vector<std::uint16_t> s(TraceLength);
    for (int x = 0; x < TraceLength; ++x)
        s[Ix(x)] = static_cast<std::uint16_t>(x < 5000 ? 30000 - 4 * x : 4000 + (x % 5) * 20);
    auto a = CAnalyse::Create();
    a->m_nWavelengthIndex = 6;
    a->m_nRangeIndex = 7;

    a->m_dSampleSpacing = 5.0;  // the event after the reflection lies at 60 km
    SetList(*a, {Refl(1000), At(4990), At(12000)});
    a->CutAtFibreEnd(s.data(), 10.0f);
    EXPECT_EQ(ListPositions(*a), (std::vector<int>{1000, 4990}));

    a->m_dSampleSpacing = 10.0;  // 100 km and beyond: no cut
    SetList(*a, {Refl(1000), At(12000)});
    a->CutAtFibreEnd(s.data(), 10.0f);
    EXPECT_EQ(ListPositions(*a), (std::vector<int>{1000, 12000}));

    // A trace that never falls below the end threshold keeps every event.
    std::vector<std::uint16_t> live(TraceLength, 20000);
    a->m_dSampleSpacing = 5.0;
    SetList(*a, {Refl(1000), At(4990), At(16200)});
    a->CutAtFibreEnd(live.data(), 10.0f);
    EXPECT_EQ(ListPositions(*a), (std::vector<int>{1000, 4990, 16200}));
}

}  // namespace
}  // namespace otdr::test
