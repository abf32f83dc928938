// The trace scan: noise floor, fibre end, dead zone, and the walk that finds rises
// (reflections), drops (losses) and changes of slope.

#include "analysis/CAnalyse.h"
#include "analysis/Index.h"
#include "analysis/LeastSquares.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace otdr {

using namespace analysis;

int CAnalyse::MeanOf(int from, int count) const
{
    from = std::clamp(from, 0, TraceLength - 1);
    count = std::clamp(count, 1, TraceLength - from);
    std::int64_t sum = 0;
    for (int i = from; i < from + count; ++i)
        sum += m_Trace[Ix(i)];
    return static_cast<int>(sum / count);
}

namespace {

// Dead zones of the two longest ranges: at 1 µs, 5 µs, 10 or 20 µs, and any other pulse.
double ByPulse(int pw, const std::array<double, 4>& metres)
{
    if (pw == 1000)
        return metres[0];
    if (pw == 5000)
        return metres[1];
    if (pw == 10000 || pw == 20000)
        return metres[2];
    return metres[3];
}

}  // namespace

double CAnalyse::DeadZoneMetres() const
{
    const int pw = m_nPulseWidth;
    switch (m_nRangeIndex) {
    case 0:
        return (m_nWavelengthIndex == 10 || m_nWavelengthIndex == 11) ? 2.0 : 0.8;
    case 1:
        return 2.0;
    case 2:
    case 3:
        return 8.0;
    case 4:
        return 10.0;
    case 5:
        return 20.0;
    case 6:
    case 7:
        return pw == 1000 ? 50.0 : (pw < 1000 ? 24.0 : 200.0);
    case 8:
        return ByPulse(pw, {24.0, 200.0, 400.0, 30.0});
    case 9:
        return ByPulse(pw, {36.0, 360.0, 600.0, 36.0});
    default:
        return 1.0;
    }
}

bool CAnalyse::SameShape(int u, int previous) const
{
    if (u < previous + 8 || u > TraceLength - 1 || previous > TraceLength - 1)
        return true;
    for (int i = previous; i < u; ++i) {
        if (m_Trace[Ix(i + 1)] + 5 < m_Trace[Ix(i)])
            return false;
    }
    for (int a = previous; a < u && a + 3 < TraceLength; a += 2) {
        if (m_Trace[Ix(a + 2)] + m_Trace[Ix(a + 3)] < m_Trace[Ix(a)] + m_Trace[Ix(a + 1)])
            return false;
    }
    return true;
}

bool CAnalyse::CheckPlace(int u, int sigma, int maxA) const
{
    if (u < 50 || u > 15500)
        return true;
    auto mean3c = [this](int c) { return (m_Trace[Ix(c - 1)] + m_Trace[Ix(c)] + m_Trace[Ix(c + 1)]) / 3; };
    int p = -1;
    int g = u;
    for (int c = u; c <= u + 101; ++c) {
        const int m = mean3c(c);
        if (m > p) {
            p = m;
            g = c;
        }
    }
    const int tu = m_Trace[Ix(u)];
    if (!((maxA >= p + 3000 || tu + 500 >= p) && (g <= u + 100 || tu + 200 >= p)))
        return true;

    // A flat top (a saturated reflection): accepted when both of its flanks fall clearly.
    int d = 0;
    for (int i = u; i < u + 300; ++i)
        d = std::max<int>(d, m_Trace[Ix(i)]);
    int equal = 0;
    int firstEq = -1;
    int lastEq = -1;
    for (int i = u + 1; i < u + 300; ++i) {
        if (m_Trace[Ix(i)] == d) {
            ++equal;
            if (firstEq < 0)
                firstEq = i;
            lastEq = i;
        }
    }
    if (equal > 6) {
        int t = std::max(1, PulseSamples(m_nPulseWidth, m_dSampleSpacing)) / 2;
        if (t < equal) {
            t = std::max(t, 10);
            auto flankFalls = [&](int from, int step) {
                int before = d;
                for (int b = 0; b < 4; ++b) {
                    const int start = step < 0 ? from - (b + 1) * t : from + 1 + b * t;
                    if (start < 0 || start + t > TraceLength)
                        return false;
                    const int m = MeanOf(start, t);
                    if (m < d - 200)
                        return true;
                    if (m >= before)
                        return false;
                    before = m;
                }
                return false;
            };
            if (flankFalls(firstEq, -1) && flankFalls(lastEq, 1))
                return true;
        }
    }

    const int c = std::min(MeanOf(u - 19, 20), MeanOf(u - 49, 20));
    const int h = p - c;
    if (h > 2000)
        return true;

    // Swing test: a place inside an oscillating stretch is no event. The step is at least six
    // times the trace's own noise there, so that plain noise never counts as a swing.
    // The stretch looked at starts no earlier than the walk: before it lies the rising edge of
    // the front reflection, which is no swing of the fibre.
    int i = std::max(u < 110 ? 10 : u - 100, static_cast<int>(m_nScanWalkStart));
    const int swingFrom = std::max(0, static_cast<int>(m_nScanWalkStart) - 2);
    while (i > swingFrom && m_Trace[Ix(i)] < m_Trace[Ix(i + 1)])
        --i;
    if (i < 2)
        return false;
    int step = c < sigma ? (p - tu) / 2 : h / 2;
    const int localNoise = BlockNoiseAt(u);
    step = std::max({step, 6 * localNoise, 30});
    int rises = 0;
    int falls = 0;
    int k = i;
    int turn = m_Trace[Ix(k)];
    const int stop = std::min(i + 300, TraceLength - 1);
    bool up = true;
    while (k < stop) {
        if (up) {
            while (k < stop && m_Trace[Ix(k + 1)] >= m_Trace[Ix(k)])
                ++k;
            if (m_Trace[Ix(k)] - turn > step)
                ++rises;
        } else {
            while (k < stop && m_Trace[Ix(k + 1)] <= m_Trace[Ix(k)])
                ++k;
            if (turn - m_Trace[Ix(k)] > step)
                ++falls;
        }
        turn = m_Trace[Ix(k)];
        up = !up;
        if (k < stop && m_Trace[Ix(k + 1)] == m_Trace[Ix(k)])
            ++k;
    }
    return !(rises >= 5 && falls >= 4);
}

