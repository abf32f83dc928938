/*
 * Checks the rows, titles and clicks of the event table, and the texts of the test condition
 * panels, against literal strings. Table tests add events to curve 0 in order of distance, adjust
 * single fields of the shared state S(), and build the rows again to see the change.
 * BuildEventTableRows takes S() alone, while FillEventTable and ClickEventRow also receive V() and
 * move the marks kept there. Event i sits in row 2i and the section after it in row 2i + 1, which
 * is how the tests pick their indices.
 */
#include "view/EventTable.h"

#include "ViewFixture.h"
#include "view/LengthUnit.h"
#include "view/PanelTexts.h"

#include <gtest/gtest.h>

namespace otdr::test {
namespace {

using Cells = std::array<std::string, EventTableColumns>;

// The scale turns kilometres into round sample numbers: an event at 10 km lies at sample 10000, so
// expected marks can be read off the distances.
class EventTable : public ViewFixture
{
protected:
    void SetUp() override
    {
        Load(1, 1.0);  // 1 m per sample: 16.384 km of trace
        Resize(1214, 750);
    }

    // Keeps only the cell texts and drops the section flag. As the view is not involved, a test
    // can call it repeatedly without moving marks or the selection.
    std::vector<Cells> Rows()
    {
        std::vector<Cells> cells;
        for (const EventTableRow& row : BuildEventTableRows(S()))
            cells.push_back(row.m_strCells);
        return cells;
    }
};

TEST_F(EventTable, OneEventIsOneRowAndMovesOnlyTheActiveMark)
{
    AddEvent(0, 0.0, 0.0f);
    const auto rows = FillEventTable(V(), S());
    ASSERT_EQ(rows.size(), 1u);
    // The only event is both first and last: its type reads Start, yet its loss cell already has
    // the dashes of a last row.
    EXPECT_EQ(rows[0].m_strCells, (Cells{" 0 ", "Start", "0.0000", "", "------", "-45.000", "0.000"}));
    EXPECT_FALSE(rows[0].m_bSection);
    // With no second event to go to, mark B keeps the 6400 it had from the fixture.
    EXPECT_EQ(V().m_nMarkSample, (MarkSamples{0, 6400}));
    EXPECT_TRUE(V().m_bShowEventMarks);
}

TEST_F(EventTable, TwoEventsWithTheSectionBetweenThem)
{
    AddEvent(0, 0.0, 0.0f);
    AddEvent(0, 10.0, 3.6f);
    // Attenuation is stored under the event that ends the section, so index 1 covers event 0 to
    // event 1: 10 km at 0.35 dB/km gives 3.500 dB.
    S().m_fEventAttenuation[0][1] = 0.35f;
    const auto rows = FillEventTable(V(), S());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].m_strCells, (Cells{" 0 ", "Start", "0.0000", "", "0.100", "-45.000", "0.000"}));
    EXPECT_EQ(rows[1].m_strCells, (Cells{"", "Section", "10.0000", "0.350", "3.500", "", "3.500"}));
    EXPECT_TRUE(rows[1].m_bSection);
    EXPECT_EQ(rows[2].m_strCells, (Cells{" 1 ", "End", "10.0000", "", "------", "-45.000", "3.600"}));
    EXPECT_EQ(V().m_nMarkSample, (MarkSamples{0, 10000}));
}

