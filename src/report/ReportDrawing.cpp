#include "report/ReportDrawing.h"

#include "view/LengthUnit.h"
#include "view/ReadoutValues.h"
#include "view/TextFormat.h"
#include "view/ViewState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace otdr {

namespace {

// GDI's MulDiv: a × b ÷ c rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long p = static_cast<long long>(a) * b;
    long long q = p / c;
    if (2 * std::llabs(p % c) >= std::llabs(static_cast<long long>(c)))
        q += (p < 0) != (c < 0) ? -1 : 1;
    return static_cast<int>(q);
}

Font ReportFont(const Surface& surface, const char* face, int points)
{
    return Font{face, -MulDiv(points, surface.DpiY(), 72), 400};
}

// The range-table entry of the record's range index in its unit, as a 32-bit value.
float RangeValue(const ReportJob& job)
{
    const auto i = static_cast<std::size_t>(std::clamp(job.m_nRangeIndex, 0, RangeCount - 1));
    switch (ReportUnit(job)) {
    case Kft:
        return static_cast<float>(RangeKft[i]);
    case Mi:
        return static_cast<float>(RangeMi[i]);
    default:
        return static_cast<float>(RangeKm[i]);
    }
}

int CurrentWave(const ReportJob& job)
{
    return std::clamp(job.m_nCurrentWave, 0, MaxWaves - 1);
}

int WaveCount(const ReportJob& job)
{
    return std::clamp(job.m_nWaveCount, 0, MaxWaves);
}

}  // namespace

PageFrame MakePageFrame(const Surface& surface, bool toPrinter, bool firstPage)
{
    PageFrame f;
    f.X = surface.DpiX() * 10 / 254.0;
    f.Y = surface.DpiY() * 10 / 254.0;
    if (toPrinter)
        f.Y *= 0.982;
    f.r = 6 * f.Y;
    f.T = (firstPage ? 22 : 19) * f.Y;
    f.L = 10 * f.X;
    f.R = 200 * f.X;
    f.W = f.R - f.L;
    f.l = static_cast<int>(f.L);
    f.rt = static_cast<int>(f.R);
    f.m = static_cast<int>(f.R + f.L) / 2;
    return f;
}

Font ReportTitleFont(const Surface& surface)
{
    return ReportFont(surface, ReportTitleFace, 14);
}

Font ReportTextFont(const Surface& surface)
{
    return ReportFont(surface, ReportTextFace, 10);
}

Font ReportMarkFont(const Surface& surface)
{
    return ReportFont(surface, ReportMarkFace, 10);
}

void ClearReportPage(Surface& surface, const PageFrame& frame)
{
    surface.SetPen(Pen{PenStyle::Solid, 1, White});
    surface.SetBrush(Brush::Solid(White));
    surface.DrawRectangle(Rect{0, 0, static_cast<int>(210 * frame.X), static_cast<int>(297 * frame.Y)});
    surface.SetPen(Pen{PenStyle::Solid, 1, Black});
    surface.SetTextColor(Black);
    surface.SetTransparentText(true);
}

void DrawReportTitle(Surface& surface, const PageFrame& frame)
{
    surface.SetFont(ReportTitleFont(surface));
    surface.DrawTextInBox(
        Rect{0, static_cast<int>(8 * frame.Y), static_cast<int>(210 * frame.X), static_cast<int>(18 * frame.Y)},
        "OTDR Test Report",
        TextAlign::Centred);
}

void DrawRule(Surface& surface, int x1, int x2, int y)
{
    surface.DrawLine({x1, y}, {x2, y});
}

double LaunchKm(const ReportJob& job)
{
    return job.m_nLaunchLength * 0.0001;
}

double ReceiveKm(const ReportJob& job)
{
    return job.m_nReceiveLength * 0.0001;
}

int ReportUnit(const ReportJob& job)
{
    return job.m_nUnit == Kft || job.m_nUnit == Mi ? job.m_nUnit : Km;
}

const char* UnitName(int unit)
{
    return unit == Kft ? "kft" : unit == Mi ? "mi" : "km";
}

