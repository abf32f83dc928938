#include "view/TracePlot.h"

#include "ViewFixture.h"
#include "store/Units.h"
#include "view/LengthUnit.h"
#include "view/PlotLabels.h"
#include "view/ViewCommands.h"
#include "view/ViewState.h"

#include <algorithm>
#include <cmath>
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

// The texts of the tick labels in one font, in drawing order.
std::vector<std::string> TickTexts(const RecordingSurface& s, const Font& font)
{
    std::vector<std::string> texts;
    for (const DrawOp& op : BoxTextsIn(s, font))
        texts.push_back(op.text);
    return texts;
}

// Whether a black tick line from a to b was drawn.
bool HasTickLine(const RecordingSurface& s, Point a, Point b)
{
    for (const DrawOp& op : s.OpsOfKind(DrawOp::Line)) {
        if (op.points == std::vector<Point>{a, b} && op.pen == Pen{PenStyle::Solid, 1, Black})
            return true;
    }
    return false;
}

struct DistanceTickCase
{
    const char* name;
    int clientWidth;
    int clientHeight;
    int unit;
    double launchKm;
    std::vector<std::string> texts;
    double kmPerStep;  // the step in km, to place the ticks
    double firstKm;    // the first tick's value in km, from the launch fibre's end
};

TEST_F(TracePlot, DistanceTicksAtRoundStepsOfTheUnit)
{
    auto steps = [](double from, double step, int count, const char* unit, int decimals) {
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i)
            texts.push_back(FormatTickValue(from + i * step, decimals == 0 ? 1.0 : 0.5));
        texts.back() += unit;
        return texts;
    };
    // dx = 0.5 m: the trace is 8.19 km long.
    const DistanceTickCase cases[] = {
        // 10.5 m per column: 0.5 km is 48 pixels, 0.2 km too few for a label and its gap.
        {"km", 1214, 750, Km, 0, steps(0, 0.5, 17, " km", 1), 0.5, 0},
        // 16 m per column: the first label, moved clear of the level axis, crowds 0.5 km.
        {"small", 926, 500, Km, 0, steps(0, 1, 9, " km", 0), 1, 0},
        {"miles", 1214, 750, Mi, 0, steps(0, 0.5, 11, " mi", 1), 0.5 * KmPerMile, 0},
        // Counted from the launch fibre's end, as the mark positions are shown.
        {"launch", 1214, 750, Km, 1.0, steps(-1, 0.5, 17, " km", 1), 0.5, -1},
    };
    for (const DistanceTickCase& c : cases) {
        SCOPED_TRACE(c.name);
        Load(1);
        FillTrace(0, [](int) { return 30000; });
        S().m_nLengthUnit = static_cast<std::uint16_t>(c.unit);
        S().m_dLaunchFiberKm = c.launchKm;
        Resize(c.clientWidth, c.clientHeight);
        V().m_nMarkColumn = {5000, 5000};  // out of sight, so that no letter covers a label
        const auto s = Paint();
        const auto texts = TickTexts(*s, DistanceTickFont);
        EXPECT_EQ(texts, c.texts);
        const int hp = V().m_nPlotHeight;
        const double columnsPerKm = 1000 / (0.5 * V().m_nSamplesPerColumn);
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            const double km = c.firstKm + static_cast<double>(i) * c.kmPerStep + c.launchKm;
            const int x = 11 + static_cast<int>(std::lround(km * columnsPerKm));
            EXPECT_TRUE(HasTickLine(*s, {x, hp - 29}, {x, hp - 25})) << c.texts[i] << " at " << x;
        }
        ExpectNoTextsOverlap(*s);
    }
}

struct LevelTickCase
{
    int clientHeight;
    int verticalZoom;
    int levelOffset;
    double first;  // dB
    double step;
    int count;
};

