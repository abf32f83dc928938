#include "view/TracePlot.h"

#include "ViewFixture.h"
#include "store/Units.h"
#include "view/LengthUnit.h"
#include "view/ViewState.h"

#include <gtest/gtest.h>

namespace otdr::test {
namespace {

using TracePlot = ViewFixture;

struct ResizeCase
{
    int clientWidth;
    int columns;
    int samplesPerColumn;
};

TEST_F(TracePlot, ResizeDividesTheTraceMostEvenlyIntoTheWidthBudget)
{
    // Wt = 800: 780 leaves 4 samples over; Wt = 530: 512 divides 16384; Wt = 529 is below 530.
    for (const ResizeCase c : {ResizeCase{1214, 780, 21}, ResizeCase{944, 512, 32}, ResizeCase{943, 512, 32}}) {
        SCOPED_TRACE(c.clientWidth);
        V().m_nSamplesPerColumn = 4;
        V().m_nStartSample = 900;
        V().m_nVerticalZoom = 3;
        V().m_nLevelOffset = 7000;
        Resize(c.clientWidth, 750);
        EXPECT_EQ(V().m_nColumnCount, c.columns);
        EXPECT_EQ(V().m_nFullSamplesPerColumn, c.samplesPerColumn);
        EXPECT_EQ(V().m_nSamplesPerColumn, c.samplesPerColumn);
        EXPECT_EQ(V().m_nStartSample, 0);
        EXPECT_EQ(V().m_nVerticalZoom, 0);
        EXPECT_EQ(V().m_nLevelOffset, 0);
        EXPECT_EQ(V().m_nMarkColumn[0], 1600 / c.samplesPerColumn);
        EXPECT_EQ(V().m_nMarkColumn[1], 6400 / c.samplesPerColumn);
        EXPECT_EQ(V().m_nMarkSample, (MarkSamples{1600, 6400}));
    }
    EXPECT_EQ(V().m_nPlotWidth, 943 - 374);
    EXPECT_EQ(V().m_nPlotHeight, 750 - 256);
}

TEST_F(TracePlot, LevelsAreDrawnAboveTheBaselineAndClampedToTheTop)
{
    Load(1);
    Resize(1214, 500);  // Ht = 159, baseline at y = 194
    ASSERT_EQ(LevelRangeHeight(V()), 159);
    FillTrace(0, [](int k) { return k == 100 ? 60000 : 25000; });
    EXPECT_EQ(LevelToHeight(V(), 25000), 79);

    const auto s = Paint();
    const auto curves = Curves(*s);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_EQ(curves[0].points.size(), static_cast<std::size_t>(TraceLength));
    EXPECT_EQ(curves[0].points[0], (Point{11, 194 - 79}));
    EXPECT_EQ(curves[0].points[100], (Point{11 + 100 / 21, 35}));
    // Every sample is drawn, also those right of the last column.
    EXPECT_EQ(curves[0].points[16383].x, 11 + 16383 / 21);
}

TEST_F(TracePlot, LaunchAndReceiveFibresAreGrey)
{
    Load(2);
    Resize(1214, 750);
    FillTrace(0, [](int) { return 30000; });
    FillTrace(1, [](int) { return 20000; });
    AddEvent(0, 0.0);
    AddEvent(0, 5.0);
    S().m_nLaunchFiberTime[0] = KmToTime(1.0, 1.468);
    S().m_nReceiveFiberTime[0] = KmToTime(1.0, 1.468);

    const auto curves = Curves(*Paint());
    // Per wave: grey 0..2000 (the 1 km launch at 0.5 m), own colour 2000..8000 (the last event
    // less the 1 km receive fibre), grey 8000..16383; the grey parts follow the current wave.
    ASSERT_EQ(curves.size(), 6u);
    for (int w = 0; w < 2; ++w) {
        const DrawOp* c = &curves[static_cast<std::size_t>(3 * w)];
        EXPECT_EQ(c[0].pen.color, FibreEndColor);
        EXPECT_EQ(c[0].points.size(), 2001u);
        EXPECT_EQ(c[1].pen.color, WaveColor(w));
        EXPECT_EQ(c[1].points.size(), 6001u);
        EXPECT_EQ(c[1].points.front().x, 11 + 2000 / 21);
        EXPECT_EQ(c[2].pen.color, FibreEndColor);
        EXPECT_EQ(c[2].points.size(), 16384u - 8000u);
    }
}

TEST_F(TracePlot, LaunchFibreLongerThanTheTraceIsIgnored)
{
    Load(1);
    Resize(1214, 750);
    FillTrace(0, [](int) { return 30000; });
    // 10 km at 0.5 m per sample is more than the 8.192 km of the trace.
    S().m_nLaunchFiberTime[0] = KmToTime(10.0, 1.468);

    const auto curves = Curves(*Paint());
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].pen.color, WaveColor(0));
    EXPECT_EQ(curves[0].points.size(), static_cast<std::size_t>(TraceLength));
    EXPECT_EQ(curves[0].points.front().x, 11);
}

