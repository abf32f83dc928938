#include "report/ReportPage.h"

#include "platform/RecordingSurface.h"
#include "report/ReportDrawing.h"
#include "report/ReportFixture.h"
#include "report/ReportJob.h"
#include "view/ReadoutValues.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace otdr::test {
namespace {

// Device pixels of a length in millimetres on paper.
int Px(double mm, int dpi)
{
    return static_cast<int>(mm * dpi / 25.4);
}

std::vector<std::string> TextsOfPage(ReportJob& job, int page, int dpi = 96)
{
    RecordingSurface s = A4Surface(dpi);
    DrawReportPage(s, job, page);
    return s.Texts();
}

int Count(const std::vector<std::string>& texts, const std::string& text)
{
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

class ReportPageGeometry : public testing::TestWithParam<int>
{
};

TEST_P(ReportPageGeometry, BoxesRulesAndTextBoxesScaleWithTheResolution)
{
    const int dpi = GetParam();
    auto job = MakeReportJob(3);
    RecordingSurface s = A4Surface(dpi);
    DrawReportPage(s, *job, 1);

    // The trace box: 10..200 mm across, 73..157 mm down (rows 8.5 and 22.5 of 6 mm below 22 mm).
    const std::vector<DrawOp> polylines = s.OpsOfKind(DrawOp::Polyline);
    ASSERT_FALSE(polylines.empty());
    const std::vector<Point> outline = {{Px(10, dpi), Px(73, dpi)},
                                        {Px(10, dpi), Px(157, dpi)},
                                        {Px(200, dpi), Px(157, dpi)},
                                        {Px(200, dpi), Px(73, dpi)},
                                        {Px(10, dpi), Px(73, dpi)}};
    EXPECT_EQ(polylines[0].points, outline);

    const std::vector<DrawOp> texts = BoxTexts(s);
    const DrawOp* title = FindText(texts, "OTDR Test Report");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect, (Rect{0, Px(8, dpi), Px(210, dpi), Px(18, dpi)}));
    EXPECT_EQ(title->font.height, -static_cast<int>(std::lround(14.0 * dpi / 72)));
    EXPECT_EQ(title->font.face, ReportTitleFace);

    // Event table header: row 33 at 220..226 mm, the "No" column 10..16.65 mm.
    const DrawOp* no = FindText(texts, "No");
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(no->rect, (Rect{Px(10, dpi), Px(220, dpi), Px(16.65, dpi), Px(226, dpi)}));
    EXPECT_EQ(no->font.height, -static_cast<int>(std::lround(10.0 * dpi / 72)));
    EXPECT_EQ(no->font.face, ReportTextFace);

    // The test-condition cells start at the rule under the title, 22 mm, in rows of 6 mm.
    const DrawOp* file = FindText(texts, "File : route-1550.sor");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->rect, (Rect{Px(10, dpi), Px(22, dpi), Px(136.666, dpi), Px(28, dpi)}));

    // The two rules under the test conditions, 0.4 row apart.
    std::vector<int> fullRules;
    for (const DrawOp& line : s.OpsOfKind(DrawOp::Line)) {
        if (line.points[0].x == Px(10, dpi) && line.points[1].x == Px(200, dpi) && line.points[0].y == line.points[1].y)
            fullRules.push_back(line.points[0].y);
    }
    EXPECT_NE(std::find(fullRules.begin(), fullRules.end(), Px(64, dpi)), fullRules.end());
    EXPECT_NE(std::find(fullRules.begin(), fullRules.end(), Px(64, dpi) + static_cast<int>(0.4 * 6 * dpi / 25.4)),
              fullRules.end());

    // The footer of a one-page report: the report date right-aligned at 290.8 mm.
    const DrawOp* date = FindPrefix(texts, "Report Date \xEF\xBC\x9A");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->rect, (Rect{Px(10, dpi), Px(290.8, dpi), Px(200, dpi), Px(296.8, dpi)}));
    EXPECT_EQ(date->align, TextAlign::RightCentred);
}

