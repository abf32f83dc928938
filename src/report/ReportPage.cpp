#include "report/ReportPage.h"

#include "report/ReportDrawing.h"
#include "report/ReportJob.h"
#include "view/LengthUnit.h"
#include "view/ReflectanceText.h"
#include "view/TextFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace otdr {

namespace {

constexpr std::array<double, 6> TableColumnFractions = {0.035, 0.19, 0.33, 0.52, 0.69, 0.885};

// Edges of the event table's seven columns.
std::array<int, 8> TableColumns(const PageFrame& f)
{
    std::array<int, 8> c{};
    c[0] = f.l;
    for (std::size_t i = 0; i < TableColumnFractions.size(); ++i)
        c[i + 1] = static_cast<int>(f.L + TableColumnFractions[i] * f.W);
    c[7] = f.rt;
    return c;
}

using RowCells = std::array<std::string, 7>;

void DrawTableRow(Surface& surface, const PageFrame& f, double row, const RowCells& cells)
{
    const std::array<int, 8> c = TableColumns(f);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!cells[i].empty())
            surface.DrawTextInBox(Rect{c[i], f.Row(row), c[i + 1], f.Row(row + 1)}, cells[i], TextAlign::Centred);
    }
}

// The cells of event i. On page 1 the distance is rounded to 4 decimals and the return loss of a
// non-reflective event or a gain is dashed; later pages print both as they are.
RowCells EventCells(const ReportJob& job, const EventNumbering& numbering, double ref, int i, bool firstPage)
{
    const auto k = static_cast<std::size_t>(i);
    const int unit = ReportUnit(job);
    const int count = ReportEventCount(job);
    const bool numbered = numbering.HasNumber(i);
    RowCells cells;
    if (numbered)
        cells[0] = StrPrintf("%d", numbering.Number(i));
    if (i == 0 && job.m_fEventDistance[k] == 0)
        cells[1] = "Start";
    else if (i + 1 < count)
        cells[1] = EventTypeName(job.m_nEventType[k]);
    else
        cells[1] = "End";
    double distance = KmToUnit(job.m_fEventDistance[k] - LaunchKm(job), unit);
    // An event a hair before the end of the launch fibre lies at 0, not at "-0.0000".
    if (std::fabs(distance) < 0.00005)
        distance = 0;
    if (firstPage) {
        const double rounded = std::trunc(distance * 10000 + (distance >= 0 ? 0.5 : -0.5)) * 0.0001;
        cells[2] = StrPrintf("%.4f", rounded);
    } else {
        cells[2] = StrPrintf(distance >= 100 ? "%.3f" : "%.4f", distance);
    }
    const float loss = job.m_fEventLoss[k];
    cells[4] = i + 1 == count || loss > 20 || loss <= -20 ? "----" : StrPrintf("%.3f", loss);
    const float reflectance = job.m_fReflectance[k];
    const bool plausible = reflectance > -100 && reflectance <= 100;
    const bool reflective = job.m_nEventType[k] != 0 && job.m_nEventType[k] != 1;
    if (plausible && (reflective || !firstPage)) {
        const ReflectancePeak peak{
            job.m_Trace[static_cast<std::size_t>(std::clamp(job.m_nCurrentWave, 0, MaxWaves - 1))],
            job.m_nEventSample[k],
            job.m_nPulseWidth,
            job.m_dSpacing,
            reflective};
        cells[5] = QualifiedReflectanceText(peak, reflectance).value_or(StrPrintf("%.3f", reflectance));
    } else {
        cells[5] = "----";
    }
    if (numbered)
        cells[6] = StrPrintf("%.3f", job.m_fCumulativeLoss[k] - ref);
    return cells;
}

// The cells of the section between events prev and next. Its link loss adds to the cumulative
// loss of prev; whether it is printed depends on numberedEvent (prev on page 1, next later).
RowCells
SectionCells(const ReportJob& job, const EventNumbering& numbering, double ref, int prev, int next, int numberedEvent)
{
    const int unit = ReportUnit(job);
    const auto p = static_cast<std::size_t>(prev);
    const auto n = static_cast<std::size_t>(next);
    const double lengthKm = job.m_fEventDistance[n] - job.m_fEventDistance[p];
    const double att = job.m_fAttenuation[n];
    const double sectionLoss = std::trunc(lengthKm * 10000 + 0.5) * 0.0001 * std::trunc(att * 1000 + 0.5) * 0.001;
    RowCells cells;
    cells[1] = "Section";
    cells[2] = StrPrintf("%.4f", KmToUnit(lengthKm, unit));
    cells[3] = StrPrintf("%.3f", DbPerKmToUnit(att, unit));
    cells[4] = StrPrintf("%.3f", sectionLoss);
    if (numbering.HasNumber(numberedEvent))
        cells[6] = StrPrintf("%.3f", job.m_fCumulativeLoss[p] - ref + sectionLoss);
    return cells;
}