int CAnalyse::LocateEvent(int p, LocateMode mode, int previous) const
{
    const int r = m_nRangeIndex;
    const int k = (r >= 3 && r <= 7) ? 15 : 10;
    int ws = std::max(p - k, previous + 8);
    int we = p + 20 + 2 * k + (mode == LocateMode::StepStart ? 50 : 0);
    // A step smeared over a long pulse must lie in the window whole.
    if (mode == LocateMode::StepStart)
        we = std::max(we, p + PulseSamples(m_nPulseWidth, m_dSampleSpacing) + 40);
    ws = std::clamp(ws, 3, ScanLimit - 2);
    we = std::clamp(we, ws + 1, ScanLimit - 1);
    if (p < 3 || p >= ScanLimit)
        return std::clamp(p, 0, TraceLength - 1);
    if (mode == LocateMode::AsGiven)
        return p;

    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const int noise = BlockNoiseAt(p);

    // Start of a drop: the first place where the 5-sample level leaves the fibre line through
    // the window start by more than the noise allows. Used by the drop and slope modes.
    // The fibre slope before the place, per sample: measured where 200 samples are there,
    // else the typical attenuation.
    double fibreSlope = att * sp;
    if (ws > 260) {
        const double measured = (MeanOf(ws - 210, 50) - MeanOf(ws - 60, 50)) / 150.0;
        if (measured > -att * sp && measured < 3 * att * sp)
            fibreSlope = measured;
    }
    auto dropStart = [&](int from, int to) {
        const int base = MeanOf(from - 5, 6);
        const int tol = std::max(15, 2 * noise);
        for (int q = from; q + 4 <= to; ++q) {
            const double line = base - fibreSlope * (q + 2 - (from - 3));
            const int level = MeanOf(q, 5);
            // Down for a loss; up for a gain, which a long pulse smears into a mere flattening
            // of the fibre slope.
            if (level < line - tol || (mode == LocateMode::StepStart && level > line + tol))
                return q;
        }
        return -1;
    };

    int h = ws;
    int hv = m_Trace[Ix(ws)];
    for (int i = ws; i <= we; ++i) {
        if (m_Trace[Ix(i)] > hv) {
            hv = m_Trace[Ix(i)];
            h = i;
        }
    }
    int l = ws;
    int lv = m_Trace[Ix(ws)];
    for (int i = ws; i <= we; ++i) {
        if (m_Trace[Ix(i)] <= lv) {
            lv = m_Trace[Ix(i)];
            l = i;
        }
    }
    if (mode != LocateMode::DropStart && h < l) {
        lv = m_Trace[Ix(ws)];
        for (int i = ws; i <= h; ++i)
            lv = std::min<int>(lv, m_Trace[Ix(i)]);
    }

    // A window whose highest level lies no more than the noise above its start holds a drop,
    // not a rise: modes 1, 2 and 4 then give the start of the drop.
    const int startLevel = MeanOf(ws - 2, 5);
    const bool isRise = hv - (startLevel - fibreSlope * (h - ws)) > std::max(60, 4 * noise) && h > ws + 1;
    if (mode == LocateMode::DropStart || mode == LocateMode::SteepStretchStart
        || ((mode == LocateMode::StepStart || mode == LocateMode::NearDropStart) && !isRise)) {
        int from = ws;
        int to = we;
        if (mode == LocateMode::SteepStretchStart) {
            // Ten 32-sample means from p: the first pair that falls by less than 0.1 dB/km
            // ends the steep stretch; its start is the event.
            to = std::min(p + 320, ScanLimit - 1);
            for (int j = 0; j < 9; ++j) {
                const int a = MeanOf(p + 32 * j, 32);
                const int b = MeanOf(p + 32 * (j + 1), 32);
                if ((a - b) / (sp * 32) < 0.1) {
                    to = std::min(p + 32 * (j + 1), ScanLimit - 1);
                    break;
                }
            }
            from = std::max(previous + 8, p - 64);
        } else if (mode == LocateMode::NearDropStart) {
            from = std::max(previous + 8, p - 20);
            to = std::min(p + 40, ScanLimit - 1);
        }
        from = std::max(from, 6);
        const int q = dropStart(from, to);
        return q < 0 ? p : q;
    }

    int s = 2;
    if (mode == LocateMode::ReflectionFoot) {
        s = (hv - lv) / 100;
        if (r == 0 && h < 200 && h > ws)
            s = std::max(s, (hv - lv) / (4 * (h - ws)));
    } else {
        std::int64_t sum = 0;
        for (int i = ws; i < we; ++i)
            sum += std::abs(m_Trace[Ix(i + 1)] - m_Trace[Ix(i)]);
        s = static_cast<int>(sum / std::max(1, we - ws) / 3);
    }
    s = std::max(s, 2);
    if (h > 200)
        s = std::min(s, 200);
    const int div = r < 2 ? 4 : (r < 4 ? 2 : 5);
    const int high = lv + (hv - lv) / div;

    // Back over the top of the reflection while the level stays high, then down its rising
    // edge while it still rises steeply: where that stops is the foot.
    int q = h;
    while (q > ws && m_Trace[Ix(q - 1)] > high)
        --q;
    const int step = s < 20 ? 2 * s : s;
    while (q > ws && m_Trace[Ix(q)] - m_Trace[Ix(q - 1)] >= step)
        --q;
    return q;
}

void CAnalyse::SplitEvent(int previous, int walk, int main, int* before, int& nBefore, int* after, int& nAfter) const
{
    nBefore = 0;
    nAfter = 0;
    const int w0 = std::max(1, PulseSamples(m_nPulseWidth, m_dSampleSpacing));
    const int noise = BlockNoiseAt(main);
    const int minStep = std::max(500, 10 * noise);
    // A further rise is a step of the 5-sample level by more than minStep within 5 samples,
    // standing on a level that had settled (so a reflection's own edge is not split).
    auto findRises = [&](int from, int to, int* out, int& n) {
        for (int q = std::max(from, 10); q + 10 < to && n < 2; ++q) {
            const int a = MeanOf(q - 5, 5);
            const int b = MeanOf(q + 5, 5);
            if (b - a > minStep && std::abs(MeanOf(q - 10, 5) - a) < minStep / 2) {
                out[n++] = LocateEvent(q + 5, LocateMode::AsGiven, from);
                q += w0 + 10;
            }
        }
    };
    // Before: only the stretch the walk skipped while it moved past the previous candidate.
    const int lo = std::max(previous + w0 + 10, walk - 40);
    findRises(lo, main - 10, before, nBefore);
    // After: inside the window the walk will jump over.
    findRises(main + w0 + 10, std::min(main + 2 * w0 + 20, ScanLimit - 20), after, nAfter);
}

bool CAnalyse::AddCandidate(int position, CandidateKind kind)
{
    if (m_nCandidateCount >= MaxCandidates)
        return false;
    m_Candidates[Ix(m_nCandidateCount)] = position;
    m_CandidateCode[Ix(m_nCandidateCount)] = kind;
    ++m_nCandidateCount;
    return true;
}

int CAnalyse::SmallStepMargin(int s) const
{
    return SmallStepMargin(s, 40);
}

int CAnalyse::SmallStepMargin(int s, int n) const
{
    // Mean absolute sample-to-sample change ≈ 1.13 σ; an n-sample mean has σ/√n, and its
    // difference from a 40-sample mean σ √(1/n + 1/40).
    const double sigma = SampleNoise(s);
    return std::max(50, static_cast<int>(6 * sigma * std::sqrt(1.0 / std::max(n, 1) + 1.0 / 40)));
}

int CAnalyse::WindowBefore(int s, int fibreFrom)
{
    const int n = std::min(40, (s - fibreFrom + 1) / 2);
    return n >= 8 ? n : 0;
}

bool CAnalyse::DropDetected(int s, int m0, int m1, int m2, int m3, int fibreFrom) const
{
    const double sp = m_dSampleSpacing;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const double d = 10 * sp * att;
    const int dd = m0 - static_cast<int>(6 * d);
    if (m1 < dd - 600)
        return true;
    if (m1 < dd - 400 && m2 < m0 - static_cast<int>(14 * d) - 800)
        return true;
    if (!(m1 >= dd - 50 || m2 >= m0 - static_cast<int>(14 * d) - 100 || m3 >= m0 - static_cast<int>(20 * d) - 200))
        return true;

    // Small steps: the margins above find drops of a few tenths of a dB. A splice of 0.1 dB is
    // found by comparing 40-sample means across the pulse length against the fibre slope, with a
    // margin of six times the noise of those means (at least 0.05 dB).
    // Close after another event (a splice tens of metres after a connector) the two means before
    // s are shorter, so that they measure the fibre between the two and not the first step.
    const int w0 = std::max(10, PulseSamples(m_nPulseWidth, sp));
    const int gap = w0 + 20;
    const int n = WindowBefore(s, fibreFrom);
    if (n == 0 || s < 2 * n || s + gap + 40 >= ScanLimit)
        return false;
    const int a = MeanOf(s - n + 1, n);
    const int b = MeanOf(s + gap, 40);
    const int a0 = MeanOf(s - 2 * n + 1, n);
    const double expect = att * sp * (gap + 19.5 + (n - 1) / 2.0);
    const double expectBefore = att * sp * n;
    const int margin = SmallStepMargin(s, n);
    // The stretch before must itself be plain fibre, so a slope is not taken for a step.
    if (std::abs(a0 - a - expectBefore) >= margin)
        return false;
    if (a - b - expect > margin)
        return true;
    const StepOffFibre measured = MeasuredStep(s, n, s + gap);
    return measured.step > measured.margin;
}

double CAnalyse::MeanNoise(int s, int n) const
{
    // Noise of a 40-sample mean, measured, and of an n-sample one from it; never below what the
    // sample-to-sample noise gives.
    const auto block = Ix(std::clamp(s / 1024, 0, static_cast<int>(m_BlockMeanNoise.size()) - 1));
    const double sigma40 = std::max<double>(m_BlockMeanNoise[block], SampleNoise(s) / std::sqrt(40.0));
    return sigma40 * std::sqrt(40.0 / std::max(n, 1));
}

