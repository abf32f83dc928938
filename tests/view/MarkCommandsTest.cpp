#include "view/MarkCommands.h"

#include "ViewFixture.h"
#include "view/ViewCommands.h"

#include <gtest/gtest.h>

namespace otdr::test {
namespace {

class MarkCommands : public ViewFixture
{
protected:
    void SetUp() override
    {
        Load(1);
        Resize(1214, 750);  // P = 780, Smax = 21, plot 840 × 494
    }

    void SetMarks(std::uint32_t a, std::uint32_t b)
    {
        V().m_nMarkSample = {a, b};
        V().m_nMarkColumn = {static_cast<std::int32_t>((a - V().m_nStartSample) / V().m_nSamplesPerColumn),
                             static_cast<std::int32_t>((b - V().m_nStartSample) / V().m_nSamplesPerColumn)};
    }
};

TEST_F(MarkCommands, ClickPlacesTheActiveMarkOnTheColumn)
{
    const PlotClick click = ClickPlot(V(), S(), 213, 300, m_Sink);  // column 200
    EXPECT_TRUE(click.m_bInPlot);
    EXPECT_TRUE(click.m_bRepaint);
    EXPECT_EQ(V().m_nMarkColumn[0], 200);
    EXPECT_EQ(V().m_nMarkSample[0], 4200u);
    EXPECT_EQ(V().m_nMarkSample[1], 6400u);

    // Clicks outside 12 < x < Wp − 28, 82 < y < Hp + 17 are passed on.
    for (const Point p : {Point{12, 300}, Point{812, 300}, Point{300, 82}, Point{300, 511}}) {
        EXPECT_FALSE(ClickPlot(V(), S(), p.x, p.y, m_Sink).m_bInPlot);
    }
    EXPECT_EQ(V().m_nMarkSample[0], 4200u);
}

TEST_F(MarkCommands, MarksDoNotCrossOnAClick)
{
    // B active, click left of A: B goes to the click and A with it.
    SetMarks(4200, 8400);
    V().m_nActiveMark = 1;
    ClickPlot(V(), S(), 113, 300, m_Sink);  // column 100
    EXPECT_EQ(V().m_nMarkSample, (MarkSamples{2100, 2100}));
    EXPECT_EQ(V().m_nMarkColumn, (std::array<std::int32_t, 2>{100, 100}));

    // A active, click right of B: B follows A.
    SetMarks(2100, 4200);
    V().m_nActiveMark = 0;
    ClickPlot(V(), S(), 513, 300, m_Sink);  // column 500
    EXPECT_EQ(V().m_nMarkSample, (MarkSamples{10500, 10500}));
}

TEST_F(MarkCommands, MoveLeftStopsAtSampleZero)
{
    V().m_nSamplesPerColumn = 16;
    SetMarks(10, 6400);
    EXPECT_TRUE(MoveMarkLeft(V()));
    EXPECT_EQ(V().m_nMarkSample[0], 0u);
    EXPECT_EQ(V().m_nMarkColumn[0], 0);
    EXPECT_FALSE(MoveMarkLeft(V()));

    // B moving left past A takes A along.
    SetMarks(320, 336);
    V().m_nActiveMark = 1;
    EXPECT_TRUE(MoveMarkLeft(V()));
    EXPECT_TRUE(MoveMarkLeft(V()));
    EXPECT_EQ(V().m_nMarkSample, (MarkSamples{304, 304}));
    EXPECT_EQ(V().m_nMarkColumn, (std::array<std::int32_t, 2>{19, 19}));
}

TEST_F(MarkCommands, MoveRightStopsAtTheLastColumn)
{
    SetMarks(1600, 1621);
    EXPECT_TRUE(MoveMarkRight(V(), S()));
    EXPECT_TRUE(MoveMarkRight(V(), S()));
    // A passed B, so B follows.
    EXPECT_EQ(V().m_nMarkSample, (MarkSamples{1642, 1642}));
    EXPECT_EQ(V().m_nMarkColumn[1], V().m_nMarkColumn[0]);

    V().m_nActiveMark = 1;
    V().m_nMarkColumn[1] = 779;
    EXPECT_FALSE(MoveMarkRight(V(), S()));

    // The step past the last sample lands on N − S in the last column.
    V().m_nMarkColumn[1] = 778;
    V().m_nMarkSample[1] = 16370;
    EXPECT_TRUE(MoveMarkRight(V(), S()));
    EXPECT_EQ(V().m_nMarkColumn[1], 779);
    EXPECT_EQ(V().m_nMarkSample[1], 16384u - 21u);
}

TEST_F(MarkCommands, ChangeAbScrollsOnlyWhenAMarkIsOffThePlot)
{
    V().m_nMarkSample = {8000, 9000};
    ExpandHorizontally(V(), S(), m_Sink);  // S 16, xs 1760, A at 390, B at 452
    const int start = V().m_nStartSample;
    EXPECT_TRUE(ChangeActiveMark(V(), S()));
    EXPECT_EQ(V().m_nActiveMark, 1);
    EXPECT_EQ(V().m_nStartSample, start);
    EXPECT_EQ(V().m_nMarkColumn, (std::array<std::int32_t, 2>{390, 452}));

    // B far right, off the plot: the view centres on B, A's column follows.
    EXPECT_TRUE(ChangeActiveMark(V(), S()));
    V().m_nMarkSample[1] = 15600;
    V().m_nMarkColumn[1] = (15600 - start) / 16;  // 865, off the plot
    EXPECT_TRUE(ChangeActiveMark(V(), S()));
    EXPECT_EQ(V().m_nActiveMark, 1);
    // x = 865 × 16 + 1760 = 15600, N − x = 784 ≤ 6240: the window ends at the trace end.
    EXPECT_EQ(V().m_nStartSample, 16384 - 16 * 780);
    EXPECT_EQ(V().m_nMarkColumn[1], 780 - 784 / 16);
    EXPECT_EQ(V().m_nMarkColumn[0], (390 * 16 + 1760 - (16384 - 16 * 780)) / 16);

    // In the full view nothing scrolls.
    Resize(1214, 750);
    V().m_nMarkColumn = {-5, 900};
    EXPECT_TRUE(ChangeActiveMark(V(), S()));
    EXPECT_EQ(V().m_nStartSample, 0);
    EXPECT_EQ(V().m_nMarkColumn, (std::array<std::int32_t, 2>{-5, 900}));
}

TEST_F(MarkCommands, PlaceMarksAtPutsBothOrOnlyTheActiveMark)
{
    PlaceMarksAt(V(), S(), 2000, 12000);
    EXPECT_EQ(V().m_nMarkSample, (MarkSamples{2000, 12000}));
    EXPECT_EQ(V().m_nMarkColumn, (std::array<std::int32_t, 2>{2000 / 21, 12000 / 21}));

    // No second sample: only the active mark moves.
    V().m_nActiveMark = 1;
    PlaceMarksAt(V(), S(), 14000, -1);
    EXPECT_EQ(V().m_nMarkSample, (MarkSamples{2000, 14000}));
    // A second sample before the first counts as none.
    PlaceMarksAt(V(), S(), 13000, 12500);
    EXPECT_EQ(V().m_nMarkSample, (MarkSamples{2000, 13000}));
    // B active placed before A: A follows B.
    PlaceMarksAt(V(), S(), 1000, -1);
    EXPECT_EQ(V().m_nMarkSample, (MarkSamples{1000, 1000}));
}

TEST_F(MarkCommands, PlaceMarksAtScrollsToAnActiveMarkOffThePlot)
{
    V().m_nMarkSample = {1600, 2000};
    ExpandHorizontally(V(), S(), m_Sink);
    ExpandHorizontally(V(), S(), m_Sink);  // S 8, xs 0, 6240 samples shown
    ASSERT_EQ(V().m_nSamplesPerColumn, 8);
    ASSERT_EQ(V().m_nStartSample, 0);

    // Far right: more than half a window before the end, so the mark goes to the middle.
    PlaceMarksAt(V(), S(), 10000, -1);
    EXPECT_EQ(V().m_nMarkColumn[0], 390);
    EXPECT_EQ(V().m_nStartSample, 10000 - 390 * 8);

    // Near the end: the window ends with the trace.
    PlaceMarksAt(V(), S(), 16000, -1);
    EXPECT_EQ(V().m_nMarkColumn[0], 780 - 384 / 8);
    EXPECT_EQ(V().m_nStartSample, 16000 - (780 - 48) * 8);

    // Back near the start: the window starts at 0.
    PlaceMarksAt(V(), S(), 800, -1);
    EXPECT_EQ(V().m_nStartSample, 0);
    EXPECT_EQ(V().m_nMarkColumn[0], 100);
}

}  // namespace
}  // namespace otdr::test