std::string FormatReportDate(const ReportTime& t)
{
    return StrPrintf("%4d-%d-%d %2d:%02d:%02d", t.m_nYear, t.m_nMonth, t.m_nDay, t.m_nHour, t.m_nMinute, t.m_nSecond);
}

std::string WavelengthText(const ReportJob& job)
{
    std::string text;
    for (int w = 0; w < WaveCount(job); ++w) {
        if (w > 0)
            text += '/';
        text += StrPrintf("%d", job.m_nWavelength[static_cast<std::size_t>(w)]);
    }
    return text + " nm";
}

std::string RangeText(const ReportJob& job)
{
    const int i = std::clamp(job.m_nRangeIndex, 0, RangeCount - 1);
    const float v = RangeValue(job);
    switch (ReportUnit(job)) {
    case Mi:
        if (i == 3)
            return StrPrintf("%.3f mi", v);
        if (i <= 5)
            return StrPrintf("%.2f mi", v);
        if (i <= 8)
            return StrPrintf("%.1f mi", v);
        return StrPrintf("%.0f mi", v);
    case Kft:
        return i <= 2 ? StrPrintf("%.2f kft", v) : StrPrintf("%.0f kft", v);
    default:
        if (i == 0)
            return StrPrintf("%d m", static_cast<int>(v * 1000));
        if (i <= 3)
            return StrPrintf("%.1f km", v);
        return StrPrintf("%.0f km", v);
    }
}

std::string ScaleText(const ReportJob& job)
{
    const int i = std::clamp(job.m_nRangeIndex, 0, RangeCount - 1);
    const float v = RangeValue(job);
    std::string x;
    switch (ReportUnit(job)) {
    case Mi:
        x = StrPrintf(i < 6 ? "X:%.3fmi/Div" : i <= 8 ? "X:%.2fmi/Div" : "X:%.1fmi/Div", v / 10);
        break;
    case Kft:
        x = StrPrintf(i < 4 ? "X:%.2fkft/Div" : "X:%.0fkft/Div", v / 10);
        break;
    default:
        if (i < 5)
            x = StrPrintf("X:%dm/Div", static_cast<int>(v * 1000) / 10);
        else
            x = StrPrintf(i <= 7 ? "X:%.1fkm/Div" : "X:%.0fkm/Div", v / 10);
        break;
    }
    return x + StrPrintf(", Y:%.1fdB/Div", 10.0);
}

std::string TestModeName(int mode)
{
    switch (mode) {
    case 0:
        return "Auto-Test";
    case 1:
        return "Real-Test";
    case 3:
        return "Blind-Test";
    default:
        return "Average-Test";
    }
}

std::string FiberTypeName(int code, bool compact)
{
    switch (code) {
    case 651:
        return "MultiMode";
    case 653:
        return compact ? "DS" : "Dispersion Shifted";
    case 655:
        return "Non-Zero DS";
    default:
        return "Singlemode";
    }
}

std::string EventTypeName(int type)
{
    switch (type) {
    case 0:
        return "Non Reflect";
    case 1:
        return "Up";
    case 3:
        return "Splitter";
    case 4:
        return "End";
    default:
        return "Reflect";
    }
}

std::string DistanceText(double km, int unit, int decimals)
{
    return StrPrintf("%.*f %s", decimals, KmToUnit(km, unit), UnitName(unit));
}

EventNumbering NumberReportEvents(const ReportJob& job)
{
    const auto n = static_cast<std::size_t>(ReportEventCount(job));
    return NumberEvents(
        std::span<const float>(job.m_fEventDistance.data(), n), job.m_dSpacing * 0.001, LaunchKm(job), ReceiveKm(job));
}

double ReferenceLoss(const ReportJob& job, const EventNumbering& numbering)
{
    if (numbering.m_nFirst < 0 && -numbering.m_nFirst < ReportEventCount(job))
        return job.m_fCumulativeLoss[static_cast<std::size_t>(-numbering.m_nFirst)];
    return 0;
}