int CAnalyse::CloseStepMargin(int s, int n) const
{
    // Six noise deviations of an n-sample mean against a 40-sample one, at least 0.05 dB.
    const double a = MeanNoise(s, n);
    const double b = MeanNoise(s, 40);
    return std::max(50, static_cast<int>(6 * std::sqrt(a * a + b * b)));
}

CAnalyse::StepOffFibre CAnalyse::MeasuredStep(int s, int n, int afterFrom) const
{
    // The fibre's own slope, from the two means before s, carries the level across the pulse:
    // the typical attenuation differs from it by more than a clean 0.03 dB splice over the
    // span, so the comparisons against it keep a 0.05 dB margin. The margin here is six noise
    // deviations of this comparison (the slope's extrapolation included), at least 0.02 dB.
    const int a = MeanOf(s - n + 1, n);
    const int a0 = MeanOf(s - 2 * n + 1, n);
    const int b = MeanOf(afterFrom, 40);
    const double reach = afterFrom - s + 19.5 + (n - 1) / 2.0;
    const double slope = static_cast<double>(a0 - a) / n;
    const double first = a - b - slope * reach;
    constexpr int Least = 20;  // 0.02 dB, the smallest margin
    // Within the smallest margin (along most of the fibre) there is nothing more to measure.
    if (std::abs(first) <= Least)
        return {0.0, Least};
    const double sigma40 = MeanNoise(s, 40);
    const double sigmaN = MeanNoise(s, n);
    const double ratio = reach / n;
    const double spread = std::sqrt(sigmaN * sigmaN + sigma40 * sigma40 + 2 * sigmaN * sigmaN * ratio * ratio);
    // A step holds: the next 40 samples stand as far off the line (a bump of the backscatter
    // comes back to it). The smaller of the two, with the sign of the first, is the step.
    const int b2 = MeanOf(afterFrom + 40, 40);
    const double second = a - b2 - slope * (reach + 40);
    const double step = first * second <= 0 ? 0.0 : (first > 0 ? std::min(first, second) : std::max(first, second));
    return {step, std::max(Least, static_cast<int>(6 * spread))};
}

bool CAnalyse::SmallRiseDetected(int s) const
{
    // A gain: the level after the pulse length stands above the fibre line by more than six
    // times the noise of 40-sample means (at least 0.05 dB), the stretch before being fibre.
    const double sp = m_dSampleSpacing;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const int w0 = std::max(10, PulseSamples(m_nPulseWidth, sp));
    const int gap = w0 + 20;
    if (s < 80 || s + gap + 40 >= ScanLimit)
        return false;
    const int margin = SmallStepMargin(s);
    const int a = MeanOf(s - 39, 40);
    const int b = MeanOf(s + gap, 40);
    const int a0 = MeanOf(s - 79, 40);
    const int b2 = MeanOf(s + gap + 40 + w0, 40);
    const double expect = att * sp * (gap + 39);
    const double expectBefore = att * sp * 40;
    const double expect2 = att * sp * (gap + 79 + w0);
    // The level must stay up (a step, not a peak). Rises of 0.8 dB and more within the pulse are
    // the rise detector's; a smaller step up (a gain at a fibre change, a few tenths of a dB)
    // is only ever seen here.
    return b - a + expect > margin && b2 - a + expect2 > margin && b - a + expect < 800
           && std::abs(a0 - a - expectBefore) < margin;
}

int CAnalyse::SlopeChangeAt(int s, int floor) const
{
    // Block means of window a at eight offsets from -2a to +6a give five slopes; a change from
    // fibre-like (0.1..0.4 dB/km, consistent within 0.03) to steeper marks a candidate.
    int a = s < 100 ? s / 5 : (s < 200 ? 10 : (s - 50) / 5);
    a = std::min(a, SlopeChangeWindow);
    if (a < 4 || s - 2 * a < 0 || s + 6 * a >= ScanLimit)
        return -1;
    const double sp = m_dSampleSpacing;
    std::array<int, 8> b{};
    for (int j = 0; j < 8; ++j)
        b[Ix(j)] = MeanOf(s + (j - 2) * a, a);
    if (b[0] < floor + 3000)
        return -1;
    std::array<double, 5> slope{};
    for (int j = 0; j < 5; ++j)
        slope[Ix(j)] = (b[Ix(j)] - b[Ix(j + 2)]) / (2.0 * a * sp);
    const bool fibreBefore = slope[0] >= 0.1 && slope[0] <= 0.4 && slope[1] >= 0.1 && slope[1] <= 0.4
                             && std::abs(slope[0] - slope[1]) <= 0.03;
    if (!fibreBefore)
        return -1;
    const double base = (slope[0] + slope[1]) / 2;
    const double extra = SlopeChangeMargin(s, a);
    if ((b[2] - b[4]) - base * 2 * a * sp > extra && (b[2] - b[5]) - base * 3 * a * sp > extra)
        return s;
    return -1;
}

double CAnalyse::SlopeChangeMargin(int s, int a) const
{
    // Steeper by more than the noise of the block means allows.
    return std::max(40.0, 8.0 * BlockNoiseAt(s) / std::sqrt(static_cast<double>(a)));
}

bool CAnalyse::FallLastsAfter(int c) const
{
    // A loss, sudden or drawn out along a bend, leaves the level down; backscatter that undulates
    // along the fibre falls as steeply over half its period and comes back up over the next half.
    // Of the eight windows the change's test takes around it (two before, six after), the
    // seventh, past the steep stretch, must still stand below the first, along the fibre's slope,
    // by half that test's margin.
    constexpr int a = SlopeChangeWindow;
    if (c < 2 * a || c + 5 * a >= ScanLimit)
        return true;
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double drop =
        MeanOf(c - 2 * a, a) - MeanOf(c + 4 * a, a) - TypicalAttenuationOf(m_nWavelengthIndex) * sp * 6 * a;
    return drop >= SlopeChangeMargin(c, a) / 2;
}

