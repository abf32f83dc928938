#include "view/TracePlot.h"

#include "platform/MessageSink.h"
#include "store/Units.h"
#include "store/WaveStore.h"
#include "view/LengthUnit.h"
#include "view/PlotLabels.h"
#include "view/ReadoutValues.h"
#include "view/TextFormat.h"
#include "view/ViewState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace otdr {

namespace {

constexpr int LeftX = 10;  // x of the level axis; column c lies at x = 11 + c
constexpr int TopY = 35;   // top of the level range

constexpr int ReadoutRowBottom = 29;  // the read-out line above the grid ends here
constexpr int TickLabelGap = 8;       // pixels between neighbouring distance labels
constexpr int LevelLabelGap = 6;      // and between level labels, so that they read as a column

// The grid: curves, crosses and mark lines stay inside it (right and bottom edges included).
Rect GridRect(const ViewState& view)
{
    return {LeftX, TopY, view.m_nPlotWidth - 30, BaselineY(view)};
}

// The strip between the grid's bottom edge and the distance axis, where the mark letters and
// the distance tick labels sit.
int LabelStripTop(const ViewState& view)
{
    return view.m_nPlotHeight - 48;
}

int CurrentWave(const WaveStore& store)
{
    return std::min<int>(store.m_nCurWave, MaxWaves - 1);
}

int LoadedWaves(const WaveStore& store)
{
    return std::min<int>(store.m_nWaveCount, MaxWaves);
}

int EventCount(const WaveStore& store, int wave)
{
    return std::min<int>(store.m_nEventCount[wave], MaxEvents);
}

// The sample index of a distance in km from the front panel, rounded; kept within a range an
// int holds.
double KmToSampleIndex(double km, double dx, double frontPanel)
{
    if (!(dx > 0))
        return 0;
    return std::clamp(std::trunc(frontPanel + km * 1000 / dx + 0.5), -1e9, 1e9);
}

const char* FailureText(PlotFailure failure)
{
    switch (failure) {
    case PlotFailure::TooSmall:
        return "error pixel 1!";
    case PlotFailure::TooLarge:
        return "error pixel 2!";
    case PlotFailure::NarrowerThan512:
        return "Show Pixels >= 512！";
    case PlotFailure::None:
        break;
    }
    return "";
}

// Tells a failure only when it begins, so that repaints do not pile up message boxes; once the
// curves draw again, the next failure is told anew.
void TellFailureOnce(ViewState& view, PlotFailure failure, MessageSink& sink)
{
    if (failure == view.m_nShownFailure)
        return;
    view.m_nShownFailure = failure;
    if (failure != PlotFailure::None)
        sink.Show(FailureText(failure));
}

PlotFailure CurveFailure(const ViewState& view, const WaveStore& store)
{
    const int wt = TraceWidth(view);
    const int ht = LevelRangeHeight(view);
    if (wt <= 50 || ht <= 50)
        return PlotFailure::TooSmall;
    if (wt > ColumnCacheSize || ht > ColumnCacheSize)
        return PlotFailure::TooLarge;
    if (wt < 512 && LoadedWaves(store) > 0)
        return PlotFailure::NarrowerThan512;
    return PlotFailure::None;
}

// The first and last sample drawn in the wave's own colour: the launch fibre before s1 and the
// receive fibre after s2 are grey.
struct FibreEnds
{
    int s1 = 0;
    int s2 = 0;
};

FibreEnds CurveFibreEnds(const WaveStore& store, const ViewState& view)
{
    const int n = ViewPointCount(store);
    const int cw = CurrentWave(store);
    const double dx = store.m_dSampleSpacing;
    const int wi = std::min<int>(store.m_nCurWavelengthIndex, WavelengthCount - 1);
    const double ior = std::trunc(static_cast<double>(store.m_fGroupIndex[wi]) * 100000);
    double l1 = TimeToKm(store.m_nLaunchFiberTime[cw], ior);
    double l2 = TimeToKm(store.m_nReceiveFiberTime[cw], ior);
    // The fibre that follows the front panel.
    const double fp = FrontPanelSample(store);
    const double t = (n - fp) * 0.001 * dx;
    if (l1 > t)
        l1 = 0;
    if (l2 > t || l1 + l2 > t)
        l2 = 0;

    FibreEnds ends;
    double s1 = KmToSampleIndex(l1, dx, fp);
    if (s1 < view.m_nStartSample)
        s1 = view.m_nStartSample;
    if (s1 >= n)
        s1 = n - 1;
    double s2 = n - 1;
    const int events = EventCount(store, cw);
    if (l2 > 0 && events > 0) {
        const double r = store.m_fEventDistance[cw][events - 1] - l2;
        if (r > l1)
            s2 = std::max(KmToSampleIndex(r, dx, fp), s1);
        else
            s2 = s1;
    }
    ends.s1 = static_cast<int>(s1);
    ends.s2 = static_cast<int>(std::clamp(s2, 0.0, static_cast<double>(n - 1)));
    return ends;
}

// Point of sample k of a trace on the surface, its height clamped to the level range.
Point CurvePoint(const ViewState& view, const std::array<std::uint16_t, TraceLength>& data, int k)
{
    const int h = std::clamp(LevelToHeight(view, data[static_cast<std::size_t>(k)]), 0, LevelRangeHeight(view));
    return {11 + SampleToColumn(view, k), BaselineY(view) - h};
}

// Samples from..to, cut at the grid's right edge: the samples past the last column of the width
// budget would run over the tick labels and the axis arrow.
void DrawCurveSegment(Surface& surface,
                      const ViewState& view,
                      const std::array<std::uint16_t, TraceLength>& data,
                      int from,
                      int to,
                      std::vector<Point>& points)
{
    const int wt = TraceWidth(view);
    points.clear();
    for (int k = std::max(from, 0); k <= std::min(to, TraceLength - 1); ++k) {
        const int c = SampleToColumn(view, k);
        if (c >= wt)
            break;
        if (c >= 0)
            points.push_back(CurvePoint(view, data, k));
    }
    surface.DrawPolyline(points);
}

void DrawCurves(Surface& surface, const WaveStore& store, ViewState& view, MessageSink& sink)
{
    const PlotFailure failure = CurveFailure(view, store);
    TellFailureOnce(view, failure, sink);
    if (failure != PlotFailure::None)
        return;

    const int n = ViewPointCount(store);
    const FibreEnds ends = CurveFibreEnds(store, view);
    const int xs = view.m_nStartSample;
    std::vector<Point> points;
    points.reserve(TraceLength);
    for (int w = 0; w < LoadedWaves(store); ++w) {
        ComputeColumnLevels(view, store, w);
        const auto& data = store.m_pSamples[w];
        if (ends.s1 > xs) {
            surface.SetPen(Pen{PenStyle::Solid, 1, FibreEndColor});
            DrawCurveSegment(surface, view, data, xs, ends.s1, points);
        }
        surface.SetPen(Pen{PenStyle::Solid, 1, WaveColor(w)});
        DrawCurveSegment(surface, view, data, ends.s1, ends.s2, points);
        if (ends.s2 >= 1 && ends.s2 < n - 1) {
            surface.SetPen(Pen{PenStyle::Solid, 1, FibreEndColor});
            DrawCurveSegment(surface, view, data, ends.s2, n - 1, points);
        }
    }
}

// Where a mark's letter is drawn, and the room it takes.
struct MarkLetter
{
    bool m_bVisible = false;
    Point m_At;
    Rect m_Box;
};

Rect LetterBox(Point at, int width)
{
    return {at.x, at.y, at.x + width, at.y + ScaleFont.height};
}

// The letters "A" and "B" under their lines; when the marks stand so close that the letters
// would touch, the inactive one steps aside (A to the left, B to the right, the other way when
// there is no room).
std::array<MarkLetter, 2> PlaceMarkLetters(const ViewState& view)
{
    std::array<MarkLetter, 2> letters;
    const int y = LabelStripTop(view);
    for (int m = 0; m < 2; ++m) {
        const int col = view.m_nMarkColumn[static_cast<std::size_t>(m)];
        MarkLetter& l = letters[static_cast<std::size_t>(m)];
        l.m_bVisible = col >= 0 && col < TraceWidth(view);
        l.m_At = {col < 4 ? 11 + col : 7 + col, y};
        l.m_Box = LetterBox(l.m_At, EstimateTextWidth(m == 0 ? "A" : "B", ScaleFont.height));
    }
    const int active = view.m_nActiveMark == 0 ? 0 : 1;
    MarkLetter& other = letters[static_cast<std::size_t>(1 - active)];
    const Rect& fixed = letters[static_cast<std::size_t>(active)].m_Box;
    if (!other.m_bVisible || !letters[static_cast<std::size_t>(active)].m_bVisible || !BoxesOverlap(other.m_Box, fixed))
        return letters;
    const int w = other.m_Box.Width();
    const int leftX = fixed.left - 1 - w;
    const int rightX = fixed.right + 1;
    const bool roomLeft = leftX >= 0;
    const bool roomRight = rightX + w <= view.m_nPlotWidth;
    const bool goLeft = active == 1 ? roomLeft || !roomRight : !roomRight && roomLeft;
    other.m_At.x = goLeft ? leftX : rightX;
    other.m_Box = LetterBox(other.m_At, w);
    return letters;
}

void DrawMark(
    Surface& surface, const WaveStore& store, const ViewState& view, int mark, bool active, const MarkLetter& letter)
{
    const int col = view.m_nMarkColumn[mark];
    if (col < 0 || col >= TraceWidth(view))
        return;
    const Rgb color = active ? ActiveMarkColor : InactiveMarkColor;
    const int hp = view.m_nPlotHeight;
    const int x = 11 + col;
    surface.SetPen(Pen{PenStyle::Solid, 1, color});
    surface.DrawLine({x, hp - 60}, {x, 55});
    if (LoadedWaves(store) > 0) {
        // The cross sits on the column's average level, not clamped; what falls outside the
        // grid is cut off there.
        const std::int32_t lvl = CachedColumnLevel(view, CurrentWave(store), col);
        const double scale = std::ldexp(1.0, std::clamp(view.m_nVerticalZoom, 0, 4));
        const double h = scale * (static_cast<double>(lvl) - view.m_nLevelOffset) * 0.001 * LevelRangeHeight(view) / 50;
        const int y = BaselineY(view) - static_cast<int>(std::clamp(h, -1e6, 1e6));
        const Rect grid = GridRect(view);
        for (const int dir : {1, -1}) {
            Point a{x - 6, y - 6 * dir};
            Point b{x + 6, y + 6 * dir};
            if (ClipLine(a, b, grid))
                surface.DrawLine(a, b);
        }
    }
    surface.SetFont(ScaleFont);
    surface.SetTextColor(color);
    surface.SetTransparentText(true);
    surface.DrawTextAt(letter.m_At, mark == 0 ? "A" : "B");
}

// The box an event number takes: centred on the event's column, above the triangle (bottom
// aligned) or below it (top aligned).
struct NumberPlace
{
    Rect m_Box;   // the box the number is drawn in
    Rect m_Room;  // the room the text takes, for the collision test
    unsigned m_nAlign = TextAlign::CentredTop;
};

NumberPlace EventNumberPlace(int c, int yc, bool above, int textWidth)
{
    const int centre = 11 + c;
    const int left = centre - textWidth / 2;
    if (above)
        return {Rect{5 + c, yc - 12, 17 + c, yc + 2},
                Rect{left, yc + 2 - EventNumberFont.height, left + textWidth, yc + 2},
                TextAlign::CentredBottom};
    return {Rect{5 + c, yc + 12, 17 + c, yc + 26},
            Rect{left, yc + 12, left + textWidth, yc + 12 + EventNumberFont.height},
            TextAlign::CentredTop};
}

// Draws the triangles and those numbers that find room: a number that would cover a mark
// letter or an earlier number goes to the other side of its triangle, or is left out.
void DrawEventMarks(Surface& surface, const WaveStore& store, const ViewState& view, std::vector<Rect>& taken)
{
    const int cw = CurrentWave(store);
    const int n = ViewPointCount(store);
    const int ht = LevelRangeHeight(view);
    const int axisY = view.m_nPlotHeight - 30;
    const EventNumbering numbering = NumberEvents(store);
    surface.SetFont(EventNumberFont);
    surface.SetPen(Pen{PenStyle::Solid, 1, EventMarkColor});
    surface.SetBrush(Brush::Solid(EventMarkColor));
    for (int i = 0; i < EventCount(store, cw); ++i) {
        const int k = store.m_nEventIndex[cw][i];
        if (k >= n)
            continue;  // an event past the trace has no level to stand on
        const int c = SampleToColumn(view, k);
        if (c < 0 || c >= view.m_nColumnCount)
            continue;
        const int h = std::clamp(LevelToHeight(view, store.m_pSamples[cw][static_cast<std::size_t>(k)]), 0, ht);
        const int yc = BaselineY(view) - h;
        surface.DrawTriangle({11 + c, yc + 2}, {6 + c, yc + 12}, {16 + c, yc + 12});
        if (!numbering.HasNumber(i))
            continue;
        const std::string text = StrPrintf("%d", numbering.Number(i));
        const int width = EstimateTextWidth(text, EventNumberFont.height);
        // Near the bottom of the plot the number goes above the triangle.
        const bool above = h < 22;
        for (const bool side : {above, !above}) {
            const NumberPlace place = EventNumberPlace(c, yc, side, width);
            if (place.m_Room.top < ReadoutRowBottom || place.m_Room.bottom > axisY || OverlapsAny(place.m_Room, taken))
                continue;
            surface.DrawTextInBox(place.m_Box, text, place.m_nAlign);
            taken.push_back(place.m_Room);
            break;
        }
    }
}

// Distance ticks at round steps of the length unit, counted as the mark positions are shown
// (from the front panel, less the launch fibre), in the strip under the grid; labels that would
// cover a mark letter or an event number are left out.
void DrawDistanceTicks(Surface& surface, const WaveStore& store, const ViewState& view, std::span<const Rect> taken)
{
    const double dx = store.m_dSampleSpacing;
    if (LoadedWaves(store) == 0 || !(dx > 0) || !std::isfinite(dx))
        return;
    const int unit = store.m_nLengthUnit;
    const int s = std::max(1, view.m_nSamplesPerColumn);
    const int xs = view.m_nStartSample;
    const double lastSample =
        std::min<double>(xs + static_cast<double>(TraceWidth(view) - 1) * s, ViewPointCount(store) - 1);
    if (lastSample < xs)
        return;
    const double launch = store.m_dLaunchFiberKm > 0 ? store.m_dLaunchFiberKm : 0.0;
    auto shown = [&](double k) { return KmToUnit(SampleToKm(store, k) - launch, unit); };
    const AxisScale scale{11, shown(xs), 1.0 / (s * KmToUnit(dx * 0.001, unit)), shown(xs), shown(lastSample)};
    const int high = view.m_nPlotWidth - 30;
    const char* unitName = unit == Km ? " km" : (unit == Kft ? " kft" : " mi");
    double step = 0;
    const auto ticks = ChooseTicks(
        scale,
        [](std::string_view text) { return EstimateTextWidth(text, DistanceTickFont.height); },
        TickLabelGap,
        LeftX + 2,
        high,
        unitName,
        step);

    const int axisY = view.m_nPlotHeight - 30;
    const int top = LabelStripTop(view) - 1;
    surface.SetPen(Pen{PenStyle::Solid, 1, Black});
    surface.SetFont(DistanceTickFont);
    surface.SetTextColor(Black);
    surface.SetTransparentText(true);
    for (const AxisTick& tick : ticks) {
        surface.DrawLine({tick.m_nPos, axisY + 1}, {tick.m_nPos, axisY + 5});
        const auto [from, to] =
            LabelSpan(tick.m_nPos, EstimateTextWidth(tick.m_strText, DistanceTickFont.height), LeftX + 2, high);
        const Rect box{from, top, to, top + DistanceTickFont.height};
        if (!OverlapsAny(box, taken))
            surface.DrawTextInBox(box, tick.m_strText, TextAlign::Centred);
    }
}

// Level ticks in dB at round steps, right of the grid.
void DrawLevelTicks(Surface& surface, const WaveStore& store, const ViewState& view)
{
    if (LoadedWaves(store) == 0)
        return;
    const double scaleFactor = std::ldexp(1.0, std::clamp(view.m_nVerticalZoom, 0, 4));
    const int ht = LevelRangeHeight(view);
    if (ht <= 0)
        return;
    const double low = view.m_nLevelOffset * 0.001;
    const AxisScale scale{BaselineY(view), low, -ht * scaleFactor / 50, low, low + 50 / scaleFactor};
    const int h = LevelTickFont.height;
    double step = 0;
    const auto ticks = ChooseTicks(
        scale,
        [h](std::string_view) { return h; },
        LevelLabelGap,
        TopY - h / 2 - 1,
        BaselineY(view) + h / 2 + 1,
        "",
        step);

    const int x = view.m_nPlotWidth - 30;
    surface.SetPen(Pen{PenStyle::Solid, 1, Black});
    surface.SetFont(LevelTickFont);
    surface.SetTextColor(Black);
    surface.SetTransparentText(true);
    for (const AxisTick& tick : ticks) {
        surface.DrawLine({x, tick.m_nPos}, {x + 4, tick.m_nPos});
        const auto [from, to] = LabelSpan(tick.m_nPos, h, TopY - h / 2 - 1, BaselineY(view) + h / 2 + 1);
        surface.DrawTextInBox(Rect{x + 5, from, view.m_nPlotWidth, to}, tick.m_strText, TextAlign::LeftCentred);
    }
}

}  // namespace