// The launch fibre moves the origin to its far end: with 1 km of it, events at 0, 1 and 5 km read
// −1, 0 and 4 km, and numbering begins at the second one.
TEST_F(EventTable, LaunchFibreShiftsDistancesAndNumbers)
{
    AddEvent(0, 0.0, 0.5f, 0.5f);
    AddEvent(0, 1.0, 0.8f, 0.3f);
    AddEvent(0, 5.0, 2.0f, 0.2f);
    S().m_fEventAttenuation[0][2] = 0.3f;
    S().m_dLaunchFiberKm = 1.0;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 5u);
    // The start is event −1: no number, no link loss; link loss counts from before event 0.
    EXPECT_EQ(rows[0], (Cells{"", "Start", "-1.0000", "", "0.500", "-45.000", ""}));
    EXPECT_EQ(rows[1], (Cells{"", "Section", "1.0000", "0.200", "0.200", "", ""}));
    EXPECT_EQ(rows[2], (Cells{" 0 ", "Non Reflect", "0.0000", "", "0.300", "-45.000", "0.300"}));
    // 4 km at 0.300 dB/km: 1.200 dB after the 0.300 dB of event 0.
    EXPECT_EQ(rows[3], (Cells{"", "Section", "4.0000", "0.300", "1.200", "", "1.500"}));
    // The end agrees with the totals passed in: 2.0 dB less the 0.5 dB at the start is 1.500.
    EXPECT_EQ(rows[4], (Cells{" 1 ", "End", "4.0000", "", "------", "-45.000", "1.500"}));
}

TEST_F(EventTable, DistanceJustBeforeTheLaunchEndShowsAsZero)
{
    AddEvent(0, 0.0);
    AddEvent(0, 0.99996);
    AddEvent(0, 3.0);
    S().m_dLaunchFiberKm = 1.0;
    // 0.99996 − 1.0 is −0.00004, which four decimals would print as "-0.0000"; the sign has to go
    // once the value rounds to zero, whereas −0.0002 keeps it.
    EXPECT_EQ(Rows()[2][2], "0.0000");
    S().m_fEventDistance[0][1] = 0.9998f;
    EXPECT_EQ(Rows()[2][2], "-0.0002");
}

TEST_F(EventTable, ValuesOutsideTheirRangeShowDashes)
{
    // Six events keep the tested rows clear of the last one, whose loss cell shows dashes in any
    // case.
    for (int i = 0; i < 6; ++i)
        AddEvent(0, i * 1.0);
    auto& loss = S().m_fEventLoss[0];
    auto& refl = S().m_fEventReflectance[0];
    loss[1] = 50.5f;
    // The lower bound itself counts as outside: −20.0 gives dashes, −19.5 is shown.
    loss[2] = -20.0f;
    loss[3] = -19.5f;
    // For reflectance both 0.0 and −100.0 are already outside, while −99.9 is shown.
    refl[1] = 0.0f;
    refl[2] = 100.5f;
    refl[3] = -100.0f;
    refl[4] = -99.9f;
    S().m_fEventAttenuation[0][2] = 100.0f;  // the section 1..2
    const auto rows = Rows();
    EXPECT_EQ(rows[2][4], "------");
    EXPECT_EQ(rows[4][4], "------");
    EXPECT_EQ(rows[6][4], "-19.500");
    EXPECT_EQ(rows[2][5], "------");
    EXPECT_EQ(rows[4][5], "------");
    EXPECT_EQ(rows[6][5], "------");
    EXPECT_EQ(rows[8][5], "-99.900");
    EXPECT_EQ(rows[3][3], "------");
    // Only the attenuation cell is blanked; the loss still comes from the stored number, 1 km ×
    // 100 dB/km.
    EXPECT_EQ(rows[3][4], "100.000");  // the section loss is still shown
}

TEST_F(EventTable, TypeNames)
{
    for (int i = 0; i < 7; ++i)
        AddEvent(0, 0.5 + i);
    // The last event has type 0 and still reads End, because its position overrides the type; type
    // 4 reads End before the last row too.
    S().m_nEventType[0] = {2, 0, 1, 2, 3, 4, 0};
    std::vector<std::string> types;
    for (const Cells& row : Rows()) {
        if (row[1] != "Section")
            types.push_back(row[1]);
    }
    // The first row is the start only at distance or sample 0; the last is always the end.
    EXPECT_EQ(types, (std::vector<std::string>{"Reflect", "Non Reflect", "Up", "Reflect", "Splitter", "End", "End"}));
    // Sample index 0 is enough to make this the start, although the distance stays at 0.5 km.
    S().m_nEventIndex[0][0] = 0;
    EXPECT_EQ(Rows()[0][1], "Start");
}

