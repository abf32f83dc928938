// Event measurement: losses, reflectances, section attenuations and cumulative losses of the
// events of m_EventList, written into the event table of the displayed wave.

#include "analysis/CAnalyse.h"
#include "analysis/Index.h"
#include "store/WaveStore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace otdr {

using namespace analysis;

namespace {

// Pulses after an event by which the fit of the fibre after it has begun at the latest: past the
// ramp and a slow receiver's recovery (from three pulses on, more of that recovery came into the
// losses of slow receivers), and no further, where an undulating fibre bends the line away from
// the level at the event (from eight pulses, one loss in twelve of undulating fibre came out more
// than 0.05 dB off; from five, one in fourteen). From four, under a 10 us pulse, the line followed
// an undulation a few pulses long and measured a bend of it as a 0.06 dB step.
constexpr int AfterFitPulses = 5;

// Factor of the fit-range base length by pulse band and range index.
double LsaFactor(int pwc, int r)
{
    // Columns: r 0-4, 5, 6, 7, 8, 9, other.
    static constexpr double Table[9][7] = {
        {50, 200, 35, 25, 7, 4, 2},
        {25, 100, 28, 12, 4, 2, 1},
        {14, 13, 13, 9, 7, 4, 1},
        {7, 7, 10, 8, 4, 2, 1},
        {4, 5, 5, 7, 7, 4, 1},
        {1.8, 4, 3, 4, 7, 4, 1.1},
        {1.3, 1.3, 1.3, 2, 2, 2, 1},
        {2.6, 2.6, 2.6, 2.6, 2.6, 3, 1},
        {1.15, 1.15, 1.15, 1.15, 1.15, 1.15, 1.15},
    };
    // Longest pulse of each band but the last.
    static constexpr std::array<int, 8> BandTop = {20, 50, 200, 400, 800, 1600, 3200, 6400};
    int band = 0;
    while (band < 8 && pwc > BandTop[Ix(band)])
        ++band;
    const int col = r >= 0 && r <= 4 ? 0 : (r >= 5 && r <= 9 ? r - 4 : 6);
    if (col == 6 && r == 10 && (band == 6 || band == 7))
        return 2;
    return Table[band][col];
}

// The event table of one wave.
struct TableRows
{
    TableRows(WaveStore& store, std::size_t w)
        : index(store.m_nEventIndex[w])
        , type(store.m_nEventType[w])
        , dist(store.m_fEventDistance[w])
        , att(store.m_fEventAttenuation[w])
        , loss(store.m_fEventLoss[w])
        , refl(store.m_fEventReflectance[w])
        , total(store.m_fEventTotalLoss[w])
        , marker(store.m_nEventMarker[w])
    {}

    std::array<std::uint16_t, MaxEvents>& index;
    std::array<std::uint16_t, MaxEvents>& type;
    std::array<float, MaxEvents>& dist;
    std::array<float, MaxEvents>& att;
    std::array<float, MaxEvents>& loss;
    std::array<float, MaxEvents>& refl;
    std::array<float, MaxEvents>& total;
    std::array<std::array<std::int32_t, 5>, MaxEvents>& marker;
};

// The last event's fit after it lies beyond it: one and two base lengths on.
void SetEndMarkers(std::array<std::int32_t, 5>& markers, int p, int lsa)
{
    markers[2] = std::min(p + lsa, 16383);
    markers[3] = std::min(p + 2 * lsa, 16383);
}

// Rounded to 0.001 units half away from zero, as the cumulative loss adds them up.
std::int64_t Milli(double v)
{
    return static_cast<std::int64_t>(v >= 0 ? (v + 0.0005) * 1000 : (v - 0.0005) * 1000);
}

// The samples whose mean stands for the level on one side of an event when the fitted lines are
// no fibre, the side ending at end after a gap from the event (or the event before): right before
// end when the gap is short, else the fit range fitFrom..fitTo, at most the 300 samples of it
// nearest the event (the late ones when nearLate, the early ones else).
std::pair<int, int> LevelRange(int end, int gap, int fitFrom, int fitTo, bool nearLate, int pulse)
{
    int from = fitFrom;
    int to = fitTo;
    if (gap < 3 * pulse / 2) {
        from = end - 2;
        to = end;
    } else if (gap < 5 * pulse) {
        from = end - gap / 3;
        to = end;
    } else if (fitFrom + 300 < fitTo) {
        if (nearLate)
            from = fitTo - 300;
        else
            to = fitFrom + 300;
    }
    if (to - from < pulse / 2)
        to = end;
    return {from, to};
}

}  // namespace

float AnalysisEndThreshold(float stored)
{
    return stored >= 1.0f && stored <= 30.0f ? stored : 10.0f;
}

float AnalysisLossThreshold(float stored)
{
    return stored >= 0.01f && stored <= 30.0f ? stored : 0.1f;
}

double BackscatterCoefficient(int wavelengthIndex)
{
    return DefaultBackscatter(wavelengthIndex);
}

double ReflectanceFromHeight(double heightDb, int pulseWidthNs, double backscatterDb)
{
    const double pw = std::max(1, pulseWidthNs);
    const double x = std::pow(10.0, heightDb / 5.0) - 1.0;
    double r = 10.0 * std::log10(pw) - backscatterDb;
    if (x > 0)
        r += 10.0 * std::log10(x);
    return std::min(r, 0.0);
}

double CAnalyse::LineDeviation(int s, int e) const
{
    if (s < 0 || s >= e || s > TraceLength - 1 || e > TraceLength - 1)
        return 0;
    const double slope = TypicalAttenuationOf(m_nWavelengthIndex) * m_dSampleSpacing;
    const double t0 = m_Trace[Ix(s)];
    double mu = 0;
    for (int k = s + 1; k <= e; ++k)
        mu += m_Trace[Ix(k)] - (t0 - slope * (k - s));
    mu /= (e - s);
    double dev = 0;
    for (int k = s; k <= e; ++k)
        dev += std::fabs(m_Trace[Ix(k)] - (t0 + mu - slope * (k - s)));
    return 3.0 * dev / (e - s);
}