void DrawEventTableHeader(Surface& surface, const PageFrame& f, double row, int unit)
{
    const char* u = UnitName(unit);
    DrawTableRow(surface,
                 f,
                 row,
                 {"No",
                  "Type",
                  StrPrintf("Dis(%s)", u),
                  StrPrintf("Aver.-L(dB/%s)", u),
                  "Event-L(dB)",
                  "Return-L(dB)",
                  "Link-L(dB)"});
}

void DrawFooterTexts(Surface& surface, const Rect& box, const std::string& pageText, const ReportJob* dateOf)
{
    if (!pageText.empty())
        surface.DrawTextInBox(box, pageText, TextAlign::Centred);
    if (dateOf != nullptr)
        surface.DrawTextInBox(
            box, "Report Date \xEF\xBC\x9A" + FormatReportDate(dateOf->m_ReportDate), TextAlign::RightCentred);
}

// Pages of the report: its group's entry; a file past the page-count table, in a long print
// list, counts its own.
int PagesOfReport(const ReportJob& job)
{
    if (job.m_nGroup > MaxPageGroups)
        return ReportPageCount(ReportEventCount(job));
    return GroupPageCount(job, job.m_nGroup);
}

void DrawTestConditions(Surface& surface, const ReportJob& job, const PageFrame& f)
{
    const int x1 = static_cast<int>(f.L + f.W / 3);
    const int x2 = static_cast<int>(f.L + 2 * f.W / 3);
    const int unit = ReportUnit(job);
    auto cell = [&](int row, int left, int right, const std::string& text) {
        surface.DrawTextInBox(Rect{left, f.Row(row), right, f.Row(row + 1)}, text, TextAlign::LeftCentred);
    };
    auto lengthText = [&](double km) { return StrPrintf("%.4f %s", KmToUnit(km, unit), UnitName(unit)); };
    cell(0, f.l, x2, "File : " + job.m_szFileName);
    cell(0, x2, f.rt, "Test Date : " + FormatReportDate(job.m_TestDate));
    cell(1, f.l, x1, "Cable : " + job.m_szCableId);
    cell(1, x1, x2, "Start Postion : " + job.m_szStartPosition);
    cell(1, x2, f.rt, "Launch Fiber : " + lengthText(LaunchKm(job)));
    cell(2, f.l, x1, "Fiber : " + job.m_szFiberId);
    cell(2, x1, x2, "End Postion : " + job.m_szEndPosition);
    cell(2, x2, f.rt, "Receive Fiber : " + lengthText(ReceiveKm(job)));
    cell(3, f.l, x1, "Operator : " + job.m_szOperator);
    cell(3, x1, x2, "Fiber Type : " + FiberTypeName(job.m_nFiberType, false));
    cell(3, x2, f.rt, "Device Name : " + job.m_szDeviceName);
    cell(4, f.l, x1, "Wave : " + WavelengthText(job));
    cell(4, x1, x2, "Range : " + RangeText(job));
    cell(4, x2, f.rt, StrPrintf("Pulse : %d ns", job.m_nPulseWidth));
    cell(5, f.l, x1, "Test Mode : " + TestModeName(job.m_nTestMode));
    cell(5, x1, x2, StrPrintf("Average Times : %d", job.m_nAverageCount));
    cell(5, x2, f.rt, StrPrintf("Ior : %.5f", job.m_fIor));
    cell(6, f.l, x1, StrPrintf("End Threshold : %.2f", job.m_fEndThreshold));
    cell(6, x1, x2, StrPrintf("Non-Reflection Threshold : %.2f", job.m_fNonReflectiveThreshold));
    cell(6, x2, f.rt, StrPrintf("Reflection Threshold : %.2f", job.m_fReflectiveThreshold));
}

// The event nearest to a mark (the first of equal distance); its loss when it lies within 500
// samples and is not the last event.
std::string NearestEventLoss(const ReportJob& job, int markSample)
{
    const int count = ReportEventCount(job);
    int best = -1;
    int bound = TraceLength;
    for (int i = 0; i < count; ++i) {
        const int d = std::abs(job.m_nEventSample[static_cast<std::size_t>(i)] - markSample);
        if (d < bound) {
            bound = d;
            best = i;
        }
    }
    if (best < 0 || bound >= 500 || best == count - 1)
        return "  ----  ";
    return StrPrintf("%.3f dB", job.m_fEventLoss[static_cast<std::size_t>(best)]);
}

