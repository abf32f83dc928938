// Event detection of the standard analysis: candidates from the difference array, steep rises
// near the start, reflections beyond the noise start, then refinement and trimming.

#include "analysis/CAnalyse.h"
#include "analysis/Index.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace otdr {

using namespace analysis;

namespace {

// A level this close to the trace's maximum (0.001 dB) counts as the saturated top of a
// reflection. The levels are decibels: a fraction of the maximum would be a distance that grows
// with the trace's strength and, on a strong trace, covers kilometres of fibre after the front.
constexpr int SaturationBand = 500;

}  // namespace

int CAnalyse::Mean3(int p) const
{
    p = std::clamp(p, 2, TraceLength - 1);
    return (m_Trace[Ix(p - 2)] + m_Trace[Ix(p - 1)] + m_Trace[Ix(p)]) / 3;
}

void CAnalyse::FillMarks(int threshold)
{
    m_Work[0] = 0;
    for (int j = 1; j <= 16000; ++j) {
        const int d = m_Diff[Ix(j)];
        m_Work[Ix(j)] = d > threshold ? 400 : (d + threshold < 0 ? 50 : 0);
    }
}

// One pass over the marks: an upward mark edge held for 51 samples is a candidate at i + 89
// (the end of the 80-sample difference window plus its 10-sample mean), merged with the
// previous candidate when the marks stay constant between them. into takes no more than
// capacity candidates.
void CAnalyse::MarkPass(int first, EventList& into, int capacity)
{
    const auto& m = m_Work;
    const int n1 = m_nNoiseStart;
    const int max = m_nTraceMax;
    const int saturated = max - SaturationBand;
    int i = std::max(first, 1);
    while (i <= n1) {
        if (i + 90 >= TraceLength)  // guarded by the noise start limit, kept for safety
            break;
        if (!(m[Ix(i)] - m[Ix(i - 1)] > 1)) {
            ++i;
            continue;
        }
        bool held = true;
        for (int p = i; p <= i + 50; ++p) {
            if (m[Ix(p + 1)] < m[Ix(p)]) {
                held = false;
                break;
            }
        }
        if (!held) {
            ++i;
            continue;
        }
        if (m_TraceCopy[Ix(i + 89)] >= saturated) {
            ++i;
            continue;
        }
        bool merged = false;
        if (!into.Empty()) {
            const int last = into.Back().position;
            merged = true;
            for (int q = last; q <= i + 88; ++q) {
                if (m[Ix(q + 1)] != m[Ix(q)]) {
                    merged = false;
                    break;
                }
            }
        }
        // Nothing is taken inside the front reflection: it ends where the scan found the
        // trace settled into fibre (a fixed sample would hide a launch connector on a short
        // front and take the tail of a long saturated one for an event).
        if (!merged && i + 89 > std::max<int>(m_nScanWalkStart, 30) && into.Size() < capacity)
            into.PushBack({.position = i + 89});
        if (m[Ix(i + 51)] > 0) {
            int p = i + 51;
            while (p <= 16000 && m[Ix(p)] > 0)
                ++p;
            if (m[Ix(p - 1)] == 50 && p - i < 2000)
                p += 10;
            i = p + 1;
        } else {
            ++i;
        }
    }
}

void CAnalyse::FindEvents()
{
    const int n1 = std::min<int>(m_nNoiseStart, 15500);

    // Candidates of the difference array: an adaptive pass into a list of its own, the strong
    // rises near the start and a fixed pass into the event list, the three merged.
    EventList local;
    FillMarks(ScaleDiffArray());
    MarkPass(10, local, 48);
    FillMarks(480);
    FindStartEdges(n1);
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const int i0 = (m_nRangeIndex == 3 && m_nPulseWidth >= 100) ? static_cast<int>(30 / sp) : 10;
    MarkPass(i0, m_EventList, 198);
    ReportStage("MarkPass");
    MergeAdaptiveCandidates(local, n1);
    ReportStage("MergeAdaptiveCandidates");
    CheckStartEdges();
    ReportStage("CheckStartEdges");
    MergeStartEdges();
    ReportStage("MergeStartEdges");

    // Trimming: a trailing bump, the steep tail, the low end; large drops flagged; reflections
    // beyond the noise start added.
    DropTrailingBump();
    ReportStage("DropTrailingBump");
    DropSteepTail();
    ReportStage("DropSteepTail");
    CutAtLowLevel();
    ReportStage("CutAtLowLevel");
    FindReflectionsBeyondNoise(n1);
    ReportStage("FindReflectionsBeyondNoise");

    // Every event refined to its foot (hidden reflections found, flagged events without a peak
    // dropped), close events merged, the last event checked.
    int floor = 0;
    EstimateNoiseFloor(floor);
    RefineEvents(floor);
    ReportStage("RefineEvents");
    MergeCloseEvents();
    ReportStage("MergeCloseEvents");
    CheckLastEvent(floor);
    ReportStage("CheckLastEvent");
}