TEST_F(EventTable, DistancesAndAttenuationsFollowTheUnit)
{
    struct Case
    {
        int unit;
        const char* distance;
        const char* section;
        const char* attenuation;
    };

    AddEvent(0, 1.0);
    AddEvent(0, 11.0);
    S().m_fEventAttenuation[0][1] = 0.35f;
    // Lengths and attenuations convert in opposite directions: 11 km × 3.28084 = 36.0891 kft, but
    // 0.35 / 3.28084 = 0.107 dB/kft. Likewise 11 / 1.609344 = 6.8351 mi and 0.35 × 1.609344 =
    // 0.563 dB/mi.
    for (const Case c : {Case{Km, "11.0000", "10.0000", "0.350"},
                         Case{Kft, "36.0891", "32.8083", "0.107"},
                         Case{Mi, "6.8351", "6.2137", "0.563"},
                         Case{3, "6.8351", "6.2137", "0.563"}}) {
        S().m_nLengthUnit = static_cast<std::uint16_t>(c.unit);
        const auto rows = Rows();
        EXPECT_EQ(rows[2][2], c.distance) << c.unit;
        EXPECT_EQ(rows[1][2], c.section) << c.unit;
        EXPECT_EQ(rows[1][3], c.attenuation) << c.unit;
        EXPECT_EQ(rows[1][4], "3.500") << c.unit;  // losses stay in dB
    }
    EXPECT_EQ(EventTableTitles(Km)[2], "Distance(km)");
    EXPECT_EQ(EventTableTitles(Km)[3], "Average Attenuation(dB/km)");
    EXPECT_EQ(EventTableTitles(Mi)[2], "Distance(mi)");
    EXPECT_EQ(EventTableTitles(Kft)[3], "Average Attenuation(dB/kft)");
    EXPECT_EQ(EventTableTitles(7)[2], "Distance(kft)");
    EXPECT_EQ(EventTableTitles(Km)[5], "Reflect Attenuatin(dB)");
}

TEST_F(EventTable, ClickOnARowPlacesTheMarks)
{
    AddEvent(0, 1.0);
    AddEvent(0, 3.0);
    AddEvent(0, 6.0);
    V().m_nMarkSample = {500, 600};
    EXPECT_TRUE(ClickEventRow(V(), S(), 2));  // event 1: the active mark A
    // Event 1 lies at sample 3000, beyond B at 600; A may not pass B, so B is carried along.
    EXPECT_EQ(V().m_nMarkSample, (MarkSamples{3000, 3000}));
    EXPECT_EQ(V().m_nSelectedRow, 2);
    EXPECT_TRUE(ClickEventRow(V(), S(), 3));  // section 1..2: A and B
    EXPECT_EQ(V().m_nMarkSample, (MarkSamples{3000, 6000}));
    EXPECT_EQ(V().m_nSelectedRow, 3);
    // Three events make rows 0 to 4, so 5 and −1 are just outside; a refused click leaves row 3
    // selected.
    EXPECT_FALSE(ClickEventRow(V(), S(), 5));
    EXPECT_FALSE(ClickEventRow(V(), S(), -1));
    EXPECT_EQ(V().m_nSelectedRow, 3);
}

TEST_F(EventTable, NoEventsLeavesTheMarks)
{
    EXPECT_TRUE(FillEventTable(V(), S()).empty());
    EXPECT_EQ(V().m_nMarkSample, (MarkSamples{1600, 6400}));
    EXPECT_FALSE(V().m_bShowEventMarks);
    EXPECT_FALSE(ClickEventRow(V(), S(), 0));
}

struct RangeCase
{
    int unit;
    int index;
    const char* text;
};

