#include "view/PlotLabels.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace otdr::test {
namespace {

TEST(RoundStep, IsTheSmallestOneTwoOrFiveStepNotBelowTheAskedOne)
{
    const std::pair<double, double> cases[] = {
        {0.13, 0.2},
        {0.2, 0.2},
        {0.21, 0.5},
        {1, 1},
        {3, 5},
        {5.3, 10},
        {7, 10},
        {0.0009, 0.001},
        {0.3, 0.5},
        {26, 50},
        {11, 20},
    };
    for (const auto& [asked, step] : cases) {
        SCOPED_TRACE(asked);
        EXPECT_DOUBLE_EQ(RoundStep(asked), step);
    }
    EXPECT_DOUBLE_EQ(NextRoundStep(0.2), 0.5);
    EXPECT_DOUBLE_EQ(NextRoundStep(0.5), 1);
    EXPECT_DOUBLE_EQ(NextRoundStep(1), 2);
    // No number or no positive one: a step of 1 rather than a loop that never ends.
    EXPECT_DOUBLE_EQ(RoundStep(0), 1);
    EXPECT_DOUBLE_EQ(RoundStep(-3), 1);
}

TEST(TickValue, HasTheDecimalsOfItsStep)
{
    struct Case
    {
        double value;
        double step;
        const char* text;
    };

    const Case cases[] = {
        {2, 1, "2"},
        {15, 5, "15"},
        {0.5, 0.5, "0.5"},
        {1.2, 0.2, "1.2"},
        {0.05, 0.05, "0.05"},
        {-0.0, 0.1, "0.0"},
        {-1e-12, 0.5, "0.0"},
        {-1.5, 0.5, "-1.5"},
        {200, 100, "200"},
        {7.6000000001, 0.2, "7.6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTickValue(c.value, c.step), c.text) << c.value << " by " << c.step;
}

// Whether neighbouring labels of ticks keep gap pixels apart along the axis.
bool LabelsKeepApart(std::vector<AxisTick> ticks, const LabelExtent& extent, int gap, int low, int high)
{
    std::sort(ticks.begin(), ticks.end(), [](const AxisTick& a, const AxisTick& b) { return a.m_nPos < b.m_nPos; });
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const auto previous = LabelSpan(ticks[i - 1].m_nPos, extent(ticks[i - 1].m_strText), low, high);
        const auto next = LabelSpan(ticks[i].m_nPos, extent(ticks[i].m_strText), low, high);
        if (next.first - previous.second < gap)
            return false;
    }
    return true;
}

TEST(Ticks, TheSmallestRoundStepWhoseLabelsKeepApart)
{
    const LabelExtent width = [](std::string_view text) { return EstimateTextWidth(text, 13); };

    struct Case
    {
        double pixelsPerUnit;
        double high;
        double step;
    };

    // 1000 / 10.5: km at 0.5 m per sample and 21 samples per column; 1000 / 16: 32 per column;
    // a step of 0.2 km is 19 pixels there, less than a label "0.2" and its gap.
    const Case cases[] = {{1000 / 10.5, 8.19, 0.5}, {1000 / 16.0, 8.19, 0.5}, {1000 / 160.0, 81.9, 5}, {500, 1.6, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelsPerUnit);
        const AxisScale scale{11, 0, c.pixelsPerUnit, 0, c.high};
        double step = 0;
        const auto ticks = ChooseTicks(scale, width, 8, 0, 10000, "", step);
        EXPECT_DOUBLE_EQ(step, c.step);
        ASSERT_FALSE(ticks.empty());
        EXPECT_EQ(ticks.front().m_strText, FormatTickValue(0, c.step));
        EXPECT_TRUE(LabelsKeepApart(ticks, width, 8, 0, 10000));
        for (const AxisTick& t : ticks)
            EXPECT_EQ(t.m_nPos, scale.PositionOf(t.m_dValue));

        // The round step below would have let labels run into each other.
        double smaller = c.step / 2.5;
        if (RoundStep(smaller) != smaller)
            smaller = c.step / 2;
        std::vector<AxisTick> denser;
        for (double k = 0; k * smaller <= c.high; ++k)
            denser.push_back({scale.PositionOf(k * smaller), k * smaller, FormatTickValue(k * smaller, smaller)});
        EXPECT_FALSE(LabelsKeepApart(denser, width, 8, 0, 10000));
    }
}

TEST(Ticks, VerticalLabelsAndTheUnitOnTheLastLabel)
{
    // Levels grow upwards: 8.18 pixels per dB (409 pixels for 50 dB), labels 11 high, 6 apart.
    const AxisScale levels{444, 0, -409 / 50.0, 0, 50};
    double step = 0;
    const auto ticks = ChooseTicks(
        levels, [](std::string_view) { return 11; }, 6, 29, 450, "", step);
    EXPECT_DOUBLE_EQ(step, 5);
    ASSERT_EQ(ticks.size(), 11u);
    EXPECT_EQ(ticks.front().m_nPos, 444);
    EXPECT_EQ(ticks.back().m_nPos, 35);
    EXPECT_EQ(ticks.back().m_strText, "50");

    const AxisScale distances{11, 0, 1000 / 10.5, 0, 8.19};
    const auto withUnit = ChooseTicks(
        distances, [](std::string_view t) { return EstimateTextWidth(t, 13); }, 8, 12, 810, " km", step);
    ASSERT_FALSE(withUnit.empty());
    EXPECT_EQ(withUnit.back().m_strText, "8.0 km");
    EXPECT_EQ(withUnit[1].m_strText, "0.5");
}

TEST(Ticks, NothingToShowGivesNoTicks)
{
    double step = 1;
    const LabelExtent width = [](std::string_view) { return 10; };
    EXPECT_TRUE(ChooseTicks(AxisScale{0, 0, 0, 0, 10}, width, 8, 0, 100, "", step).empty());
    EXPECT_EQ(step, 0);
    EXPECT_TRUE(ChooseTicks(AxisScale{0, 0, 1, 10, 0}, width, 8, 0, 100, "", step).empty());
    // Between two round values: nothing to label.
    EXPECT_TRUE(ChooseTicks(AxisScale{0, 0.1, 10, 0.1, 0.2}, width, 8, 0, 100, "", step).empty());
}

TEST(Ticks, LabelsAtTheEndsMoveInside)
{
    EXPECT_EQ(LabelSpan(11, 18, 12, 810), (std::pair<int, int>{12, 30}));
    EXPECT_EQ(LabelSpan(805, 30, 12, 810), (std::pair<int, int>{780, 810}));
    EXPECT_EQ(LabelSpan(400, 20, 12, 810), (std::pair<int, int>{390, 410}));

    // A first label moved inside counts where it is drawn: here it would crowd the next one at
    // 0.5 km, so the step grows to 1 km.
    const AxisScale scale{11, 0, 1000 / 16.0, 0, 8.19};
    double step = 0;
    ChooseTicks(
        scale, [](std::string_view t) { return EstimateTextWidth(t, 13); }, 8, 12, 810, "", step);
    EXPECT_DOUBLE_EQ(step, 1);
}

TEST(ClipLine, KeepsThePartInsideTheBox)
{
    const Rect box{10, 35, 810, 444};

    struct Case
    {
        Point a, b;
        bool inside;
        Point ca, cb;
    };

    const Case cases[] = {
        {{100, 100}, {112, 112}, true, {100, 100}, {112, 112}},  // wholly inside
        {{100, 440}, {112, 452}, true, {100, 440}, {104, 444}},  // cut at the bottom edge
        {{4, 29}, {16, 41}, true, {10, 35}, {16, 41}},           // cut at the corner
        {{100, 450}, {112, 462}, false, {}, {}},                 // below the box
        {{805, 200}, {820, 200}, true, {805, 200}, {810, 200}},  // cut at the right edge
    };
    for (const Case& c : cases) {
        Point a = c.a;
        Point b = c.b;
        ASSERT_EQ(ClipLine(a, b, box), c.inside) << c.a.x << "," << c.a.y;
        if (c.inside) {
            EXPECT_EQ(a, c.ca);
            EXPECT_EQ(b, c.cb);
        }
    }
}

}  // namespace
}  // namespace otdr::test