// The difference array relative to the typical fibre value, × 20; returns the adaptive mark
// threshold.
int CAnalyse::ScaleDiffArray()
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    auto& d = m_Diff;
    EstimateDiffNoise();
    for (int j = 0; j <= 16000; ++j)
        d[Ix(j)] = (d[Ix(j)] - m_nDiffNoise) * 20;
    // Twice the scaled drop of plain fibre over 80 samples. It is a 16-bit value; very large
    // spacings at 850 nm would overflow it, so it is held at the 16-bit maximum instead.
    const double kRaw = sp * 80 * att * 20 * 2;
    const int kAdaptive = static_cast<int>(std::min(kRaw, 32767.0));
    return kAdaptive;
}

// Strong rises into the start edges (the marks of the fixed threshold are set).
void CAnalyse::FindStartEdges(int n1)
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const int pw = m_nPulseWidth;
    const int max = m_nTraceMax;
    auto& d = m_Diff;
    const int u0 = (m_nRangeIndex == 3 && pw >= 100) ? static_cast<int>(30 / sp) : 20;
    for (int u = std::max(u0, 1); u <= n1; ++u) {
        if (d[Ix(u - 1)] > -10000)
            continue;
        bool held = true;
        for (int v = u; v <= u + 20; ++v) {
            if (d[Ix(v)] > -10000) {
                held = false;
                break;
            }
        }
        if (!held)
            continue;
        int v = u;
        while (v >= 21 && m_TraceCopy[Ix(v + 89)] > max - static_cast<int>(max * 0.08))
            --v;
        if (m_StartEdges.Empty()) {
            if (v > 20)
                m_StartEdges.PushBack({.position = v + 89});
        } else if (v + 89 - m_StartEdges.Back().position > 50 && m_StartEdges.Size() < 198) {
            m_StartEdges.PushBack({.position = v + 89});
        }
    }
}

// The candidates of the adaptive pass that no event within 500 samples stands for.
void CAnalyse::MergeAdaptiveCandidates(const EventList& local, int n1)
{
    for (const EventEntry& candidate : local) {
        const int x = candidate.position;
        int best = n1;
        bool matched = false;
        int insertAt = m_EventList.Size();
        for (int e = 0; e < m_EventList.Size(); ++e) {
            const int pe = m_EventList[e].position;
            if (!matched && x - pe < -500) {
                insertAt = e;
                break;
            }
            const int dist = std::abs(x - pe);
            if (dist <= 500 && dist < best) {
                best = dist;
                matched = true;
            }
        }
        if (!matched)
            m_EventList.Insert(insertAt, {.position = x});
    }
}

// Each strong rise moved to its foot and checked against the levels before it.
void CAnalyse::CheckStartEdges()
{
    auto& t = m_Trace;
    for (int idx = 0; idx < m_StartEdges.Size();) {
        int p = m_StartEdges[idx].position;
        int steps = 0;
        while (p >= 1 && t[Ix(p - 1)] < t[Ix(p)] && steps < 40) {
            --p;
            ++steps;
        }
        m_StartEdges[idx].position = p;
        if (p >= 201 && p <= 15999) {
            int mx = 0;
            for (int b = 0; b < 8; ++b)
                mx = std::max(mx, MeanOf(p + 10 * b, 10));
            const int a = MeanOf(p - 9, 10);
            const int b = MeanOf(p - 19, 10);
            const int c = MeanOf(p - 29, 10);
            const bool notHigh = mx < a + 2000 && mx < b + 2000 && mx < c + 2000;
            const bool weak = mx <= a + 200 || mx <= b + 200 || mx <= c + 200 || std::abs(a - b) >= 100
                              || std::abs(b - c) >= 100 || std::abs(a - c) >= 100;
            if (notHigh && weak)
                m_StartEdges.Remove(idx);
        }
        // After a removal the entry that moved into this place is not examined.
        idx += 1;
    }
}