TEST_F(TracePlot, LevelTicksAtRoundStepsRightOfTheGrid)
{
    const LevelTickCase cases[] = {
        {750, 0, 0, 0, 5, 11},         // 8.2 pixels per dB: 5 dB, on the grid lines
        {500, 0, 0, 0, 10, 6},         // 3.2 pixels per dB
        {750, 4, 7500, 7.6, 0.2, 16},  // 7.5 .. 10.625 dB at 131 pixels per dB
        {750, 0, 15000, 15, 5, 11},    // a high trace's view: 15 .. 65 dB
        {750, 0, -3000, 0, 5, 10},     // moved up 3 dB: -3 .. 47 dB
    };
    for (const LevelTickCase& c : cases) {
        SCOPED_TRACE(c.clientHeight * 100 + c.verticalZoom);
        Load(1);
        FillTrace(0, [](int) { return 30000; });
        Resize(1214, c.clientHeight);
        V().m_nVerticalZoom = c.verticalZoom;
        V().m_nLevelOffset = c.levelOffset;
        const auto s = Paint();
        const auto texts = TickTexts(*s, LevelTickFont);
        ASSERT_EQ(texts.size(), static_cast<std::size_t>(c.count));
        const double pixelsPerDb = LevelRangeHeight(V()) * std::ldexp(1.0, c.verticalZoom) / 50;
        for (int i = 0; i < c.count; ++i) {
            const double db = c.first + i * c.step;
            EXPECT_EQ(texts[static_cast<std::size_t>(i)], FormatTickValue(db, c.step));
            const int y = static_cast<int>(std::lround(BaselineY(V()) - (db - c.levelOffset * 0.001) * pixelsPerDb));
            const int x = V().m_nPlotWidth - 30;
            EXPECT_TRUE(HasTickLine(*s, {x, y}, {x + 4, y})) << db << " dB at " << y;
        }
        ExpectNoTextsOverlap(*s);
    }
}

TEST_F(TracePlot, WithoutWavesNoTicks)
{
    Resize(1214, 750);
    const auto s = Paint();
    EXPECT_TRUE(TickTexts(*s, DistanceTickFont).empty());
    EXPECT_TRUE(TickTexts(*s, LevelTickFont).empty());
}

TEST_F(TracePlot, CurveAndCrossesStayInsideTheGrid)
{
    Load(2);
    FillTrace(0, [](int k) { return k % 7 == 0 ? 60000 : 30000; });
    FillTrace(1, [](int) { return 0; });
    // Wt = 1000, but 16 samples per column put the last sample at column 1023.
    Resize(1414, 750);
    ASSERT_GT(ViewPointCount(S()) / V().m_nSamplesPerColumn, TraceWidth(V()));
    const Rect grid{10, 35, V().m_nPlotWidth - 30, BaselineY(V())};
    auto inside = [&grid](Point p) {
        return p.x >= grid.left && p.x <= grid.right && p.y >= grid.top && p.y <= grid.bottom;
    };

    const auto s = Paint();
    const auto curves = Curves(*s);
    ASSERT_EQ(curves.size(), 2u);
    for (const DrawOp& c : curves) {
        for (const Point& p : c.points)
            ASSERT_TRUE(inside(p)) << p.x << "," << p.y;
        EXPECT_EQ(c.points.back().x, 10 + TraceWidth(V()));  // the last column of the width budget
    }

    // Crosses on the current wave at 0 dB with the trace moved 5 dB down (below the baseline),
    // then wave 0 with 50 dB almost at the top.
    V().m_nMarkColumn = {100, 300};
    for (const int wave : {1, 0}) {
        S().m_nCurWave = static_cast<std::uint16_t>(wave);
        V().m_nLevelOffset = wave == 1 ? 5000 : 0;
        FillTrace(0, [](int) { return 49900; });
        const auto marks = Paint();
        int lines = 0;
        for (const DrawOp& op : marks->OpsOfKind(DrawOp::Line)) {
            // The crosses' lines run at 45 degrees, unlike the arrow heads.
            const int dx = op.points[1].x - op.points[0].x;
            const int dy = op.points[1].y - op.points[0].y;
            if (dx == 0 || std::abs(dx) != std::abs(dy))
                continue;
            ++lines;
            EXPECT_TRUE(inside(op.points[0]) && inside(op.points[1]))
                << op.points[0].x << "," << op.points[0].y << " " << op.points[1].x << "," << op.points[1].y;
        }
        // Below the baseline nothing of the crosses is left; near the top, their lower halves.
        EXPECT_EQ(lines, wave == 1 ? 0 : 4);
    }
}

struct LetterCase
{
    int colA;
    int colB;
    int active;
    int xA;
    int xB;
};