int CAnalyse::ScanFibreEnd(int floor, int margin, int maxA, int pulseWindow)
{
    const double sp = m_dSampleSpacing;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);

    // Tail slope after the last clear fibre drop, in level units per 1000 samples.
    std::array<int, 16> blocks{};
    for (int k = 0; k < 16; ++k)
        blocks[Ix(k)] = MeanOf(1000 * k, 1000);
    const int clear = static_cast<int>(sp * 1000 * att * 0.6);
    int last = -1;
    for (int k = 14; k >= 0; --k) {
        const int d = blocks[Ix(k)] - blocks[Ix(k + 1)];
        if (d > clear && d >= 601) {
            last = k;
            break;
        }
    }
    int g = 0;
    if (last >= 0 && last < 14) {
        int sum = 0;
        for (int k = last + 1; k <= 14; ++k)
            sum += blocks[Ix(k)] - blocks[Ix(k + 1)];
        g = std::max(0, sum / (14 - last));
    }
    m_nScanTailSlope = g;

    // Coarse end: back from sample 16200 in steps of 30 against the noise limit, confirmed by
    // the 540 samples before the place standing above the limit (a noise spike is no fibre).
    int e = 1000;
    for (int i = 16160; i >= 1000; i -= 30) {
        const int limit = floor + margin + g * (16200 - i) / 1000;
        const int m = MeanOf(i, 40);
        const int later = MeanOf(i + 30, 40);
        if (!((m > limit + 2000 || (m > limit && m > later)) && m < 3 * maxA / 4))
            continue;
        int above = 0;
        int total = 0;
        for (int j = 0; j < 18 && i - 30 * (j + 1) >= 0; ++j) {
            ++total;
            if (MeanOf(i - 30 * (j + 1), 30) > limit)
                ++above;
        }
        if (total == 0 || above * 6 < total * 5)
            continue;
        int q = i;
        while (q + 40 < ScanLimit && MeanOf(q + 20, 20) > limit)
            q += 20;
        while (q + 6 < ScanLimit && MeanOf(q + 1, 5) > limit)
            ++q;
        e = q + 5;
        break;
    }
    e = std::max(e, 1001);

    if (m_nRangeIndex >= 3) {
        // Far limit from the start side; when the coarse end lies far beyond the point where
        // the fibre slope stops, it sits on a late raised stretch and is brought back.
        int farLimit = -1;
        for (int i = 2000; i + 50 < ScanLimit; i += 50) {
            if (MeanOf(i, 50) < floor + margin) {
                farLimit = i;
                break;
            }
        }
        if (farLimit > 0) {
            int pk = farLimit - 1000;
            int best = -1;
            for (int i = farLimit - 1000; i < farLimit; ++i) {
                const int v = m_Trace[Ix(i)] + m_Trace[Ix(i + 1)] + m_Trace[Ix(i + 2)];
                if (v > best) {
                    best = v;
                    pk = i;
                }
            }
            int fibreEnd = pk;
            const double allowed = 1.5 * sp * 100 * att;
            while (fibreEnd + 200 < ScanLimit && MeanOf(fibreEnd, 100) - MeanOf(fibreEnd + 100, 100) < allowed)
                fibreEnd += 100;
            if (1.5 * fibreEnd < e && e <= 3 * fibreEnd && e > fibreEnd + 2000) {
                int q = -1;
                if (m_bFullMode) {
                    for (int i = fibreEnd; i + 500 < ScanLimit; i += 50) {
                        if (MeanOf(i, 500) < floor + 400) {
                            q = i;
                            break;
                        }
                    }
                } else if (m_nRangeIndex >= 8) {
                    for (int i = fibreEnd; i + 20 < e; i += 20) {
                        if (MeanOf(i, 20) < floor + margin) {
                            for (int j = i + 20; j + 20 < e; j += 20) {
                                if (MeanOf(j, 20) > MeanOf(i, 20) + 2000) {
                                    q = i;
                                    break;
                                }
                            }
                            break;
                        }
                    }
                }
                if (q > 0)
                    e = q;
            }
        }
    } else {
        // Short ranges lose almost nothing along the fibre. E steps back from the coarse end
        // while the level is below 0.8 maxA: it stops on the peak of a strong end reflection,
        // or, without one, goes back to the front reflection.
        const int coarse = e;
        int q = std::min(e, ScanLimit - 1);
        while (q > 51 && 5 * (m_Trace[Ix(q - 1)] + m_Trace[Ix(q)]) < 8 * maxA)
            --q;
        // The start level: past the front reflection (the first place below 0.8 maxA after
        // its peak), the first two 50-sample means that agree within 0.5 dB.
        int f = 0;
        for (int i = 0; i < 300; ++i) {
            if (m_Trace[Ix(i)] > m_Trace[Ix(f)])
                f = i;
        }
        while (f < 2000 && 5 * (m_Trace[Ix(f)] + m_Trace[Ix(f + 1)]) >= 8 * maxA)
            ++f;
        const int startLevel = std::max(SettledLevel(f, 4000, 50, 0), 5000);
        // The noise entry: the first 50-sample mean after E that lies within the noise margin.
        // Nothing beyond it is fibre, whatever rises there later (a ghost, a noise burst).
        int searchTo = std::min(coarse, 16200);
        for (int i = q; i + 50 < searchTo; i += 50) {
            if (MeanOf(i, 50) < floor + margin) {
                searchTo = i + 50;
                break;
            }
        }
        // Where the step back stopped on a strong connector rather than on the end, the fibre
        // after it may lie more than 2 dB below the start level (the losses before it): that
        // fibre's level is the one the end falls from. After an end reflection the trace falls
        // to the noise instead.
        int level = startLevel;
        if (q > f) {
            int past = q;
            while (past + 1 < searchTo && 5 * (m_Trace[Ix(past)] + m_Trace[Ix(past + 1)]) >= 8 * maxA)
                ++past;
            if (const int after = SettledLevel(past, searchTo, 10, floor + margin + 2000); after >= 0)
                level = std::min(level, after);
        }
        // Nor need the splices of a short fibre add up to less than 2 dB: the level the end falls
        // from is that of the last fibre before the noise, where two neighbouring 20-sample
        // means, back from the noise entry, first agree within 0.5 dB well above the noise.
        if (const int beforeNoise = SettledLevelBefore(std::max(q, f), searchTo, floor + margin + 2000);
            beforeNoise >= 0)
            level = std::min(level, beforeNoise);
        // E is the point beyond which the 20-sample means stay 2 dB below that level, not
        // before the place the step back reached.
        int x = searchTo;
        while (x > q && x > 51 && MeanOf(x - 20, 20) < level - 2000)
            --x;
        e = std::max(x, 51);
    }

    if (e >= 1001 && e < 16000) {
        // With level = the noise after E + 3 dB, E steps back in 100-sample blocks. Stepping
        // back while the block stands at or above that level would walk E back over every
        // stretch of live fibre (fibre lies more than 3 dB above the noise everywhere), so E
        // steps back while the block before it lies below that level: an E that the coarse
        // search left in the noise comes back to the last block of fibre. It stays at least
        // five blocks from the trace start.
        const int level = MeanOf(e + 100, 100) + 3000;
        while (e - 100 >= 500 && MeanOf(e - 100, 100) < level)
            e -= 100;
    } else if (e >= 241) {
        // E outside the usual window: back while the level at E, or over the 200 samples
        // before it, lies below maxA / 5 (the noise of a fibre that fills the whole range, or
        // a short trace).
        const int low = maxA / 5;
        e = std::min(e, ScanLimit - 1);
        std::int64_t sum200 = 0;
        for (int i = e - 200; i < e; ++i)
            sum200 += m_Trace[Ix(i)];
        while (e > 241 && ((m_Trace[Ix(e - 1)] + m_Trace[Ix(e)]) / 2 < low || static_cast<int>(sum200 / 200) < low)) {
            --e;
            sum200 += m_Trace[Ix(e - 200)] - m_Trace[Ix(e)];
        }
    }

    // A reflection at the end whose peak is already past E leaves E where it is; a plateau
    // that drops 0.4..1.5 dB just before E shows the real end there. A drop the trace settles
    // after, level up to E, is a step (a connector's loss, its slow tail) before a shelf of
    // fibre: the end's fall goes on.
    if (pulseWindow >= 7 && e > 3 * pulseWindow + 60 && e + pulseWindow < ScanLimit) {
        const int half = pulseWindow / 2;
        std::array<int, 8> c{};
        for (int j = 0; j < 8; ++j)
            c[Ix(j)] = MeanOf(e + (j - 4) * half, half);
        const bool peakAfter = *std::max_element(c.begin() + 4, c.end()) > c[3] + 400;
        if (!peakAfter) {
            for (int j = 3; j >= 1; --j) {
                const int drop = c[Ix(j - 1)] - c[Ix(j)];
                const bool fallGoesOn = j == 3 || c[Ix(j)] - c[3] > 400;
                if (drop > 400 && drop < 1500 && std::abs(c[Ix(j - 1)] - c[0]) < 300 && fallGoesOn) {
                    e = e + (j - 4) * half + half;
                    break;
                }
            }
        }
    }
    return std::clamp(e, 51, 16200);
}

int CAnalyse::VoteNoiseBlocks(int start, int end) const
{
    // Eight block means between the walk start and E. Along fibre each block lies below the
    // one before it by about the tail slope; a block that rises above the one before it by
    // more than 2 dB plus twice that drop is noise. Two such votes on a stretch that strays
    // from a fibre line (line deviation above 0.6 dB) put E back at the end of the last block
    // that still falls normally. The tail slope is a drop per 1000 samples, so a block of
    // len samples is expected to fall by g × len / 1000.
    const int len = (end - start) / 8;
    if (start < 0 || len < 10)
        return end;
    std::array<int, 8> b{};
    for (int k = 0; k < 8; ++k)
        b[Ix(k)] = MeanOf(start + k * len, len);
    const int drop = static_cast<int>(static_cast<std::int64_t>(m_nScanTailSlope) * len / 1000);
    int votes = 0;
    int first = -1;
    for (int k = 1; k < 8; ++k) {
        if (b[Ix(k)] > b[Ix(k - 1)] + 2000 + 2 * drop) {
            ++votes;
            if (first < 0)
                first = k;
        }
    }
    if (votes >= 2 && LineDeviation(start, end) > 600)
        return start + first * len;
    return end;
}