Rgb WaveColor(int wave)
{
    return WaveColors[static_cast<std::size_t>(std::clamp(wave, 0, MaxWaves - 1))];
}

std::string FormatScaleLabel(int unit, double dx, int samplesPerColumn, int traceWidth)
{
    const double span = traceWidth * dx * samplesPerColumn;  // metres
    const double d = span / 16;
    if (unit == Mi) {
        const double t = d / KmPerMile / 1000;
        if (t >= 100)
            return StrPrintf("%.3fmi/", t);
        if (t >= 10)
            return StrPrintf("%.4fmi/", t);
        if (t >= 1)
            return StrPrintf("%.5fmi/", t);
        return StrPrintf("%.6fmi/", t);
    }
    if (unit == Kft) {
        const double t = d * FeetPerMetre;
        if (t >= 10000)
            return StrPrintf("%.1fkft/", t / 1000);
        if (t >= 1000)
            return StrPrintf("%.2fkft/", t / 1000);
        if (t >= 100)
            return StrPrintf("%.0fft/", t);
        if (t >= 10)
            return StrPrintf("%.1fft/", t);
        if (t >= 1)
            return StrPrintf("%.2fft/", t);
        // Left open: below one foot per division the label stays in feet, as the km label
        // stays in metres.
        return StrPrintf("%.3fft/", t);
    }
    const double t = d;
    if (t >= 10000)
        return StrPrintf("%.1fkm/", t / 1000);
    if (t >= 1000)
        return StrPrintf("%.2fkm/", t / 1000);
    if (t >= 100)
        return StrPrintf("%.0fm/", t);
    if (t >= 10)
        return StrPrintf("%.1fm/", t);
    if (t >= 1)
        return StrPrintf("%.2fm/", t);
    return StrPrintf("%.3fm/", t);
}