TEST_F(TracePlot, MarkLettersStepAsideWhenTheyWouldTouch)
{
    // Letters 11 pixels wide ("A" at 16 high); the active one stays at its place.
    const LetterCase cases[] = {
        {100, 101, 0, 107, 119},  // B steps right
        {100, 101, 1, 96, 108},   // A steps left
        {0, 0, 1, 23, 11},        // no room left of the axis: A goes right
        {3, 40, 0, 14, 47},       // apart: both at their places
    };
    Load(1);
    FillTrace(0, [](int) { return 30000; });
    Resize(1214, 750);
    for (const LetterCase& c : cases) {
        SCOPED_TRACE(c.colA * 1000 + c.colB);
        V().m_nMarkColumn = {c.colA, c.colB};
        V().m_nActiveMark = static_cast<std::uint16_t>(c.active);
        const auto s = Paint();
        const DrawOp* a = FindText(*s, "A");
        const DrawOp* b = FindText(*s, "B");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->points[0], (Point{c.xA, V().m_nPlotHeight - 48}));
        EXPECT_EQ(b->points[0], (Point{c.xB, V().m_nPlotHeight - 48}));
        ExpectNoTextsOverlap(*s);
    }
}

TEST_F(TracePlot, EventNumbersTakeTheOtherSideOrAreLeftOut)
{
    Load(1);
    Resize(1214, 750);
    V().m_nMarkColumn = {5000, 5000};
    V().m_bShowEventMarks = true;

    // Three events in neighbouring columns 190, 191, 192 high on the trace: the first number
    // below its triangle, the second above, the third has no room left.
    FillTrace(0, [](int) { return 30000; });
    for (const double km : {2.0, 2.0105, 2.021})
        AddEvent(0, km);
    auto s = Paint();
    auto numbers = BoxTextsIn(*s, EventNumberFont);
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0].text, "1");
    EXPECT_EQ(numbers[0].align, TextAlign::CentredTop);
    EXPECT_EQ(numbers[1].text, "2");
    EXPECT_EQ(numbers[1].align, TextAlign::CentredBottom);
    EXPECT_EQ(numbers[1].rect.left, 5 + 191);
    EXPECT_EQ(s->OpsOfKind(DrawOp::Triangle).size(), 3u);
    ExpectNoTextsOverlap(*s);

    // An event 22 pixels above the baseline under mark A: its number below the triangle would
    // run into the letter, so it goes above.
    S().m_nEventCount[0] = 0;
    AddEvent(0, 2.0);
    FillTrace(0, [](int) { return 2690; });  // 409 × 2.69 / 50 = 22.004 pixels
    V().m_nMarkColumn = {190, 5000};
    s = Paint();
    numbers = BoxTextsIn(*s, EventNumberFont);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].align, TextAlign::CentredBottom);
    EXPECT_EQ(numbers[0].rect, (Rect{5 + 190, 422 - 12, 17 + 190, 422 + 2}));
    ExpectNoTextsOverlap(*s);
}

TEST_F(TracePlot, DistanceLabelUnderAMarkLetterIsLeftOut)
{
    Load(1);
    FillTrace(0, [](int) { return 30000; });
    Resize(1214, 750);
    // The 1 km tick at column 95 (x = 106); A's letter at x = 102.
    V().m_nMarkColumn = {95, 5000};
    const auto s = Paint();
    const auto texts = TickTexts(*s, DistanceTickFont);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "1.0"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "0.5"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "1.5"), 1);
    EXPECT_TRUE(HasTickLine(*s, {106, V().m_nPlotHeight - 29}, {106, V().m_nPlotHeight - 25}));
    ExpectNoTextsOverlap(*s);
}

TEST_F(TracePlot, TracesAbove50DbAreBroughtIntoTheFullView)
{
    struct Case
    {
        int highest;
        int offset;
    };

    const Case cases[] = {{30000, 0}, {50000, 0}, {50001, 5000}, {64000, 15000}, {65535, 20000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highest);
        Load(2);
        FillTrace(0, [](int) { return 20000; });
        FillTrace(1, [&c](int k) { return k == 700 ? c.highest : 20000; });  // the highest of all waves counts
        EXPECT_EQ(FullViewLevelOffset(S()), c.offset);
    }

    // Init goes to the offset of the full view, a resize back to it after a move.
    Load(1);
    FillTrace(0, [](int k) { return k < 8000 ? 62000 : 45000; });
    Resize(1214, 750);
    InitView(V(), S());
    EXPECT_EQ(V().m_nLevelOffset, 15000);
    MoveTraceUp(V());
    EXPECT_EQ(V().m_nLevelOffset, 14000);
    Resize(1100, 700);
    EXPECT_EQ(V().m_nLevelOffset, 15000);

    // The curve no longer lies along the top edge: 62 dB is drawn 47 dB above the baseline.
    const auto curves = Curves(*Paint());
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].points[0].y, BaselineY(V()) - LevelToHeight(V(), 62000));
    EXPECT_GT(curves[0].points[0].y, 35);
}

}  // namespace
}  // namespace otdr::test