// The strong rises into the list as reflective events.
void CAnalyse::MergeStartEdges()
{
    auto& m = m_Work;
    int i = 0;
    int j = 0;
    auto constantMarks = [&](int from, int to) {
        for (int q = from; q < to; ++q) {
            if (m[Ix(q + 1)] != m[Ix(q)])
                return false;
        }
        return true;
    };
    while (i < m_EventList.Size() && j < m_StartEdges.Size()) {
        const int e = m_EventList[i].position;
        const int s = m_StartEdges[j].position;
        const EventEntry sv{.position = s, .reflective = true};
        if (e < s) {
            if ((s - e < 16 && m[Ix(e)] == 50) || constantMarks(e, s)) {
                m_EventList[i] = sv;
                ++j;
            }
            ++i;
        } else if (s < e) {
            if (e - s < 11 || constantMarks(s, e))
                m_EventList[i] = sv;
            else if (m_EventList.Size() < 198)
                m_EventList.Insert(i, sv);
            ++i;
            ++j;
        } else {
            m_EventList[i].reflective = true;
            ++i;
            ++j;
        }
    }
    for (; j < m_StartEdges.Size() && !m_EventList.Full(); ++j)
        m_EventList.PushBack({.position = m_StartEdges[j].position, .reflective = true});
}

// The last event goes when it is a bump on the falling end.
void CAnalyse::DropTrailingBump()
{
    auto& m = m_Work;
    auto& d = m_Diff;
    if (m_EventList.Size() >= 2) {
        const int n = m_EventList.Size();
        const int p = m_EventList[n - 1].position;
        const int q = m_EventList[n - 2].position;
        if (500 < p && p < 16000 && m[Ix(p)] > 0 && m[Ix(q)] == 50 && p - q < 1000 && d[Ix(p)] > -10000) {
            const int a = MeanOf(p - 200, 20);
            const int b = MeanOf(p - 100, 20);
            const int c = MeanOf(p + 100, 20);
            const int dm = MeanOf(p + 200, 20);
            const int e = MeanOf(p - 20, 20);
            // A bump comes back down to about where the trace stood before it. A strong end
            // reflection after live fibre stands out the same way, but the noise after it lies
            // far below the fibre before: that is the fibre end, not a bump.
            const bool comesBack = std::min(c, dm) + 2000 >= std::min(a, b);
            if ((b + 400 < e || a + 400 < e) && (c + 800 < e || dm + 800 < e) && comesBack)
                m_EventList.Remove(n - 1);
        }
    }
}

// Events on the steep tail go.
void CAnalyse::DropSteepTail()
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    auto& m = m_Work;
    while (m_EventList.Size() > 3) {
        const int p = m_EventList.Back().position;
        if (p <= 80 || p >= 16000 || m[Ix(p - 80)] <= 50 || p <= 600)
            break;
        if (sp * 600 <= 200)
            break;
        // The 600 samples before the event, steep in both their halves: the difference array
        // places an end up to a pulse past its reflection, whose peak and fall into the noise
        // would make any fibre before it steep, so they end two pulses (and ten samples) before
        // it; and one step within them tilts a line through them all.
        const int to = p - 2 * PulseSamples(m_nPulseWidth, sp) - 10;
        const int from = std::max(0, to - 600);
        if (to - from < 100)
            break;
        const int middle = (from + to) / 2;
        FitLine(middle, from);
        const float first = m_fLsaSlope;
        FitLine(to, middle);
        if (std::fabs(first) <= 4.0f || std::fabs(m_fLsaSlope) <= 4.0f)
            break;
        m_EventList.Remove(m_EventList.Size() - 1);
    }
}

// The list ends at the first event at a low level; large drops (more than 4.5 dB within 80
// samples) are flagged reflective.
void CAnalyse::CutAtLowLevel()
{
    auto& t = m_Trace;
    auto& d = m_Diff;
    for (int i = 0; i < m_EventList.Size(); ++i) {
        const int p = m_EventList[i].position;
        if (p > 20 && p + 10 < TraceLength && t[Ix(p)] < 5000 && t[Ix(p + 10)] < 8500) {
            m_EventList.Truncate(i + 1);
            break;
        }
    }

    // 11. Flag large drops (more than 4.5 dB within 80 samples).
    for (EventEntry& e : m_EventList) {
        if (e.position <= 16000 && d[Ix(e.position)] > 90000)
            e.reflective = true;
    }
}