std::string FormatLevelLabel(int verticalZoom)
{
    static constexpr double LevelPerDivision[] = {0.3, 0.6, 1.2, 2.5, 5.0};
    return StrPrintf("%.1fdB/", LevelPerDivision[4 - std::clamp(verticalZoom, 0, 4)]);
}

EventNumbering NumberEvents(const WaveStore& store)
{
    const int cw = CurrentWave(store);
    const int n = EventCount(store, cw);
    return NumberEvents(std::span<const float>(store.m_fEventDistance[cw].data(), static_cast<std::size_t>(n)),
                        store.m_dSampleSpacing * 0.001,
                        store.m_dLaunchFiberKm,
                        store.m_dReceiveFiberKm);
}

EventNumbering NumberEvents(std::span<const float> dist, double f, double g, double g2)
{
    const int n = static_cast<int>(dist.size());
    EventNumbering numbering;
    numbering.m_nFirst = 1;
    for (int i = 0; i < n; ++i) {
        const double d = dist[i];
        if (d >= f + g) {
            // The first event past the launch fibre is number 1, unless the one before it lies
            // so far short of the launch end that this one is taken as the end.
            if (i > 0 && (g - dist[i - 1]) * 0.5 > d - g)
                numbering.m_nFirst = -i;
            else
                numbering.m_nFirst = 1 - i;
            break;
        }
        if (std::abs(d - g) < f) {
            numbering.m_nFirst = -i;
            break;
        }
    }

    numbering.m_nLast = n;
    if (n > 0 && g2 > 0) {
        for (int i = n - 1; i >= 0; --i) {
            if (dist[i] <= dist[n - 1] - g2 + f) {
                numbering.m_nLast = i + 1;
                break;
            }
        }
    }
    return numbering;
}