TEST_F(TracePlot, MarkLettersMoveInsideNearTheAxis)
{
    Load(1);
    Resize(1214, 750);
    V().m_nMarkColumn = {3, 40};
    V().m_nActiveMark = 0;
    const auto s = Paint();
    const int hp = V().m_nPlotHeight;

    std::vector<DrawOp> letters;
    for (const DrawOp& op : s->OpsOfKind(DrawOp::Text)) {
        if (op.text == "A" || op.text == "B")
            letters.push_back(op);
    }
    ASSERT_EQ(letters.size(), 2u);
    // The inactive mark first, in black; the active one last, in red.
    EXPECT_EQ(letters[0].text, "B");
    EXPECT_EQ(letters[0].points[0], (Point{47, hp - 48}));
    EXPECT_EQ(letters[0].textColor, InactiveMarkColor);
    EXPECT_EQ(letters[1].text, "A");
    EXPECT_EQ(letters[1].points[0], (Point{14, hp - 48}));
    EXPECT_EQ(letters[1].textColor, ActiveMarkColor);
    EXPECT_TRUE(letters[1].transparentText);

    bool lineAtA = false;
    for (const DrawOp& op : s->OpsOfKind(DrawOp::Line)) {
        if (op.points == std::vector<Point>{{14, hp - 60}, {14, 55}})
            lineAtA = op.pen.color == ActiveMarkColor;
    }
    EXPECT_TRUE(lineAtA);
}

struct ScaleCase
{
    int unit;
    double dx;
    int samplesPerColumn;
    const char* text;
};

TEST(ScaleLabel, FollowsTheUnitAndTheSizeOfADivision)
{
    const ScaleCase cases[] = {
        {Km, 0.51056, 21, "536m/"},        // 536.09 m per division
        {Kft, 0.51056, 21, "1.76kft/"},    // 1758.8 ft
        {Mi, 0.51056, 21, "0.333110mi/"},  // 0.33311 mi
        {Km, 10.0, 25, "12.5km/"},         // 12500 m
        {Km, 2.5, 16, "2.00km/"},          // 2000 m
        {Km, 0.25, 1, "12.5m/"},
        {Km, 0.01, 1, "0.500m/"},
        {Kft, 0.01, 1, "1.64ft/"},
        {Kft, 0.001, 1, "0.164ft/"},  // below a foot the label stays in feet
        {Mi, 0.5, 80, "1.24274mi/"},  // 2000 m
    };
    for (const ScaleCase& c : cases)
        EXPECT_EQ(FormatScaleLabel(c.unit, c.dx, c.samplesPerColumn, 800), c.text) << c.dx << " " << c.unit;
    EXPECT_EQ(FormatLevelLabel(0), "5.0dB/");
    EXPECT_EQ(FormatLevelLabel(4), "0.3dB/");
}

TEST_F(TracePlot, BackgroundGridAxesAndLabelsFollowTheGeometry)
{
    Load(1, 0.51056);
    Resize(1214, 750);  // Wp 840, Hp 494, Wt 800, Ht 409
    FillTrace(0, [](int k) { return 40000 - k; });
    const auto s = Paint();
    const auto& ops = s->Ops();

    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops[0].kind, DrawOp::FilledRect);
    EXPECT_EQ(ops[0].rect, (Rect{0, 0, 840, 494}));
    EXPECT_EQ(ops[0].fill, PlotBackground);

    std::vector<std::vector<Point>> grid;
    std::vector<std::vector<Point>> axes;
    for (const DrawOp& op : s->OpsOfKind(DrawOp::Line)) {
        if (op.pen == Pen{PenStyle::Dash, 0, GridColor})
            grid.push_back(op.points);
        if (op.pen == Pen{PenStyle::Solid, 2, Black})
            axes.push_back(op.points);
    }
    std::vector<std::vector<Point>> expected;
    for (int i = 1; i <= 16; ++i)
        expected.push_back({{10 + 50 * i, 444}, {10 + 50 * i, 35}});
    for (int j = 0; j <= 10; ++j) {
        const int y = 444 - static_cast<int>(j * 40.9);
        expected.push_back({{10, y}, {810, y}});
    }
    EXPECT_EQ(grid, expected);
    EXPECT_EQ(axes, (std::vector<std::vector<Point>>{{{10, 464}, {10, 15}}, {{10, 464}, {820, 464}}}));

    const DrawOp* distance = FindText(*s, "536m/");
    ASSERT_NE(distance, nullptr);
    EXPECT_EQ(distance->points[0], (Point{775, 470}));
    EXPECT_EQ(distance->font, (Font{"Arial", 16, 550}));
    const DrawOp* level = FindText(*s, "5.0dB/");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->points[0], (Point{15, 15}));

    // Paint order: background before curves, curves before marks, read-outs after them.
    std::size_t firstCurve = 0;
    std::size_t readout = 0;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].kind == DrawOp::Polyline && firstCurve == 0)
            firstCurve = i;
        if (ops[i].text == "Loss(A-B):")
            readout = i;
    }
    EXPECT_GT(firstCurve, 0u);
    EXPECT_GT(readout, firstCurve);
}

