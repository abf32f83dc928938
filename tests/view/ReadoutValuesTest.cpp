#include "view/ReadoutValues.h"

#include "ViewFixture.h"
#include "view/LengthUnit.h"

#include <cmath>
#include <gtest/gtest.h>

namespace otdr::test {
namespace {

class Readouts : public ViewFixture
{
protected:
    void SetUp() override
    {
        Load(1, 0.5);
        Resize(1214, 750);  // plot 840 × 494: t = (840 − 560) / 6 = 46
    }

    void Compute(std::uint32_t a, std::uint32_t b)
    {
        V().m_nMarkSample = {a, b};
        ComputeReadoutValues(S(), V(), m_Readouts);
    }

    // The read-out texts as drawn, by position.
    std::string TextAt(const RecordingSurface& s, Point p)
    {
        for (const DrawOp& op : s.OpsOfKind(DrawOp::Text)) {
            if (op.points[0] == p)
                return op.text;
        }
        return "<none>";
    }

    // The values of the line above the grid, by their place in it: 0 loss, 1 mode value, 2
    // distance. They stand after their labels, where the labels leave room.
    std::string ValueAt(const RecordingSurface& s, int index)
    {
        int i = 0;
        for (const DrawOp& op : s.OpsOfKind(DrawOp::Text)) {
            if (op.points[0].y == 12 && i++ == index)
                return op.text;
        }
        return "<none>";
    }

    std::unique_ptr<RecordingSurface> Draw()
    {
        auto s = std::make_unique<RecordingSurface>(840, 494);
        DrawReadouts(*s, S(), V(), m_Readouts);
        return s;
    }