// Reflections beyond the noise start.
void CAnalyse::FindReflectionsBeyondNoise(int n1)
{
    auto& t = m_Trace;
    m_nExtraReflective = 0;
    if (n1 > 400 && n1 < m_nFarEnd && m_nFarEnd < 16000) {
        std::int64_t farSum = 0;
        for (int k = 16000; k < ScanLimit; ++k)
            farSum += t[Ix(k)];
        const int farMean = static_cast<int>(farSum / 300);
        const int noiseMax = static_cast<int>(m_nNoiseMax);
        int med = 0;
        int medAt = -1000;
        int u = n1;
        while (u <= m_nFarEnd) {
            if (u == n1 || u - medAt > 70) {
                med = Median100(t.data() + u - 70);
                medAt = u;
            }
            const int thr = std::max(2 * med, static_cast<int>(1.3 * noiseMax));
            int peak = 0;
            int run = 0;
            for (int v = u; v < m_nFarEnd && t[Ix(v)] > thr; ++v) {
                peak = std::max<int>(peak, t[Ix(v)]);
                ++run;
            }
            const bool reflection = (run >= 25 && peak > 1.5 * noiseMax && peak > 2.5 * med)
                                    || (run >= 6 && peak > 2 * noiseMax && peak > 3 * med);
            if (reflection) {
                std::int64_t s = 0;
                for (int k = u - 400; k <= u - 101; ++k)
                    s += t[Ix(k)];
                if (s / 300 > farMean + 3000) {
                    m_EventList.PushBack({.position = u, .reflective = true});
                    ++m_nExtraReflective;
                    u += run + 1;
                    continue;
                }
                ++u;
                continue;
            }
            // A stretch that is no reflection stays none from any later start inside it while
            // the median is the same (its run and peak can only shrink): skip it.
            if (run > 1)
                u = std::min(u + run, std::max(u + 1, medAt + 71));
            else
                ++u;
        }
    }
}

void CAnalyse::RefineEvents(int floor)
{
    (void)floor;
    for (int k = 0; k < m_EventList.Size();) {
        const int n = m_EventList.Size();
        const bool flag = m_EventList[k].reflective;
        const RefineSpot spot{.k = k,
                              .prev = k > 0 ? m_EventList[k - 1].position : -1000,
                              .next = k + 1 < n ? m_EventList[k + 1].position : -1};
        int p = m_EventList[k].position;
        if (p > 10 && p < TraceLength)
            p = spot.Adopt(p, FootBefore(p));
        if (p < 20) {
            m_EventList.Remove(k);
            continue;
        }
        Refined r{.keep = true, .reflective = flag, .place = p};
        if (!flag && p >= 100 && p < 15881)
            r = RefineLoss(p, spot);
        else if (flag && p >= 80 && p <= 16000)
            r = RefineReflection(p, spot);
        if (!r.keep) {
            m_EventList.Remove(k);
            continue;
        }
        m_EventList[k].position = r.place;
        m_EventList[k].reflective = r.reflective;
        ++k;
    }
}

int CAnalyse::FootBefore(int p) const
{
    auto& t = m_Trace;
    int q = p;
    while (q >= 11) {
        const int tq = t[Ix(q)];
        if (tq <= t[Ix(q - 1)] + 10 && (tq <= t[Ix(q - 1)] + 4 || tq <= t[Ix(q - 2)] + 8 || tq <= t[Ix(q - 3)] + 12))
            break;
        --q;
    }
    return q;
}

CAnalyse::Refined CAnalyse::RefineLoss(int p, const RefineSpot& spot)
{
    const int hump = HiddenReflectionFoot(p, spot);
    if (hump >= 0)
        return {.keep = true, .reflective = true, .place = spot.Adopt(p, hump)};
    const int departure = LineDeparture(p, spot);
    return {.keep = true, .reflective = false, .place = departure >= 0 ? spot.Adopt(p, departure) : p};
}