TEST_F(TracePlot, KeptBackgroundFollowsZoomUnitAndSize)
{
    Load(1);
    Resize(1214, 750);
    const PlotBackgroundKey full = BackgroundKeyOf(S(), V());
    // Moving the trace or the marks leaves the background as it is.
    V().m_nLevelOffset = -3000;
    V().m_nMarkSample = {100, 200};
    EXPECT_EQ(BackgroundKeyOf(S(), V()), full);
    // The labels change with the horizontal and vertical zoom and the unit.
    V().m_nSamplesPerColumn = 16;
    EXPECT_FALSE(BackgroundKeyOf(S(), V()) == full);
    V().m_nSamplesPerColumn = 21;
    V().m_nVerticalZoom = 1;
    EXPECT_FALSE(BackgroundKeyOf(S(), V()) == full);
    V().m_nVerticalZoom = 0;
    S().m_nLengthUnit = Mi;
    EXPECT_FALSE(BackgroundKeyOf(S(), V()) == full);
    S().m_nLengthUnit = Km;
    Resize(1300, 750);
    EXPECT_FALSE(BackgroundKeyOf(S(), V()) == full);
}

TEST_F(TracePlot, WithoutWavesOnlyTheMarkLinesAndLettersAreDrawn)
{
    Resize(1214, 750);
    auto crosses = [](const RecordingSurface& s) {
        int n = 0;
        for (const DrawOp& op : s.OpsOfKind(DrawOp::Line)) {
            if (std::abs(op.points[1].x - op.points[0].x) == 12 && std::abs(op.points[1].y - op.points[0].y) == 12)
                ++n;
        }
        return n;
    };
    const auto empty = Paint();
    EXPECT_TRUE(Curves(*empty).empty());
    EXPECT_EQ(crosses(*empty), 0);
    EXPECT_NE(FindText(*empty, "A"), nullptr);
    EXPECT_NE(FindText(*empty, "B"), nullptr);
    EXPECT_TRUE(m_Sink.m_Messages.empty());

    Load(1);
    FillTrace(0, [](int) { return 30000; });
    const auto loaded = Paint();
    EXPECT_EQ(Curves(*loaded).size(), 1u);
    EXPECT_EQ(crosses(*loaded), 4);
}

TEST_F(TracePlot, CrossSitsOnTheColumnLevelOfTheCurrentWave)
{
    Load(2);
    Resize(1214, 750);
    FillTrace(0, [](int) { return 30000; });
    FillTrace(1, [](int) { return 20000; });
    S().m_nCurWave = 1;
    const auto s = Paint();
    // 20 dB at 409 pixels for 50 dB: 163 above the baseline at 444. A's column is 1600 / 21.
    const int x = 11 + 76;
    const int y = 444 - 163;
    bool found = false;
    for (const DrawOp& op : s->OpsOfKind(DrawOp::Line))
        found = found || op.points == std::vector<Point>{{x - 6, y - 6}, {x + 6, y + 6}};
    EXPECT_TRUE(found);
}

TEST_F(TracePlot, EventTrianglesCarryTheirNumbers)
{
    Load(1);
    Resize(1214, 750);
    FillTrace(0, [](int k) { return k < 9000 ? 30000 : 1000; });
    AddEvent(0, 0.0);
    AddEvent(0, 2.0);
    AddEvent(0, 4.5);  // sample 9000, down where the number goes above the triangle
    V().m_bShowEventMarks = true;
    const auto s = Paint();

    const auto triangles = s->OpsOfKind(DrawOp::Triangle);
    ASSERT_EQ(triangles.size(), 3u);
    const int high = 444 - 245;  // 30 dB: 409 × 30 / 50 = 245.4
    const int c1 = 4000 / 21;
    EXPECT_EQ(triangles[1].points,
              (std::vector<Point>{{11 + c1, high + 2}, {6 + c1, high + 12}, {16 + c1, high + 12}}));
    EXPECT_EQ(triangles[1].pen.color, EventMarkColor);
    EXPECT_EQ(triangles[1].brush, Brush::Solid(EventMarkColor));

    const auto numbers = BoxTextsIn(*s, EventNumberFont);
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[0].text, "0");
    EXPECT_EQ(numbers[1].text, "1");
    EXPECT_EQ(numbers[1].rect, (Rect{5 + c1, high + 12, 17 + c1, high + 26}));
    EXPECT_EQ(numbers[1].align, TextAlign::CentredTop);
    const int c2 = 9000 / 21;
    const int low = 444 - 8;  // 1 dB
    EXPECT_EQ(numbers[2].rect, (Rect{5 + c2, low - 12, 17 + c2, low + 2}));
    EXPECT_EQ(numbers[2].align, TextAlign::CentredBottom);
    EXPECT_EQ(numbers[2].textColor, Black);
    EXPECT_EQ(numbers[2].font, (Font{"Arial", 14, 550}));

    V().m_bShowEventMarks = false;
    EXPECT_TRUE(Paint()->OpsOfKind(DrawOp::Triangle).empty());
}