    static constexpr int LossValue = 0;
    static constexpr Point ModeLabel{3 * 46 + 235, 13};
    static constexpr int ModeValue = 1;
    static constexpr int DistanceValue = 2;
    static constexpr Point ActiveMark{20, 494 - 24};
};

TEST_F(Readouts, DistanceBetweenTheMarksInEachUnit)
{
    FillTrace(0, [](int k) { return 40000 - k; });
    Compute(1000, 3000);
    EXPECT_FLOAT_EQ(m_Readouts.m_fDistAB, 1.0f);
    EXPECT_FLOAT_EQ(m_Readouts.m_fDistA, 0.5f);
    EXPECT_FLOAT_EQ(m_Readouts.m_fDistB, 1.5f);
    EXPECT_EQ(ValueAt(*Draw(), DistanceValue), "1.00000 km");
    EXPECT_EQ(TextAt(*Draw(), ActiveMark), "A: 0.50000 km");
    // The other mark's position follows, in the colour of its line.
    const auto drawn = Draw();
    const DrawOp* other = FindText(*drawn, "B: 1.50000 km");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->points[0].y, 494 - 24);
    EXPECT_GT(other->points[0].x, 20 + EstimateTextWidth("A: 0.50000 km", 16));
    EXPECT_EQ(other->textColor, InactiveMarkColor);
    S().m_nLengthUnit = Mi;
    EXPECT_EQ(ValueAt(*Draw(), DistanceValue), "0.62137 mi");
    S().m_nLengthUnit = Kft;
    V().m_nActiveMark = 1;
    S().m_dLaunchFiberKm = 0.25;  // the active mark's position counts from the launch fibre's end
    EXPECT_EQ(ValueAt(*Draw(), DistanceValue), "3.28083 kft");
    EXPECT_EQ(TextAt(*Draw(), ActiveMark), "B: 4.10104 kft");
    EXPECT_NE(FindText(*Draw(), "A: 0.82021 kft"), nullptr);
    // Level difference 2.000 dB over 1 km of a trace falling 1 level step per 0.5 m sample.
    EXPECT_NEAR(m_Readouts.m_dLossAB, 2.0, 1e-9);
    EXPECT_NEAR(m_Readouts.m_dAverageLoss, 2.0, 1e-4);
    EXPECT_EQ(ValueAt(*Draw(), LossValue), "2.000 dB");
}

TEST_F(Readouts, MarksTogetherShowZeros)
{
    FillTrace(0, [](int k) { return 40000 - k; });
    Compute(5000, 5000);
    EXPECT_EQ(m_Readouts.m_fDistAB, 0.0f);
    EXPECT_EQ(m_Readouts.m_dLossAB, 0.0);
    EXPECT_EQ(m_Readouts.m_dAverageLoss, 0.0);
    EXPECT_EQ(m_Readouts.m_dEventLoss, 0.0);
    EXPECT_EQ(m_Readouts.m_dReturnLoss, 0.0);
    const auto s = Draw();
    EXPECT_EQ(ValueAt(*s, LossValue), "0.000 dB");
    EXPECT_EQ(ValueAt(*s, ModeValue), "0.000 dB/km");
    EXPECT_EQ(ValueAt(*s, DistanceValue), "0.00000 km");
}

TEST_F(Readouts, MarkAAtTheStartUsesTheStartLevelEstimate)
{
    // A launch pulse over the first samples, then a fibre losing one level step per sample.
    FillTrace(0, [](int k) { return 40000 - k; });
    S().m_pSamples[0][0] = 45000;
    S().m_pSamples[0][1] = 44000;
    S().m_pSamples[0][3] = 43000;
    // base = (45000 + 44000 + 43000) / 3; the peak bounds it at 45000.
    Compute(0, 1000);
    EXPECT_DOUBLE_EQ(m_Readouts.m_dLevelA, 44.0);
    EXPECT_DOUBLE_EQ(m_Readouts.m_dLevelB, 39.0);
    // Two-point loss from the start level to the 3-sample mean at B: (44000 − 39001) / 0.5 km.
    EXPECT_NEAR(m_Readouts.m_dAverageLoss, 4.999 / 0.5, 1e-4);

    // With B = 2 the level at B is data[2] alone.
    Compute(0, 2);
    EXPECT_NEAR(m_Readouts.m_dAverageLoss, (44000 - 39998) / 0.001 * 0.001, 1e-2);
}

TEST_F(Readouts, EventLossFitsOnTheFibreSideOfEachMark)
{
    // Before sample 100 the trace is flat at a level that is no part of the fibre line.
    FillTrace(0, [](int k) { return k < 100 ? 30000 : 50000 - k; });
    // A = 100 < 128: the line at A is fitted over 100..228, which lies on the fibre line, as
    // does the line after B. The gap between them is 0.
    Compute(100, 5000);
    EXPECT_NEAR(m_Readouts.m_dEventLoss, 0.0, 1e-3);

    // B = 16300: B + 128 is past the trace, so the line at B is fitted over 16172..16300.
    FillTrace(0, [](int k) { return k < 2000 ? 42000 : (k <= 16300 ? 40000 : 10000); });
    Compute(1000, 16300);
    EXPECT_NEAR(m_Readouts.m_dEventLoss, 2.0, 1e-3);
}

TEST_F(Readouts, EventLossBeyondThreeDbIsReplacedExceptAt850Nm)
{
    FillTrace(0, [](int k) { return k <= 1000 ? 44200 : 40000; });
    S().m_nCurWavelengthIndex = 10;  // 850 nm
    Compute(1000, 3000);
    EXPECT_NEAR(m_Readouts.m_dEventLoss, 4.2, 1e-6);
    S().m_nReadoutMode = 1;
    EXPECT_EQ(ValueAt(*Draw(), ModeValue), "4.200 dB");

    // At 1550 nm: level difference less 2000 samples × 0.5 m of 0.19 dB/km.
    S().m_nCurWavelengthIndex = 6;
    Compute(1000, 3000);
    EXPECT_NEAR(m_Readouts.m_dEventLoss, 4.2 - 0.19, 1e-9);
}

TEST_F(Readouts, ModeValueAndLabels)
{
    struct Case
    {
        int mode;
        int unit;
        double value;
        const char* label;
        const char* text;
    };

    const Case cases[] = {
        {0, Km, 0.35, "Average-L:", "0.350 dB/km"},
        {0, Kft, 0.35, "Average-L:", "0.107 dB/kft"},
        {0, Mi, 0.35, "Average-L:", "0.563 dB/mi"},
        {1, Km, 15.0, "  Event-L:", "15.000 dB"},
        {1, Km, -2.0, "  Event-L:", "-2.000 dB"},
        {1, Km, 16.0, "  Event-L:", "----"},
        {1, Km, -2.5, "  Event-L:", "----"},
        {2, Km, -41.25, "Reflect-L:", "-41.250 dB"},
    };
    for (const Case& c : cases) {
        S().m_nReadoutMode = static_cast<std::uint16_t>(c.mode);
        S().m_nLengthUnit = static_cast<std::uint16_t>(c.unit);
        m_Readouts.m_dAverageLoss = c.value;
        m_Readouts.m_dEventLoss = c.value;
        m_Readouts.m_dReturnLoss = c.value;
        const auto s = Draw();
        EXPECT_EQ(TextAt(*s, ModeLabel), c.label);
        EXPECT_EQ(ValueAt(*s, ModeValue), c.text) << c.mode << " " << c.value;
    }
}

TEST_F(Readouts, LayoutOfTheReadoutLine)
{
    S().m_nCurWave = 2;
    const auto s = Draw();
    EXPECT_EQ(TextAt(*s, Point{46 + 85, 13}), "Loss(A-B):");
    EXPECT_EQ(TextAt(*s, Point{5 * 46 + 415, 13}), "Dis(A-B):");
    const auto swatch = s->OpsOfKind(DrawOp::FilledRect);
    ASSERT_EQ(swatch.size(), 1u);
    EXPECT_EQ(swatch[0].rect, (Rect{840 - 138 - 260, 470, 840 - 138 - 230, 484}));
    EXPECT_EQ(swatch[0].fill, WaveColor(2));
    const DrawOp* number = FindText(*s, "3");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->points[0], (Point{840 - 138 - 225, 470}));
    EXPECT_EQ(number->textColor, Black);
    EXPECT_EQ(number->font, (Font{"Arial", 15, 650}));
    const DrawOp* label = FindText(*s, "Loss(A-B):");
    EXPECT_EQ(label->textColor, (Rgb{0, 128, 255}));
    const DrawOp* value = FindText(*s, "0.000 dB");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->textColor, (Rgb{255, 128, 0}));
    EXPECT_EQ(value->font, (Font{"Arial", 16, 650}));
}