TEST_P(ReportPageGeometry, PaperShortensTheRowsByTheFactor)
{
    const int dpi = GetParam();
    auto job = MakeReportJob(3);
    job->m_bToPrinter = 1;
    RecordingSurface s = A4Surface(dpi);
    DrawReportPage(s, *job, 1);
    const std::vector<DrawOp> polylines = s.OpsOfKind(DrawOp::Polyline);
    ASSERT_FALSE(polylines.empty());
    EXPECT_EQ(polylines[0].points[0], (Point{Px(10, dpi), Px(73 * 0.982, dpi)}));
    EXPECT_EQ(polylines[0].points[1], (Point{Px(10, dpi), Px(157 * 0.982, dpi)}));
}

INSTANTIATE_TEST_SUITE_P(Resolutions, ReportPageGeometry, testing::Values(96, 300, 600));

// Events are listed five on page 1 and 21 on each further page; every event row and every
// section between two events appears exactly once over all pages.
TEST(ReportPages, EventsSpreadOverThePagesTheCountGives)
{
    const struct
    {
        int events;
        int pages;
    } cases[] = {{0, 1}, {5, 1}, {6, 2}, {26, 2}, {27, 3}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.events);
        EXPECT_EQ(ReportPageCount(c.events), c.pages);
        auto job = MakeReportJob(c.events);
        int sections = 0;
        std::vector<std::string> numbers;
        for (int page = 1; page <= c.pages; ++page) {
            RecordingSurface s = A4Surface(96);
            DrawReportPage(s, *job, page);
            const std::vector<std::string> texts = s.Texts();
            sections += Count(texts, "Section");
            for (const DrawOp& op : BoxTexts(s)) {
                // The "No" column of the event rows (page 1 rows start at 226 mm, later ones lower).
                if (op.rect.left == Px(10, 96) && op.rect.right == Px(16.65, 96) && op.text != "No")
                    numbers.push_back(op.text);
            }
            const std::string footer =
                "Page " + std::to_string(page) + " / Total " + std::to_string(c.pages) + " Pages";
            EXPECT_EQ(Count(texts, footer), c.pages > 1 ? 1 : 0) << footer;
            const bool dated = HasText(s,
                                       "Report Date \xEF\xBC\x9A"
                                       "2026-12-13 18:04:05");
            EXPECT_EQ(dated, page == c.pages) << page;
        }
        EXPECT_EQ(sections, std::max(c.events - 1, 0));
        std::vector<std::string> expected;
        for (int i = 1; i <= c.events; ++i)
            expected.push_back(std::to_string(i));
        EXPECT_EQ(numbers, expected);
    }
}