PlotBackgroundKey BackgroundKeyOf(const WaveStore& store, const ViewState& view)
{
    return {view.m_bPlotVisible,
            view.m_nPlotWidth,
            view.m_nPlotHeight,
            view.m_nSamplesPerColumn,
            view.m_nVerticalZoom,
            store.m_nLengthUnit,
            store.m_dSampleSpacing};
}

void DrawPlotBackground(Surface& surface, const WaveStore& store, const ViewState& view)
{
    if (!view.m_bPlotVisible)
        return;
    const int wp = view.m_nPlotWidth;
    const int hp = view.m_nPlotHeight;
    const int wt = TraceWidth(view);
    const int ht = LevelRangeHeight(view);
    const int base = BaselineY(view);

    surface.FillRect(Rect{0, 0, wp, hp}, PlotBackground);

    surface.SetPen(Pen{PenStyle::Dash, 0, GridColor});
    for (int i = 1; i <= 16; ++i) {
        const int x = LeftX + static_cast<int>(i * (wt / 16.0));
        surface.DrawLine({x, base}, {x, TopY});
    }
    for (int j = 0; j <= 10; ++j) {
        const int y = base - static_cast<int>(j * (ht / 10.0));
        surface.DrawLine({LeftX, y}, {wp - 30, y});
    }

    surface.SetPen(Pen{PenStyle::Solid, 2, Black});
    surface.DrawLine({LeftX, hp - 30}, {LeftX, 15});
    surface.DrawLine({LeftX, hp - 30}, {wp - 20, hp - 30});
    surface.SetPen(Pen{PenStyle::Solid, 1, Black});
    surface.DrawLine({wp - 18, hp - 31}, {wp - 30, hp - 35});
    surface.DrawLine({wp - 18, hp - 30}, {wp - 30, hp - 26});
    surface.DrawLine({9, 13}, {5, 25});
    surface.DrawLine({10, 13}, {14, 25});

    surface.SetFont(ScaleFont);
    surface.SetTextColor(Black);
    surface.SetTransparentText(true);
    surface.DrawTextAt({wp - 65, hp - 24},
                       FormatScaleLabel(store.m_nLengthUnit, store.m_dSampleSpacing, view.m_nSamplesPerColumn, wt));
    surface.DrawTextAt({15, 15}, FormatLevelLabel(view.m_nVerticalZoom));
}