int CAnalyse::HiddenReflectionFoot(int p, const RefineSpot& spot) const
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const int pw = m_nPulseWidth;
    const int k = spot.k;
    const int prev = spot.prev;
    const int next = spot.next;
    auto& t = m_Trace;
    const int base = Mean3(p);
    int w1 = std::max(50, static_cast<int>(pw * 1.2 / (sp * 10)));
    int w2 = 50;
    if (k > 0 && p - prev < 100)
        w1 = (p - prev) / 3;
    if (next >= 0 && next - p < 100)
        w2 = (next - p) / 3;
    w1 = std::max(w1, 5);
    w2 = std::max(w2, 5);
    if (w1 <= p && p + w2 < 16000) {
        int highest = -1;
        int highestAt = p;
        int cross1000 = 0;
        int cross500 = 0;
        bool above1000 = false;
        bool above500 = false;
        bool firstMean = true;
        for (int q = p - w1; q <= p + w2; q += 3) {
            const int mq = Mean3(q);
            if (mq > highest) {
                highest = mq;
                highestAt = q;
            }
            const bool a1 = mq > base + 1000;
            const bool a5 = mq > base + 500;
            if (!firstMean) {
                cross1000 += a1 != above1000;
                cross500 += a5 != above500;
            }
            above1000 = a1;
            above500 = a5;
            firstMean = false;
        }
        // A hump more than 1 dB above the base that falls back: a reflection. A detection on
        // the fall after a peak (an end reflection falling into the noise) lies more than 1 dB
        // below the fibre before the window, so the hump never falls back across the base: a
        // peak more than 1 dB above that fibre is a reflection all the same.
        const int fibre = Mean3(p - w1);
        const bool onFall = base < fibre - 1000 && highest > fibre + 1000 && highestAt < p;
        // The lowest level before the top: the hump rises from it.
        int low = 65535;
        for (int q = std::max(p - w1, 2); q <= highestAt; ++q)
            low = std::min(low, Mean3(q));
        // Where the fibre before a large loss lies just under 1 dB above the level after it, a
        // few hundredths of a dB of noise take its means across that line and back: no hump. A
        // reflection rises out of the trace before it by 0.1 dB at least, as the scan's do.
        const bool rises = highest - low > 100;
        if ((cross1000 == 2 && cross500 <= 2 && rises) || onFall) {
            // Its foot is where the rise into the peak starts, within 30 samples of it.
            // Back over the peak's top while it stands above a fifth of the rise: a flat top's
            // noise (three deviations of a sample's) does not stop the walk, a dip of the trace
            // before another peak does.
            int q = highestAt;
            const int limit = std::max(highestAt - 30, 3);
            const double tol = std::max(2.0, 3 * SampleNoise(q));
            while (q > limit && t[Ix(q - 1)] < t[Ix(q)] + tol && t[Ix(q - 1)] > low + (highest - low) / 5)
                --q;
            while (q > limit && t[Ix(q)] - t[Ix(q - 1)] > 2)
                --q;
            int np = std::min(q, next >= 0 ? (p + next) / 2 : q);
            if (k > 0 && np < prev + 10)
                np = prev + 10;
            return np;
        }
    }
    return -1;
}