bool CAnalyse::SectionIsFibre(int from, int to, double& slope) const
{
    slope = 0;
    from = std::max(from, 0);
    to = std::min(to, TraceLength - 1);
    const int len = to - from;
    const double sp = m_dSampleSpacing;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    if (len <= 50)
        return false;
    const int q = len / 4;
    slope = (MeanOf(from, q) - MeanOf(from + 3 * q, q)) / (3.0 * q * sp);
    const int half = from + len / 2;
    int saturated = 0;
    for (int i = half; i <= to; ++i) {
        if (m_Trace[Ix(i)] >= m_nTraceMax)
            ++saturated;
    }
    if (saturated > 3)
        return false;
    const int bl = std::max(1, len / 16);
    std::array<int, 8> b{};
    for (int k = 0; k < 8; ++k)
        b[Ix(k)] = MeanOf(half + k * bl, bl);
    const double second = (b[0] - b[7]) / (7.0 * bl * sp);
    if (!(second > -0.5 * att && second <= 1.5 * att))
        return false;
    for (int k = 1; k < 8; ++k) {
        const double d = (b[Ix(k - 1)] - b[Ix(k)]) / (bl * sp);
        if (d > 5 * att || d < -3 * att)
            return false;
    }
    return true;
}

bool CAnalyse::SlopeIsSteady(int from, int to, double& slope) const
{
    slope = 0;
    const int w = std::max(1, PulseSamples(m_nPulseWidth, m_dSampleSpacing));
    const int skip = to - from <= 4 * w ? w + 1 : 2 * w;
    const int len = to - (from + skip);
    if (from < 0 || to < from || len < w || len <= 5)
        return false;
    const int k = len / 6;
    std::array<int, 6> b{};
    for (int i = 0; i < 6; ++i)
        b[Ix(i)] = MeanOf(from + skip + i * k, k);
    const double sp = m_dSampleSpacing;
    slope = (b[0] + b[1] + b[2] - b[3] - b[4] - b[5]) / (9.0 * k * sp);
    for (int i = 1; i < 6; ++i) {
        const double d = (b[Ix(i - 1)] - b[Ix(i)]) / (k * sp);
        if (!(d >= 0.7 * slope && d <= 1.3 * slope))
            return false;
    }
    return true;
}

int CAnalyse::ComputeLsaWindow()
{
    const int r = m_nRangeIndex;
    const int pw = m_nPulseWidth;
    const int pwc = (r >= 9 && pw >= 1280) ? 1280 : pw;
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double raw = pwc / (sp * 10);
    int b = raw >= 16384 ? 16384 : static_cast<int>(raw);
    if (b <= 0)
        b = 1;
    const double w = b * LsaFactor(pwc, r);
    m_nLsaWindow = w >= 2000 ? 2000 : std::max(1, static_cast<int>(w));
    return m_nLsaWindow;
}

void CAnalyse::MeasureEvents(WaveStore& store, const std::uint16_t* levels, double scale, const EventList& list)
{
    Measure(store, levels, scale, list, false);
}

void CAnalyse::MeasureEventsFine(WaveStore& store, const std::uint16_t* levels, double scale, const EventList& list)
{
    Measure(store, levels, scale, list, true);
}

int CAnalyse::LaunchLevel(bool fine)
{
    const double sp = m_dSampleSpacing;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const int max = m_nTraceMax;
    const int high = static_cast<int>(0.95 * max);
    const int settled = static_cast<int>(0.97 * max);
    int i = 0;
    for (int k = 0; k < 500; k += 3) {
        if (MeanOf(k, 3) >= high) {
            i = k;
            break;
        }
    }
    int s = i;
    if (fine) {
        // The last 5-sample block that still stands at or above the threshold.
        int lastHigh = i;
        for (int k = i; k < 1000; k += 5) {
            if (MeanOf(k, 5) >= settled)
                lastHigh = k;
        }
        s = lastHigh + (m_nRangeIndex == 0 ? 150 : (m_nRangeIndex == 1 ? 500 : 600));
    } else {
        int k = i;
        while (k < 1000 && MeanOf(k, 5) > settled)
            k += 5;
        s = k + (m_nRangeIndex == 0 ? 40 : (m_nRangeIndex == 1 ? 50 : 30));
    }
    // Past the fall of the front reflection: while a 32-sample block lies clearly above the
    // next, the level still falls faster than fibre.
    const int fall = static_cast<int>(1.5 * sp * 32 * att);
    while (s < 10000 && MeanOf(s - 16, 32) - MeanOf(s + 16, 32) > fall)
        s += 32;
    int level = MeanOf(s, 20);
    s += 10;
    if (s > 100) {
        const int end = s;
        for (int k = 0; k < 5; ++k) {
            const int blockEnd = end - 20 * k;
            const int m = MeanOf(blockEnd - 19, 20);
            if (m < level) {
                level = m;
                s = blockEnd - 10;
            }
        }
    }
    int l0 = level + static_cast<int>(s * sp * att);

    // The first event after plain fibre gives a better estimate: its level extrapolated back
    // along the fibre slope, when lower.
    const int k = m_nRangeIndex == 0 ? 8 : (m_nRangeIndex == 1 ? 4 : (m_nRangeIndex == 2 ? 2 : 1));
    for (int e = 0; e < m_EventList.Size(); ++e) {
        const int q = e == 0 ? 0 : m_EventList[e - 1].position;
        const int p = m_EventList[e].position;
        double g = 0;
        const bool fibre = SectionIsFibre(q, p, g);
        if (fibre || (g > -0.5 * att && g < 2 * att && p > 500)) {
            int n = p - q;
            if (n <= 20)
                continue;
            n = n < 41 ? n / 2 : 40;
            const int m = MeanOf(p - n + 1, n);
            const int candidate = m + static_cast<int>((p + n / 2) * g * sp);
            l0 = std::min(l0, candidate);
            break;
        }
        if (p <= 20 * k)
            continue;
        const int mm = MeanOf(p - k + 1, k);
        bool steady = true;
        for (int j = 1; j <= 19 && steady; ++j) {
            const int b = MeanOf(p - k * j - k + 1, k);
            if (std::abs(b - mm) > 300 + static_cast<int>(1.2 * att * sp * k * j))
                steady = false;
        }
        if (steady) {
            l0 = mm + static_cast<int>(att * sp * (p - k / 2));
            break;
        }
    }
    return l0;
}