TEST(ReportPages, SixEventsContinueWithTheSectionBeforeEventFive)
{
    auto job = MakeReportJob(6);
    RecordingSurface page1 = A4Surface(96);
    DrawReportPage(page1, *job, 1);
    // Page 1 closes its table under event 4: row 43 ends at 22 + 43 × 6 mm.
    bool closed = false;
    for (const DrawOp& line : page1.OpsOfKind(DrawOp::Line))
        closed = closed || (line.points[0].y == Px(280, 96) && line.points[1].x == Px(200, 96));
    EXPECT_TRUE(closed);

    RecordingSurface page2 = A4Surface(96);
    DrawReportPage(page2, *job, 2);
    std::vector<std::string> rows;
    for (const DrawOp& op : BoxTexts(page2)) {
        if (op.text == "Section" || op.text == "End")
            rows.push_back(op.text);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Section", "End"}));
    // Event 5 at 3 km, unrounded on later pages; its section 2.5..3 km.
    EXPECT_TRUE(HasText(page2, "3.0000"));
    EXPECT_TRUE(HasText(page2, "0.5000"));
    EXPECT_TRUE(HasText(page2, "Page 2 / Total 2 Pages"));
}

TEST(ReportPages, ReturnLossOfAClippedPeakIsABoundAndAPositiveOneIsFlagged)
{
    auto job = MakeReportJob(6);
    // Events 1 (non-reflective, page 1), 2 (reflective, page 1) and 5 (reflective, page 2) sit
    // on tops flat at the trace's highest level: the receiver clipped them.
    for (const int i : {1, 2, 5}) {
        const int p = job->m_nEventSample[static_cast<std::size_t>(i)];
        for (int k = 5; k < 15; ++k)
            job->m_Trace[0][static_cast<std::size_t>(p + k)] = 45000;
    }
    job->m_fReflectance[1] = -20.0f;
    job->m_fReflectance[2] = -20.0f;
    job->m_fReflectance[5] = -0.5f;
    job->m_fReflectance[3] = 3.5f;  // non-reflective, on page 1
    const std::vector<std::string> page1 = TextsOfPage(*job, 1);
    // Page 1 dashes the non-reflective events 1 and 3.
    EXPECT_EQ(Count(page1, "> -20.000"), 1);
    EXPECT_EQ(Count(page1, "3.500 !"), 0);
    const std::vector<std::string> page2 = TextsOfPage(*job, 2);
    EXPECT_EQ(Count(page2, "saturated"), 1);
    // As a reflective event, the positive value is printed as stated and flagged.
    job->m_nEventType[3] = 2;
    EXPECT_EQ(Count(TextsOfPage(*job, 1), "3.500 !"), 1);
}

TEST(ReportPages, ATraceWithoutEventsShowsZerosAndOnePage)
{
    auto job = MakeReportJob(0);
    RecordingSurface s = A4Surface(96);
    DrawReportPage(s, *job, 1);
    for (const char* text : {"Number: 0",
                             "Link Length: 0.000 km",
                             "Total Loss: 0.000 dB",
                             "Average Loss: 0.000 dB/km",
                             "Report Date \xEF\xBC\x9A"
                             "2026-12-13 18:04:05"})
        EXPECT_TRUE(HasText(s, text)) << text;
    EXPECT_EQ(s.OpsOfKind(DrawOp::Triangle).size(), 0u);
    // The table's closing rule right under the header, at row 34.
    bool rule = false;
    for (const DrawOp& line : s.OpsOfKind(DrawOp::Line))
        rule =
            rule
            || (line.points[0].y == Px(226, 96) && line.points[0].x == Px(10, 96) && line.points[1].x == Px(200, 96));
    EXPECT_TRUE(rule);
    for (const std::string& t : s.Texts())
        EXPECT_EQ(t.find("Page"), std::string::npos) << t;
}

TEST(ReportPages, KilofeetConvertTheLaunchFibreDistancesAndAttenuations)
{
    auto job = MakeReportJob(8);
    job->m_nUnit = 1;
    job->m_nLaunchLength = 2000;  // 0.2 km
    job->m_nRangeIndex = 4;
    const std::vector<std::string> page1 = TextsOfPage(*job, 1);
    EXPECT_EQ(Count(page1, "Launch Fiber : 0.6562 kft"), 1);
    EXPECT_EQ(Count(page1, "Dis(kft)"), 1);
    EXPECT_EQ(Count(page1, "Aver.-L(dB/kft)"), 1);
    EXPECT_EQ(Count(page1, "Range : 26 kft"), 1);
    EXPECT_EQ(Count(page1, "X:3kft/Div, Y:10.0dB/Div"), 1);
    // Event 4 at 2.5 km lies 2.3 km past the launch fibre; sections of 0.5 km at 0.2 dB/km.
    EXPECT_EQ(Count(page1, "7.5459"), 1);
    EXPECT_EQ(Count(page1, "1.6404"), 4);
    EXPECT_EQ(Count(page1, "0.061"), 4);
    const std::vector<std::string> page2 = TextsOfPage(*job, 2);
    EXPECT_EQ(Count(page2, "Dis(kft)"), 1);
    EXPECT_EQ(Count(page2, "9.1863"), 1);   // event 5 at 3 km
    EXPECT_EQ(Count(page2, "12.4672"), 1);  // event 7 at 4 km
}

TEST(ReportPages, AnEventAHairBeforeTheLaunchPointLiesAtZero)
{
    auto job = MakeReportJob(3);
    job->m_nLaunchLength = 2000;  // 0.2 km
    job->m_fEventDistance[1] = 0.19999f;
    const std::vector<std::string> page1 = TextsOfPage(*job, 1);
    EXPECT_EQ(Count(page1, "-0.0000"), 0);
    EXPECT_GE(Count(page1, "0.0000"), 1);
}

TEST(ReportPages, AnEventAtTheStartIsTypedStartAndNumberedZero)
{
    auto job = MakeReportJob(3);
    job->m_fEventDistance[0] = 0;
    job->m_nEventSample[0] = 0;
    RecordingSurface s = A4Surface(96);
    DrawReportPage(s, *job, 1);
    EXPECT_TRUE(HasText(s, "Start"));
    const std::vector<DrawOp> texts = BoxTexts(s);
    const DrawOp* zero = FindText(texts, "0");
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->font.face, ReportMarkFace);  // the number under its triangle
    std::vector<std::string> column;
    for (const DrawOp& op : texts) {
        if (op.rect.left == Px(10, 96) && op.rect.right == Px(16.65, 96) && op.text != "No")
            column.push_back(op.text);
    }
    EXPECT_EQ(column, (std::vector<std::string>{"0", "1", "2"}));
}