TEST_F(TracePlot, EventNumberingStartsAtTheEndOfTheLaunchFibre)
{
    Load(1);
    // No launch fibre, start event at 0: it is number 0.
    AddEvent(0, 0.0);
    AddEvent(0, 3.0);
    AddEvent(0, 6.0);
    EventNumbering numbering = NumberEvents(S());
    EXPECT_EQ(numbering.m_nFirst, 0);
    EXPECT_EQ(numbering.m_nLast, 3);

    // A 1 km launch fibre with an event at its end: that event is 0, the start goes unnumbered.
    S().m_nEventCount[0] = 0;
    AddEvent(0, 0.0);
    AddEvent(0, 1.0);
    AddEvent(0, 5.0);
    S().m_dLaunchFiberKm = 1.0;
    numbering = NumberEvents(S());
    EXPECT_FALSE(numbering.HasNumber(0));
    EXPECT_EQ(numbering.Number(1), 0);
    EXPECT_EQ(numbering.Number(2), 1);

    // Without an event at the launch end the first event past it is 1.
    S().m_fEventDistance[0][1] = 2.0f;
    EXPECT_EQ(NumberEvents(S()).Number(1), 1);

    // A 2 km receive fibre from the last event leaves the events inside it unnumbered.
    S().m_dLaunchFiberKm = 0;
    S().m_dReceiveFiberKm = 2.0;
    S().m_fEventDistance[0][1] = 4.0f;
    numbering = NumberEvents(S());
    EXPECT_EQ(numbering.m_nLast, 1);
    EXPECT_FALSE(numbering.HasNumber(1));
}

TEST_F(TracePlot, CurveFailuresAreToldOnceAndLeaveTheRestOfThePlot)
{
    Load(1);
    FillTrace(0, [](int) { return 30000; });

    Resize(925, 600);  // Wt = 511
    for (int i = 0; i < 2; ++i) {
        const auto s = Paint();
        EXPECT_TRUE(Curves(*s).empty());
        EXPECT_NE(FindText(*s, "Loss(A-B):"), nullptr);
        EXPECT_NE(FindText(*s, "A"), nullptr);
    }
    EXPECT_EQ(m_Sink.Texts(), (std::vector<std::string>{"Show Pixels >= 512\xEF\xBC\x81"}));

    Resize(1214, 750);
    EXPECT_EQ(Curves(*Paint()).size(), 1u);
    Resize(925, 600);
    Paint();
    Resize(3500, 750);  // Wt = 3086: wider than the column cache
    const auto wide = Paint();
    EXPECT_TRUE(Curves(*wide).empty());
    EXPECT_NE(FindText(*wide, "B"), nullptr);
    Paint();
    EXPECT_EQ(m_Sink.Texts(),
              (std::vector<std::string>{
                  "Show Pixels >= 512\xEF\xBC\x81", "Show Pixels >= 512\xEF\xBC\x81", "error pixel 2!"}));

    // A surface too small for a level range (not reachable through a resize of the window).
    Resize(1214, 750);
    V().m_nPlotHeight = 120;
    Paint();
    EXPECT_EQ(m_Sink.Texts().back(), "error pixel 1!");
}

TEST_F(TracePlot, NarrowPlotWithoutWavesTellsNothing)
{
    Resize(925, 600);
    Paint();
    EXPECT_TRUE(m_Sink.m_Messages.empty());
}

TEST_F(TracePlot, ClientAreaBelow900By500DrawsNothing)
{
    Load(1);
    Resize(899, 750);
    EXPECT_TRUE(Paint()->Ops().empty());
    Resize(1214, 499);
    EXPECT_TRUE(Paint()->Ops().empty());
    EXPECT_TRUE(m_Sink.m_Messages.empty());
}

}  // namespace
}  // namespace otdr::test