TEST_F(Readouts, TextsOfTheReadoutLinesNeverRunIntoEachOther)
{
    // Wide values in the widest mode text, on a narrow plot (t = 0), wider ones and the widest;
    // the values move right of their labels where needed and close up where the row is short.
    m_Readouts.m_dLossAB = -12.345;
    m_Readouts.m_dAverageLoss = -123.456;
    m_Readouts.m_fDistAB = 123.45678f;
    m_Readouts.m_fDistA = 1.5f;
    m_Readouts.m_fDistB = 124.95678f;
    for (const int clientWidth : {1000, 1100, 1214, 2000}) {
        SCOPED_TRACE(clientWidth);
        Resize(clientWidth, 750);
        const auto s = Draw();
        ExpectNoTextsOverlap(*s);
        EXPECT_NE(FindText(*s, "-123.456 dB/km"), nullptr);
        EXPECT_NE(FindText(*s, "123.45678 km"), nullptr);
        EXPECT_NE(FindText(*s, "B: 124.95678 km"), nullptr);
        const DrawOp* distance = FindText(*s, "123.45678 km");
        ASSERT_NE(distance, nullptr);
        EXPECT_LE(distance->points[0].x + EstimateTextWidth(distance->text, 16), V().m_nPlotWidth);
        // The level-per-division label shares the row.
        RecordingSurface both(V().m_nPlotWidth, V().m_nPlotHeight);
        DrawPlotBackground(both, S(), V());
        DrawReadouts(both, S(), V(), m_Readouts);
        ExpectNoTextsOverlap(both);
    }
}

