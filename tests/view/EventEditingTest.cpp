/*
 * Checks how events are deleted, changed and added, and how the cumulative losses follow. A change
 * runs in three steps: BeginChangeEvent fills an EventOperateValues from the selected row,
 * CheckEventOperate validates the typed texts and puts them into it, and EndChangeEvent writes it
 * to the store. Adding takes the same path through BeginAddEvent and EndAddEvent, but Begin
 * measures the new point on the trace, so those tests need a drawn curve and an analyser. Values
 * are held in km and dB/km throughout; just the texts use the display unit.
 */
#include "view/EventEditing.h"

#include "analysis/CAnalyse.h"
#include "view/EventTable.h"
#include "view/LengthUnit.h"
#include "view/ViewFixture.h"

#include <gtest/gtest.h>

using namespace otdr;

namespace {

// The list alternates events and the sections between them, so three events give rows 0 to 4: even
// rows are events 0, 1 and 2, odd rows are sections. A section stands for the event before it when
// mark A (0) is active and the one after it for mark B (1); -1 means no event.
struct RowCase
{
    int row;
    int count;
    int activeMark;
    int event;
};

class EventOfRowTest : public testing::TestWithParam<RowCase>
{
};

TEST_P(EventOfRowTest, MapsListRowsToEvents)
{
    const RowCase c = GetParam();
    EXPECT_EQ(EventOfRow(c.row, c.count, c.activeMark), c.event);
}

INSTANTIATE_TEST_SUITE_P(Rows,
                         EventOfRowTest,
                         testing::Values(RowCase{0, 3, 0, 0},
                                         RowCase{4, 3, 1, 2},
                                         RowCase{1, 3, 0, 0},  // a section selects the event on mark A's side
                                         RowCase{1, 3, 1, 1},  // ... or on mark B's
                                         RowCase{3, 3, 1, 2},
                                         RowCase{5, 3, 0, -1},  // past the last event row
                                         RowCase{-1, 3, 0, -1},
                                         RowCase{0, 1, 0, 0},
                                         RowCase{0, 0, 0, -1}));

// Three events on a 0.5 m grid: 0 km, 2 km (splice) and 5 km (end).
class EventEditingTest : public test::ViewFixture
{
protected:
    // At 0.5 m per sample the events lie at samples 0, 4000 and 10000. The cumulative losses are
    // derived data, so they are rebuilt once the rows are in place.
    void SetUp() override
    {
        Load(1, 0.5);
        m_Header.m_dSampleSpacing[0] = 0.5;  // as a SOR load records it
        AddEvent(0, 0.0, 0, 0.0f);
        AddEvent(0, 2.0, 0, 0.3f);
        AddEvent(0, 5.0, 0, 0.5f);
        RebuildTotalLoss(S(), 0);
    }

    // The texts exactly as the dialog would open with them, so a test needs to replace only the
    // field it is about.
    EventOperateInput InputOf(const EventOperateValues& v)
    {
        const EventOperateTexts t = EventOperateTextsOf(v);
        return {t.m_nKindIndex, t.m_strDistance, t.m_strAvgLoss, t.m_strEventLoss, t.m_strReturnLoss};
    }