// The curves of each wave in drawing order, after the box outline and the grid.
std::vector<DrawOp> Curves(const RecordingSurface& s)
{
    std::vector<DrawOp> curves;
    for (const DrawOp& op : s.OpsOfKind(DrawOp::Polyline)) {
        if (op.points.size() > 5)
            curves.push_back(op);
    }
    return curves;
}

TEST(ReportPages, TheLaunchFibreIsGreyUnlessLongerThanTheTrace)
{
    auto job = MakeReportJob(4, 2);
    job->m_nLaunchLength = 20000;  // 2 km: samples 0..2000
    RecordingSurface s = A4Surface(96);
    DrawReportPage(s, *job, 1);
    std::vector<DrawOp> curves = Curves(s);
    ASSERT_EQ(curves.size(), 4u);  // launch part and fibre of each wave
    EXPECT_EQ(curves[0].pen.color, ReportFibreEndColor);
    EXPECT_EQ(curves[0].points.size(), 2001u);
    EXPECT_EQ(curves[1].pen.color, (Rgb{255, 0, 0}));
    EXPECT_EQ(curves[1].points.size(), 16384u - 2000u);
    EXPECT_EQ(curves[3].pen.color, (Rgb{0, 0, 255}));

    job->m_nLaunchLength = 200000;  // 20 km, longer than the 16.384 km trace
    RecordingSurface longer = A4Surface(96);
    DrawReportPage(longer, *job, 1);
    curves = Curves(longer);
    ASSERT_EQ(curves.size(), 2u);
    for (const DrawOp& c : curves) {
        EXPECT_EQ(c.points.size(), 16384u);  // every sample, none grey
        EXPECT_NE(c.pen.color, ReportFibreEndColor);
    }
}