int CAnalyse::LineDeparture(int p, const RefineSpot& spot)
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const int pw = m_nPulseWidth;
    const int k = spot.k;
    const int prev = spot.prev;
    const int next = spot.next;
    auto& t = m_Trace;
    const int w0 = PulseSamples(pw, sp);
    const int fitTo = p - std::max(20, w0 + 20);
    const int fitFrom = std::max(k > 0 ? prev + 20 + w0 : 20, fitTo - 200);
    if (fitTo - fitFrom >= 30) {
        FitLine(fitFrom, fitTo);
        const double off = m_fLsaOffset;
        const double slope = m_fLsaSlope * sp;  // level units per sample
        // How far the trace at q lies below the line (negative above it).
        auto below = [&](int q) { return off + slope * q - t[Ix(q)]; };
        std::int64_t dev = 0;
        for (int q = fitFrom; q <= fitTo; ++q)
            dev += static_cast<std::int64_t>(std::fabs(below(q)));
        const double tol = 3.0 * static_cast<double>(dev) / (fitTo - fitFrom + 1) + 3 + att * sp * 10;
        auto off3 = [&](int q) {
            return std::fabs(below(q)) > tol && std::fabs(below(q + 1)) > tol && std::fabs(below(q + 2)) > tol;
        };
        // Under a long pulse a step goes on leaving the line through its ramp: half a pulse on,
        // the trace lies further below it by a tolerance, and by half of what a step as deep as
        // the trace stands a pulse past the detection falls over the first half of its ramp (the
        // ramp is straight in power: that half is a quarter of a small step, 1.5 dB of a deep
        // one). A fibre whose backscatter bends (an undulation, the curve of a trace before a
        // large loss) leaves a short line slowly there: no step sets out yet. A small
        // reflection's peak rises off the line and comes back.
        const double depth = std::max(0.0, below(std::min(p + w0, TraceLength - 1)));
        const double halfRamp = -10000.0 * std::log10((1 + std::pow(10.0, -depth / 10000.0)) / 2);
        const double along = std::max(tol, halfRamp / 2);
        auto goesOn = [&](int q) {
            return w0 < 30 || below(q) < 0 || below(std::min(q + w0 / 2, TraceLength - 1)) >= below(q) + along;
        };
        // The point where the trace leaves the line (down for a loss, up for the
        // peak of a small reflection), within 100 samples or the pulse of p.
        for (int q = fitTo; q <= std::min(p + 100, 15990); ++q) {
            if (off3(q) && goesOn(q) && std::abs(q - p) <= std::max(100, 2 * w0)) {
                int np = q;
                if (next >= 0)
                    np = std::min(np, (p + next) / 2);
                if (k > 0 && np < prev + 10)
                    np = prev + 10;
                return np;
            }
        }
    }
    return -1;
}

CAnalyse::Refined CAnalyse::RefineReflection(int p, const RefineSpot& spot) const
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const int pw = m_nPulseWidth;
    const int k = spot.k;
    const int prev = spot.prev;
    auto& t = m_Trace;
    const int u = pw < 3000 ? 5 : (pw < 10000 ? 10 : 20);
    std::array<int, 8> b{};
    int hi = 0;
    for (int j = 0; j < 8; ++j) {
        b[Ix(j)] = MeanOf(p - 4 * u + j * u, u);
        if (b[Ix(j)] > b[Ix(hi)])
            hi = j;
    }
    // A peak must rise above the fibre before it: the lowest of the blocks up to the
    // highest and of the 20 samples before the window. A window that only falls from
    // the fibre level (the start of a large drop) shows no peak; one that falls from a
    // peak that began before it does.
    int pre = 0;
    for (int i = p - 4 * u - 25; i < p - 4 * u - 5; ++i)
        pre += t[Ix(std::max(i, 0))];
    pre /= 20;
    int low = pre;
    for (int j = 0; j <= hi; ++j)
        low = std::min(low, b[Ix(j)]);
    const int high = b[Ix(hi)];
    // The low taken this way always lies before the high: the 0.2 dB margin applies.
    if (high > low + 200) {
        // Back from the peak to the foot of the rise: the first sample that is at most 2
        // above its predecessor and below the low level plus a fifth of the rise.
        int peakAt = p - 4 * u + hi * u;
        for (int i = p - 4 * u + hi * u; i < p - 4 * u + (hi + 1) * u; ++i) {
            if (t[Ix(i)] > t[Ix(peakAt)])
                peakAt = i;
        }
        const int rise = high - low;
        int q = peakAt;
        const int stop = std::max(k > 0 ? prev + 6 : 3, peakAt - 8 * u - 40);
        while (q > stop && !(t[Ix(q)] <= t[Ix(q - 1)] + 2 && t[Ix(q)] < low + rise / 5))
            --q;
        return {.keep = true, .reflective = true, .place = spot.Adopt(p, q)};
    } else {
        bool falling = true;
        for (int j = 1; j < 8; ++j) {
            if (b[Ix(j)] > b[Ix(j - 1)])
                falling = false;
        }
        const int fallAll = b[0] - b[7];
        const double fibre = att * sp * 7 * u;
        // The window's first half flat (the fibre) and the fall after it: the start of
        // a drop, not the falling edge of a peak. It stays, as a loss.
        // Flat within the noise of the means too: on a noisy trace a detection a few samples
        // into a slow receiver's fall leaves its first trace in the fourth block.
        const bool flatStart = std::abs(b[0] - b[3]) <= std::max({60.0, 3 * fibre, 4 * DifferenceNoise(p, u)});
        if (falling && fallAll > fibre + 100 && !flatStart) {
            if (k == 0)
                return {.keep = true,
                        .reflective = false,
                        .place = spot.Adopt(p, LocateEvent(p, LocateMode::DropStart, 0))};
            return {.keep = false};
        }
        if (falling || flatStart)
            return {.keep = true, .reflective = false, .place = p};
        // No peak and no fall: the flag has nothing to show for it.
        return {.keep = false};
    }
}