void CAnalyse::Measure(WaveStore& store, const std::uint16_t* levels, double scale, const EventList& list, bool fine)
{
    MeasureRun run = BeginMeasure(store, levels, scale, list, fine);
    if (m_EventList.Empty()) {
        store.m_nEventCount[run.wave] = 0;
        InsertStartEvent(store, run.lsa);
        return;
    }
    m_nLaunchLevel = LaunchLevel(fine);
    // The level reference of the first pass of the cumulative loss.
    const int p0 = m_EventList[0].position;
    run.reference = p0 > run.saturatedEnd ? MeanOf(p0 - 2, 3) : MeanOf(run.saturatedEnd + 40, 5);

    // An event removed leaves the one before it measured against it: a line after that stops at
    // the removed one, or a stray that split a step into two halves. The one before is measured
    // again against the event now after it. After a drop as weak it then goes only if its loss,
    // measured so, falls below the threshold: it passed its other checks already. After an event
    // too close to the one before it stays, whatever its loss: past the fibre's end a run of such
    // strays would take the events before into the noise one by one, down to a splice that the
    // table would then end at. Not after the last event: the one before becomes the end as it
    // stands.
    int again = -1;
    bool keepAgain = false;
    int i = 0;
    while (i < m_EventList.Size()) {
        MeasuredEvent ev = MeasuredEventAt(i, run);
        const bool measuredAgain = again == i;
        if (measuredAgain)
            ev.removable = false;
        again = -1;
        const auto removeAndStepBack = [&](bool keep) {
            m_EventList.Remove(i);
            if (!ev.isLast && i > 0) {
                --i;
                again = i;
                keepAgain = keep;
            }
        };
        if (ev.removable && FailsPlacement(ev)) {
            removeAndStepBack(true);
            continue;
        }
        const LineFit before = FitBeforeEvent(ev, run);
        const LineFit after = FitAfterEvent(ev, run);
        std::array<std::int32_t, 5> markers = {before.from, before.to, after.from, after.to, ev.p};
        const double loss = EventLoss(ev, before, after, markers, run);
        if (!(measuredAgain && keepAgain) && DropsAsWeak(ev, loss, run)) {
            removeAndStepBack(false);
            continue;
        }
        double attenuation = std::fabs(before.slope) * scale;
        if (i == 0 && run.autoRun && ev.origin == EventOrigin::Detected && std::fabs(before.slope) > 5 && ev.d > 800
            && m_Trace[Ix(ev.p)] < 8000)
            attenuation = 0;
        WriteRow(store, ev, attenuation, loss, markers, run);
        ++i;
    }
    FinishTable(store, run);
}

CAnalyse::MeasureRun
CAnalyse::BeginMeasure(WaveStore& store, const std::uint16_t* levels, double scale, const EventList& list, bool fine)
{
    // The list (without reflective flags in the short-pulse variant), the trace and its
    // conditions.
    m_EventList = EventList(list);
    if (fine) {
        for (EventEntry& e : m_EventList)
            e.reflective = false;
    }
    std::copy(levels, levels + TraceLength, m_Trace.begin());
    m_dSampleSpacing = store.m_dSampleSpacing > 0 ? store.m_dSampleSpacing : 1.0;
    m_nRangeIndex = static_cast<std::int16_t>(store.m_nRangeIndex);
    m_nPulseWidth = static_cast<std::int16_t>(std::min<int>(store.m_nPulseWidth, 32767));
    m_nWavelengthIndex =
        static_cast<std::int16_t>(store.m_nCurWavelengthIndex < WavelengthCount ? store.m_nCurWavelengthIndex : 1);
    if (fine)
        m_nTraceMax = *std::max_element(m_Trace.begin(), m_Trace.begin() + 16000);

    MeasureRun run;
    run.wave = Ix(store.m_nCurWave < MaxWaves ? store.m_nCurWave : 0);
    run.scale = scale;
    run.fine = fine;
    run.autoRun = m_bAutoAnalysis == 1;
    run.lossThreshold = AnalysisLossThreshold(store.m_fLossThreshold);
    run.pulse = std::max(1, PulseSamples(m_nPulseWidth, m_dSampleSpacing));
    // A fit steeper than 2.5 dB/km is no fibre section and is fitted again closer to the
    // event. Multimode fibre at 850 nm loses about 3 dB/km along every section, so there the
    // limit lies at 1.5 times the typical attenuation instead.
    run.steep = static_cast<float>(std::max(2.5, 1.5 * TypicalAttenuationOf(m_nWavelengthIndex)));

    // The fit-range base length and the end of the saturated start.
    run.lsa = ComputeLsaWindow();
    int i0 = run.lsa;
    while (i0 <= 9999 && i0 < TraceLength && m_Trace[Ix(i0)] >= m_nTraceMax)
        ++i0;
    int rEnd = i0 + 100;
    if (rEnd + 300 > 16299)
        rEnd = 16000;
    m_nSaturatedEnd = rEnd;
    run.saturatedEnd = rEnd;
    return run;
}