bool CAnalyse::ScanWalk(int start, int end, int sigma, int maxA, int floor, int pulseWindow, double deadZone)
{
    WalkState st;
    st.start = start;
    st.end = end;
    st.sigma = sigma;
    st.maxA = maxA;
    st.floor = floor;
    st.w = pulseWindow;
    st.w0 = std::max(1, PulseSamples(m_nPulseWidth, m_dSampleSpacing));
    st.deadZone = deadZone;
    // Drops and small rises are looked for once the front reflection has passed: the walk start
    // is where the trace has settled into fibre, and one pulse after it the detectors' windows
    // see fibre on both sides.
    st.blindEnd = start + st.w0;
    st.s = start;

    while (st.s < end && m_nCandidateCount < MaxCandidates) {
        if (st.s < 9 || st.s + 101 >= ScanLimit)
            break;
        const WalkLevels lv = WalkLevelsAt(st);
        if (lv.IsRise()) {
            StepOnRise(st, lv);
            continue;
        }
        // A drop starts from fibre: while the level before the walk position still falls
        // steeply (the tail of a reflection, the receiver recovering), no drop is looked for.
        const double fibre20 = 20 * TypicalAttenuationOf(m_nWavelengthIndex) * m_dSampleSpacing;
        const bool settled = MeanOf(st.s - 29, 10) - MeanOf(st.s - 9, 10) < fibre20 + 100;
        if (StepOnDrop(st, lv, settled) || StepOnSmallRise(st) || StepOnSlopeChange(st, settled))
            continue;
        st.s += 5;
    }
    if (m_nCandidateCount >= MaxCandidates) {
        m_nCandidateCount = 10;  // a walk that drowned in candidates keeps only its first ten
        return true;
    }
    return false;
}

CAnalyse::WalkLevels CAnalyse::WalkLevelsAt(const WalkState& st) const
{
    const int s = st.s;
    const int floor = st.floor;
    WalkLevels lv{MeanOf(s - 9, 10), MeanOf(s + 21, 10), MeanOf(s + 61, 10), MeanOf(s + 91, 10)};
    if (floor < 5000) {
        if (lv.m0 < floor)
            lv.m0 = floor;
    } else if (lv.m0 < floor) {
        if (lv.m1 < 5000)
            lv.m1 = floor;
        if (lv.m2 < 5000)
            lv.m2 = floor;
        if (lv.m3 < 5000)
            lv.m3 = floor;
    }
    return lv;
}

bool CAnalyse::AcceptPlace(const WalkState& st, int u) const
{
    if (u * m_dSampleSpacing <= st.deadZone || u >= st.end + st.w0 || u < st.start)
        return false;
    // The falling edge of a reflection's peak belongs to the reflection.
    if (u < st.noDropBefore && m_nCandidateCount > 0 && u > st.previous)
        return false;
    if (m_nCandidateCount > 0 && !(u >= st.previous + 8 && (u >= st.previous + 100 || !SameShape(u, st.previous))))
        return false;
    return CheckPlace(u, st.sigma, st.maxA);
}

int CAnalyse::AddWithSplit(WalkState& st, int u, CandidateKind kind)
{
    const double sp = m_dSampleSpacing;
    const int w0 = st.w0;
    std::array<int, 2> before{};
    std::array<int, 2> after{};
    int nb = 0;
    int na = 0;
    SplitEvent(st.previous, st.s, u, before.data(), nb, after.data(), na);
    int lastAdded = m_nCandidateCount > 0 ? m_Candidates[Ix(m_nCandidateCount - 1)] : -1;
    for (int i = 0; i < nb; ++i) {
        if (m_nCandidateCount >= 98)
            break;
        if (before[Ix(i)] > lastAdded + 5 && before[Ix(i)] < u - 5 && before[Ix(i)] * sp > st.deadZone) {
            AddCandidate(before[Ix(i)], CandidateKind::SubEvent);
            lastAdded = before[Ix(i)];
        }
    }
    AddCandidate(u, kind);
    lastAdded = u;
    // Whatever detector found it, a candidate with a peak after it keeps the drop and slope
    // detectors off its falling edge.
    if (MeanOf(u + 1, std::max(3, w0 / 2)) > MeanOf(u - 10, 10) + 200)
        st.noDropBefore = std::max(st.noDropBefore, u + w0 + w0 / 2 + 20);
    for (int i = 0; i < na; ++i) {
        if (m_nCandidateCount >= 98)
            break;
        if (after[Ix(i)] > lastAdded + 5 && after[Ix(i)] < st.end) {
            AddCandidate(after[Ix(i)], CandidateKind::SubEvent);
            lastAdded = after[Ix(i)];
        }
    }
    st.previous = lastAdded;
    // Once the trace after a candidate has fallen to the noise, that candidate is the end
    // of the fibre: the walk stops.
    if (FallsToNoiseAfter(lastAdded))
        return st.end;
    if (st.w > 20)
        return lastAdded + st.w;
    return std::max(st.s + 20, lastAdded + 10);
}

void CAnalyse::TakeRise(WalkState& st, int u, CandidateKind kind, int resumeFrom, int rejectedAt)
{
    if (u * m_dSampleSpacing <= st.deadZone) {
        st.s += 10;
        return;
    }
    if (AcceptPlace(st, u)) {
        st.s = std::max(AddWithSplit(st, u, kind), resumeFrom);
        st.noDropBefore = u + st.w0 + st.w0 / 2 + 20;
    } else {
        st.s = rejectedAt;
    }
}

void CAnalyse::StepOnRise(WalkState& st, const WalkLevels& lv)
{
    const int s = st.s;
    const int m0 = lv.m0;
    if (lv.m1 > m0 + 5000) {
        const int u = LocateEvent(s, LocateMode::ReflectionFoot, st.previous);
        if (u >= 3 && m_Trace[Ix(u)] > m_Trace[Ix(u - 1)] + 500 && m_Trace[Ix(u)] > m_Trace[Ix(u - 2)] + 1000
            && m_Trace[Ix(u)] > m_Trace[Ix(u - 3)] + 2000) {
            st.s += 20;
            return;
        }
        TakeRise(st, u, CandidateKind::HighRise, 0, s + 40);
        return;
    }
    const RiseShape shape = RiseShapeAt(st, m0);
    const int a = shape.a;
    const int b = shape.b;
    const int c = shape.c;
    const bool high = a > m0 + 2500 || b > m0 + 4000 || c > m0 + 3000;
    if (high) {
        if (st.floor < m0 && m_Trace[Ix(s + 30)] < st.floor + 6000 && m_Trace[Ix(s + 40)] < st.floor + 8000) {
            st.s += 5;
            return;
        }
        int from = s;
        if (a <= m0 + 2500 && b > m0 + 4000 && c <= m0 + 3000)
            from += 10;
        // The place is located from the walk position; the position past a long high
        // stretch only tells where the walk goes on.
        const int u = LocateEvent(from, LocateMode::ReflectionFoot, st.previous);
        TakeRise(st, u, CandidateKind::RiseOrDrop, shape.walkPos, std::max(s + 20, shape.walkPos));
        return;
    }
    // A low rise must stand above the noise of the place: a 10-sample level rise of more
    // than six times the noise of such means.
    const int u = LocateEvent(s, LocateMode::StepStart, st.previous);
    TakeRise(st, u, CandidateKind::LowRise, 0, s + 10);
}

CAnalyse::RiseShape CAnalyse::RiseShapeAt(const WalkState& st, int m0) const
{
    const int s = st.s;
    const int w = st.w;
    RiseShape shape;
    shape.a = MeanOf(s + 21, 10);
    shape.b = MeanOf(s + 31, 10);
    int k = 40;
    for (int i = 0; i < 40; ++i) {
        if (m_Trace[Ix(s + i)] > m0 + 3000 && m_Trace[Ix(s + i + 1)] > m0 + 3000
            && m_Trace[Ix(s + i + 2)] > m0 + 3000) {
            k = i;
            break;
        }
    }
    if (w >= 4 && k < 40 && s + k + w < 16380)
        shape.c = MeanOf(s + k, w);
    shape.walkPos = s;
    if (shape.c > m0 + 3000 && w >= 31) {
        const int bl = w / 8;
        int highest = 0;
        std::array<int, 8> bm{};
        for (int j = 0; j < 8; ++j) {
            bm[Ix(j)] = MeanOf(s + k + j * bl, bl);
            highest = std::max(highest, bm[Ix(j)]);
        }
        for (int j = 8; j >= 1; --j) {
            if (bm[Ix(j - 1)] <= m0 + 1500 && bm[Ix(j - 1)] - m0 <= (highest - m0) / 2) {
                shape.walkPos = s + bl * j;
                break;
            }
        }
    }
    return shape;
}

