#include "view/ReadoutValues.h"

#include "platform/Surface.h"
#include "store/Tables.h"
#include "store/WaveStore.h"
#include "view/LengthUnit.h"
#include "view/PlotLabels.h"
#include "view/TextFormat.h"
#include "view/TracePlot.h"
#include "view/ViewState.h"

#include <algorithm>
#include <cmath>

namespace otdr {

namespace {

// Samples on each side of a mark that the event-loss lines are fitted over.
constexpr std::uint32_t EventFitSpan = 128;

const Font LabelFont{"Arial", 15, 650};
const Font ValueFont{"Arial", 16, 650};
constexpr Rgb LabelColor{0, 128, 255};
constexpr Rgb ValueColor{255, 128, 0};
constexpr int ReadoutGap = 12;  // pixels at least between one read-out and the next

int CurrentWave(const WaveStore& store)
{
    return std::min<int>(store.m_nCurWave, MaxWaves - 1);
}

std::span<const std::uint16_t> CurrentTrace(const WaveStore& store)
{
    return std::span<const std::uint16_t>(store.m_pSamples[CurrentWave(store)])
        .first(static_cast<std::size_t>(ViewPointCount(store)));
}

double ReturnLossFromRise(int delta, double pulseWidth, double coefficient)
{
    const double r = std::pow(10.0, delta * 0.0002) - 1;
    if (r > 0)
        return 10 * std::log10(pulseWidth) + 10 * std::log10(r) - coefficient;
    return 10 * std::log10(pulseWidth) - coefficient;
}

// The text of the read-out chosen by the trace's read-out mode.
std::string ModeValueText(const WaveStore& store, const ReadoutValues& values)
{
    switch (store.m_nReadoutMode) {
    case 0:
        if (store.m_nLengthUnit == Kft)
            return StrPrintf("%.3f dB/kft", values.m_dAverageLoss / FeetPerMetre);
        if (store.m_nLengthUnit == Mi)
            return StrPrintf("%.3f dB/mi", values.m_dAverageLoss * KmPerMile);
        return StrPrintf("%.3f dB/km", values.m_dAverageLoss);
    case 1:
        // Outside this window the two fitted lines do not describe one event.
        if (values.m_dEventLoss >= -2 && values.m_dEventLoss <= 15)
            return StrPrintf("%.3f dB", values.m_dEventLoss);
        return "----";
    default:
        return StrPrintf("%.3f dB", values.m_dReturnLoss);
    }
}

const char* ModeLabel(int mode)
{
    if (mode == 1)
        return "  Event-L:";
    if (mode == 2)
        return "Reflect-L:";
    return "Average-L:";
}

// A distance in km as "%.5f" with the unit's name after a prefix.
std::string DistanceText(const char* prefix, double km, int unit)
{
    if (unit == Kft)
        return StrPrintf("%s%.5f kft", prefix, km * FeetPerMetre);
    if (unit == Mi)
        return StrPrintf("%s%.5f mi", prefix, km / KmPerMile);
    return StrPrintf("%s%.5f km", prefix, km);
}

}  // namespace

void FitReadoutLine(const WaveStore& store, ReadoutValues& values, std::uint32_t s, std::uint32_t e)
{
    const LineFit fit = FitSamples(CurrentTrace(store), s, e, store.m_dSampleSpacing);
    values.m_fFitSlope = fit.m_fSlope;
    values.m_fFitIntercept = fit.m_fOffset;
}

LineFit FitReadoutLine(std::span<const std::uint16_t> trace, std::uint32_t s, std::uint32_t e, double dx)
{
    return FitSamples(trace.first(std::min<std::size_t>(trace.size(), TraceLength)), s, e, dx);
}

std::uint16_t EstimateStartLevel(std::span<const std::uint16_t> data,
                                 int wavelengthNm,
                                 int eventCount,
                                 std::span<const std::uint16_t> eventSamples,
                                 std::span<const float> eventTotalLoss,
                                 double dx)
{
    const std::size_t size = std::min<std::size_t>(data.size(), TraceLength);
    if (size < 4)
        return 0;
    auto at = [&](std::size_t i) -> std::int64_t { return i < size ? data[i] : 0; };

    const std::int64_t base = (at(0) + at(1) + at(3)) / 3;
    const std::int64_t peak = *std::max_element(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
    std::int64_t noiseSum = 0;
    for (std::size_t i = 15285; i <= 16284; ++i)
        noiseSum += at(i);
    const std::int64_t noise = noiseSum / 1000;
    std::int64_t knee = 8000;
    for (std::size_t i = 5; i <= 7999 && i < size; ++i) {
        if (static_cast<double>(data[i]) < static_cast<double>(peak) * 0.98) {
            knee = static_cast<std::int64_t>(i);
            break;
        }
    }
    double att = 0.3;
    for (int i = 0; i < WavelengthCount; ++i) {
        if (std::abs(WavelengthNm[i] - wavelengthNm) < 4) {
            att = TypicalAttenuation[i];
            break;
        }
    }
    // The level may not rise above the peak by more than the fibre loses before the knee.
    // A sum past 16 bits is kept at the top of the scale: wrapped round it would put the start
    // far below the trace.
    const double topSum = static_cast<double>(peak) + std::trunc(static_cast<double>(knee) * dx * att);
    const auto top = static_cast<std::int64_t>(std::clamp(topSum, 0.0, 65535.0));

    std::int64_t cand = base;
    const int events =
        std::clamp<int>(eventCount, 0, static_cast<int>(std::min(eventSamples.size(), eventTotalLoss.size())));
    if (events != 0) {
        const std::size_t k = eventSamples[static_cast<std::size_t>(events - 1)];
        if (k >= 3 && k < size) {
            const double mean = static_cast<double>(at(k - 2) + at(k - 1) + at(k)) / 3;
            const double level = std::trunc(mean + eventTotalLoss[static_cast<std::size_t>(events - 1)] * 1000.0);
            cand = static_cast<std::int64_t>(std::clamp(level, 0.0, 65535.0));
        }
    }
    if (noise < 5000)
        cand = std::max(cand, noise * 6 / 5);
    return static_cast<std::uint16_t>(std::min(cand, top));
}

double ComputeReturnLoss(WaveStore& store, std::uint32_t b, std::uint32_t a)
{
    const auto n = static_cast<std::uint32_t>(ViewPointCount(store));
    if (a >= b || a >= n || b >= n)
        return 0;
    const auto& data = store.m_pSamples[CurrentWave(store)];
    const int delta = static_cast<int>(data[b]) - static_cast<int>(data[a]);
    if (delta < 0)
        return 0;
    if (store.m_nPulseWidth == 0)
        store.m_nPulseWidth = 1;
    // The coefficient the wave's file states, else the wavelength's own (1310 nm has its own).
    const double c = CurrentBackscatter(store);
    return ReturnLossFromRise(delta, store.m_nPulseWidth, c);
}

double ComputeReturnLoss(
    std::span<const std::uint16_t> trace, int wavelengthNm, int pulseWidthNs, std::uint32_t b, std::uint32_t a)
{
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(trace.size(), TraceLength));
    if (a >= b || a >= n || b >= n)
        return 0;
    const int delta = static_cast<int>(trace[b]) - static_cast<int>(trace[a]);
    if (delta < 0)
        return 0;
    static constexpr int Standard[] = {850, 1260, 1300, 1310, 1360, 1383, 1410, 1490, 1550, 1570, 1625};
    const double c =
        std::find(std::begin(Standard), std::end(Standard), wavelengthNm) != std::end(Standard) ? 80.3 : 81.7;
    // A file without a pulse width would give an infinite return loss; it counts as 1 ns, the
    // value the main window puts in its place.
    const double pw = pulseWidthNs > 0 ? pulseWidthNs : 1;
    return ReturnLossFromRise(delta, pw, c);
}

void ComputeReadoutValues(WaveStore& store, const ViewState& view, ReadoutValues& values)
{
    const double dx = store.m_dSampleSpacing;
    const std::uint32_t a = view.m_nMarkSample[0];
    const std::uint32_t b = view.m_nMarkSample[1];
    const auto n = static_cast<std::uint32_t>(ViewPointCount(store));
    const int cw = CurrentWave(store);
    const auto& data = store.m_pSamples[cw];
    auto level = [&](std::uint32_t k) -> double { return k < n ? data[k] : 0; };

    // Signed, so that marks out of order give a negative distance rather than a wrapped one.
    values.m_fDistAB = static_cast<float>((static_cast<double>(b) - static_cast<double>(a)) * dx / 1000);
    // Mark positions count from the front panel.
    values.m_fDistA = static_cast<float>(SampleToKm(store, a));
    values.m_fDistB = static_cast<float>(SampleToKm(store, b));
    if (values.m_fDistAB == 0) {
        values.m_dLossAB = 0;
        values.m_dAverageLoss = 0;
        values.m_dEventLoss = 0;
        values.m_dReturnLoss = 0;
        return;
    }

    values.m_dLevelA = level(a) * 0.001;
    values.m_dLevelB = level(b) * 0.001;
    const int wi = std::min<int>(store.m_nCurWavelengthIndex, WavelengthCount - 1);
    const std::uint16_t start = EstimateStartLevel(CurrentTrace(store),
                                                   WavelengthNm[wi],
                                                   store.m_nEventCount[cw],
                                                   store.m_nEventIndex[cw],
                                                   store.m_fEventTotalLoss[cw],
                                                   dx);
    if (a == 0)
        values.m_dLevelA = start * 0.001;
    if (b == 0)
        values.m_dLevelB = start * 0.001;

    values.m_dLossAB = values.m_dLevelA - values.m_dLevelB;

    if (values.m_dLossAB == 0) {
        values.m_dAverageLoss = 0;
    } else if (a != 0) {
        FitReadoutLine(store, values, a, b);
        values.m_dAverageLoss = -values.m_fFitSlope;
    } else {
        // From the start of the fibre the launch pulse hides the slope: two-point loss from
        // the start estimate.
        const double yb = b <= 3 ? level(b) : (level(b - 1) + level(b) + level(b - 2)) / 3;
        values.m_dAverageLoss = (start - yb) / values.m_fDistAB * 0.001;
    }

    // Event loss: the gap at A between the fibre line before A and the one after B.
    if (a >= EventFitSpan)
        FitReadoutLine(store, values, a - EventFitSpan, a);
    else
        FitReadoutLine(store, values, a, a + EventFitSpan);
    const double k1 = values.m_fFitSlope;
    const double b1 = values.m_fFitIntercept;
    if (b + EventFitSpan < TraceLength)
        FitReadoutLine(store, values, b, b + EventFitSpan);
    else
        FitReadoutLine(store, values, b - EventFitSpan, b);
    const double k2 = values.m_fFitSlope;
    const double b2 = values.m_fFitIntercept;
    double eventLoss = 0.001 * ((k1 - k2) * a * dx + (b1 - b2));
    if (std::abs(eventLoss) > 3 && wi != 10) {
        // Lines that far apart do not meet the fibre; the level difference less the fibre's
        // typical loss between the marks is nearer the event.
        eventLoss = (level(a) - level(b)) * 0.001
                    - (static_cast<double>(b) - static_cast<double>(a)) * dx * 0.001 * TypicalAttenuation[wi];
    }
    values.m_dEventLoss = eventLoss;

    values.m_dReturnLoss = ComputeReturnLoss(store, b, a);
}

void DrawReadouts(Surface& surface, const WaveStore& store, const ViewState& view, const ReadoutValues& values)
{
    const int wp = view.m_nPlotWidth;
    const int hp = view.m_nPlotHeight;
    const int t = std::max(0, (wp - 560) / 6);
    const int unit = store.m_nLengthUnit;
    surface.SetTransparentText(true);

    // Each label at its place and its value after it; a value whose label is wider than the gap
    // moves right, and the next pair follows, so that no two texts run into each other.
    struct Pair
    {
        int labelX;
        int valueX;
        std::string label;
        std::string value;
    };

    Pair pairs[] = {
        {t + 85, t + 150, "Loss(A-B):", StrPrintf("%.3f dB", values.m_dLossAB)},
        {3 * t + 235, 3 * t + 300, ModeLabel(store.m_nReadoutMode), ModeValueText(store, values)},
        {5 * t + 415, 5 * t + 470, "Dis(A-B):", DistanceText("", values.m_fDistAB, unit)},
    };
    int end = 0;
    for (Pair& p : pairs) {
        p.labelX = std::max(p.labelX, end + ReadoutGap);
        p.valueX = std::max(p.valueX, p.labelX + EstimateTextWidth(p.label, LabelFont.height) + 2);
        end = p.valueX + EstimateTextWidth(p.value, ValueFont.height);
    }
    if (end > wp - 2) {
        // A narrow plot: the pairs close up from just right of the level-per-division label, so
        // that the distance is not cut off at the edge while there is room for it.
        end = 15 + EstimateTextWidth(FormatLevelLabel(view.m_nVerticalZoom), ValueFont.height);
        for (Pair& p : pairs) {
            p.labelX = end + ReadoutGap;
            p.valueX = p.labelX + EstimateTextWidth(p.label, LabelFont.height) + 2;
            end = p.valueX + EstimateTextWidth(p.value, ValueFont.height);
        }
    }
    surface.SetFont(LabelFont);
    surface.SetTextColor(LabelColor);
    for (const Pair& p : pairs)
        surface.DrawTextAt({p.labelX, 13}, p.label);
    surface.SetFont(ValueFont);
    surface.SetTextColor(ValueColor);
    for (const Pair& p : pairs)
        surface.DrawTextAt({p.valueX, 12}, p.value);

    // Both mark positions: the active mark's first, in the value colour, then the other's in
    // the colour of its line, where it fits before the swatch.
    const int swatchLeft = wp - 3 * t - 260;
    const bool aActive = view.m_nActiveMark == 0;
    auto position = [&](bool a) {
        double d = a ? values.m_fDistA : values.m_fDistB;
        if (store.m_dLaunchFiberKm > 0)
            d -= store.m_dLaunchFiberKm;
        return DistanceText(a ? "A: " : "B: ", d, unit);
    };
    const std::string activeText = position(aActive);
    surface.DrawTextAt({20, hp - 24}, activeText);
    const std::string otherText = position(!aActive);
    const int otherX = 20 + EstimateTextWidth(activeText, ValueFont.height) + ReadoutGap;
    if (otherX + EstimateTextWidth(otherText, ValueFont.height) + ReadoutGap <= swatchLeft) {
        surface.SetTextColor(InactiveMarkColor);
        surface.DrawTextAt({otherX, hp - 24}, otherText);
    }

    surface.FillRect(Rect{swatchLeft, hp - 24, wp - 3 * t - 230, hp - 10}, WaveColor(store.m_nCurWave));
    surface.SetFont(LabelFont);
    surface.SetTextColor(Black);
    surface.DrawTextAt({wp - 3 * t - 225, hp - 24}, StrPrintf("%d", store.m_nCurWave + 1));
}

}  // namespace otdr