CAnalyse::MeasuredEvent CAnalyse::MeasuredEventAt(int i, const MeasureRun& run) const
{
    const int n = m_EventList.Size();
    const EventEntry& entry = m_EventList[i];
    MeasuredEvent ev;
    ev.i = i;
    ev.p = entry.position;
    ev.refl = entry.reflective;
    ev.origin = entry.origin;
    ev.removable = run.autoRun && entry.origin == EventOrigin::Detected && !run.fine;
    ev.d = ev.p * m_dSampleSpacing;
    ev.isLast = i == n - 1;
    // The last event is the fibre end, unless the fibre runs on past the range: then it is
    // measured as any other event.
    ev.isEnd = ev.isLast && !m_bBeyondRange;
    ev.prev = i > 0 ? m_EventList[i - 1].position : 0;
    ev.prevRefl = i > 0 && m_EventList[i - 1].reflective;
    ev.next = ev.isLast ? std::min(ev.p + 500, 16379) : m_EventList[i + 1].position;
    return ev;
}

bool CAnalyse::FailsPlacement(const MeasuredEvent& ev) const
{
    const double sp = m_dSampleSpacing;
    const int pw = m_nPulseWidth;
    const int r = m_nRangeIndex;
    // Beyond the end of the trace.
    const double margin = (r != 0 && (r > 3 || pw > 10)) ? 200.0 : 10.0;
    if (ev.d > margin + m_nEndSearch * sp)
        return true;
    // Too close to the event before.
    if (ev.i > 0) {
        const float gap = static_cast<float>((ev.p - ev.prev) * sp);
        const auto spF = static_cast<float>(sp);
        if (gap < 8 * spF) {
            return true;
        }
        // The steady-slope test looks for the event before's own ramp or tail taken for a second
        // event, which lies within a few pulses of it. Under a short pulse a hundred samples
        // reach ten pulses and more, where the blocks after a sharp step show no departure and a
        // real splice or gain was dropped: the test stays within six pulses.
        const float nearby = 6.0F * static_cast<float>(std::max(1, PulseSamples(pw, sp))) * spF;
        if (gap < 100 * spF && gap < nearby) {
            const int k = gap < 10 * spF ? 4 : (gap < 20 * spF ? 6 : (gap < 30 * spF ? 8 : (gap < 40 * spF ? 10 : 12)));
            const int b0 = MeanOf(ev.prev, k);
            const int b1 = MeanOf(ev.prev + k, k);
            const int b2 = MeanOf(ev.prev + 2 * k, k);
            const int g = (b2 - b0) / 2;
            const int step = b1 - b0;
            bool departs = false;
            if (g > 0)
                departs = step < 0.5 * g || step > 2 * g;
            else if (g < 0)
                departs = step > 0.5 * g || step < 2 * g;
            if (!departs) {
                return true;
            }
        }
        if (!ev.refl && ev.prevRefl && gap < 0.18 * pw) {
            return true;
        }
    }
    return false;
}

CAnalyse::LineFit CAnalyse::FitRangeBefore(const MeasuredEvent& ev, const MeasureRun& run) const
{
    int f0 = 0;
    int f1 = 0;
    if (run.fine) {
        const int wl = run.lsa;
        if (ev.i == 0) {
            f0 = ev.p < 11 ? 0 : ev.p / 3;
            f1 = ev.p;
        } else {
            int s = ev.prev + 4;
            if (ev.prev + 3 * wl < ev.p)
                s = ev.prev + 2 * wl;
            else if (ev.prev + 2 * wl < ev.p)
                s = ev.prev + wl;
            else if (ev.prev + wl < ev.p)
                s = ev.prev + wl / 2;
            if (s >= ev.p - 4)
                s = ev.p - 8;
            f0 = std::max(s, 0);
            f1 = std::max(ev.p - 4, 0);
        }
    } else if (ev.i == 0) {
        if (ev.p <= 10) {
            f0 = ev.p;
            f1 = run.saturatedEnd + 20;
        } else if (ev.p > run.saturatedEnd && ev.p - run.saturatedEnd > 3500) {
            f0 = ev.p - 3500;
            f1 = ev.p - 10;
        } else if (run.saturatedEnd + 250 < ev.p - 10) {
            f0 = run.saturatedEnd + 250;
            f1 = ev.p - 10;
        } else {
            const int a = run.saturatedEnd + 100;
            const int b = ev.p - 10;
            if (a == b) {
                f0 = a;
                f1 = b + 5;
            } else if (a < b) {
                f0 = a;
                f1 = b;
            } else if (b > 10) {
                f0 = b - 10;
                f1 = b;
            } else {
                f0 = b;
                f1 = a;
            }
        }
    } else {
        int q = ev.prev;
        if (!ev.prevRefl) {
            while (q < TraceLength && m_Work[Ix(q)] != 0 && q < ev.p - 20)
                ++q;
            q += 10;
            // The marks of a small reflection on a loss pass through zero between its rise
            // and its fall: the section still starts only after the previous event's run.pulse,
            // which smears its step over one run.pulse length.
            if (ev.prev + run.pulse + 10 < ev.p - 20)
                q = std::max(q, ev.prev + run.pulse + 10);
        } else {
            q = ev.prev + 2 * run.lsa;
            // A receive fibre shorter than the fit windows before the end: fitted from where the
            // connector's pulse and the receiver's recovery have passed, while ten samples or
            // more remain (the fit shrank to one sample, a section without slope). The
            // differences there look ahead into the fall at the end: they do not move it.
            const int pastConnector = ev.prev + run.pulse + run.pulse / 4 + 10;
            if (ev.isLast && q > ev.p - 20 && pastConnector < ev.p - 20) {
                q = pastConnector;
            } else if (q > ev.p - 20) {
                q = ev.p - 10;
            } else {
                while (q <= 16000 && m_Diff[Ix(q)] > 499 && q < ev.p - 20)
                    ++q;
            }
        }
        if (ev.p > 15)
            q = std::min(q, ev.p - 15);
        if (q > ev.p && ev.p < 16)
            q = 0;
        f0 = q;
        f1 = ev.p < 11 ? ev.p : ev.p - 10;
    }
    return {.from = f0, .to = f1};
}