void DrawPlotForeground(Surface& surface, WaveStore& store, ViewState& view, ReadoutValues& readouts, MessageSink& sink)
{
    if (!view.m_bPlotVisible)
        return;
    DrawCurves(surface, store, view, sink);

    const int active = view.m_nActiveMark == 0 ? 0 : 1;
    const std::array<MarkLetter, 2> letters = PlaceMarkLetters(view);
    DrawMark(surface, store, view, 1 - active, false, letters[static_cast<std::size_t>(1 - active)]);
    DrawMark(surface, store, view, active, true, letters[static_cast<std::size_t>(active)]);

    ComputeReadoutValues(store, view, readouts);
    DrawReadouts(surface, store, view, readouts);

    // Texts placed so far, which later labels keep clear of.
    std::vector<Rect> taken;
    for (const MarkLetter& l : letters) {
        if (l.m_bVisible)
            taken.push_back(l.m_Box);
    }
    if (view.m_bShowEventMarks)
        DrawEventMarks(surface, store, view, taken);
    DrawDistanceTicks(surface, store, view, taken);
    DrawLevelTicks(surface, store, view);
}

void DrawTracePlot(Surface& surface, WaveStore& store, ViewState& view, ReadoutValues& readouts, MessageSink& sink)
{
    DrawPlotBackground(surface, store, view);
    DrawPlotForeground(surface, store, view, readouts, sink);
}

}  // namespace otdr