void CAnalyse::MergeCloseEvents()
{
    const int w = PulseSamples(m_nPulseWidth, m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0);
    auto& t = m_Trace;
    // Front to back, each detection against the one the group before it kept: a group spans no
    // more than the reach of one event. Merging neighbour by neighbour would let a slow fall under
    // a long pulse, detected every pulse or so, chain into its first detection, which sees no step
    // yet, and the loss would be lost with it.
    for (int k = 1; k < m_EventList.Size();) {
        const bool reflA = m_EventList[k - 1].reflective;
        const bool reflB = m_EventList[k].reflective;
        const int a = m_EventList[k - 1].position;
        const int b = m_EventList[k].position;
        // A non-reflective event within the reach of the difference window (90 samples) after
        // the end of a reflection's pulse is the loss of that reflection, seen on its falling
        // edge: it goes with the reflection.
        const bool lossOfReflection = reflA && !reflB && b <= a + w + 90;
        if (b <= a + w * 6 / 5 || b <= a + 5 || lossOfReflection) {
            const int fibreFrom = k >= 2 ? m_EventList[k - 2].position + w : 0;
            if ((!reflA && reflB) || (!reflA && !reflB && LaterStartsTheStep(a, b, fibreFrom, w)))
                m_EventList[k - 1] = m_EventList[k];
            m_EventList.Remove(k);
            continue;
        } else if (reflA && a > 100 && (b - a < 500 || b <= a + 2 * w) && Mean3(b) > Mean3(a) + 500) {
            const int len = (b - a) / 8;
            const int ref = (t[Ix(a - 4)] + t[Ix(a - 3)] + t[Ix(a - 2)] + t[Ix(a - 1)] + t[Ix(a)]) / 5 + 300;
            int found = -1;
            if (len > 0) {
                for (int blk = 7; blk >= 0; --blk) {
                    int s = 0;
                    for (int i = 0; i < len; ++i)
                        s += t[Ix(a + 1 + blk * len + i)];
                    if (s / len < ref) {
                        found = blk;
                        break;
                    }
                }
            }
            if (found < 3) {
                m_EventList.Remove(k);
                continue;
            }
        }
        ++k;
    }
}

bool CAnalyse::LaterStartsTheStep(int a, int b, int fibreFrom, int w) const
{
    // A detection's window reaches ahead: under a long pulse it may fire where the fibre still
    // runs on, and the next detection, within the pulse, sees the step that sets in after it (a
    // flat end's fall seen twice, 120 samples apart under 20 us). Had the step begun at a, the
    // trace over a..b would stand off the fibre's line before a by half of what its ramp covers
    // in that time; where it stands within a third of that, the step starts at b. The line is
    // fitted over four pulses before a, clear of the event before it.
    const int n = std::max(4 * w, 30);
    const int f0 = std::max({fibreFrom, a - n, 0});
    const int h = std::max(w / 2, 10);
    const int q = HalfPulseReach(w);
    if (w < 1 || a - f0 < 20 || b <= a || a < q || b + w + h >= TraceLength)
        return false;
    const TraceLine line = LineThrough(f0, a);
    const double spread = SpreadAbout(line, f0, a - 1);
    // The step: the fibre past b's pulse against the line.
    const double step = line(b + w + (h - 1) / 2.0) - MeanThrough(b + w, b + w + h);
    const double ramp = std::fabs(step) * std::min(1.0, (b - a) / static_cast<double>(w)) / 2;
    // A third of the ramp's move must stand out of the line's own scatter, or the noise decides.
    const double bound = ramp / 3;
    if (bound <= 2 * spread)
        return false;
    // A trace that rises against a loss (or falls against a gain) is a weak connector's
    // reflection: its event began at a.
    const double off = MeanThrough(a, b) - line((a + b - 1) / 2.0);
    if ((step > 0 ? -off : off) < -3 * MeanNoise(a, b - a))
        return false;
    // Nowhere off the line by as much: a connector's reflection may rise about as far as its loss
    // has fallen under it, leaving the mean on the line, but not its quarter-pulse means.
    for (int t = a; t < b; ++t) {
        if (std::fabs(MeanAround(t, q) - line(t)) >= bound)
            return false;
    }
    return true;
}