void DrawAbBlocks(Surface& surface, ReportJob& job, const PageFrame& f)
{
    RecomputeAbFromStart(job, false);
    const int unit = ReportUnit(job);
    const int e = static_cast<int>(f.R + f.L) / 15;
    const int al = f.l + e;
    const int ar = f.m - e;
    const int bl2 = f.m + e;
    const int br2 = f.rt - e;
    surface.DrawTextInBox(Rect{f.l, f.Row(22.5), f.m, f.Row(23.5)}, "A-B Segment Information", TextAlign::Centred);
    surface.DrawTextInBox(Rect{f.m, f.Row(22.5), f.rt, f.Row(23.5)}, "A/B Points Information", TextAlign::Centred);
    for (double row : {23.5, 28.5}) {
        DrawRule(surface, al, ar, f.Row(row));
        DrawRule(surface, bl2, br2, f.Row(row));
    }

    const double average = job.m_dAbDistance > 0 ? job.m_dAbLoss / job.m_dAbDistance : 0;
    const double launch = LaunchKm(job);
    const std::array<std::array<std::string, 4>, 5> rows = {{
        {"Distance(A-B):",
         DistanceText(job.m_dAbDistance, unit, 5),
         "A Postion:",
         DistanceText(job.m_dMarkDistance[0] - launch, unit, 5)},
        {"Loss(A-B):",
         StrPrintf("%.3f dB", job.m_dAbLoss),
         "B Postion:",
         DistanceText(job.m_dMarkDistance[1] - launch, unit, 5)},
        {"A-B Average Loss:",
         job.m_dAbDistance > 0 ? AttenuationText(average, unit, "--------") : "--------",
         "A Event IL:",
         NearestEventLoss(job, job.m_nMarkSample[0])},
        {"LSA Average Loss:",
         AttenuationText(job.m_dAbLsa, unit, "--------"),
         "B Event IL:",
         NearestEventLoss(job, job.m_nMarkSample[1])},
        {"------", "------", "  ----  ", "  ----  "},
    }};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const int top = f.Row(23.5 + static_cast<double>(k));
        const int bottom = f.Row(24.5 + static_cast<double>(k));
        surface.DrawTextInBox(Rect{al, top, ar, bottom}, rows[k][0], TextAlign::LeftCentred);
        surface.DrawTextInBox(Rect{al, top, ar, bottom}, rows[k][1], TextAlign::RightCentred);
        surface.DrawTextInBox(Rect{bl2, top, br2, bottom}, rows[k][2], TextAlign::LeftCentred);
        surface.DrawTextInBox(Rect{bl2, top, br2, bottom}, rows[k][3], TextAlign::RightCentred);
    }
}

void DrawFiberLink(Surface& surface, const ReportJob& job, const PageFrame& f, const EventNumbering& numbering)
{
    const int unit = ReportUnit(job);
    DrawRule(surface, f.l, f.rt, f.Row(29));
    surface.DrawTextInBox(Rect{f.l, f.Row(29.3), f.rt, f.Row(30.3)}, "Fiber Link Information", TextAlign::Centred);
    const LinkValues v = ComputeLinkValues(job, numbering);
    const int top = f.Row(30.5);
    const int bottom = f.Row(31.5);
    const int q1 = static_cast<int>(f.L + 0.25 * f.W);
    const int q15 = static_cast<int>(f.L + 0.15 * f.W);
    const int q4 = static_cast<int>(0.4 * (f.R + f.L));
    const int q75 = static_cast<int>(f.L + 0.75 * f.W);
    surface.DrawTextInBox(Rect{f.l, top, q1, bottom}, StrPrintf("Number: %d", v.m_nNumber), TextAlign::LeftCentred);
    surface.DrawTextInBox(Rect{q15, top, q4, bottom}, "Link Length: " + v.m_strLength, TextAlign::Centred);
    surface.DrawTextInBox(
        Rect{q4, top, q75, bottom}, StrPrintf("Total Loss: %.3f dB", v.m_dTotalLoss), TextAlign::Centred);
    const std::string average = v.m_bHasAverage ? StrPrintf("%.3f dB/%s", v.m_dAverage, UnitName(unit)) : std::string();
    surface.DrawTextInBox(Rect{q75, top, f.rt, bottom}, "Average Loss: " + average, TextAlign::RightCentred);
}