TEST_F(Readouts, ReturnLossCoefficientsOfTheTwoForms)
{
    FillTrace(0, [](int k) { return k == 3000 ? 45000 : 30000; });
    S().m_nPulseWidth = 100;
    // Rise 15 dB: r = 10^3 − 1; 10 lg 100 + 10 lg 999 − C.
    const double base = 20 + 10 * std::log10(999.0);
    const auto trace = std::span<const std::uint16_t>(S().m_pSamples[0]);

    S().m_nCurWavelengthIndex = 1;  // 1310 nm
    const double window1310 = ComputeReturnLoss(S(), 3000, 1000);
    const double file1310 = ComputeReturnLoss(trace, 1310, 100, 3000, 1000);
    EXPECT_NEAR(window1310, base - 81.7, 1e-9);
    EXPECT_NEAR(file1310 - window1310, 1.4, 1e-9);

    S().m_nCurWavelengthIndex = 6;  // 1550 nm
    EXPECT_NEAR(ComputeReturnLoss(S(), 3000, 1000), ComputeReturnLoss(trace, 1550, 100, 3000, 1000), 1e-12);
    EXPECT_NEAR(ComputeReturnLoss(trace, 1600, 100, 3000, 1000), base - 81.7, 1e-9);

    // Marks in the wrong order, past the trace, or a fall instead of a rise: 0.
    EXPECT_EQ(ComputeReturnLoss(S(), 1000, 3000), 0.0);
    EXPECT_EQ(ComputeReturnLoss(S(), 16384, 1000), 0.0);
    EXPECT_EQ(ComputeReturnLoss(S(), 3001, 3000), 0.0);

    // No rise at all leaves the pulse term alone.
    EXPECT_NEAR(ComputeReturnLoss(S(), 2000, 1000), 20 - 80.3, 1e-9);

    // A pulse width of 0: the window writes 1 back, the file form computes with 1 and writes nothing.
    S().m_nPulseWidth = 0;
    EXPECT_NEAR(ComputeReturnLoss(S(), 3000, 1000), 10 * std::log10(999.0) - 80.3, 1e-9);
    EXPECT_EQ(S().m_nPulseWidth, 1);
    EXPECT_NEAR(ComputeReturnLoss(trace, 1550, 0, 3000, 1000), 10 * std::log10(999.0) - 80.3, 1e-9);
}

TEST_F(Readouts, ReadoutLineFit)
{
    FillTrace(0, [](int k) { return 40000 - k; });
    // One level step per 0.5 m sample is 2 dB/km, falling.
    FitReadoutLine(S(), m_Readouts, 3000, 1000);
    EXPECT_NEAR(m_Readouts.m_fFitSlope, -2.0f, 1e-5);
    EXPECT_NEAR(m_Readouts.m_fFitIntercept, 40000.0f, 0.05f);
    const LineFit fit = FitReadoutLine(std::span<const std::uint16_t>(S().m_pSamples[0]), 1000, 3000, 0.5);
    EXPECT_EQ(fit.m_fSlope, m_Readouts.m_fFitSlope);
    EXPECT_EQ(fit.m_fOffset, m_Readouts.m_fFitIntercept);

    for (const auto& [s, e] : {std::pair{500u, 500u}, std::pair{16384u, 100u}, std::pair{100u, 16384u}}) {
        FitReadoutLine(S(), m_Readouts, s, e);
        EXPECT_EQ(m_Readouts.m_fFitSlope, 0.0f);
        EXPECT_EQ(m_Readouts.m_fFitIntercept, 0.0f);
    }
}

TEST(StartLevel, EstimateFromBaseEventsNoiseAndPeak)
{
    std::vector<std::uint16_t> data(TraceLength);
    const std::uint16_t noEvents[1] = {0};
    const float noLoss[1] = {0};
    auto estimate = [&](int nm, int events, std::uint16_t sample, float loss, double dx) {
        const std::uint16_t samples[1] = {sample};
        const float losses[1] = {loss};
        return events == 0 ? EstimateStartLevel(data, nm, 0, noEvents, noLoss, dx)
                           : EstimateStartLevel(data, nm, 1, samples, losses, dx);
    };

    for (int k = 0; k < TraceLength; ++k)
        data[k] = static_cast<std::uint16_t>(40000 - k);
    data[0] = 45000;
    data[1] = 44000;
    data[3] = 43000;
    EXPECT_EQ(estimate(1550, 0, 0, 0, 0.5), 44000);  // (45000 + 44000 + 43000) / 3
    // The level before the last event plus its cumulative loss: (32002 + 32001 + 32000) / 3 + 3500.
    EXPECT_EQ(estimate(1550, 1, 8000, 3.5f, 0.5), 35501);
    // Never above the peak plus the fibre loss before the knee (sample 5): 45000.
    EXPECT_EQ(estimate(1550, 1, 8000, 20.0f, 0.5), 45000);

    // A low noise tail raises a lower estimate to 6/5 of the noise.
    std::fill(data.begin(), data.end(), 3000);
    EXPECT_EQ(estimate(1550, 0, 0, 0, 0.5), 3600);

    // The bound past 16 bits stays at the top of the scale instead of wrapping round to 10664.
    std::fill(data.begin(), data.end(), 65000);
    EXPECT_EQ(estimate(1310, 0, 0, 0, 4.0), 65000);
}

}  // namespace
}  // namespace otdr::test