void CAnalyse::CheckLastEvent(int floor)
{
    auto& t = m_Trace;
    const int n1 = m_nNoiseStart;
    auto mean = [&](int from, int count) {
        std::int64_t s = 0;
        for (int i = from; i < from + count; ++i)
            s += t[Ix(std::clamp(i, 0, TraceLength - 1))];
        return static_cast<int>(s / count);
    };
    if (m_EventList.Empty())
        return;
    int last = m_EventList.Size() - 1;
    int p = m_EventList[last].position;
    bool lastRefl = m_EventList[last].reflective;

    if (!lastRefl && p > n1) {
        bool remove = p < 130 || p > 16084;
        if (!remove) {
            const int n0 = mean(p - 100, 100);
            const int na = mean(p, 100);
            const int nb = mean(p + 100, 100);
            const int nc = mean(p + 200, 100);
            const int dd = std::max({(n0 - nc) / 3, n0 - na, (n0 - nb) / 2}) * 32 / 100;
            remove = n0 <= nc + 2000 || (n0 <= nb + 2000 && (n0 <= na + 1000 || n0 <= nb + 1000)) || dd < 2;
        }
        if (remove) {
            m_EventList.Remove(last);
            if (m_EventList.Empty())
                return;
            last = m_EventList.Size() - 1;
            p = m_EventList[last].position;
            lastRefl = m_EventList[last].reflective;
        }
    }

    // Everything after the last true reflection is noise when the trace there lies at the noise
    // floor: a ghost or a noise spike after the fibre end is cut, a real reflective end that
    // follows live fibre stays.
    bool steady = false;
    if (lastRefl && p > 1000 && p < 15000) {
        const int at = t[Ix(p)];
        int later = mean(p + 50 - 100, 100);
        for (int j = 1; j < 10; ++j) {
            const int m = mean(p + 50 - 100 * (j + 1), 100);
            if (m <= later + 100)
                break;
            if (m >= at + 4000) {
                steady = true;
                break;
            }
            later = m;
        }
    }
    const bool lastInNoise = p > 400 && mean(p - 300, 250) < floor + 4000;
    if (!(!lastRefl || steady || lastInNoise))
        return;
    int r = -1;
    for (int i = last - 1; i >= 0; --i) {
        if (m_EventList[i].reflective) {
            r = i;
            break;
        }
    }
    if (r < 0)
        return;
    const int pr = m_EventList[r].position;
    if (!(n1 <= pr + 3600))
        return;
    const int blocks = (p - pr) / 32;
    if (blocks < 3) {
        m_EventList.Truncate(r + 1);
        return;
    }
    // The peak of r lies in the first half of the blocks; follow its fall, then look at what the
    // stretch does up to the last event.
    int peakBlock = 0;
    for (int b = 0; b < std::max(1, blocks / 2); ++b) {
        if (mean(pr + 32 * b, 32) > mean(pr + 32 * peakBlock, 32))
            peakBlock = b;
    }
    // The reflection's fall lasts while the trace falls faster than twice the fibre would: on a
    // clean trace the fibre after a connector falls from block to block too, and following it
    // to the last event would leave no block to judge and cut a live fibre's end.
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const int fibreDrop = static_cast<int>(2 * TypicalAttenuationOf(m_nWavelengthIndex) * sp * 32);
    int b = peakBlock;
    while (b + 1 < blocks && mean(pr + 32 * (b + 1), 32) < mean(pr + 32 * b, 32) - fibreDrop)
        ++b;
    int noiseBlocks = 0;
    int total = 0;
    for (int j = b + 1; j < blocks - 1; ++j) {
        ++total;
        if (mean(pr + 32 * j, 32) < floor + 4000)
            ++noiseBlocks;
    }
    // Where the reflection's fall reaches the last event (a slow receiver's tail lasts so), the
    // block just before that event is the one to judge: a flat end still stands on live fibre.
    const bool inNoise = total == 0 ? mean(p - 32, 32) < floor + 4000 : noiseBlocks * 4 >= total * 3;
    if (inNoise)
        m_EventList.Truncate(r + 1);
}

}  // namespace otdr