void DrawFirstPage(Surface& surface, ReportJob& job)
{
    const PageFrame f = MakePageFrame(surface, job.m_bToPrinter != 0, true);
    ClearReportPage(surface, f);
    DrawReportTitle(surface, f);
    surface.SetFont(ReportTextFont(surface));
    DrawRule(surface, f.l, f.rt, f.Row(0));
    DrawTestConditions(surface, job, f);
    DrawRule(surface, f.l, f.rt, f.Row(7));
    DrawRule(surface, f.l, f.rt, f.Row(7) + static_cast<int>(0.4 * f.r));
    surface.DrawTextInBox(Rect{f.l, f.Row(7.5), f.m, f.Row(8.5)}, "Test Trace", TextAlign::LeftCentred);
    surface.DrawTextInBox(Rect{f.m, f.Row(7.5), f.rt, f.Row(8.5)}, ScaleText(job), TextAlign::RightCentred);

    DrawTraceBox(surface, job, Rect{f.l, f.Row(8.5), f.rt, f.Row(22.5)}, f.W / 718);

    surface.SetFont(ReportTextFont(surface));
    surface.SetTextColor(Black);
    surface.SetPen(Pen{PenStyle::Solid, 1, Black});
    DrawAbBlocks(surface, job, f);
    const EventNumbering numbering = NumberReportEvents(job);
    DrawFiberLink(surface, job, f, numbering);

    DrawRule(surface, f.l, f.rt, f.Row(31.5));
    std::string title = "Event Table";
    if (job.m_nWaveCount >= 2)
        title +=
            StrPrintf("(%d nm)", job.m_nWavelength[static_cast<std::size_t>(std::clamp(job.m_nCurrentWave, 0, 3))]);
    surface.DrawTextInBox(Rect{f.l, f.Row(31.9), f.rt, f.Row(32.9)}, title, TextAlign::Centred);
    const int unit = ReportUnit(job);
    DrawEventTableHeader(surface, f, 33, unit);

    const double ref = ReferenceLoss(job, numbering);
    const int count = ReportEventCount(job);
    const int shown = std::min(count, 5);
    for (int i = 0; i < shown; ++i) {
        DrawTableRow(surface, f, 34 + 2 * i, EventCells(job, numbering, ref, i, true));
        if (i + 1 < shown)
            DrawTableRow(surface, f, 35 + 2 * i, SectionCells(job, numbering, ref, i, i + 1, i));
    }
    if (count <= 9)
        DrawRule(surface, f.l, f.rt, shown == 0 ? f.Row(34) : f.Row(35 + 2 * (shown - 1)));

    const int pages = PagesOfReport(job);
    std::string pageText;
    if (job.m_nMode == 0 && pages > 1)
        pageText = StrPrintf("Page %d / Total %d Pages", 1, pages);
    else if (job.m_nMode == 1)
        pageText = pages > 1 ? StrPrintf("Page %d(%d) / Total %d Pages", job.m_nGroup, 1, job.m_nFileCount)
                             : StrPrintf("Page %d / Total %d Pages", job.m_nGroup, job.m_nFileCount);
    DrawFooterTexts(surface, Rect{f.l, f.Row(44.8), f.rt, f.Row(45.8)}, pageText, pages == 1 ? &job : nullptr);
}

void DrawContinuationPage(Surface& surface, const ReportJob& job, int page)
{
    const PageFrame f = MakePageFrame(surface, job.m_bToPrinter != 0, false);
    ClearReportPage(surface, f);
    surface.SetFont(ReportTextFont(surface));
    DrawRule(surface, f.l, f.rt, f.Row(0));
    DrawEventTableHeader(surface, f, 0, ReportUnit(job));

    const EventNumbering numbering = NumberReportEvents(job);
    const double ref = ReferenceLoss(job, numbering);
    const int first = 21 * page - 37;
    const int rows = std::clamp(ReportEventCount(job) - first, 0, 21);
    for (int i = 0; i < rows; ++i) {
        const int k = first + i;
        DrawTableRow(surface, f, 1 + 2 * i, SectionCells(job, numbering, ref, k - 1, k, k));
        DrawTableRow(surface, f, 2 + 2 * i, EventCells(job, numbering, ref, k, false));
    }
    DrawRule(surface, f.l, f.rt, rows == 0 ? f.Row(1) : f.Row(3 + 2 * (rows - 1)));

    const int pages = PagesOfReport(job);
    const std::string pageText = job.m_nMode == 1
                                     ? StrPrintf("Page %d(%d) / Total %d Pages", job.m_nGroup, page, job.m_nFileCount)
                                     : StrPrintf("Page %d / Total %d Pages", page, pages);
    DrawFooterTexts(surface, Rect{f.l, f.Row(45.3), f.rt, f.Row(46.3)}, pageText, page == pages ? &job : nullptr);
}

}  // namespace

void DrawReportPage(Surface& surface, ReportJob& job, int page)
{
    if (page <= 1)
        DrawFirstPage(surface, job);
    else
        DrawContinuationPage(surface, job, page);
    surface.SetPen(Pen{PenStyle::Solid, 1, Black});
    surface.SetBrush(Brush::Solid(White));
    surface.SetTextColor(Black);
}

}  // namespace otdr