LinkValues ComputeLinkValues(const ReportJob& job, const EventNumbering& numbering)
{
    const int unit = ReportUnit(job);
    const double ref = ReferenceLoss(job, numbering);
    const int j = numbering.m_nLast - 1;
    LinkValues v;
    v.m_nNumber = numbering.m_nLast == 0 ? 0 : numbering.m_nLast + numbering.m_nFirst - 1;
    if (j < 0) {
        v.m_strLength = StrPrintf("0.000 %s", UnitName(unit));
        return v;
    }
    const auto k = static_cast<std::size_t>(j);
    const float lengthKm = job.m_fEventDistance[k] - static_cast<float>(LaunchKm(job));
    const double length = KmToUnit(lengthKm, unit);
    v.m_strLength = StrPrintf(length >= 100 ? "%.3f %s" : "%.4f %s", length, UnitName(unit));
    v.m_dTotalLoss = job.m_fCumulativeLoss[k] - ref;
    if (job.m_fEventDistance[k] > 0) {
        const double average = v.m_dTotalLoss / std::max(length, 0.0001);
        v.m_bHasAverage = average >= 0 && average <= 100;
        v.m_dAverage = average;
    }
    return v;
}

void RecomputeAbFromStart(ReportJob& job, bool needBeyond300ForLoss)
{
    const int a = job.m_nMarkSample[0];
    const int b = std::clamp(job.m_nMarkSample[1], 0, TraceLength - 1);
    if (a != 0 || (needBeyond300ForLoss && b <= 300))
        return;
    const int cw = CurrentWave(job);
    const auto& trace = job.m_Trace[static_cast<std::size_t>(cw)];
    const int n = ReportEventCount(job);
    const std::uint16_t start = EstimateStartLevel(trace,
                                                   job.m_nWavelength[static_cast<std::size_t>(cw)],
                                                   n,
                                                   std::span<const std::uint16_t>(job.m_nEventSample.data(), n),
                                                   std::span<const float>(job.m_fCumulativeLoss.data(), n),
                                                   job.m_dSpacing);
    auto level = [&](int s) { return static_cast<double>(trace[static_cast<std::size_t>(std::max(s, 0))]); };
    job.m_dAbLoss = (start - level(b)) * 0.001;
    if (b > 300 && job.m_dAbDistance > 0)
        job.m_dAbLsa = (start - (level(b) + level(b - 1) + level(b - 2)) / 3) * 0.001 / job.m_dAbDistance;
}

std::string AttenuationText(double dbPerKm, int unit, const char* dashes)
{
    if (!(dbPerKm >= -50 && dbPerKm <= 100))
        return dashes;
    return StrPrintf("%.3f dB/%s", DbPerKmToUnit(dbPerKm, unit), UnitName(unit));
}

namespace {

struct TraceBoxGeometry
{
    int bl, bt, br, bb;
    int w, h;
    double p;        // samples per pixel
    int offset = 0;  // level at the bottom edge (0.001 dB)

    int X(int s) const { return bl + 1 + static_cast<int>(s / p); }

    // Height of a level above the bottom edge, not clamped.
    int RawHeight(double level) const { return static_cast<int>((level - offset) * 0.001 * h / 50); }

    int Height(double level) const { return std::clamp(RawHeight(level), 0, h); }