bool CAnalyse::StepOnDrop(WalkState& st, const WalkLevels& lv, bool settled)
{
    const int s = st.s;
    if (!(settled && s >= st.blindEnd && s >= st.noDropBefore && (lv.m1 <= lv.m0 + 300 || lv.m1 <= st.floor + 2000)))
        return false;
    const int fibreFrom = m_nCandidateCount > 0 ? st.previous + st.w0 + 2 : 0;
    if (!DropDetected(s, lv.m0, lv.m1, lv.m2, lv.m3, fibreFrom))
        return false;
    const int u = LocateEvent(s, LocateMode::StepStart, st.previous);
    if (u == s) {
        // The drop lies beyond the locator's window yet: the walk comes closer.
        st.s += 5;
        return true;
    }
    // A drop on the falling front of a saturated stretch is no event.
    const bool saturatedFront = MeanOf(u, 5) > st.floor + 6000 && u >= 8
                                && *std::max_element(m_Trace.begin() + u - 6, m_Trace.begin() + u) < st.floor + 1000;
    if (!saturatedFront && AcceptPlace(st, u)) {
        st.s = AddWithSplit(st, u, lv.m1 < lv.m0 - 2000 ? CandidateKind::SteepFall : CandidateKind::RiseOrDrop);
        return true;
    }
    st.s += 20;
    return true;
}

bool CAnalyse::StepOnSmallRise(WalkState& st)
{
    const int s = st.s;
    if (!(s >= st.blindEnd && s >= st.noDropBefore && SmallRiseDetected(s)))
        return false;
    const int u = LocateEvent(s, LocateMode::StepStart, st.previous);
    if (u != s && AcceptPlace(st, u)) {
        st.s = AddWithSplit(st, u, CandidateKind::LowRise);
        st.noDropBefore = u + st.w0 + st.w0 / 2 + 20;
        return true;
    }
    st.s += 5;
    return true;
}

bool CAnalyse::StepOnSlopeChange(WalkState& st, bool settled)
{
    const int s = st.s;
    if (!(settled && m_nRangeIndex >= 2 && s >= 50 && s >= st.noDropBefore))
        return false;
    const int place = SlopeChangeAt(s, st.floor);
    if (place < 0)
        return false;
    const int u = LocateEvent(place, LocateMode::SteepStretchStart, st.previous);
    if (AcceptPlace(st, u)) {
        st.s = AddWithSplit(st, u, CandidateKind::SteepFall);
        return true;
    }
    st.s += 40;
    return true;
}

bool CAnalyse::FallsToNoiseAfter(int u) const
{
    // After the pulse (and the receiver's recovery from a strong reflection) the level lies
    // within the noise margin of the floor: nothing but noise follows u.
    // Fibre between u and the noise means a further end: the fibre runs up to where the trace
    // starts its fall into the noise, which a pulse draws out over up to two pulses (in dB) and
    // the 10-sample steps place up to ten samples late.
    const int w0 = std::max(1, PulseSamples(m_nPulseWidth, m_dSampleSpacing));
    const int to = std::min(u + 3 * w0 + 200, ScanLimit - 41);
    // A slow receiver draws the fall out into a straight line (in dB) over several pulses: past
    // the window the search goes on while the trace still falls clearly faster than fibre.
    const int fall40 =
        std::max(300, static_cast<int>(3 * 40 * TypicalAttenuationOf(m_nWavelengthIndex) * m_dSampleSpacing));
    for (int i = u + w0; i + 41 <= ScanLimit; i += 10) {
        const int m = MeanOf(i, 40);
        if (m < m_nScanFloor + m_nScanMargin) {
            if (FibreBetween(u + w0 + w0 / 4 + 10, i - 2 * w0 - 10))
                return false;
            // The fibre is looked for past the tail a slow receiver leaves after a reflection: half
            // a pulse of it where the tail has faded. A saturated receiver's flat top stands
            // above the fibre before the event: no fibre.
            const int fibreFrom = PastReceiverTail(u + w0 + w0 / 4 + 10, i, w0);
            const int fibreTo = fibreFrom + std::max(10, w0 / 2) + std::max(5, w0 / 4);
            return fibreFrom < 0 || fibreTo > i || u < 2 * w0 || AboveFibreBefore(u, w0, fibreFrom, fibreTo)
                   || !FibreBetween(fibreFrom, fibreTo);
        }
        if (i > to && MeanOf(i - 40, 40) - m < fall40)
            return false;
    }
    return false;
}

int CAnalyse::SettledLevel(int from, int to, int step, int low) const
{
    // Two neighbouring means within 0.5 dB: 50 samples each, shorter where the stretch holds
    // fewer than four of them (a receive cord of ten metres after a connector is 80 samples of a
    // short range), 10 at least.
    const int n = std::clamp((to - from) / 4, 10, 50);
    for (int i = from; i + 2 * n < to; i += step) {
        const int a = MeanOf(i, n);
        const int b = MeanOf(i + n, n);
        if (b < low)
            return -1;
        if (std::abs(a - b) < 500)
            return a;
    }
    return -1;
}

int CAnalyse::SettledLevelBefore(int from, int to, int low) const
{
    for (int i = to - 40; i >= from; i -= 5) {
        const int a = MeanOf(i, 20);
        const int b = MeanOf(i + 20, 20);
        if (a > low && b > low && std::abs(a - b) < 500)
            return b;
    }
    return -1;
}

bool CAnalyse::AboveFibreBefore(int u, int w, int from, int to) const
{
    return MeanOf(from, to - from) - MeanOf(u - 2 * w, w) > 1000;
}

bool CAnalyse::FibreBetween(int from, int to) const
{
    // Plain fibre: at least half a pulse of it, well above the noise, each quarter-pulse block
    // within 0.5 dB of the one before it beyond what the fibre loses. The tail of a reflection
    // keeps falling faster than that; a receive fibre before the end holds its level.
    const int w0 = std::max(1, PulseSamples(m_nPulseWidth, m_dSampleSpacing));
    const int block = std::max(5, w0 / 4);
    if (to - from < std::max(2 * block, w0 / 2))
        return false;
    const int drop = static_cast<int>(TypicalAttenuationOf(m_nWavelengthIndex) * block * m_dSampleSpacing);
    const int high = m_nScanFloor + m_nScanMargin + 2000;
    int last = MeanOf(from, block);
    if (last < high)
        return false;
    for (int i = from + block; i + block <= to; i += block) {
        const int m = MeanOf(i, block);
        if (m < high || std::abs(last - m - drop) > 500)
            return false;
        last = m;
    }
    return true;
}

bool CAnalyse::FibreBeyondRange() const
{
    // Four blocks before the scan limit. Fibre falls from each to the next at about its
    // attenuation and lies on a straight line; the noise floor neither falls steadily nor holds
    // a line. Where a block's fall is too small to tell from the noise (short ranges), the
    // trace is taken to end within the range, as before.
    constexpr int Block = 800;
    const double expected = TypicalAttenuationOf(m_nWavelengthIndex) * Block * m_dSampleSpacing;  // level units
    if (expected < 40)
        return false;
    const int from = ScanLimit - 4 * Block;
    std::array<int, 4> b{};
    for (int k = 0; k < 4; ++k)
        b[Ix(k)] = MeanOf(from + k * Block, Block);
    for (int k = 1; k < 4; ++k) {
        const int d = b[Ix(k - 1)] - b[Ix(k)];
        if (d < 0.4 * expected || d > 3.0 * expected)
            return false;
    }
    // Straight: the mean deviation from the line through the blocks stays within 0.1 dB, and
    // the trace moves little from sample to sample.
    const int to = ScanLimit - 1;
    const LeastSquaresLine line = FitLeastSquares(m_Trace, from, to, m_dSampleSpacing);
    std::int64_t dev = 0;
    for (int i = from; i <= to; ++i)
        dev += static_cast<std::int64_t>(
            std::fabs(m_Trace[Ix(i)] - (line.m_fOffset + line.m_fSlope * m_dSampleSpacing * i)));
    return dev / (to - from + 1) < 100 && BlockNoiseAt(to) < 100;
}