CAnalyse::LineFit CAnalyse::FitBeforeEvent(const MeasuredEvent& ev, const MeasureRun& run)
{
    const LineFit range = FitRangeBefore(ev, run);
    int f0 = range.from;
    int f1 = range.to;
    f0 = std::clamp(f0, 0, TraceLength - 1);
    f1 = std::clamp(f1, 0, TraceLength - 1);
    FitLine(f0, f1);
    if (std::fabs(m_fLsaSlope) > run.steep && ev.p > 50) {
        const float off = m_fLsaOffset;
        const float slope = m_fLsaSlope;
        FitLine(ev.p - 50, ev.p);
        if (std::fabs(m_fLsaSlope) < run.steep) {
            f0 = ev.p - 50;
            f1 = ev.p;
        } else {
            m_fLsaOffset = off;
            m_fLsaSlope = slope;
        }
    }
    return {f0, f1, m_fLsaSlope, m_fLsaOffset};
}

CAnalyse::LineFit CAnalyse::FitAfterEvent(const MeasuredEvent& ev, const MeasureRun& run)
{
    const int span = ev.next - ev.p;
    int g0 = ev.p + span / 5;
    int g1 = ev.next - span / 5;
    // After a reflection as after a step: its pulse is as long, and a slow receiver's tail after
    // it is sought below. Two fit windows on, an undulating fibre had bent the line away from the
    // level at the connector and put a few hundredths of a dB into its loss.
    const int reach = run.lsa;
    if (3 * span / 5 < reach)
        g0 = ev.p + 3 * span / 5;
    else
        g0 = std::max(g0, ev.p + reach);
    // A fifth of a long section lies hundreds of pulses past the event. The backscatter of real
    // fibre undulates by a few hundredths of a dB over such distances, and a line fitted there
    // and carried back to the event measures the undulation with the step: a 0.07 dB splice on
    // a 0.7 km fit measured 0.005 dB. The fit starts next to the event, once its pulse and the
    // receiver's recovery have passed (five pulses; a reflection's slower tail is sought below).
    g0 = std::min(g0, ev.p + std::max(reach, AfterFitPulses * run.pulse));
    // A slow receiver's tail after a reflection may reach past the fit's start and tilt the
    // line: the fit begins where it has died away, and may then run on to half a pulse before
    // the next event, which starts where its transition does, to keep room for a line.
    // The same holds after a connector too weak to be flagged a reflection, whose trace still
    // rises over its first half pulse.
    // A slow receiver settles after a step as after a reflection, over pulses: a fit begun a pulse
    // or so on tilts with what is left of the ramp, and a step of half a dB comes out a tenth of a
    // dB short. A step of 0.2 dB or more (from the level a pulse before it to the fit's start,
    // the fibre taken off) is fitted past its tail as well; a smaller one leaves a tail within
    // the noise, where the bend of a smooth trace would be taken for one.
    bool largeStep = false;
    if (!ev.refl && !ev.isEnd && ev.p - run.pulse - 10 >= 0 && g0 + 10 < TraceLength) {
        const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
        const double step = MeanOf(ev.p - run.pulse - 10, 10) - MeanOf(g0, 10)
                            - TypicalAttenuationOf(m_nWavelengthIndex) * sp * (g0 - ev.p + run.pulse + 10);
        largeStep = std::fabs(step) >= 200;
    }
    bool pastTail = false;
    if (ev.refl || RisesAfter(ev.p, run.pulse) || largeStep) {
        const int end = std::max(g1, ev.next - run.pulse / 2);
        // The fibre's noise, not the floor's: the block of the fibre end holds the noise after it.
        const int settled = PastReceiverTail(g0, end - 30, run.pulse, true);
        pastTail = settled < 0 || settled > g0;
        if (settled > g0) {
            g0 = settled;
            g1 = std::max(g1, std::min(end, g0 + 30));
        }
    }
    g1 = std::min(g1, g0 + 500);
    g0 = std::clamp(g0, 0, TraceLength - 1);
    g1 = std::clamp(g1, 0, TraceLength - 1);
    FitLine(g0, g1);
    if (std::fabs(m_fLsaSlope) > run.steep) {
        // The last 50 samples before the next event, where they lie after this one.
        if (ev.next > 50 && ev.next - 50 > ev.p) {
            FitLine(ev.next - 50, ev.next - 5);
            g0 = ev.next - 50;
            g1 = ev.next - 5;
        }
        if (std::fabs(m_fLsaSlope) > run.steep && ev.next > 10 && g0 + 20 < ev.next) {
            FitLine(g0, ev.next - 10);
            g1 = ev.next - 10;
        }
    }
    return {g0, g1, m_fLsaSlope, m_fLsaOffset, pastTail};
}