    int Y(double level) const { return bb - Height(level) - 1; }
};

void DrawGrid(Surface& surface, const TraceBoxGeometry& g)
{
    surface.SetPen(Pen{PenStyle::Dot, 1, ReportGridColor});
    for (int i = 1; i <= 9; ++i) {
        const int x = g.bl + i * (g.br - g.bl) / 10;
        surface.DrawLine({x, g.bt}, {x, g.bb});
    }
    for (int i = 1; i <= 4; ++i) {
        const int y = g.bb - i * (g.bb - g.bt) / 5;
        surface.DrawLine({g.bl, y}, {g.br, y});
    }
}

// trunc(v) as a sample index 0..16383; a value that is no number counts as 0.
int SampleOf(double v)
{
    if (!(v > 0))
        return 0;
    return v >= TraceLength - 1 ? TraceLength - 1 : static_cast<int>(v);
}

// The samples s0..s1 that are fibre under test; before s0 the launch fibre, after s1 the
// receive fibre.
std::pair<int, int> FibreSegment(const ReportJob& job)
{
    const double fp = std::isfinite(job.m_dFrontPanelSample) ? job.m_dFrontPanelSample : 0.0;
    const double traceKm = job.m_dSpacing * 0.001 * (TraceLength - fp);
    double launch = LaunchKm(job);
    double receive = ReceiveKm(job);
    if (launch > traceKm)
        launch = 0;
    if (receive > traceKm || launch + receive > traceKm)
        receive = 0;
    const int n = ReportEventCount(job);
    int s0 = 0;
    int s1 = TraceLength - 1;
    // A spacing of 0 gives no sample positions; the whole curve is then the fibre.
    if (job.m_dSpacing <= 0)
        return {s0, s1};
    if (launch > 0 && n > 0) {
        s0 = SampleOf(0.5 + fp + launch * 1000 / job.m_dSpacing);
    }
    if (receive > 0 && n > 0) {
        const double d = job.m_fEventDistance[static_cast<std::size_t>(n - 1)] - receive;
        s1 = d > launch ? std::max(SampleOf(0.5 + fp + d * 1000 / job.m_dSpacing), s0) : s0;
    }
    return {s0, s1};
}

void DrawCurves(Surface& surface, const ReportJob& job, const TraceBoxGeometry& g)
{
    const auto [s0, s1] = FibreSegment(job);
    const bool print = job.m_bToPrinter != 0;
    const Pen grey{PenStyle::Solid, 1, print ? Black : ReportFibreEndColor};
    std::vector<Point> points(TraceLength);
    for (int w = 0; w < WaveCount(job); ++w) {
        const auto& trace = job.m_Trace[static_cast<std::size_t>(w)];
        for (int s = 0; s < TraceLength; ++s)
            points[static_cast<std::size_t>(s)] = Point{g.X(s), g.Y(trace[static_cast<std::size_t>(s)])};
        const std::span<const Point> all(points);
        if (s0 >= 1) {
            surface.SetPen(grey);
            surface.DrawPolyline(all.subspan(0, static_cast<std::size_t>(s0) + 1));
        }
        surface.SetPen(Pen{PenStyle::Solid, 1, print ? Black : WaveColor(w)});
        surface.DrawPolyline(all.subspan(static_cast<std::size_t>(s0), static_cast<std::size_t>(s1 - s0) + 1));
        if (s1 >= 1 && s1 <= TraceLength - 2) {
            surface.SetPen(grey);
            surface.DrawPolyline(all.subspan(static_cast<std::size_t>(s1)));
        }
    }
}

void DrawMark(Surface& surface, const ReportJob& job, const TraceBoxGeometry& g, int mark)
{
    const int sample = std::clamp(job.m_nMarkSample[static_cast<std::size_t>(mark)], 0, TraceLength - 1);
    const int x = static_cast<int>(sample / g.p);
    const auto& trace = job.m_Trace[static_cast<std::size_t>(CurrentWave(job))];
    // The cross stands on the average level of the samples the mark's pixel covers.
    const int first = std::min(static_cast<int>(g.p * x), TraceLength - 1);
    const int count = std::max(1, static_cast<int>(std::ceil(g.p)));
    double sum = 0;
    int used = 0;
    for (int s = first; s < first + count && s < TraceLength; ++s, ++used)
        sum += trace[static_cast<std::size_t>(s)];
    const int height = g.Height(sum / std::max(used, 1));

    const bool active = job.m_nActiveMark == mark;
    const Rgb color = job.m_bToPrinter == 0 && active ? ActiveMarkColor : Black;
    surface.SetPen(Pen{PenStyle::Solid, 1, color});
    const int d = g.bb - g.bt;
    const int lineTop = g.bt + (mark == 0 ? d / 20 : d / 10);
    surface.DrawLine({g.bl + x + 1, lineTop}, {g.bl + x + 1, g.bb - d / 20});
    const int c = d / 60;
    const int yt = g.bb - height - 1;
    surface.DrawLine({g.bl + x - c + 1, yt - c}, {g.bl + x + c + 1, yt + c});
    surface.DrawLine({g.bl + x - c + 1, yt + c}, {g.bl + x + c + 1, yt - c});

    const int unit = ReportUnit(job);
    const double km = job.m_dMarkDistance[static_cast<std::size_t>(mark)] - LaunchKm(job);
    const std::string label = StrPrintf("%c:%.5f %s", mark == 0 ? 'A' : 'B', KmToUnit(km, unit), UnitName(unit));
    const int top = g.bt + (mark == 0 ? d / 20 : d / 10);
    const int bottom = g.bt + (mark == 0 ? d / 10 : 3 * d / 20);
    surface.SetTextColor(color);
    if (x >= 7 * (g.br - g.bl) / 10)
        surface.DrawTextInBox(Rect{g.bl, top, g.bl + x - 1, bottom}, label, TextAlign::PlainRight);
    else
        surface.DrawTextInBox(Rect{g.bl + x + 3, top, g.br, bottom}, label, TextAlign::PlainLeft);
    surface.SetTextColor(Black);
}

void DrawEventTriangles(Surface& surface, const ReportJob& job, const TraceBoxGeometry& g, double n)
{
    auto t = [n](int k) { return static_cast<int>(k * n); };
    const Rgb color = job.m_bToPrinter != 0 ? Black : ReportEventColor;
    surface.SetPen(Pen{PenStyle::Solid, 1, color});
    surface.SetBrush(Brush::Solid(color));
    const EventNumbering numbering = NumberReportEvents(job);
    const auto& trace = job.m_Trace[static_cast<std::size_t>(CurrentWave(job))];
    for (int i = 0; i < ReportEventCount(job); ++i) {
        const int sample = job.m_nEventSample[static_cast<std::size_t>(i)];
        if (sample >= TraceLength)
            continue;  // past the trace: no level to stand on
        const int xi = static_cast<int>(sample / g.p);
        if (xi < 0 || xi >= g.w)
            continue;
        int hi = g.RawHeight(trace[static_cast<std::size_t>(sample)]);
        if (hi < t(10))
            hi = t(10);
        else if (hi > g.h)
            hi = g.h;
        const int yi = g.bb - hi - 1;
        const int x = g.bl + xi + 1;
        surface.DrawTriangle({x, yi + t(2)}, {x - t(4), yi + t(10)}, {x + t(4), yi + t(10)});
        if (!numbering.HasNumber(i))
            continue;
        const std::string number = StrPrintf("%d", numbering.Number(i));
        if (hi < t(22))
            surface.DrawTextInBox(Rect{x - t(6), yi - t(12), x + t(6), yi + t(2)}, number, TextAlign::CentredBottom);
        else
            surface.DrawTextInBox(Rect{x - t(6), yi + t(12), x + t(6), yi + t(26)}, number, TextAlign::CentredTop);
    }
    surface.SetBrush(Brush::Solid(White));
}

}  // namespace