void CAnalyse::EnsureEndCandidate(int start, int end, double deadZone)
{
    // The fibre end is always an event. A reflective end is found by the walk as a rise; a
    // non-reflective end, whose place is followed by noise, fails the swing test of the walk.
    // Its place is the foot of the final fall: going back from E, the first place where the
    // 5-sample level is back on the line of the fibre before the end.
    const double sp = m_dSampleSpacing;
    const int w0 = std::max(1, PulseSamples(m_nPulseWidth, sp));
    const int tol = std::max(10, w0);
    if (m_nCandidateCount >= MaxCandidates || end <= start + 60)
        return;
    int fitTo = end - 2 * w0 - 60;
    int fitFrom = std::max(start, fitTo - 400);
    // The line is the fibre after the last candidate: a receive connector a few pulses before
    // the end would bend it. Between the two the fit may come closer to the end.
    int fibreAfter = m_nCandidateCount > 0 ? m_Candidates[Ix(m_nCandidateCount - 1)] + w0 + w0 / 2 + 10 : 0;
    // A slow receiver's tail after that candidate is no fibre either.
    if (fibreAfter > 0) {
        const int pastTail = PastReceiverTail(fibreAfter, end - w0 - 10, w0);
        fibreAfter = std::max(fibreAfter, pastTail);
    }
    if (fibreAfter > fitFrom) {
        fitFrom = fibreAfter;
        fitTo = std::max(fitTo, std::min(fitFrom + 40, end - w0 - 10));
    }
    if (fitTo - fitFrom < 20)
        return;
    // A candidate after which the trace falls to the noise is the end already.
    if (m_nCandidateCount > 0 && FallsToNoiseAfter(m_Candidates[Ix(m_nCandidateCount - 1)]))
        return;
    // The foot of the fall: back from E while the 5-sample level is off the line fitted over
    // [from, to] by more than four of its mean deviations; -1 where it is off all the way back.
    auto footOnLine = [&](int from, int to) {
        FitLine(from, to);
        const double off = m_fLsaOffset;
        const double slope = m_fLsaSlope * sp;
        std::int64_t dev = 0;
        for (int x = from; x <= to; ++x)
            dev += static_cast<std::int64_t>(std::fabs(m_Trace[Ix(x)] - (off + slope * x)));
        const double allowed = std::max(50.0, 4.0 * static_cast<double>(dev) / (to - from + 1));
        int x = std::min(end, ScanLimit - 6);
        while (x > to && std::fabs(MeanOf(x - 4, 5) - (off + slope * (x - 2))) > allowed)
            --x;
        return x > to ? x : -1;
    };
    int q = footOnLine(fitFrom, fitTo);
    // A step the walk did not mark (its windows saw it with the end's fall) may lie in the fit,
    // which then never meets the trace before the fall: the line is then fitted to the 40
    // samples ending two pulses before E, short of the fall and past the step.
    if (const int lateFrom = end - 2 * w0 - 50; q < 0 && lateFrom >= fitFrom)
        q = footOnLine(lateFrom, end - 2 * w0 - 10);
    if (q < 0 || q * sp <= deadZone || !FallsToNoiseAfter(q))
        return;
    if (m_nCandidateCount > 0 && m_Candidates[Ix(m_nCandidateCount - 1)] + tol >= q)
        return;
    AddCandidate(q, CandidateKind::FibreEnd);
}

void CAnalyse::GhostCheck(int end)
{
    m_bScanEndFound = 0;
    m_nScanEnd = end;
    // No end within the range, so no echo of one.
    if (m_bBeyondRange)
        return;
    if (m_nCandidateCount < 1)
        return;
    const double sp = m_dSampleSpacing;
    const int r = m_nRangeIndex;
    const double tol = r < 4 ? 5.0 : (r == 4 ? 10.0 : (r == 5 ? 20.0 : (r == 6 ? 40.0 : (r == 7 ? 80.0 : 160.0))));
    const int last = m_Candidates[Ix(m_nCandidateCount - 1)];
    if (last + 90 >= ScanLimit)
        return;
    const int far = m_nScanFarLevel;
    const int w0 = std::max(1, PulseSamples(m_nPulseWidth, sp));

    // The walk ends where the trace falls to the noise, so a ghost beyond the fibre end is
    // usually no candidate: look for it in the noise after the last candidate, at twice the
    // distance of a candidate within the tolerance. Found, the last candidate is the end.
    if (FallsToNoiseAfter(last)) {
        const int slack = static_cast<int>(tol / sp) + 1;
        for (int k = m_nCandidateCount - 1; k >= 0; --k) {
            const int g = 2 * m_Candidates[Ix(k)];
            if (g <= last + 2 * w0 || g + slack + 90 >= ScanLimit)
                continue;
            for (int x = g - slack; x <= g + slack; ++x) {
                // A ghost stands out of the noise, not only above its far level: bursts of a
                // noisy receiver reach 2 dB above it.
                if (MeanOf(x, std::max(5, std::min(20, w0))) > far + std::max(2000, 2 * m_nScanSigma)) {
                    m_nScanEnd = last;
                    m_bScanEndFound = 1;
                    return;
                }
            }
        }
        return;
    }
    const bool standsOut =
        MeanOf(last, 20) > far + 2000 || MeanOf(last + 20, 35) > far + 2000 || MeanOf(last + 55, 35) > far + 2000;
    if (!standsOut)
        return;
    for (int k = m_nCandidateCount - 2; k >= 0; --k) {
        const int origin = m_Candidates[Ix(k)];
        if (std::abs(2.0 * origin * sp - last * sp) >= tol)
            continue;
        // The last candidate is a ghost when the trace before it lies at the far level: the
        // fibre has ended at the candidate before it. A real reflection on live fibre at twice
        // the distance keeps the fibre level in front of it and stays.
        const int endCandidate = m_Candidates[Ix(m_nCandidateCount - 2)];
        const int gapFrom = endCandidate + 2 * w0 + 20;
        const int gapTo = last - 20;
        if (gapTo - gapFrom < 20)
            return;
        if (MeanOf(gapFrom, gapTo - gapFrom) > far + std::max(2000, 2 * m_nScanSigma))
            return;
        m_nScanEnd = endCandidate;
        m_bScanEndFound = 1;
        // Candidates past the end are ghosts or noise: they leave the list.
        while (m_nCandidateCount > 0 && m_Candidates[Ix(m_nCandidateCount - 1)] > endCandidate + 10)
            --m_nCandidateCount;
        return;
    }
}