double CAnalyse::EventLoss(const MeasuredEvent& ev,
                           const LineFit& fitBefore,
                           const LineFit& fitAfter,
                           std::array<std::int32_t, 5>& markers,
                           const MeasureRun& run) const
{
    const double sp = m_dSampleSpacing;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const double a1 = fitBefore.slope;
    const double b1 = fitBefore.offset;
    const double a2 = fitAfter.slope;
    const double b2 = fitAfter.offset;
    constexpr double MilliDb = static_cast<double>(0.001f);
    double loss = ((b1 - b2) + ev.p * sp * (a1 - a2)) * MilliDb;
    // Two slopes the noise does not tell apart are the fibre's one slope, found best by both
    // fits together (each weighted by its squares about its centre, as one fit through both
    // weighs them): a short fit's own slope, carried back to the event, adds its noise to the
    // loss. So are two slopes the fit after sets apart where it lies past a slow receiver's tail
    // and the fit before is three times as long: what is left of the tail tilts the short fit,
    // and its slope carried back over the section put a tenth of a dB into the loss.
    {
        const int n1 = fitBefore.to - fitBefore.from + 1;
        const int n2 = fitAfter.to - fitAfter.from + 1;
        const double w1 = SquaresAbout(n1);
        const double w2 = SquaresAbout(n2);
        const double sigma = SampleNoise(ev.p) / sp;
        const bool tilted = fitAfter.pastTail && n1 > 3 * n2;
        if (n1 >= 10 && n2 >= 10 && (tilted || std::fabs(a1 - a2) <= 2 * sigma * std::sqrt(1 / w1 + 1 / w2))) {
            const double a = (a1 * w1 + a2 * w2) / (w1 + w2);
            const double c1 = (fitBefore.from + fitBefore.to) / 2.0;
            const double c2 = (fitAfter.from + fitAfter.to) / 2.0;
            const double l1 = b1 + a1 * c1 * sp;
            const double l2 = b2 + a2 * c2 * sp;
            loss = (l1 - l2 + a * sp * (c2 - c1)) * MilliDb;
        }
    }
    double gBefore = 0;
    double gAfter = 0;
    const bool fibreBefore = SectionIsFibre(ev.prev, ev.p, gBefore);
    const bool fibreAfter = SectionIsFibre(ev.p, ev.next, gAfter) || SlopeIsSteady(ev.p, ev.next, gAfter);
    const bool linesAgree = std::fabs(a1) <= 2 * att && std::fabs(a2) <= 2 * att && std::fabs(a1 - a2) <= 0.4 * att;
    if (!((fibreBefore && fibreAfter) || linesAgree)) {
        if (!ev.refl) {
            if (markers[1] < markers[0] + 30 && ev.prev + 30 < markers[1])
                markers[0] = markers[1] - 30;
            if (markers[0] + 2 < markers[1] && markers[2] + 2 < markers[3] && markers[0] > 0 && markers[2] > 0
                && markers[1] < 16000 && markers[3] < 16000) {
                const int nn = ev.isLast ? 16383 : ev.next;
                auto [a, b] = LevelRange(ev.p, ev.p - ev.prev, markers[0], markers[1], true, run.pulse);
                auto [c, e] = LevelRange(nn, nn - ev.p, markers[2], markers[3], false, run.pulse);
                a = std::clamp(a, 0, TraceLength - 1);
                b = std::clamp(b, a, TraceLength - 1);
                c = std::clamp(c, 0, TraceLength - 1);
                e = std::clamp(e, c, TraceLength - 1);
                const int m1 = MeanOf(a, b - a + 1);
                const int m2 = MeanOf(c, e - c + 1);
                const int shift = (c + e) / 2 - (a + b) / 2;
                loss = (m1 - m2 - shift * sp * att) * MilliDb;
            }
        } else {
            // The level before the reflection against the level at the end of the fit after it,
            // the fibre between them taken off. A connector between fibres that scatter back
            // differently shows a gain in one direction, as the two-line loss does: the table
            // keeps its sign, or the average of the two directions' losses comes out wrong.
            // The level is not taken before the next event: the fibre's typical loss, carried
            // over kilometres to a far event, puts the fibre's own difference from it into the
            // connector's loss (0.05 dB over 5 km).
            const int before = MeanOf(ev.p - 10, 10);
            int nn = std::min(ev.next, TraceLength - 1);
            if (fitAfter.to > fitAfter.from + 10 && fitAfter.to < nn)
                nn = fitAfter.to;
            const int after = MeanOf(nn - 10, 10);
            loss = (before - after - (nn - ev.p) * sp * att) * MilliDb;
        }
    }
    return loss;
}

bool CAnalyse::FadesIntoNoise(const MeasuredEvent& ev) const
{
    // A fibre that fades into the noise has no step where the table ends it, and the blocks
    // around the end find none: the end stays while the section before it is fibre standing
    // 3 dB above the floor, or the event before would end the fibre, its loss taken for nil. A
    // stray in the noise after the fibre's own end has no such fibre before it.
    if (ev.p < 20)
        return false;
    int floor = 0;
    EstimateNoiseFloor(floor);
    double slope = 0;
    return MeanOf(ev.p - 20, 20) > floor + 3000 && SectionIsFibre(ev.prev, ev.p, slope);
}