TEST(PanelTexts, RangeLabels)
{
    // Whole strings are compared because the number of decimals follows no single rule: in miles,
    // indices 6 and 12 read "19.9" and "19.90".
    const RangeCase cases[] = {
        {Km, 0, "500 m"},
        {Km, 1, "1.0 km"},
        {Km, 2, "2.0 km"},
        {Km, 5, "16 km"},
        {Km, 9, "256 km"},
        {Km, 10, "32 km"},
        {Kft, 0, "1639 ft"},
        {Kft, 1, "3279 ft"},
        {Kft, 2, "6.6 kft"},
        {Kft, 3, "13.0 kft"},
        {Kft, 4, "26 kft"},
        {Kft, 12, "105 kft"},
        {Mi, 0, "0.31 mi"},
        {Mi, 3, "2.485 mi"},
        {Mi, 5, "9.94 mi"},
        {Mi, 6, "19.9 mi"},
        {Mi, 9, "159 mi"},
        {Mi, 12, "19.90 mi"},
    };
    for (const RangeCase& c : cases)
        EXPECT_EQ(RangeText(c.unit, c.index), c.text) << c.unit << " " << c.index;
}

TEST_F(EventTable, TestConditionFibreAndFilePanels)
{
    S().m_nLengthUnit = Mi;
    S().m_nRangeIndex = 12;
    S().m_nCurWavelengthIndex = 13;
    S().m_nTestMode = 1;
    S().m_nPulseWidth = 320;
    S().m_nResolutionMode = 1;
    S().m_strCableId[0] = "C-7";
    S().m_strFiberId[0] = "F12";
    S().m_strOperator[0] = "Ana";
    S().m_nFiberType[0] = 655;
    S().m_strFileName[0] = "link-1550.sor";
    S().m_tTestTime[0] = 1700000000;  // 2023-11-14 22:13:20 UTC; the tests run with TZ=UTC

    const PanelTexts p = FillTestConditionPanel(S());
    EXPECT_EQ(p.m_strRange, "19.90 mi");
    // Filling the panel also writes to the state. The text above was made for index 12, before it
    // became 6; index 6 would have given "19.9 mi".
    EXPECT_EQ(S().m_nRangeIndex, 6);
    EXPECT_EQ(p.m_strWave, "1550 nm");
    EXPECT_EQ(S().m_nCurWavelengthIndex, 6);
    EXPECT_EQ(p.m_strMode, "Real-Time Test");
    EXPECT_EQ(p.m_strAverageTime, "----");
    EXPECT_EQ(p.m_strPulse, "320 ns");
    EXPECT_EQ(p.m_strIor, "1.46800");
    EXPECT_EQ(p.m_strHelix, "1.00000");
    EXPECT_EQ(p.m_strLengthUnit, "mi");
    EXPECT_EQ(p.m_strResolutionMode, "High Resolution");
    EXPECT_EQ(p.m_strCableNo, "C-7");
    EXPECT_EQ(p.m_strFiberNo, "F12");
    EXPECT_EQ(p.m_strOperator, "Ana");
    EXPECT_EQ(p.m_strFiberType, "Non-Zero DS");
    EXPECT_EQ(p.m_strFileName, "link-1550.sor");
    EXPECT_EQ(p.m_strFileDate, "2023.11.14  22:13:20");

    // The mode picks the time shown: 0 reads m_nAutoAverageTime and 2 reads m_nAverageTime, hence
    // the distinct values 15 and 180.
    S().m_nTestMode = 0;
    S().m_nAutoAverageTime = 15;
    S().m_nFiberType[0] = 654;
    // Without a file name the date is blank as well, although m_tTestTime still holds a time.
    S().m_strFileName[0].clear();
    const PanelTexts q = FillTestConditionPanel(S());
    EXPECT_EQ(q.m_strMode, "Auto-Test");
    EXPECT_EQ(q.m_strAverageTime, "15");
    EXPECT_EQ(q.m_strFiberType, "");
    EXPECT_EQ(q.m_strFileName, "");
    EXPECT_EQ(q.m_strFileDate, "");
    S().m_nTestMode = 2;
    S().m_nAverageTime = 180;
    EXPECT_EQ(FillTestConditionPanel(S()).m_strAverageTime, "180");
    EXPECT_EQ(FillTestConditionPanel(S()).m_strMode, "Average-Test");
}

}  // namespace
}  // namespace otdr::test