    // Opens the change of event e, whose list row is 2 * e because of the section rows between.
    // EXPECT is used since the ASSERT macros cannot stand in a function that returns a value.
    EventOperateValues Changing(int e)
    {
        EventOperateValues v;
        EXPECT_TRUE(BeginChangeEvent(V(), S(), m_Header, SorFile, 2 * e, m_Sink, v));
        return v;
    }
};

TEST_F(EventEditingTest, CumulativeLossRunsAlongTheEventsAndLeavesOutTheLastEventLoss)
{
    // 0.2 dB/km × 2 km + 0.3 dB, then 0.2 dB/km × 3 km without the end's own 0.5 dB.
    EXPECT_FLOAT_EQ(S().m_fEventTotalLoss[0][0], 0.0f);
    EXPECT_FLOAT_EQ(S().m_fEventTotalLoss[0][1], 0.7f);
    EXPECT_FLOAT_EQ(S().m_fEventTotalLoss[0][2], 1.3f);
}

TEST_F(EventEditingTest, DeletingTheLastEventDropsTheNewLastEventLossFromItsLinkLoss)
{
    EXPECT_TRUE(DeleteEventCommand(V(), S(), 4, m_Sink));
    ASSERT_EQ(S().m_nEventCount[0], 2);
    EXPECT_FLOAT_EQ(S().m_fEventTotalLoss[0][1], 0.4f);  // 0.2 × 2, its 0.3 dB no longer counted
    EXPECT_TRUE(m_Sink.m_Messages.empty());
}

TEST_F(EventEditingTest, DeletingAMiddleEventMovesTheLaterRowsUpWithTheirMarkers)
{
    S().m_nEventMarker[0][2] = {9000, 9990, 10000, 10010, 10100};
    V().m_nActiveMark = 1;
    EXPECT_TRUE(DeleteEventCommand(V(), S(), 1, m_Sink));  // the section selects event 1 on B's side
    ASSERT_EQ(S().m_nEventCount[0], 2);
    EXPECT_FLOAT_EQ(S().m_fEventDistance[0][1], 5.0f);
    EXPECT_EQ(S().m_nEventIndex[0][1], 10000);
    EXPECT_EQ(S().m_nEventMarker[0][1][2], 10000);
    // The end's 0.2 dB/km now covers the whole 5 km, and the 0.3 dB of the deleted splice is gone.
    EXPECT_FLOAT_EQ(S().m_fEventTotalLoss[0][1], 1.0f);
}

TEST_F(EventEditingTest, DeletingTheOnlyEventLeavesAnEmptyTable)
{
    S().m_nEventCount[0] = 1;
    V().m_nSelectedRow = 0;
    EXPECT_TRUE(DeleteEventCommand(V(), S(), 0, m_Sink));
    EXPECT_EQ(S().m_nEventCount[0], 0);
    EXPECT_TRUE(BuildEventTableRows(S()).empty());
    EXPECT_EQ(V().m_nSelectedRow, 0);

    // An empty table has its own message, told before any complaint about the selection.
    EXPECT_FALSE(DeleteEventCommand(V(), S(), 0, m_Sink));
    EXPECT_EQ(m_Sink.Texts(), std::vector<std::string>{NoEventPointsText});
}

TEST_F(EventEditingTest, NoSelectedRowIsRefusedAndChangesNothing)
{
    // -1 is no selection and 5 is the first row past the list. Two selections through two commands
    // make the four messages expected below.
    for (int selection : {-1, 5}) {
        EventOperateValues v;
        EXPECT_FALSE(DeleteEventCommand(V(), S(), selection, m_Sink));
        EXPECT_FALSE(BeginChangeEvent(V(), S(), m_Header, SorFile, selection, m_Sink, v));
    }
    EXPECT_EQ(S().m_nEventCount[0], 3);
    EXPECT_EQ(m_Sink.Texts(), std::vector<std::string>(4, ChooseEventPointText));
}

struct DistanceCase
{
    const char* name;
    int unit;
    int event;
    const char* typed;
    const char* message;  // empty: accepted
};

class EventDistanceTest : public EventEditingTest, public testing::WithParamInterface<DistanceCase>
{
};

// The limits are the neighbouring events, converted to the display unit: 5 km × 3.28083 is
// 16.40415 kft, which is still accepted. A refused distance must leave the value being edited as
// it was.
TEST_P(EventDistanceTest, LimitsAreInclusiveInTheDisplayUnit)
{
    const DistanceCase c = GetParam();
    S().m_nLengthUnit = static_cast<std::uint16_t>(c.unit);
    EventOperateValues v = Changing(c.event);
    const EventOperateValues before = v;
    EventOperateInput input = InputOf(v);
    input.m_strDistance = c.typed;
    EXPECT_EQ(CheckEventOperate(S(), input, v), c.message);
    if (*c.message != '\0') {
        EXPECT_EQ(v.m_fDistance, before.m_fDistance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits,
    EventDistanceTest,
    testing::Values(DistanceCase{"NextEventKm", Km, 1, "5.00000", ""},
                    DistanceCase{"PastNextEventKm",
                                 Km,
                                 1,
                                 "5.00001",
                                 "The Val of distance is wrong, and be sure val between 0.00000 and 5.00000."},
                    DistanceCase{"PreviousEventKm", Km, 1, "0", ""},
                    DistanceCase{"NextEventKft", Kft, 1, "16.40415", ""},
                    DistanceCase{"PastNextEventKft",
                                 Kft,
                                 1,
                                 "16.40416",
                                 "The Val of distance is wrong, and be sure val between 0.00000 and 16.40415."},
                    DistanceCase{"BeforePreviousEventMi",
                                 Mi,
                                 2,
                                 "1.24273",
                                 "The Val of distance is wrong, and be sure val between 1.24274 and 5.08996."},
                    // The last event reaches to the last sample: 16383 × 0.5 m.
                    DistanceCase{"LastSample", Km, 2, "8.19150", ""},
                    DistanceCase{"NotANumber", Km, 1, "2,5", EnterNumberText}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(EventEditingTest, ValuesAreCheckedInOrderWithTheirBounds)
{
    struct Case
    {
        const char* avg;
        const char* loss;
        const char* refl;
        const char* message;
    };

    // The bounds are 0 to 100 for the average loss, -20 to 20 for the event loss and -100 to 100
    // for the return loss, all inclusive. The third row breaks all three and must name the average
    // loss.
    const Case cases[] = {
        {"100.0", "20.0", "-100.0", ""},
        {"0", "-20.0", "100.0", ""},
        {"100.001", "25", "200", AverageLossWrongText},  // the first failure is told
        {"-0.001", "0", "0", AverageLossWrongText},
        {"0.2", "20.001", "200", EventLossWrongText},
        {"0.2", "-20.001", "0", EventLossWrongText},
        {"0.2", "0.1", "-100.001", ReturnLossWrongText},
        {"0.2", "0.1", "", EnterNumberText},
    };
    for (const Case& c : cases) {
        // Each case opens the change afresh, because an accepted check writes its numbers into v.
        EventOperateValues v = Changing(1);
        EventOperateInput input = InputOf(v);
        input.m_strAvgLoss = c.avg;
        input.m_strEventLoss = c.loss;
        input.m_strReturnLoss = c.refl;
        EXPECT_EQ(CheckEventOperate(S(), input, v), c.message) << c.avg << " " << c.loss << " " << c.refl;
    }
}

TEST_F(EventEditingTest, MilesConvertDistanceAndAttenuationButNotTheLosses)
{
    S().m_nLengthUnit = Mi;
    EventOperateValues v = Changing(1);
    const EventOperateTexts t = EventOperateTextsOf(v);
    EXPECT_EQ(t.m_strDistance, "1.24274");  // 2 km
    EXPECT_EQ(t.m_strUnit, "mi");
    EXPECT_EQ(t.m_strAvgLoss, "0.322");  // 0.2 dB/km per mile
    // Going back, the distance is multiplied by 1.609344 and the attenuation divided by it: 0.5 dB
    // per mile is about 0.311 dB/km. The event loss is plain dB and stays 0.25.
    EventOperateInput input = InputOf(v);
    input.m_strDistance = "1.5";
    input.m_strAvgLoss = "0.5";
    input.m_strEventLoss = "0.25";
    ASSERT_EQ(CheckEventOperate(S(), input, v), "");
    EXPECT_FLOAT_EQ(v.m_fAvgLoss, static_cast<float>(0.5 / 1.609344));
    EXPECT_FLOAT_EQ(v.m_fEventLoss, 0.25f);
    EXPECT_FLOAT_EQ(v.m_fDistance, static_cast<float>(1.5 * 1.609344));

    EndChangeEvent(V(), S(), v);
    // The distance snaps to its sample: 2.414016 km is sample 4828.032 → 4828, 2.414 km.
    EXPECT_EQ(S().m_nEventIndex[0][1], 4828);
    EXPECT_FLOAT_EQ(S().m_fEventDistance[0][1], 2.414f);
    EXPECT_FLOAT_EQ(S().m_fEventAttenuation[0][1], static_cast<float>(0.5 / 1.609344));
}

TEST_F(EventEditingTest, AGainConfirmedUnchangedBecomesNonReflective)
{
    // The dialog's list has no entry for a gain and offers it as index 0, so confirming without an
    // edit rewrites the type.
    S().m_nEventType[0][1] = Gain;
    S().m_nEventType[0][2] = 7;  // no kind the dialog knows: offered as reflective
    EventOperateValues v = Changing(1);
    EXPECT_EQ(EventOperateTextsOf(v).m_nKindIndex, 0);
    ASSERT_EQ(CheckEventOperate(S(), InputOf(v), v), "");
    EndChangeEvent(V(), S(), v);
    EXPECT_EQ(S().m_nEventType[0][1], NonReflective);

    EXPECT_EQ(EventOperateTextsOf(Changing(2)).m_nKindIndex, 1);
}

TEST_F(EventEditingTest, ChangedLossesCarryIntoTheLaterLinkLosses)
{
    EventOperateValues v = Changing(1);
    EventOperateInput input = InputOf(v);
    input.m_strEventLoss = "0.100";
    ASSERT_EQ(CheckEventOperate(S(), input, v), "");
    EndChangeEvent(V(), S(), v);
    // 0.2 × 2 + 0.1 = 0.5 dB, then 0.2 × 3 more gives 1.1 dB at the end.
    EXPECT_FLOAT_EQ(S().m_fEventTotalLoss[0][1], 0.5f);
    EXPECT_FLOAT_EQ(S().m_fEventTotalLoss[0][2], 1.1f);
}

TEST_F(EventEditingTest, TheDialogCountsDistancesFromTheEndOfTheLaunchFibre)
{
    // The origin moves to 2 km, so the event at 5 km shows as 3. The limits move with it: the
    // previous event becomes 0 and the last sample 8.1915 - 2 = 6.1915. A typed 4 is stored as 6
    // km from the front panel.
    S().m_dLaunchFiberKm = 2.0;
    EventOperateValues v = Changing(2);
    EXPECT_EQ(EventOperateTextsOf(v).m_strDistance, "3.00000");
    EventOperateInput input = InputOf(v);
    input.m_strDistance = "-0.00001";
    EXPECT_EQ(CheckEventOperate(S(), input, v),
              "The Val of distance is wrong, and be sure val between 0.00000 and 6.19150.");
    input.m_strDistance = "4";
    ASSERT_EQ(CheckEventOperate(S(), input, v), "");
    EXPECT_FLOAT_EQ(v.m_fDistance, 6.0f);
}

TEST_F(EventEditingTest, AddedEventsTakeTheirPlaceAndKeepClearOfOthers)
{
    // The values are set by hand instead of by BeginAddEvent, so this test needs no trace to
    // measure. When adding, the distance may lie anywhere on the trace, not just between two
    // neighbours, but must keep ten samples from an existing event.
    EventOperateValues v;
    v.m_nMode = AddEventMode;
    v.m_nUnit = Km;
    EventOperateInput input = InputOf(v);

    struct Case
    {
        const char* km;
        const char* message;
    };

    // Event 1 is at sample 4000: samples 3991 and 4009 are too near, 3990 and 4010 are not.
    for (const Case& c :
         {Case{"1.9955", EventPointTooCloseText},
          Case{"2.0045", EventPointTooCloseText},
          Case{"8.19151", "The Val of distance is wrong, and be sure val between 0.00000 and 8.19150."}}) {
        input.m_strDistance = c.km;
        EXPECT_EQ(CheckEventOperate(S(), input, v), c.message) << c.km;
    }
    input.m_strDistance = "2.005";
    input.m_strEventLoss = "0.050";
    input.m_strAvgLoss = "0.200";
    ASSERT_EQ(CheckEventOperate(S(), input, v), "");
    EndAddEvent(V(), S(), v);
    ASSERT_EQ(S().m_nEventCount[0], 4);
    EXPECT_EQ(S().m_nEventIndex[0][1], 4000);
    EXPECT_EQ(S().m_nEventIndex[0][2], 4010);
    EXPECT_FLOAT_EQ(S().m_fEventDistance[0][2], 2.005f);
    EXPECT_EQ(S().m_nEventIndex[0][3], 10000);
    EXPECT_NEAR(S().m_fEventTotalLoss[0][2], 0.751, 1e-6);  // 0.7 + 0.001 + 0.05
}

// A fibre falling 0.2 dB/km from 30 dB, a 0.3 dB step at 2 km, and the end at 5 km.
class AddEventTest : public EventEditingTest
{
protected:
    void SetUp() override
    {
        // The base class places the events, so it has to run before the curve is drawn to match
        // them.
        EventEditingTest::SetUp();
        S().m_nRangeIndex = 3;
        S().m_nPulseWidth = 100;
        S().m_fGroupIndex.fill(1.4682f);
        // Levels count 0.001 dB, so 0.1 per sample is 0.0001 dB per 0.5 m, or 0.2 dB/km. The fibre
        // reaches 28700 at sample 10000; after it the level jumps between 3000 and 3399 in a fixed
        // pattern that stands for noise and is the same in every run.
        FillTrace(0, [](int k) {
            if (k > 10000)
                return 3000 + (k * 7919) % 400;
            return static_cast<int>(30000 - 0.1 * k - (k >= 4000 ? 300 : 0));
        });
        m_pAnalyse = CAnalyse::Create();
    }

    // Puts mark B on the sample and makes it active, as the new event is placed at the active
    // mark.
    bool Begin(std::uint32_t mark, EventOperateValues& v)
    {
        V().m_nActiveMark = 1;
        V().m_nMarkSample = {0, mark};
        return BeginAddEvent(V(), S(), m_Header, SorFile, *m_pAnalyse, m_Sink, v);
    }

    std::unique_ptr<CAnalyse> m_pAnalyse;
};

TEST_F(AddEventTest, AMarkNineSamplesFromAnEventIsRefusedTenIsMeasured)
{
    // A copy from before the calls, to show that measuring leaves the stored table alone.
    WaveStore before = S();
    EventOperateValues v;
    EXPECT_FALSE(Begin(4009, v));
    EXPECT_FALSE(Begin(3991, v));
    EXPECT_EQ(m_Sink.Texts(), std::vector<std::string>(2, EventPointTooCloseText));

    ASSERT_TRUE(Begin(4010, v));
    EXPECT_EQ(v.m_nMode, AddEventMode);
    // Event numbers count from 0: the point at sample 4010 falls after event 1 at 4000 and before
    // the end.
    EXPECT_EQ(v.m_nEventNo, 2);
    EXPECT_FLOAT_EQ(v.m_fDistance, 2.005f);
    // The table itself is as it was: the measurement of the other rows is discarded.
    EXPECT_EQ(S().m_nEventCount[0], 3);
    EXPECT_EQ(S().m_fEventTotalLoss[0], before.m_fEventTotalLoss[0]);
    EXPECT_EQ(S().m_nEventIndex[0], before.m_nEventIndex[0]);
}

TEST_F(AddEventTest, APointOnFibreIsMeasuredAsFibre)
{
    EventOperateValues v;
    ASSERT_TRUE(Begin(6000, v));  // 3 km, on plain fibre between the step and the end
    EXPECT_FLOAT_EQ(v.m_fDistance, 3.0f);
    EXPECT_EQ(v.m_nType, NonReflective);
    EXPECT_NEAR(v.m_fAvgLoss, 0.2, 0.02);  // dB/km
    EXPECT_NEAR(v.m_fEventLoss, 0.0, 0.05);
    EXPECT_TRUE(m_Sink.m_Messages.empty());
}

TEST_F(AddEventTest, AFullTableAndAMarkBeyondTheTraceAreHandled)
{
    EventOperateValues v;
    // Mark A is set past the last sample, 16383. The point then becomes sample 8192, and 8192 ×
    // 0.5 m is 4.096 km. No message is given, so the list checked below holds just the one about
    // the full table.
    V().m_nMarkSample = {20000, 0};
    V().m_nActiveMark = 0;
    ASSERT_TRUE(BeginAddEvent(V(), S(), m_Header, SorFile, *m_pAnalyse, m_Sink, v));
    EXPECT_FLOAT_EQ(v.m_fDistance, 4.096f);  // a mark past the trace stands for its middle

    S().m_nEventCount[0] = MaxEvents;
    EXPECT_FALSE(Begin(6000, v));
    EXPECT_EQ(m_Sink.Texts(), std::vector<std::string>{TooManyEventPointsText});
}

}  // namespace