bool CAnalyse::DropsAsWeak(const MeasuredEvent& ev, double loss, const MeasureRun& run) const
{
    const double sp = m_dSampleSpacing;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const int pw = m_nPulseWidth;
    if (ev.removable) {
        double dev = 0;
        if (ev.p > 100) {
            dev = LineDeviation(ev.p - 100, ev.p);
            if (dev > 100 && ev.p > 300)
                dev = std::min({dev, LineDeviation(ev.p - 200, ev.p - 100), LineDeviation(ev.p - 300, ev.p - 200)});
        }
        bool remove = false;
        if (!ev.refl && dev > att * 60 / 0.3 && !(ev.isEnd && FadesIntoNoise(ev))) {
            // On a noisy stretch: a straight fibre through eight blocks around the event
            // explains it as well as a step does.
            int b = std::max(10, 2 * run.pulse);
            // The blocks before keep clear of the event before it: three pulses after a
            // reflection (the first event's is the front's, from where the scan's walk began),
            // one after a step.
            int clearOfPrevious =
                ev.i > 0 ? ev.prev + (ev.prevRefl ? 3 : 1) * run.pulse : std::max(m_nScanWalkStart, 3 * run.pulse);
            // A slow receiver's tail after the event before lasts past those pulses: a block still
            // on it stands above the fibre and reads as this event's level after (a gain).
            clearOfPrevious = PastFadingTail(clearOfPrevious, ev.p - 20, run.pulse);
            // Where every block before the event would reach back over the event before, the
            // blocks are shortened to fit into the fibre between the two (at least 10 samples).
            if (ev.p - 2 * b < clearOfPrevious && (ev.p - clearOfPrevious) / 4 >= 10)
                b = (ev.p - clearOfPrevious) / 4;
            // The blocks after must reach two pulses past the event, beyond its ramp: shorter
            // ones see only part of its step and judge nothing.
            if (4 * b < ev.p && ev.p + 4 * b < TraceLength && 4 * b >= 2 * run.pulse) {
                int drop = static_cast<int>(b * sp * att + 0.5);
                std::array<int, 8> blk{};
                for (int k = 0; k < 8; ++k)
                    blk[Ix(k)] = MeanOf(ev.p - 4 * b + k * b, b);
                // The fibre's own drop per block, from the first three where they are fibre: blocks
                // that reach back over the event before would add its step to the slope.
                if (ev.p - 4 * b >= clearOfPrevious && drop / 2 < blk[0] - blk[1] && blk[0] - blk[1] < 6 * drop / 5)
                    drop = (blk[0] - blk[2]) / 2;
                // Within the loss threshold, or within two noise deviations of the difference
                // of two such block means, whichever is larger: a step smaller than the noise
                // of the blocks is not told from the fibre by them. Their noise is measured
                // from the scatter of means: the sample-to-sample noise of a trace the
                // instrument has smoothed shows little of it.
                const int tol = std::max(static_cast<int>(1000 * run.lossThreshold),
                                         static_cast<int>(2 * DifferenceNoise(FibreNoisePlace(ev.p), b)));
                // The step is taken in the direction of the measured loss: after a gain the
                // level stands above the fibre line, which is a step as much as a drop is.
                // The last event has no loss of its own: the trace falls there.
                const int sign = loss < 0 && !ev.isEnd ? -1 : 1;
                // A block before the event that reaches back over the event before it (with its
                // ramp, or a reflection's fall) weighs that step against this one: it is left out,
                // unless all three do (the two are then one step, judged as before).
                int firstClear = 0;
                while (firstClear < 3 && ev.p - 4 * b + firstClear * b < clearOfPrevious)
                    ++firstClear;
                if (firstClear == 3)
                    firstClear = 0;
                for (int k = firstClear; k < 3 && !remove; ++k) {
                    remove = sign * (blk[Ix(k)] - blk[5] - (5 - k) * drop) < tol
                             && sign * (blk[Ix(k)] - blk[6] - (6 - k) * drop) < tol
                             && sign * (blk[Ix(k)] - blk[7] - (7 - k) * drop) < tol;
                }
            }
        }
        // The end has no loss of its own to judge: the trace falls there, and the end's own
        // checks (the last event's, the blocks above) decide. A slow receiver draws that fall
        // out past the fit after it, and the measured step comes out small.
        if (!ev.refl && !ev.isEnd && std::fabs(loss) < run.lossThreshold)
            remove = true;
        if (ev.d < 20 && pw > 10 && (std::fabs(loss) > 2.0 || ev.p < 180))
            remove = true;
        if (remove)
            return true;
    }
    // Every reported event meets the loss threshold, the scan's too; only the events the
    // user asked for stay whatever their loss.
    return run.autoRun && !run.fine && !ev.removable && ev.origin != EventOrigin::Forced && !ev.refl && !ev.isEnd
           && std::fabs(loss) < run.lossThreshold;
}

void CAnalyse::WriteRow(WaveStore& store,
                        const MeasuredEvent& ev,
                        double attenuation,
                        double loss,
                        std::array<std::int32_t, 5> markers,
                        MeasureRun& run)
{
    const int pw = m_nPulseWidth;
    TableRows rows(store, run.wave);

    // The row; the last event has no loss of its own and its fit after it lies beyond it.
    rows.index[Ix(ev.i)] = static_cast<std::uint16_t>(ev.p);
    rows.dist[Ix(ev.i)] = static_cast<float>(ev.d * 0.001);
    rows.att[Ix(ev.i)] = static_cast<float>(attenuation);
    if (ev.isEnd) {
        loss = 0;
        SetEndMarkers(markers, ev.p, run.lsa);
        run.lastDone = true;
    } else {
        run.lastDone = false;
    }
    rows.loss[Ix(ev.i)] = static_cast<float>(loss);
    rows.marker[Ix(ev.i)] = markers;

    // Reflectance.
    if (ev.refl) {
        int m = m_Trace[Ix(ev.p)];
        const int to = std::min(ev.p + run.lsa / 2 - 1, TraceLength - 1);
        for (int k = std::max(ev.p - 2, 0); k <= to; ++k)
            m = std::max<int>(m, m_Trace[Ix(k)]);
        const double h = (m - m_Trace[Ix(ev.p)]) / 1000.0;
        rows.refl[Ix(ev.i)] = static_cast<float>(ReflectanceFromHeight(h, pw, CurrentBackscatter(store)));
    } else {
        rows.refl[Ix(ev.i)] = 0;
    }
    AddCumulativeLoss(store, ev, attenuation, loss, run);
}