void CAnalyse::FillScanLists(int maxA)
{
    m_ScanListA.Clear();
    m_ScanListB.Clear();
    m_ScanListC.Clear();
    for (int i = 0; i < m_nCandidateCount; ++i) {
        const int c = m_Candidates[Ix(i)];
        const CandidateKind kind = m_CandidateCode[Ix(i)];
        if (kind == CandidateKind::SubEvent)
            continue;
        if (kind == CandidateKind::SteepFall) {
            // Steep falls go to list C when the 5-sample levels around them agree with one step.
            if (c >= 20 && c + 25 < ScanLimit) {
                const int b0 = MeanOf(c - 15, 5);
                const int b1 = MeanOf(c - 5, 5);
                const int a1 = MeanOf(c + 15, 5);
                const int a2 = MeanOf(c + 20, 5);
                const int noise = BlockNoiseAt(c);
                const int tol = std::max(100, 4 * noise);
                if (std::abs(b0 - b1) < tol && std::abs(a1 - a2) < tol)
                    m_ScanListC.PushBack({.position = c});
            }
            continue;
        }
        if (c < 30 || c + 55 >= ScanLimit)
            continue;
        const int lb = MeanOf(c - 30, 30);
        const int a1 = MeanOf(c, 20);
        const int a2 = MeanOf(c + 20, 35);
        const bool peak = a1 > lb + 3000 || a2 > lb + 3000 || (a1 > lb + 2000 && a2 > lb + 2000) || a1 + 300 >= maxA;
        if (peak) {
            for (int j = 0; j < m_nCandidateCount; ++j) {
                const int sub = m_Candidates[Ix(j)];
                if (m_CandidateCode[Ix(j)] == CandidateKind::SubEvent && sub < c && c - sub < 100)
                    m_ScanListA.PushBack({.position = sub, .reflective = true});
            }
            m_ScanListA.PushBack({.position = c, .reflective = true});
            for (int j = 0; j < m_nCandidateCount; ++j) {
                const int sub = m_Candidates[Ix(j)];
                if (m_CandidateCode[Ix(j)] == CandidateKind::SubEvent && sub > c && sub - c < 300)
                    m_ScanListA.PushBack({.position = sub, .reflective = true});
            }
        } else if (kind == CandidateKind::LowRise || kind == CandidateKind::RiseOrDrop
                   || kind == CandidateKind::HighRise) {
            m_ScanListB.PushBack({.position = c, .reflective = true});
        }
    }
}

void CAnalyse::ScanTrace()
{
    if (m_dSampleSpacing <= 0)
        m_dSampleSpacing = 1.0;
    m_CandidateCode.fill(CandidateKind::FibreEnd);
    m_Candidates.fill(0);
    m_nCandidateCount = 0;
    const int maxA = *std::max_element(m_Trace.begin(), m_Trace.begin() + ScanLimit);
    SumLevels();
    MeasureBlockNoise();
    const int w = ScanPulseWindow();
    m_nScanPulseWindow = w;

    int floor = 0;
    int sigma = EstimateNoiseFloor(floor);
    m_bBeyondRange = FibreBeyondRange() ? 1 : 0;
    if (m_bBeyondRange) {
        // The quietest far block is fibre, not noise: the floor lies somewhere below the range.
        // Taking the far fibre for it would put the end search, and every event, in question.
        floor = 0;
        sigma = 0;
    }
    const int margin = sigma < 200 ? 2000 : (sigma < 500 ? 2500 : (sigma < 1000 ? 3000 : (sigma < 1500 ? 3500 : 4000)));
    m_nScanFloor = floor;
    m_nScanSigma = sigma;
    m_nScanMargin = margin;

    // The fibre end, the walk between the settled start and it, the level after it and the
    // ghost check; then the lists the later steps take the candidates from.
    int end = m_bBeyondRange ? ScanLimit - 100 : ScanFibreEnd(floor, margin, maxA, w);
    const double deadZone = DeadZoneMetres();
    const int start = WalkStart();
    m_nScanWalkStart = start;
    end = VoteNoiseBlocks(start, end);
    if (!ScanWalk(start, end, sigma, maxA, floor, w, deadZone))
        EnsureEndCandidate(start, end, deadZone);
    m_nScanFarLevel = FarLevelAfter(end, floor, sigma);
    GhostCheck(end);
    ScanResultLists(maxA);
}

// The trace's own noise per block (mean absolute change between neighbours).
void CAnalyse::MeasureBlockNoise()
{
    // The trace's own noise per block (mean absolute change between neighbours).
    for (std::size_t b = 0; b < m_BlockNoise.size(); ++b) {
        std::int64_t sum = 0;
        const int from = static_cast<int>(b) * 1024;
        for (int i = from; i < from + 1023; ++i)
            sum += std::abs(m_Trace[Ix(i + 1)] - m_Trace[Ix(i)]);
        m_BlockNoise[b] = static_cast<std::int32_t>(sum / 1023);
        // The scatter of 40-sample means themselves: neighbouring samples of a smoothed trace
        // move together, so the sample-to-sample change understates it. The median of the
        // second differences of 25 consecutive means leaves out the slope and an event or two.
        std::array<int, 25> d2{};
        for (int k = 0; k < 25; ++k) {
            const int at = std::min(from + 40 * k, TraceLength - 120);
            d2[Ix(k)] = std::abs(MeanOf(at, 40) - 2 * MeanOf(at + 40, 40) + MeanOf(at + 80, 40));
        }
        std::nth_element(d2.begin(), d2.begin() + 12, d2.end());
        // |second difference| has median 0.674 × √6 σ for white noise of σ.
        m_BlockMeanNoise[b] = static_cast<std::int32_t>(d2[12] / 1.651);
    }
}

// The pulse window of the scan: the pulse length, widened for the shorter pulses.
int CAnalyse::ScanPulseWindow() const
{
    const double sp = m_dSampleSpacing;
    const int pw = m_nPulseWidth;
    const int w0 = PulseSamples(pw, sp);
    int w = w0;
    if (pw < 20)
        w = static_cast<int>(0.5 + 2 / sp);
    else if (pw < 200)
        w = 2 * w0;
    else if (pw < 1000)
        w = static_cast<int>(w0 * 1.2);
    else if (pw < 3000)
        w = static_cast<int>(w0 * 1.1);
    w = std::clamp(w, 1, 4000);
    return w;
}

// Walk start: past the front reflection, where three consecutive 10-sample means agree
// within 0.2 dB (the trace has become smooth fibre). Its falling edge is part of the front
// panel, not an event. This is the measured blind zone: a launch connector right after it
// is looked for like any other event.
int CAnalyse::WalkStart() const
{
    const double sp = m_dSampleSpacing;
    const int pw = m_nPulseWidth;
    const int frontSpan = (m_nRangeIndex >= 6) ? 50 : 150;
    int pk = 0;
    for (int i = 0; i < frontSpan; ++i) {
        if (m_Trace[Ix(i)] > m_Trace[Ix(pk)])
            pk = i;
    }
    const int peak = m_Trace[Ix(pk)];
    int i = pk;
    // The flat top of the reflection (a saturated receiver holds it) ends where the trace
    // has come 0.5 dB down from the peak. A fraction of the level would be no distance on a
    // dB scale: on a strong trace with a weak front reflection it let the fibre itself pass
    // for the reflection over kilometres.
    // A weak front reflection stands less than that above the fibre: past a few pulse
    // lengths only a saturated top (held at its peak) still counts as the reflection.
    const int reflectionSpan = pk + 3 * PulseSamples(pw, sp) + 20;
    while (i < 4000 && m_Trace[Ix(i)] >= peak - 500 && (i < reflectionSpan || m_Trace[Ix(i)] >= peak - 50))
        ++i;
    int q = std::max(i, 2);
    for (; q + 30 < 8000; q += 10) {
        const int a = MeanOf(q, 10);
        const int b = MeanOf(q + 10, 10);
        const int c = MeanOf(q + 20, 10);
        if (std::abs(a - b) <= 200 && std::abs(b - c) <= 200)
            break;
    }
    return std::max({m_nRangeIndex <= 1 ? 30 : 10, q, 10});
}

int CAnalyse::FarLevelAfter(int end, int floor, int sigma) const
{
    // Far level after the end: the lowest of four maxima of 5-sample means in the quarters
    // after E.
    if (end + 80 < ScanLimit) {
        const int quarter = (ScanLimit - end) / 4;
        int lowest = 65535;
        for (int qd = 0; qd < 4; ++qd) {
            int hi = 0;
            for (int i = end + qd * quarter; i + 5 <= end + (qd + 1) * quarter; i += 5)
                hi = std::max(hi, MeanOf(i, 5));
            lowest = std::min(lowest, hi);
        }
        return lowest;
    }
    return floor + static_cast<int>(1.5 * sigma);
}

// The candidates as the short-pulse event list, or sorted into the scan lists of the standard
// analysis.
void CAnalyse::ScanResultLists(int maxA)
{
    if (!m_bFullMode) {
        m_EventList.Clear();
        for (int i = 0; i < m_nCandidateCount; ++i)
            m_EventList.PushBack({.position = m_Candidates[Ix(i)]});
    } else {
        FillScanLists(maxA);
    }
}

}  // namespace otdr
