#include "ViewFixture.h"
#include "sor/LoadTraceFile.h"
#include "support/Samples.h"
#include "view/EventTable.h"
#include "view/TracePlot.h"
#include "view/ViewCommands.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace otdr::test {
namespace {

// A real file opened as the main window opens it, then one full paint: every operation is
// checked against the plot's rules, recomputed here from the loaded samples.
class SamplePaint : public ViewFixture, public testing::WithParamInterface<const char*>
{
protected:
    void Open(const std::string& path)
    {
        ResetWaveStore(S(), V().m_nMarkSample);
        Resize(1214, 750);
        auto files = std::make_unique<TraceFileState>();
        const std::size_t slash = path.find_last_of('/');
        ASSERT_TRUE(LoadTraceFile(path, path.substr(0, slash + 1), *files, S(), m_Sink));
        V().m_bTraceOpen = true;
        ApplyLoadedParams(*files, S(), V().m_nMarkSample);
        InitView(V(), S());
        FillEventTable(V(), S());
    }

    int Height(int level)
    {
        const double h = 409.0 * (level - V().m_nLevelOffset) * 0.001 / 50;
        return std::clamp(static_cast<int>(h), 0, 409);
    }
};

TEST_P(SamplePaint, OperationsFollowThePlotRules)
{
    Open(SorSamplePath(GetParam()));
    ASSERT_GE(S().m_nWaveCount, 1);
    const int n = S().m_nEventCount[0];
    ASSERT_GT(n, 1);
    const auto& data = S().m_pSamples[0];
    const auto s = Paint();
    EXPECT_TRUE(m_Sink.m_Messages.empty());

    // The grid: 16 dashed verticals and 11 dashed horizontals.
    int grid = 0;
    for (const DrawOp& op : s->OpsOfKind(DrawOp::Line))
        grid += op.pen == Pen{PenStyle::Dash, 0, GridColor} ? 1 : 0;
    EXPECT_EQ(grid, 27);

    // Every sample of the wave once, in order, at its column and clamped height; the curve
    // parts meet at the launch and receive ends.
    std::vector<Point> drawn;
    for (const DrawOp& op : Curves(*s)) {
        if (!drawn.empty() && op.points.front() == drawn.back())
            drawn.pop_back();
        drawn.insert(drawn.end(), op.points.begin(), op.points.end());
    }
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(TraceLength));
    for (int k = 0; k < TraceLength; ++k) {
        const Point expected{11 + k / 21, 444 - Height(data[k])};
        ASSERT_EQ(drawn[k], expected) << "sample " << k;
    }

    // The marks sit on the first and last events.
    EXPECT_EQ(V().m_nMarkSample[0], S().m_nEventIndex[0][0]);
    EXPECT_EQ(V().m_nMarkSample[1], S().m_nEventIndex[0][n - 1]);

    // One triangle under each event, numbered in order from the event that ends the launch
    // fibre; a number that has no room beside its neighbours is left out.
    const auto triangles = s->OpsOfKind(DrawOp::Triangle);
    const auto numbers = BoxTextsIn(*s, EventNumberFont);
    ASSERT_EQ(triangles.size(), static_cast<std::size_t>(n));
    const EventNumbering numbering = NumberEvents(S());
    std::size_t next = 0;
    for (int i = 0; i < n; ++i) {
        const int k = S().m_nEventIndex[0][i];
        const int c = k / 21;
        const int yc = 444 - Height(data[k]);
        EXPECT_EQ(triangles[i].points, (std::vector<Point>{{11 + c, yc + 2}, {6 + c, yc + 12}, {16 + c, yc + 12}}));
        if (numbering.HasNumber(i) && next < numbers.size()
            && numbers[next].text == std::to_string(numbering.Number(i))) {
            EXPECT_EQ(numbers[next].rect.left, 5 + c);
            ++next;
        }
    }
    EXPECT_EQ(next, numbers.size()) << "a number drawn out of order or at the wrong event";
    ExpectNoTextsOverlap(*s);

    // The labels of the whole-trace view.
    EXPECT_NE(FindText(*s, FormatScaleLabel(S().m_nLengthUnit, S().m_dSampleSpacing, 21, 800)), nullptr);
    EXPECT_NE(FindText(*s, "5.0dB/"), nullptr);
    EXPECT_NE(FindText(*s, "Loss(A-B):"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Makers,
                         SamplePaint,
                         testing::Values("lakeosoyoos__KANLAN439_1550.sor",
                                         "moosler__JDSU_MTS6000_1550_G.sor",
                                         "diolan12__yokogawa.sor",
                                         "JamesHarrison__example1-noyes-ofl280.sor"),
                         [](const testing::TestParamInfo<const char*>& p) { return TestName(p.param); });

using SampleLabels = SamplePaint;

TEST_F(SampleLabels, LabelsOfALongTrace)
{
    Open(SorSamplePath("lakeosoyoos__KANLAN439_1550.sor"));
    const auto s = Paint();
    EXPECT_NE(FindText(*s, "8.96km/"), nullptr);
    EXPECT_EQ(S().m_nEventCount[0], 18);
    EXPECT_EQ(BoxTextsIn(*s, EventNumberFont).size(), 18u);
}

using HighTraces = SamplePaint;

// Traces whose levels lie above the 50 dB of the full height were drawn as a flat line along
// the top; the full view now shows them whole.
TEST_P(HighTraces, AreDrawnInsideTheLevelRange)
{
    Open(SorSamplePath(GetParam()));
    const auto& data = S().m_pSamples[0];
    const int highest = *std::max_element(data.begin(), data.end());
    ASSERT_GT(highest, 50000);
    EXPECT_EQ(V().m_nLevelOffset % 5000, 0);
    EXPECT_LE(highest - V().m_nLevelOffset, 50000);
    EXPECT_GT(highest - V().m_nLevelOffset, 45000);  // no more than one division spare at the top

    std::size_t atTop = 0;
    std::size_t points = 0;
    for (const DrawOp& op : Curves(*Paint())) {
        points += op.points.size();
        atTop += static_cast<std::size_t>(
            std::count_if(op.points.begin(), op.points.end(), [](const Point& p) { return p.y == 35; }));
    }
    ASSERT_GT(points, 0u);
    EXPECT_LT(atTop * 100, points) << atTop << " of " << points << " points on the top edge";
}

INSTANTIATE_TEST_SUITE_P(AboveFiftyDb,
                         HighTraces,
                         testing::Values("sid5432__M200_Sample_005_S13.sor",
                                         "Ravskij__Based OTDR.sor",
                                         "Ravskij__RFG1550НМ_2.sor"),
                         [](const testing::TestParamInfo<const char*>& p) { return TestName(p.param); });

}  // namespace
}  // namespace otdr::test