TEST(ReportPages, ATraceAbove50DbIsDrawnInsideTheBox)
{
    // Levels of 62 dB falling to 45 dB: the box starts at 15 dB, as the plot's full view does,
    // instead of drawing the trace along its top edge.
    auto job = MakeReportJob(4);
    for (int k = 0; k < TraceLength; ++k)
        job->m_Trace[0][static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(62000 - k);
    RecordingSurface s = A4Surface(96);
    DrawReportPage(s, *job, 1);
    const std::vector<DrawOp> curves = Curves(s);
    ASSERT_FALSE(curves.empty());
    const int top = Px(73, 96);
    const int bottom = Px(157, 96);
    const int h = bottom - top - 1;
    const DrawOp& curve = curves.back();
    EXPECT_EQ(curve.points.front().y, bottom - static_cast<int>(47.0 * h / 50) - 1);
    EXPECT_EQ(curve.points.back().y, bottom - static_cast<int>((62000 - 16383 - 15000) * 0.001 * h / 50) - 1);
    std::size_t atTop = 0;
    for (const Point& p : curve.points)
        atTop += p.y <= top + 1 ? 1 : 0;
    EXPECT_EQ(atTop, 0u);
}

TEST(ReportPages, PaperIsBlackThePreviewInColour)
{
    auto job = MakeReportJob(4, 2);
    job->m_bToPrinter = 1;
    RecordingSurface s = A4Surface(300);
    DrawReportPage(s, *job, 1);
    for (const DrawOp& op : s.Ops()) {
        if (op.kind == DrawOp::Line && op.pen.style == PenStyle::Dot) {
            EXPECT_EQ(op.pen.color, ReportGridColor);
        } else if (op.kind == DrawOp::Line || op.kind == DrawOp::Polyline || op.kind == DrawOp::Triangle) {
            EXPECT_EQ(op.pen.color, Black);
        }
        if (op.kind == DrawOp::BoxText) {
            EXPECT_EQ(op.textColor, Black);
        }
    }
    EXPECT_EQ(s.OpsOfKind(DrawOp::Triangle).size(), 4u);
}

TEST(ReportPages, MarkAAtTheStartRecomputesTheLossAndLsa)
{
    auto job = MakeReportJob(4);
    job->m_nMarkSample = {0, 3000};
    job->m_dMarkDistance = {0, 3.0};
    job->m_dAbDistance = 3.0;
    const auto& trace = job->m_Trace[0];
    const std::uint16_t start = EstimateStartLevel(trace,
                                                   1550,
                                                   4,
                                                   std::span<const std::uint16_t>(job->m_nEventSample.data(), 4),
                                                   std::span<const float>(job->m_fCumulativeLoss.data(), 4),
                                                   1.0);
    const double loss = (start - trace[3000]) * 0.001;
    const double lsa = (start - (trace[3000] + trace[2999] + trace[2998]) / 3.0) * 0.001 / 3.0;
    RecordingSurface s = A4Surface(96);
    DrawReportPage(s, *job, 1);
    EXPECT_NEAR(job->m_dAbLoss, loss, 1e-9);
    EXPECT_NEAR(job->m_dAbLsa, lsa, 1e-9);
    char text[32];
    std::snprintf(text, sizeof text, "%.3f dB", loss);
    EXPECT_TRUE(HasText(s, text)) << text;

    // Mark B within the first 300 samples: the loss is recomputed, the LSA kept.
    auto near = MakeReportJob(4);
    near->m_nMarkSample = {0, 200};
    near->m_dAbDistance = 0.2;
    RecordingSurface s2 = A4Surface(96);
    DrawReportPage(s2, *near, 1);
    EXPECT_NEAR(near->m_dAbLoss, (start - near->m_Trace[0][200]) * 0.001, 1e-9);
    EXPECT_EQ(near->m_dAbLsa, 0.2);
}

TEST(ReportPages, ContinuationFootersSitAtThePaperHeightOfTheFirst)
{
    auto job = MakeReportJob(27);
    std::vector<int> tops;
    for (int page = 1; page <= 3; ++page) {
        RecordingSurface s = A4Surface(96);
        DrawReportPage(s, *job, page);
        const std::vector<DrawOp> texts = BoxTexts(s);
        const DrawOp* footer = FindText(texts, "Page " + std::to_string(page) + " / Total 3 Pages");
        ASSERT_NE(footer, nullptr) << page;
        tops.push_back(footer->rect.top);
        EXPECT_EQ(FindPrefix(texts, "Report Date") != nullptr, page == 3);
    }
    EXPECT_EQ(tops, (std::vector<int>{Px(290.8, 96), Px(290.8, 96), Px(290.8, 96)}));
}

TEST(ReportPages, AFilePastThePageTableOfALongListCountsItsOwnPages)
{
    auto record = MakeReportJob(8);
    record->m_nMode = 1;
    record->m_nFileCount = 600;
    record->m_nGroup = 600;
    record->m_nPageCount.fill(1);
    const std::vector<std::string> page1 = TextsOfPage(*record, 1);
    EXPECT_EQ(Count(page1, "Page 600(1) / Total 600 Pages"), 1);
    const std::vector<std::string> page2 = TextsOfPage(*record, 2);
    EXPECT_EQ(Count(page2, "Page 600(2) / Total 600 Pages"), 1);
    EXPECT_EQ(Count(page2,
                    "Report Date \xEF\xBC\x9A"
                    "2026-12-13 18:04:05"),
              1);
}

}  // namespace
}  // namespace otdr::test
