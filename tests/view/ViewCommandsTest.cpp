/*
 * Exercises the zoom, move, reset and wave-change commands by calling them directly on a view and
 * a store, then checking the returned flag, the changed view fields and the recorded messages.
 * Sizing the plot fixes the full-view zoom from which the horizontal steps start. The vertical
 * zoom tests and the move test also paint through a recording surface, either to supply levels
 * that a command reads or to see where the curve lands.
 */
#include "view/ViewCommands.h"

#include "ViewFixture.h"

#include <gtest/gtest.h>

namespace otdr::test {
namespace {

class ViewCommands : public ViewFixture
{
protected:
    // GoogleTest builds a new fixture for each test, so zoom steps, offsets and recorded messages
    // never carry over from one test to the next.
    void SetUp() override
    {
        Load(1);
        Resize(1214, 750);  // P = 780, Smax = 21
    }
};

// Marks a and b are sample indexes set before the command; start and the two columns are the
// expected results. A column is (sample − start) / 16 rounded down, e.g. (15000 − 3904) / 16 =
// 693.5 gives 693.
struct ExpandCase
{
    std::uint32_t a;
    std::uint32_t b;
    int start;
    int columnA;
    int columnB;
};

TEST_F(ViewCommands, HorizontalExpandCentresOnTheActiveMark)
{
    // half = 16 × 780 / 2 = 6240. Near the start the window starts at 0; near the end it ends
    // at the last sample; elsewhere the mark sits in the middle column.
    for (const ExpandCase c : {ExpandCase{1600, 6400, 0, 100, 400},
                               ExpandCase{15000, 16000, 3904, 693, 756},
                               ExpandCase{8000, 9000, 1760, 390, 452}}) {
        SCOPED_TRACE(c.a);
        // Puts the zoom back to 21 samples per column. Without it the second case would step on
        // from 16 to 8.
        Resize(1214, 750);
        V().m_nMarkSample = {c.a, c.b};
        EXPECT_TRUE(ExpandHorizontally(V(), S(), m_Sink));
        EXPECT_EQ(V().m_nSamplesPerColumn, 16);
        EXPECT_EQ(V().m_nStartSample, c.start);
        EXPECT_EQ(V().m_nMarkColumn[0], c.columnA);
        EXPECT_EQ(V().m_nMarkColumn[1], c.columnB);
    }
    EXPECT_TRUE(m_Sink.m_Messages.empty());
}

TEST_F(ViewCommands, HorizontalZoomStepsInPowersOfTwoAndBackToTheFullView)
{
    std::vector<int> steps;
    for (int i = 0; i < 6; ++i) {
        ExpandHorizontally(V(), S(), m_Sink);
        steps.push_back(V().m_nSamplesPerColumn);
    }
    // The first step drops from 21 to the next lower power of two, and a further expand at 1 stays
    // at 1.
    EXPECT_EQ(steps, (std::vector<int>{16, 8, 4, 2, 1, 1}));

    Resize(1214, 750);
    ExpandHorizontally(V(), S(), m_Sink);
    EXPECT_TRUE(CompressHorizontally(V(), S(), m_Sink));
    EXPECT_EQ(V().m_nSamplesPerColumn, 21);  // back to Smax, not 32
    EXPECT_EQ(V().m_nStartSample, 0);

    // Near the end the compressed window ends on the last whole column.
    V().m_nMarkSample = {15000, 16000};
    ExpandHorizontally(V(), S(), m_Sink);
    CompressHorizontally(V(), S(), m_Sink);
    // 16384 − 21 × 780 = 4, so four samples fall off the left edge and the columns below count
    // from sample 4.
    EXPECT_EQ(V().m_nStartSample, 16384 - 21 * 780);
    EXPECT_EQ(V().m_nMarkColumn[0], (15000 - 4) / 21);

    Resize(944, 750);  // Smax = 32
    steps.clear();
    for (int i = 0; i < 5; ++i) {
        ExpandHorizontally(V(), S(), m_Sink);
        steps.push_back(V().m_nSamplesPerColumn);
    }
    // Smax is itself a power of two here, so the first expand must go strictly below it, to 16.
    EXPECT_EQ(steps, (std::vector<int>{16, 8, 4, 2, 1}));
}

TEST_F(ViewCommands, MarksPastTheTraceStopTheRepaint)
{
    V().m_nMarkSample = {1600, 20000};
    EXPECT_FALSE(ExpandHorizontally(V(), S(), m_Sink));
    EXPECT_FALSE(CompressHorizontally(V(), S(), m_Sink));
    V().m_nMarkSample = {17000, 20000};
    EXPECT_FALSE(CompressHorizontally(V(), S(), m_Sink));
    // The trace has 16384 samples. With only the second mark beyond it the message depends on the
    // direction, 22 or 23; once the active mark is beyond it too, compressing reports error 1
    // instead.
    EXPECT_EQ(m_Sink.Texts(), (std::vector<std::string>{"error 22", "error 23", "error 1"}));
}

TEST_F(ViewCommands, VerticalZoomCentresTheActiveMarksLevel)
{
    FillTrace(0, [](int) { return 20000; });
    Paint();  // fills the column levels the vertical zoom reads
    EXPECT_TRUE(ExpandVertically(V(), S(), m_Sink));
    EXPECT_EQ(V().m_nVerticalZoom, 1);
    EXPECT_EQ(V().m_nLevelOffset, 7500);  // 20000 − 25 / 2 × 1000

    FillTrace(0, [](int) { return 3000; });
    // The column levels still hold 20000 from the earlier paint, so the new trace must be painted
    // before zooming.
    Paint();
    V().m_nVerticalZoom = 2;
    EXPECT_TRUE(ExpandVertically(V(), S(), m_Sink));
    EXPECT_EQ(V().m_nVerticalZoom, 3);
    // Centring would give 3000 − 25 / 8 × 1000 = −125, but the offset stays at 0.
    EXPECT_EQ(V().m_nLevelOffset, 0);  // 3000 × 8 = 24000 fits

    // Steps run from 0 to 4. A command at either limit returns false, leaves the step alone and
    // sends no message.
    V().m_nVerticalZoom = 4;
    EXPECT_FALSE(ExpandVertically(V(), S(), m_Sink));
    EXPECT_EQ(V().m_nVerticalZoom, 4);
    EXPECT_TRUE(CompressVertically(V(), S(), m_Sink));
    EXPECT_EQ(V().m_nVerticalZoom, 3);
    V().m_nVerticalZoom = 0;
    EXPECT_FALSE(CompressVertically(V(), S(), m_Sink));
    EXPECT_TRUE(m_Sink.m_Messages.empty());
}

TEST_F(ViewCommands, VerticalZoomWithTheActiveMarkOffThePlotKeepsTheStep)
{
    V().m_nMarkColumn[0] = -1;
    EXPECT_FALSE(ExpandVertically(V(), S(), m_Sink));
    // False here does not mean unchanged: the step has already moved when centring fails, and a
    // message is sent.
    EXPECT_EQ(V().m_nVerticalZoom, 1);
    // Columns run from 0 to 779, so 780 is the first one past the right edge.
    V().m_nMarkColumn[0] = 780;
    EXPECT_FALSE(CompressVertically(V(), S(), m_Sink));
    EXPECT_EQ(V().m_nVerticalZoom, 0);
    EXPECT_EQ(m_Sink.Texts(), (std::vector<std::string>{"V-Zoom In Failed!", "V-Zoom Out Failed!"}));
}

TEST_F(ViewCommands, MoveUpDrawsTheTraceHigher)
{
    FillTrace(0, [](int) { return 25000; });
    // The surface lives only until the end of this statement, so the height is kept as a plain
    // int.
    const int before = Curves(*Paint())[0].points[0].y;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(MoveTraceUp(V()));
    // Each move shifts the offset by 1000, which is 1 dB, and moving up may take it below 0.
    EXPECT_EQ(V().m_nLevelOffset, -3000);
    // 25 dB shows 204 pixels above the baseline, 28 dB 229.
    EXPECT_EQ(before, 444 - 204);
    EXPECT_EQ(Curves(*Paint())[0].points[0].y, 444 - 229);
    EXPECT_TRUE(MoveTraceDown(V()));
    EXPECT_EQ(V().m_nLevelOffset, -2000);
}

TEST_F(ViewCommands, InitReturnsToTheFullView)
{
    ExpandHorizontally(V(), S(), m_Sink);
    ExpandHorizontally(V(), S(), m_Sink);
    V().m_nVerticalZoom = 2;
    V().m_nLevelOffset = 4000;
    EXPECT_TRUE(InitView(V(), S()));
    EXPECT_EQ(V().m_nSamplesPerColumn, 21);
    EXPECT_EQ(V().m_nStartSample, 0);
    EXPECT_EQ(V().m_nVerticalZoom, 0);
    EXPECT_EQ(V().m_nLevelOffset, 0);
    // Columns from P / N, not from Smax: 1600 × 780 / 16384 = 76.2, 6400 × 780 / 16384 = 304.7.
    EXPECT_EQ(V().m_nMarkColumn, (std::array<std::int32_t, 2>{76, 304}));
}

TEST_F(ViewCommands, ChangeWaveCyclesAndPlacesTheMarksOnTheNewWavesEvents)
{
    Load(2);
    S().m_nWaveWavelengthIndex = {6, 1, 0, 0};
    AddEvent(0, 1.0);
    AddEvent(0, 6.0);
    AddEvent(1, 0.5);
    AddEvent(1, 2.0);
    S().m_nCurWave = 1;
    // A nonzero row makes the reset to 0 visible below.
    V().m_nSelectedRow = 3;
    ExpandHorizontally(V(), S(), m_Sink);
    const int zoom = V().m_nSamplesPerColumn;

    EXPECT_TRUE(ChangeWave(V(), S(), m_Header));
    EXPECT_EQ(S().m_nCurWave, 0);
    EXPECT_EQ(S().m_nCurWavelengthIndex, 6);
    EXPECT_EQ(V().m_nSelectedRow, 0);
    // At 0.5 m per sample, 1 km and 6 km lie at samples 2000 and 12000.
    EXPECT_EQ(V().m_nMarkSample, (MarkSamples{2000, 12000}));
    EXPECT_TRUE(V().m_bShowEventMarks);
    EXPECT_EQ(V().m_nSamplesPerColumn, zoom);  // the view window stays

    EXPECT_TRUE(ChangeWave(V(), S(), m_Header));
    EXPECT_EQ(S().m_nCurWave, 1);
    EXPECT_EQ(S().m_nCurWavelengthIndex, 1);

    // Only the header's count drops while the store still holds two waves, so the refusal shows
    // that the header decides.
    m_Header.m_nWaveCount = 1;
    EXPECT_FALSE(ChangeWave(V(), S(), m_Header));
    EXPECT_EQ(S().m_nCurWave, 1);
}

}  // namespace
}  // namespace otdr::test