void CAnalyse::AddCumulativeLoss(
    WaveStore& store, const MeasuredEvent& ev, double attenuation, double loss, MeasureRun& run) const
{
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const float attF = static_cast<float>(att);
    const int pw = m_nPulseWidth;
    const int r = m_nRangeIndex;
    TableRows rows(store, run.wave);

    // The first pass, from the level drop since the first event.
    double firstPass = 0;
    if (ev.i == 0) {
        firstPass = attenuation * ev.d * 0.001;
    } else {
        const int level = MeanOf(ev.p - 1, 2);
        firstPass = std::abs(run.reference - level) * 0.001 + run.firstPass0;
    }
    if ((r < 4 && pw < 81 && ev.p < run.saturatedEnd) || ev.d < 50 || firstPass == 0)
        firstPass = 0;
    else
        firstPass *= run.scale;
    if (ev.i == 0)
        run.firstPass0 = firstPass;

    // The section attenuation: an implausible fit takes the first pass over the section instead.
    {
        const double l = ev.i == 0 ? rows.dist[0] : rows.dist[Ix(ev.i)] - rows.dist[Ix(ev.i - 1)];
        const double s = ev.i == 0 ? firstPass : firstPass - rows.total[Ix(ev.i - 1)] - loss;
        double a = rows.att[Ix(ev.i)];
        const float aF = static_cast<float>(a);
        const bool odd = (aF < 0.7f * attF || aF > 1.3f * attF) && l < pw / 10.0 / 1000.0 + 0.1;
        if (odd || aF > 20 * attF) {
            if (l > 0 && s / l > -1 && s / l < 5)
                a = s / l;
            const auto a2F = static_cast<float>(a);
            const bool keep = a2F >= 0.6f * attF && a <= 3 * att && a >= 0 && (r >= 2 || a <= 1.5 * att);
            if (!keep)
                a = att + 0.3 * std::fabs(a - std::trunc(a / att) * att);
            rows.att[Ix(ev.i)] = static_cast<float>(a);
        }
    }

    // The cumulative loss from the rounded attenuation and loss.
    {
        const std::int64_t aMilli = Milli(rows.att[Ix(ev.i)]);
        const std::int64_t lMilli = Milli(rows.loss[Ix(ev.i)]);
        if (ev.i == 0) {
            rows.total[0] = static_cast<float>((rows.dist[0] * aMilli + lMilli) / 1000.0);
        } else {
            const double l = rows.dist[Ix(ev.i)] - rows.dist[Ix(ev.i - 1)];
            const double add = ev.isEnd ? l * aMilli / 1000.0 : (l * aMilli + lMilli) / 1000.0;
            rows.total[Ix(ev.i)] = static_cast<float>(rows.total[Ix(ev.i - 1)] + add);
        }
    }
}

void CAnalyse::FinishTable(WaveStore& store, const MeasureRun& run)
{
    TableRows rows(store, run.wave);
    const int count = m_EventList.Size();
    // Events removed after the one measured last leave another event at the end: it shows
    // loss 0 and adds no event loss to the cumulative loss, as the last event always does.
    if (count > 0 && !run.lastDone && !m_bBeyondRange) {
        const auto k = Ix(count - 1);
        const int p = rows.index[k];
        rows.loss[k] = 0;
        SetEndMarkers(rows.marker[k], p, run.lsa);
        if (count >= 2) {
            const double l = rows.dist[k] - rows.dist[k - 1];
            rows.total[k] = static_cast<float>(rows.total[k - 1] + l * Milli(rows.att[k]) / 1000.0);
        } else {
            rows.total[k] = static_cast<float>(rows.dist[k] * Milli(rows.att[k]) / 1000.0);
        }
    }

    // Kinds and count.
    for (int k = 0; k < count; ++k) {
        const auto kk = Ix(k);
        if (m_EventList[k].reflective)
            rows.type[kk] = Reflective;
        else if (rows.loss[kk] < 0)
            rows.type[kk] = Gain;
        else
            rows.type[kk] = NonReflective;
    }
    store.m_nEventCount[run.wave] = static_cast<std::uint16_t>(count);

    // The front panel.
    InsertStartEvent(store, run.lsa);
}

void CAnalyse::InsertStartEvent(WaveStore& store, int window)
{
    const int w = store.m_nCurWave < MaxWaves ? store.m_nCurWave : 0;
    const auto wi = Ix(w);
    if (m_EventList.Full() || (!m_EventList.Empty() && m_EventList[0].position == 0))
        return;
    const int to = std::clamp(window / 2, 2, 16000) - 1;
    int k = 1;
    for (int i = 1; i <= to; ++i) {
        if (m_Trace[Ix(i)] > m_Trace[Ix(k)])
            k = i;
    }
    int lowest = m_Trace[0];
    for (int i = 0; i < k; ++i)
        lowest = std::min<int>(lowest, m_Trace[Ix(i)]);
    const double h = (m_Trace[Ix(k)] - lowest) / 1000.0;
    const double x = std::pow(10.0, h / 5.0) - 1.0;
    double rr = 10.0 * std::log10(std::max<int>(1, m_nPulseWidth)) - CurrentBackscatter(store);
    if (x > 1)
        rr += 10.0 * std::log10(x);
    rr = std::min(rr, 0.0);

    m_EventList.Insert(0, {.position = 0, .reflective = true});
    const int rows = std::min<int>(store.m_nEventCount[wi], MaxEvents - 1);
    for (int i = rows; i >= 1; --i) {
        const auto to_ = Ix(i);
        const auto from = Ix(i - 1);
        store.m_nEventIndex[wi][to_] = store.m_nEventIndex[wi][from];
        store.m_nEventType[wi][to_] = store.m_nEventType[wi][from];
        store.m_fEventDistance[wi][to_] = store.m_fEventDistance[wi][from];
        store.m_fEventAttenuation[wi][to_] = store.m_fEventAttenuation[wi][from];
        store.m_fEventLoss[wi][to_] = store.m_fEventLoss[wi][from];
        store.m_fEventReflectance[wi][to_] = store.m_fEventReflectance[wi][from];
        store.m_fEventTotalLoss[wi][to_] = store.m_fEventTotalLoss[wi][from];
        store.m_nEventMarker[wi][to_] = store.m_nEventMarker[wi][from];
    }
    store.m_nEventIndex[wi][0] = 0;
    store.m_nEventType[wi][0] = Reflective;
    store.m_fEventDistance[wi][0] = 0;
    store.m_fEventAttenuation[wi][0] = 0;
    store.m_fEventLoss[wi][0] = 0;
    store.m_fEventReflectance[wi][0] = static_cast<float>(rr);
    store.m_fEventTotalLoss[wi][0] = 0;
    store.m_nEventMarker[wi][0] = {0, 0, 0, 0, 0};
    store.m_nEventCount[wi] = static_cast<std::uint16_t>(rows + 1);
}

}  // namespace otdr