void DrawTraceBox(Surface& surface, const ReportJob& job, const Rect& box, double n)
{
    TraceBoxGeometry g{box.left, box.top, box.right, box.bottom, 0, 0, 1};
    g.w = g.br - g.bl - 1;
    g.h = g.bb - g.bt - 1;
    if (g.w < 1 || g.h < 1)
        return;
    g.p = static_cast<double>(TraceLength) / g.w;
    // Traces above the box's 50 dB (other makers' levels) would lie flat along its top: the box
    // then starts at the level offset of the plot's full view.
    int highest = 0;
    for (int w = 0; w < WaveCount(job); ++w) {
        const auto& trace = job.m_Trace[static_cast<std::size_t>(w)];
        highest = std::max<int>(highest, *std::max_element(trace.begin(), trace.end()));
    }
    g.offset = LevelOffsetForHighest(highest);

    surface.SetPen(Pen{PenStyle::Solid, 1, Black});
    const Point outline[] = {{g.bl, g.bt}, {g.bl, g.bb}, {g.br, g.bb}, {g.br, g.bt}, {g.bl, g.bt}};
    surface.DrawPolyline(outline);
    DrawGrid(surface, g);
    DrawCurves(surface, job, g);

    surface.SetFont(ReportMarkFont(surface));
    surface.SetTransparentText(true);
    DrawMark(surface, job, g, 0);
    DrawMark(surface, job, g, 1);
    DrawEventTriangles(surface, job, g, n);
    surface.SetPen(Pen{PenStyle::Solid, 1, Black});
}

}  // namespace otdr
