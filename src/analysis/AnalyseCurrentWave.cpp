// The analysis driver: one run of the automatic analysis on the displayed wave, and the steps
// between detection and measurement (merge of the scan results, saturation and level checks,
// the cut at the fibre end).

#include "analysis/AnalyseCurrentWave.h"

#include "analysis/CAnalyse.h"
#include "analysis/Index.h"
#include "store/Units.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace otdr {

using namespace analysis;

std::int32_t FiberTimeToSamples(std::int32_t time, double ior, double spacing)
{
    double n = std::trunc(ior * 100000.0) * 0.00001;
    if (n < 1.2 || n > 1.8)
        n = DefaultGroupIndex;
    if (!(spacing > 0))
        spacing = 1.0;
    const double samples = time * 2.99792458 / 100000.0 / n * 1000.0 / spacing;
    // Far beyond the trace either way: refused by the placement, never wrapped around.
    return static_cast<std::int32_t>(std::clamp(samples, -1.0e9, 1.0e9));
}

bool IsStandardAnalysis(int rangeIndex, int pulseWidthNs)
{
    return rangeIndex >= 1 || pulseWidthNs >= 10;
}

int CAnalyse::PeakAbove(int q) const
{
    const int w = std::max(3, PulseSamples(m_nPulseWidth, m_dSampleSpacing));
    const int from = std::clamp(q, 0, TraceLength - 1);
    const int to = std::min(from + w, TraceLength - 1);
    int high = m_Trace[Ix(from)];
    for (int i = from; i <= to; ++i)
        high = std::max<int>(high, m_Trace[Ix(i)]);
    return high - m_Trace[Ix(from)];
}

bool CAnalyse::IsStepAt(int b, int fibreFrom) const
{
    // Fibre either side of the pulse that smears the step, the level after it off the fibre line
    // through the level before by more than the noise of such means allows.
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const int w0 = PulseLength();
    constexpr int m = 40;
    const int n = WindowBefore(b - 1, std::max<int>(fibreFrom, m_nScanWalkStart));
    if (n == 0 || b < 2 * n || b + w0 + 5 + 2 * m >= TraceLength)
        return false;
    const int margin = SmallStepMargin(b, n);
    const int before0 = MeanOf(b - 2 * n, n);
    const int before = MeanOf(b - n, n);
    const int after = MeanOf(b + w0 + 5, m);
    const int after2 = MeanOf(b + w0 + 5 + m, m);
    const double step = after - before + att * sp * (w0 + 5 + (m - 1) / 2.0 + (n + 1) / 2.0);
    if (std::abs(before0 - before - att * sp * n) >= margin || std::abs(after - after2 - att * sp * m) >= margin)
        return false;
    if (std::abs(step) > margin)
        return true;
    // Against the fibre's own slope, from a pulse before b on: a small step is seen late, up to
    // a pulse after its transition has begun.
    const int s0 = b - w0 - 1;
    const int n0 = WindowBefore(s0, std::max<int>(fibreFrom, m_nScanWalkStart));
    if (n0 == 0 || s0 < 2 * n0)
        return false;
    const StepOffFibre measured = MeasuredStep(s0, n0, b + w0 + 5);
    return std::abs(measured.step) > measured.margin;
}

namespace {

// The event list as the merge of the scan's lists works on it: what it takes from the scan is
// marked as the scan's.
struct ScanMerge
{
    EventList& list;

    int count() const { return list.Size(); }

    int pos(int i) const { return list[i].position; }

    bool fromScan(int i) const { return list[i].origin != EventOrigin::Detected; }

    // The first event at or after sample x: where an event at x goes into the list.
    int placeOf(int x) const
    {
        int j = 0;
        while (j < count() && pos(j) < x)
            ++j;
        return j;
    }

    // An event is listed once: the scan's lists may hold one place twice (a reflection and a
    // sub-event split off at it), and a place the list holds already takes the scan's entry in.
    void replace(int i, const EventEntry& entry)
    {
        list[i] = {.position = entry.position, .reflective = entry.reflective, .origin = EventOrigin::Scan};
        for (const int other : {i - 1, i + 1}) {
            if (other >= 0 && other < count() && pos(other) == entry.position) {
                list[i].reflective = list[i].reflective || list[other].reflective;
                list.Remove(other);
                return;
            }
        }
    }

    void insert(int i, const EventEntry& entry)
    {
        for (const int at : {i, i - 1}) {
            if (at >= 0 && at < count() && pos(at) == entry.position) {
                replace(at, {.position = entry.position, .reflective = entry.reflective || list[at].reflective});
                return;
            }
        }
        list.Insert(i, {.position = entry.position, .reflective = entry.reflective, .origin = EventOrigin::Scan});
    }
};

}  // namespace

void CAnalyse::MergeScanResults()
{
    const int wp = PulseLength();
    for (EventEntry& e : m_EventList)
        e.origin = EventOrigin::Detected;
    MergeScanReflections();
    ReportStage("MergeScanReflections");
    MoveOntoScanRises(wp);
    ReportStage("MoveOntoScanRises");
    AddScanRises(wp);
    ReportStage("AddScanRises");
    const StepSearch search = BeginStepSearch(wp);
    AddMissedSteps(search);
    ReportStage("AddMissedSteps");
    AddStepsAfterReflections(search);
    ReportStage("AddStepsAfterReflections");
    DropStepsWithinNoise(search);
    ReportStage("DropStepsWithinNoise");
    DropStepsWithinSectionNoise(wp);
    ReportStage("DropStepsWithinSectionNoise");
    MergeSlopeChanges(wp);
    ReportStage("MergeSlopeChanges");
    AddEndAfterLastEvent(wp);
    ReportStage("AddEndAfterLastEvent");
    DropBeyondScanEnd();
    ReportStage("DropBeyondScanEnd");
    CheckSaturation();
    ReportStage("CheckSaturation");
    CheckEventLevels();
    ReportStage("CheckEventLevels");
    DropUndulationFalls();
    ReportStage("DropUndulationFalls");
    DropFrontRecovery(wp);
    ReportStage("DropFrontRecovery");
    DropReceiverTails(wp);
    ReportStage("DropReceiverTails");
}

// The receiver recovering from the front reflection lets the trace come down to the fibre over
// tens of pulses, in slow steps of its own: no splice of the fibre. From the first event on,
// while the trace before an event still falls faster than three times the fibre's attenuation
// (by more than the noise of the means), an event is dropped when the trace after it goes on
// falling so, or when it comes down slowly: a step of the fibre brings at least 60 % of the fall
// over eight pulses down within two. The first event that is a step ends the search.
// A step within a pulse of where the front reflection has died away has no fibre before it: its
// ramp begins on the reflection's tail, which is all it shows. It goes too.
void CAnalyse::DropFrontRecovery(int wp)
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const int h = wp / 2;
    // The windows after an event stay before the first reflection, which ends the search anyway.
    int reflection = TraceLength;
    for (const EventEntry& r : m_EventList) {
        if (r.reflective) {
            reflection = r.position;
            break;
        }
    }
    while (!m_EventList.Empty()) {
        const EventEntry& e = m_EventList[0];
        if (e.reflective || e.origin == EventOrigin::Forced)
            return;
        const int p = e.position;
        if (p < m_nScanWalkStart + wp) {
            m_EventList.Remove(0);
            continue;
        }
        // Two windows of two pulses either side, two pulses clear of the event: whether the
        // trace still recovers is asked of the fibre right before it. A window reaching back onto
        // the front's tail finds recovery before an event however far past the tail it lies, and
        // takes a slow receiver's drawn-out step for more of it.
        const int w = 2 * wp;
        const int before = p - 2 * wp - 2 * w;
        const int after = p + 2 * wp;
        if (before < m_nScanWalkStart || after + 2 * w > std::min(reflection, ScanLimit))
            return;
        // The front reflection's block overstates the noise: the noise of the backscatter only
        // grows along the fibre, so the next block's bounds it.
        const double noise = 3 * std::min(DifferenceNoise(after, w), DifferenceNoise(after + 1024, w));
        const double steep = 3 * att * sp * w + noise;
        if (MeanOf(before, w) - MeanOf(before + w, w) <= steep)
            return;
        const int fall = MeanOf(p - 4 * wp - h, wp) - MeanOf(p + 4 * wp - h, wp);
        int sharpest = 0;
        for (int t = p - 4 * wp; t <= p + 2 * wp; ++t)
            sharpest = std::max(sharpest, MeanOf(t - h, wp) - MeanOf(t + 2 * wp - h, wp));
        const bool slow = fall > 0 && sharpest < 0.6 * fall;
        if (MeanOf(after, w) - MeanOf(after + w, w) <= steep && !slow)
            return;
        m_EventList.Remove(0);
    }
}

// A receiver that responds slowly lets the trace come back to the fibre's line over several
// pulses after a transition (the front reflection's fall, a connector's, a step's ramp), the
// change only slowing on its way. Where it fades, the detection sees the trace before steeper (or,
// after a gain, rising) against the fibre after and reports a step of the same sign: the event
// before's own, which its row already measures. An event up to eight pulses after another (or
// after the front) is dropped when, from the steepest change of the event before to a pulse past
// it, the trace's departure from the fibre (in half-pulse means) never grows again by more than
// the noise and never crosses the fibre's line, and has not faded long before the event: a step's
// ramp would make it grow, a step of the other sign would cross it.
void CAnalyse::DropReceiverTails(int wp)
{
    int i = 0;
    while (i + 1 < m_EventList.Size()) {
        const EventEntry before = i > 0 ? m_EventList[i - 1] : EventEntry{.position = 0, .reflective = true};
        const EventEntry& e = m_EventList[i];
        if (e.reflective || e.origin == EventOrigin::Forced || e.position - before.position > 8 * wp
            || e.position + 2 * wp >= std::min(m_EventList[i + 1].position, ScanLimit)
            || !OnlyRelaxesAfter(before.position, before.reflective, e.position, wp)) {
            ++i;
            continue;
        }
        m_EventList.Remove(i);
    }
}

bool CAnalyse::OnlyRelaxesAfter(int from, bool reflective, int p, int wp) const
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const int q = std::max(2, wp / 2);
    const double fibre = TypicalAttenuationOf(m_nWavelengthIndex) * sp * q;
    // The fall of two adjacent q-sample means from t on, beyond the fibre's.
    auto excess = [&](int t) { return MeanThrough(t, t + q) - MeanThrough(t + q, t + 2 * q) - fibre; };
    // The event before's steepest change lies within two pulses of its place (later, a step's
    // ramp may be steeper than a weak one's), and a pulse or more before this event, whose own
    // ramp, where it has one, may begin up to a pulse before its place: a reflection's fall, a
    // step's fall or rise.
    const int searchFrom = std::max(0, from - q);
    const int searchTo = std::min(from + 2 * wp, p - wp);
    if (searchTo <= searchFrom)
        return false;
    int steepest = searchFrom;
    for (int t = searchFrom + 1; t < searchTo; ++t) {
        const double x = excess(t);
        if (reflective ? x > excess(steepest) : std::fabs(x) > std::fabs(excess(steepest)))
            steepest = t;
    }
    const double sign = excess(steepest) < 0 ? -1.0 : 1.0;
    const double margin = 4 * SampleDifferenceNoise(p, q);
    double least = sign * excess(steepest);
    if (least < 3 * margin)
        return false;  // no change there to fade
    for (int t = steepest; t <= p + wp; ++t) {
        const double departure = sign * excess(t);
        // Faded more than three pulses before this event, the change leaves no tail for the
        // detection to take for a step here.
        if (departure < margin && t < p - 3 * wp)
            return false;
        if (departure > least + margin || departure < -margin)
            return false;
        // Faded into the fibre, the departure is the noise's alone, either side of zero.
        least = std::max(0.0, std::min(least, departure));
    }
    return true;
}

int CAnalyse::PastReceiverTail(int t, int limit, int pw, bool fibreNoise) const
{
    // Half-pulse means still falling faster than twice the fibre, or their fall still slowing
    // (the tail of a strong reflection bends a line fitted where it falls less than that).
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const int h = HalfPulseReach(pw);
    const int k = 2 * h + 1;
    const double fibreDrop = 2 * TypicalAttenuationOf(m_nWavelengthIndex) * sp * k;
    auto fall = [&](int x) { return MeanAround(x, h) - MeanAround(x + k, h); };
    auto onTail = [&](int x) {
        const int q = fibreNoise ? FibreNoisePlace(x) : x;
        return fall(x) > fibreDrop + 3 * DifferenceNoise(q, k)
               || fall(x) - fall(x + k) > 3 * 1.414 * SampleDifferenceNoise(q, k);
    };
    // The means of onTail(x) reach from x - h to x + 3k.
    if (t < h || t + 3 * k > TraceLength)
        return -1;
    while (t + 2 * k < limit && t + 4 * k <= TraceLength && onTail(t))
        t += k;
    return onTail(t) ? -1 : t;
}

// Reflections of the scan that the detection missed or placed differently.
void CAnalyse::MergeScanReflections()
{
    ScanMerge merge{m_EventList};
    for (int k = 0; k < m_ScanListA.Size() && merge.count() <= 100; ++k) {
        const EventEntry& entry = m_ScanListA[k];
        const int a = entry.position;
        if (a <= 30)
            continue;  // the front panel's own reflection
        const int n = merge.count();
        if (n == 0) {
            merge.insert(0, entry);
            continue;
        }
        int j = 0;
        while (j < n && merge.pos(j) < a)
            ++j;
        if (j == n) {
            const int last = merge.pos(n - 1);
            // The detection's place of an end reflection lies within a few pulses of the scan's
            // (200 samples at most, where long pulses draw it out): farther after the last event,
            // the reflection is an event of its own, the end after a splice or a connector.
            const int radius = std::clamp(3 * PulseLength(), 20, 200);
            if (a > last + radius || merge.fromScan(n - 1))
                merge.insert(n, entry);
            else
                merge.replace(n - 1, entry);
            continue;
        }
        const int e = merge.pos(j);
        const bool hasPrev = j > 0;
        const int prev = hasPrev ? merge.pos(j - 1) : 0;
        if (a <= e - 100 || merge.fromScan(j)) {
            if (!hasPrev || a >= prev + 200)
                merge.insert(j, entry);
            else if (!merge.fromScan(j - 1) && a - prev <= 10)
                merge.replace(j - 1, entry);
            else if (m_EventList[j - 1].reflective && OnRiseOf(prev, a))
                continue;
            else if (a != prev)
                merge.insert(j, entry);
            continue;
        }
        // Within 100 samples of the event after it: the same event, placed by the scan, unless
        // the event before it is the nearer one and may be replaced.
        if (hasPrev && !merge.fromScan(j - 1) && a - prev < e - a)
            merge.replace(j - 1, entry);
        else
            merge.replace(j, entry);
    }
}

// A strong reflection under a long pulse rises over tens of samples where the receiver is slow,
// and the scan may mark it partway up that rise: within half a pulse of the reflection the
// detection placed at its foot, with the trace climbing all the way (eighth-pulse means each at
// or above the one before), the mark is that reflection, not a second one on its pulse (whose
// two losses came out as a gain and a loss of five dB).
bool CAnalyse::OnRiseOf(int r, int a) const
{
    const int w0 = PulseLength();
    return a - r < w0 / 2 && ClimbsSteadily(r, a, std::max(1, w0 / 8), false);
}

// Events that the scan saw as reflections by their shape move onto the scan's place when
// the level rises after it.
void CAnalyse::MoveOntoScanRises(int wp)
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    ScanMerge merge{m_EventList};
    const int countB = m_ScanListB.Size();
    for (int i = 0; i < merge.count() && countB > 0; ++i) {
        if (merge.fromScan(i))
            continue;
        const int e = merge.pos(i);
        int best = -1;
        int bestDist = TraceLength;
        for (int k = 0; k < countB; ++k) {
            const int b = m_ScanListB[k].position;
            if (std::abs(b - e) < bestDist) {
                bestDist = std::abs(b - e);
                best = k;
            }
        }
        if (best < 0 || bestDist >= 100)
            continue;
        const int b = m_ScanListB[best].position;
        const int next = i + 1 < merge.count() ? merge.pos(i + 1) : TraceLength;
        const int prev = i > 0 ? merge.pos(i - 1) : -1;
        if (!(std::abs(b - e) < std::abs(next - e) && b > prev && b < next))
            continue;
        bool rises = false;
        const int base = Mean3(b);
        for (int k = 1; k <= wp && b + k < TraceLength && !rises; ++k)
            rises = Mean3(b + k) > base;
        // The level after the place against the level before it, brought forward along the
        // fibre: under a long pulse the fibre alone falls by tenths of a dB over half a pulse.
        const int half = std::max(1, wp / 2);
        const double fibreDrop = att * sp * (half + 1);
        // A small reflection reaches its top only a pulse after it begins: where the level
        // falls back from that top (a reflection, not a gain's new level), the top counts.
        const RiseTop rise = RiseTopAfter(b, wp);
        const int top = rise.fallsBack ? rise.peak : MeanOf(b + 1, half);
        // A rise that stays up is a gain: the event moves onto its foot but shows no reflection.
        // The scan may mark a reflection partway up its rise, and its height is measured from
        // where it is placed: it goes down the rise to the foot (up to half a pulse back, and
        // never onto the event before). A detection the trace climbs steadily from to the mark
        // is the foot however far down a slow receiver's rise it lies.
        if (rises && top > MeanOf(b - half, half) - fibreDrop + 100) {
            const int at = rise.fallsBack ? std::max(prev + 1, FootOfRise(e, b, top, wp, b - half)) : b;
            merge.replace(i, {.position = at, .reflective = rise.fallsBack});
        }
    }
}

int CAnalyse::FootOfRise(int e, int b, int top, int wp, int lowest) const
{
    // The walk down the rise from the scan's mark at b, no further back than lowest. A slow
    // receiver's rise flattens towards its top, where that walk stops at once: where the
    // detection e stands before the mark, on the trace's steady climb to it (eighth-pulse means
    // each above the one before), and the walk's foot still stands more than a fifth of the rise
    // from e's level to the top above e, e is the foot, however far back it lies.
    const int foot = FootBefore(b);
    const int q = std::max(1, wp / 8);
    if (e < foot && ClimbsSteadily(e, b - q, q, true) && Mean3(foot) - Mean3(e) > 0.2 * (top - Mean3(e)))
        return e;
    return std::max(foot, lowest);
}

bool CAnalyse::ClimbsSteadily(int from, int lastStart, int q, bool strictly) const
{
    for (int t = from; t + q <= lastStart; t += q) {
        const int earlier = MeanOf(t, q);
        const int later = MeanOf(t + q, q);
        if (strictly ? later <= earlier : later < earlier)
            return false;
    }
    return true;
}

CAnalyse::RiseTop CAnalyse::RiseTopAfter(int b, int wp) const
{
    // The top of half-pulse means within a pulse of the rise's foot; falling back from it is
    // falling more than the fibre loses from there to two pulses on, by 0.1 dB.
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const int half = std::max(1, wp / 2);
    RiseTop rise{.peak = MeanOf(b + 1, half), .fallsBack = false};
    int peakAt = b + 1;
    for (int t = b + 2; t + half <= b + wp + 1; ++t) {
        if (const int m = MeanOf(t, half); m > rise.peak) {
            rise.peak = m;
            peakAt = t;
        }
    }
    rise.fallsBack = rise.peak > MeanOf(b + 2 * wp, half) + att * sp * (b + 2 * wp - peakAt) + 100;
    return rise;
}

void CAnalyse::AddScanRises(int wp)
{
    ScanMerge merge{m_EventList};
    const int countB = m_ScanListB.Size();
    // Reflections the scan saw that no detected event stands for (a launch connector soon after
    // the front reflection, where the detection does not look, or a connector too weak to lose
    // anything): kept when the level rises above the fibre clearly out of its noise, and by 0.1 dB
    // at least, above the waves of a smoothed trace's backscatter. A weak connector's reflection
    // (-72 dB at 30 ns) stands 0.25 dB high.
    for (int k = 0; k < countB && !m_EventList.Full(); ++k) {
        const int b = m_ScanListB[k].position;
        const int n = merge.count();
        const int j = merge.placeOf(b);
        const bool near = (j < n && merge.pos(j) - b <= 2 * wp) || (j > 0 && b - merge.pos(j - 1) <= 2 * wp);
        if (near || b <= 30)
            continue;
        const int noise = BlockNoiseAt(b);
        // A step is taken where its level stays off the fibre. Between events closer than the
        // stretch that tells an undulation's swing from a step, it must at least set the levels
        // right either side of its pulse apart by the smallest loss the table reports: a swing
        // measured by lines carried over such a stretch comes out larger than it is, and passes
        // the table's threshold. Before the first event the front's recovery is judged later.
        auto takesStep = [&](int from) {
            if (!IsStepAt(b, from))
                return false;
            const LevelsOffFibre levels = LevelsAfterScanStep(b, from, j < n ? merge.pos(j) : ScanLimit);
            if (levels.valid)
                return !levels.madeUp();
            return j == 0 || !BelowSmallestLoss(StepBesidePulse(b, TypicalFibreSlope()));
        };
        // A rise that stays up is a gain the scan saw, no reflection.
        if (PeakAbove(b) > std::max(100, 8 * noise))
            merge.insert(j, {.position = b, .reflective = RiseTopAfter(b, wp).fallsBack});
        else if (takesStep(j > 0 ? merge.pos(j - 1) + wp + 2 : 0))
            merge.insert(j, {.position = b});
        else if (const int c = j > 0 ? CloseStepAt(b, merge.pos(j - 1) + wp + 2) : -1;
                 c > 0 && (j >= n || merge.pos(j) - c > 2 * wp))
            merge.insert(j, {.position = c});
    }
}

double CAnalyse::TypicalFibreSlope() const
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    return -TypicalAttenuationOf(m_nWavelengthIndex) * sp;
}

double CAnalyse::StepBesidePulse(int b, double slope) const
{
    // The 100 samples before b against the 40 after its pulse, the fibre between them taken off.
    constexpr int m = 40;
    const int w0 = PulseLength();
    const int after = b + w0 + 5;
    if (b < 100 || after + m >= TraceLength)
        return 1e9;
    return MeanOf(b - 100, 100) - MeanOf(after, m) + slope * (after + (m - 1) / 2.0 - (b - 50.5));
}

double CAnalyse::LargestStepBesidePulse(int from, int b, int to, int next, double slope) const
{
    const int w0 = PulseLength();
    double largest = std::fabs(StepBesidePulse(b, slope));
    for (int t = from; t <= to; t += std::max(1, w0 / 4)) {
        if (t >= 100 && t + w0 + 45 < next)
            largest = std::max(largest, std::fabs(StepBesidePulse(t, slope)));
    }
    return largest;
}

CAnalyse::LevelsOffFibre CAnalyse::LevelsAfterScanStep(int b, int from, int next) const
{
    // A loss or a gain leaves the level off the fibre for good; backscatter undulating along
    // the fibre falls over half its period and comes back up over the next half. The level just
    // past the step's pulse and the level two pulses on (never overlapping it), both off the
    // line through the 100 samples before b: made up again where the later one has come back
    // more than half way or crossed the line. A few kilometres' undulation under a long pulse
    // makes such falls; the typical attenuation can be off the fibre's by a hundredth of a dB a
    // kilometre, a tenth of a step over three long pulses, so the slope is the fibre's own over
    // its whole stretch around b, which averages the undulation out when it spans eight pulses.
    const int w0 = PulseLength();
    const int to = std::min(next, ScanLimit) - w0;
    from = std::max(from, 0);
    if (b < from + 100 || to - from < std::max(8 * w0, 200))
        return {};
    return LevelsAfterStep(b, LineThrough(from, to).slope, to);
}

CAnalyse::LevelsOffFibre CAnalyse::LevelsAfterStep(int b, double slope, int limit) const
{
    // The later mean two pulses on, and never overlapping the first.
    constexpr int m = 40;
    const int w0 = PulseLength();
    const int first = b + w0 + 5;
    const int later = first + std::max(2 * w0, m);
    if (b < 100 || later + m > limit)
        return {};
    const double before = MeanOf(b - 100, 100);
    const double centre = b - 50.5;
    auto off = [&](int a) { return before - MeanOf(a, m) + slope * (a + (m - 1) / 2.0 - centre); };
    return {.valid = true, .first = off(first), .later = off(later)};
}

bool CAnalyse::MedianSlope(int from, int to, int w0, double& slope) const
{
    std::array<double, 64> changes{};
    int count = 0;
    const int stride = std::max(1, (to - from) / static_cast<int>(changes.size()));
    for (int a = std::max(from, 0); a + 2 * w0 < std::min(to, ScanLimit) && count < static_cast<int>(changes.size());
         a += stride)
        changes[Ix(count++)] = (MeanOf(a + w0, w0) - MeanOf(a, w0)) / static_cast<double>(w0);
    if (count < 16)
        return false;
    std::nth_element(changes.begin(), changes.begin() + count / 2, changes.begin() + count);
    slope = changes[Ix(count / 2)];
    return true;
}

// The search for steps between two fibre lines: its lines' length and margins. The lines are
// fitted from the running sums PrepareTrace keeps: the search fits two at every place of the
// trace, where FitLeastSquares would sum each line anew.
CAnalyse::StepSearch CAnalyse::BeginStepSearch(int wp) const
{
    StepSearch search;
    search.wp = wp;
    search.n = 2 * std::max(4 * wp, 40);
    search.fibreSlope = TypicalFibreSlope();
    const int n = search.n;
    // Margins per noise block: five deviations of the difference of the two lines at the step
    // (their reach from their middles included), at least 0.02 dB or the smallest loss the table
    // reports where that is less (a clean long-pulse trace shows steps of a hundredth of a dB);
    // the slopes within twice the fibre's attenuation of it, or three deviations of a line's
    // slope.
    const double smallest = std::min(20.0, 1000.0 * m_fLossThreshold);
    const double reach = n / 2.0 + wp / 2.0 + 0.5;
    search.spread = 1.414 * std::sqrt(1 + 12 * reach * reach / (static_cast<double>(n) * n));
    for (std::size_t b = 0; b < search.stepMargin.size(); ++b) {
        const double noise = MeanNoise(static_cast<int>(b) * 1024, n);
        search.stepMargin[b] = std::max(5 * search.spread * noise, smallest);
        search.slopeMargin[b] = FibreSlopeMargin(static_cast<int>(b) * 1024, n);
    }
    return search;
}

double CAnalyse::MeanThrough(int a, int b) const
{
    return (m_SumLevels[Ix(b)] - m_SumLevels[Ix(a)]) / (b - a);
}

CAnalyse::TraceLine CAnalyse::LineThrough(int a, int b) const
{
    const double length = b - a;
    const double centre = (a + b - 1) / 2.0;
    const double mean = MeanThrough(a, b);
    const double moments = m_SumMoments[Ix(b)] - m_SumMoments[Ix(a)] - length * centre * mean;
    return {.origin = centre, .level = mean, .slope = b - a > 1 ? moments / SquaresAbout(b - a) : 0.0};
}

double CAnalyse::SpreadAbout(const TraceLine& line, int a, int b) const
{
    double sum = 0;
    for (int t = a; t <= b; ++t)
        sum += std::fabs(m_Trace[Ix(t)] - line(t));
    return sum / (b - a + 1);
}

double CAnalyse::FibreSlopeMargin(int s, int n) const
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    return std::max(2 * TypicalAttenuationOf(m_nWavelengthIndex) * sp, 3 * MeanNoise(s, n) * 3.46 / n);
}

double CAnalyse::LineDifference(const StepSearch& search, int t, double& before, double& after) const
{
    // The line before t and the line after the pulse from t, both at the middle of the pulse.
    const int n = search.n;
    const TraceLine lineBefore = LineThrough(t - n, t);
    const TraceLine lineAfter = LineThrough(t + search.wp + 5, t + search.wp + 5 + n);
    before = lineBefore.slope;
    after = lineAfter.slope;
    const double middle = t + search.wp / 2.0;
    return lineBefore(middle) - lineAfter(middle);
}

double CAnalyse::LineStep(const StepSearch& search, int t) const
{
    // The lines' difference where it is a step between two fibre lines, 0 elsewhere.
    double before = 0;
    double after = 0;
    const double step = LineDifference(search, t, before, after);
    const auto b = Ix(std::min(t / 1024, static_cast<int>(search.stepMargin.size()) - 1));
    const bool fibre = std::fabs(before - search.fibreSlope) <= search.slopeMargin[b]
                       && std::fabs(after - search.fibreSlope) <= search.slopeMargin[b];
    return fibre && std::fabs(step) > search.stepMargin[b] ? step : 0.0;
}

int CAnalyse::StrongestStepAround(const StepSearch& search, int t, int stride) const
{
    double top = std::fabs(LineStep(search, t));
    int at = t;
    for (int u = std::max(t - stride + 1, search.n); u < t + stride; ++u) {
        if (const double d = std::fabs(LineStep(search, u)); d > top) {
            top = d;
            at = u;
        }
    }
    return at;
}

int CAnalyse::LinesPastTail(const StepSearch& search, int t, int limit) const
{
    // A slow receiver's tail after the front, a reflection or a step lasts several pulses and
    // tilts a line fitted on it: a section's lines begin where it has faded, and a tail that
    // lasts to the next event leaves the section unsearched.
    const int fibre = PastReceiverTail(std::max(t, HalfPulseReach(search.wp)), limit, search.wp);
    return fibre < 0 ? TraceLength : fibre + search.n;
}

int CAnalyse::MissedStepsFrom(const StepSearch& search, int p, int next) const
{
    const int clear = 3 * search.wp + search.n;
    return std::max(p + clear, LinesPastTail(search, p + 2 * search.wp, next - clear));
}

// Steps of the fibre that neither the detection nor the scan saw. At each place a line is
// fitted to the fibre four pulses long before it and after the pulse that smears a step, and both
// are brought to the middle of that pulse: where they stand apart by more than five noise
// deviations of that difference (from the measured scatter of means, the reach of the lines
// included), and both run as fibre does, the place of the largest difference is a step. Only
// between events and clear of them by three pulses and the fits, before the fibre end.
void CAnalyse::AddMissedSteps(const StepSearch& search)
{
    if (m_EventList.Empty())
        return;
    const int wp = search.wp;
    const int last = m_EventList[m_EventList.Size() - 1].position;
    const int end = std::min(m_bScanEndFound ? std::min(last, m_nScanEnd) : last, ScanLimit - wp - 5);
    const int clear = 3 * wp + search.n;
    // A step keeps its full difference while its pulse lies between the lines (the five samples
    // of their gap beyond the pulse) and half of it a further half pulse either side: a stride of
    // a third of that cannot pass it by; its largest difference is then sought sample by sample.
    const int stride = std::max(1, (wp + 5) / 3);
    std::array<int, 32> steps{};
    int count = 0;
    const int room = static_cast<int>(steps.size());
    int from = std::max(m_nScanWalkStart + search.n, LinesPastTail(search, m_nScanWalkStart, end - clear));
    for (int k = 0; k <= m_EventList.Size() && count < room; ++k) {
        const int to = k < m_EventList.Size() ? m_EventList[k].position - clear : end - clear;
        int best = -1;
        double bestStep = 0;
        for (int t = from; t < to && count < room; t += stride) {
            const double step = LineStep(search, t);
            if (std::fabs(step) > std::fabs(bestStep)) {
                best = t;
                bestStep = step;
            } else if (best >= 0 && t - best > 2 * wp) {
                // Past the step's own place: what comes next is another step.
                steps[Ix(count++)] = StrongestStepAround(search, best, stride);
                best = -1;
                bestStep = 0;
            }
        }
        if (best >= 0 && count < room)
            steps[Ix(count++)] = StrongestStepAround(search, best, stride);
        if (k < m_EventList.Size()) {
            const int p = m_EventList[k].position;
            const int next = k + 1 < m_EventList.Size() ? m_EventList[k + 1].position : end;
            from = MissedStepsFrom(search, p, next);
        }
    }
    ScanMerge merge{m_EventList};
    for (int i = 0; i < count && !m_EventList.Full(); ++i)
        merge.insert(merge.placeOf(steps[Ix(i)]), {.position = steps[Ix(i)]});
}

// A splice a few pulses after a connector (where a pigtail is spliced on) lies where the search
// for missed steps does not look: its lines need four pulses of fibre either side. Once the
// connector's reflection has fallen back, the trace rests on a shelf; where it leaves a flat shelf
// of a pulse or more by a clear step (six deviations of the two means' difference, and twice the
// smallest loss the table reports) and runs on as fibre at the new level, the step is an event.
// A receiver's tail after a strong reflection is no shelf: it goes on falling. So is a splice a few
// pulses after another step: once that step's ramp has passed, the trace rests on a shelf as
// well (the search for missed steps saw the first step and the second together).
void CAnalyse::AddStepsAfterReflections(const StepSearch& search)
{
    const int wp = search.wp;
    const int h = std::max(2, wp / 4);
    const int m = std::max(2 * wp, 20);
    const int clear = 3 * wp + search.n;
    // A step taken on a shelf leaves a shelf of its own, searched the same way as the next event.
    for (int i = 0; i + 1 < m_EventList.Size() && !m_EventList.Full(); ++i) {
        const int p = m_EventList[i].position;
        const int next = m_EventList[i + 1].position;
        if (p + 3 * wp + h >= TraceLength)
            continue;
        const auto top = m_Trace.begin() + p;
        const int pk = p + static_cast<int>(std::max_element(top, top + 3 * wp + 1) - top);
        // The reflection (or the step's ramp) has passed where, after its steepest fall, two means
        // a quarter pulse long no longer tell a fall.
        auto fall = [&](int t) { return MeanOf(t, h) - MeanOf(t + h, h); };
        int s0 = pk;
        for (int t = pk; t <= pk + 3 * wp && t + 2 * h < next; ++t) {
            if (fall(t) > fall(s0))
                s0 = t;
        }
        while (s0 + 2 * h < next && fall(s0) > 4 * DifferenceNoise(pk, h))
            ++s0;
        // Up to where the search for missed steps begins; the fibre after the step before the next event.
        // That search begins only past a slow receiver's tail (and not at all where the tail lasts
        // to the next event): a shelf with no step up to its usual start is searched on to there.
        const int missedFrom = MissedStepsFrom(search, p, next);
        const int limit = next - wp - 2 - 2 * m;
        if (!TakeStepAfterReflection(search, i, std::min(limit, p + clear), s0) && missedFrom > p + clear)
            TakeStepAfterReflection(search, i, std::min(limit, missedFrom), s0);
    }
}

bool CAnalyse::TakeStepAfterReflection(const StepSearch& search, int i, int last, int s0)
{
    const int wp = search.wp;
    const int m = std::max(2 * wp, 20);
    const int shortest = std::max(wp, 6);
    int best = -1;
    double bestStep = 0;
    auto findStep = [&] {
        best = -1;
        bestStep = 0;
        for (int t = s0 + shortest; t <= last; ++t) {
            const double d = MeanThrough(s0, t) - MeanThrough(t + wp + 2, t + wp + 2 + m);
            if (std::fabs(d) > std::fabs(bestStep)) {
                bestStep = d;
                best = t;
            }
        }
    };
    findStep();
    if (best < 0)
        return false;
    // A slow receiver's tail goes on past that fall: where it fades a shelf before the step
    // (a step's own ramp would read as more of it), the shelf begins there.
    if (const int settled = PastReceiverTail(s0, best, wp); settled > s0 && settled + shortest <= best) {
        s0 = settled;
        findStep();
        if (best < 0)
            return false;
    }
    const int shelf = best - s0;
    const double along = search.fibreSlope * (shelf / 2.0 + wp + 2 + m / 2.0);
    const double step = bestStep + along;
    const double sigma = std::hypot(MeanNoise(best, shelf), MeanNoise(best, m));
    const double margin = std::max(6 * sigma, 2000.0 * m_fLossThreshold);
    // Flat: the shelf's halves agree (along the fibre's slope), and so do the fibre's two
    // stretches after the step.
    const double halves =
        MeanThrough(s0, s0 + shelf / 2) - MeanThrough(s0 + shelf / 2, best) + search.fibreSlope * (shelf / 2.0);
    const int a = best + wp + 2;
    const double fibre = MeanThrough(a, a + m) - MeanThrough(a + m, a + 2 * m) + search.fibreSlope * m;
    // The trace leaves a shelf three times as fast as it moves along it; a tail's fall only
    // slows. On a clean trace a slow receiver's tail still shows on a shelf seven pulses past a
    // strong connector, and the step's own tail a pulse past its ramp: a shelf that moves ten
    // times slower than the step leaves it is flat, and so is fibre after the step that still
    // falls its way by a tenth of it.
    const double rate = std::fabs(halves) * (wp + 2);
    const double leaving = std::fabs(step) * (shelf / 2.0);
    const bool flat =
        (std::fabs(halves) <= 4 * DifferenceNoise(best, shelf / 2) || 10 * rate < leaving) && 3 * rate < leaving;
    const bool settled =
        std::fabs(fibre) <= 4 * DifferenceNoise(a, m) || (fibre * step > 0 && 10 * std::fabs(fibre) <= std::fabs(step));
    if (std::fabs(step) < margin || !flat || !settled)
        return false;
    // The fibre after it ends before the next event, so the step is not that event.
    m_EventList.Insert(i + 1, {.position = best, .origin = EventOrigin::Scan});
    return true;
}

int CAnalyse::FibreNoisePlace(int p) const
{
    const bool endBlock = !m_EventList.Empty() && m_EventList[m_EventList.Size() - 1].position / 1024 == p / 1024;
    return endBlock && p >= 1024 ? p - 1024 : p;
}

// A step the detection or the scan reported that the fibre lines either side of it (as the
// search for missed steps fits them, where there is room) do not set apart by even one noise
// deviation of their difference, anywhere from three pulses before it to a pulse after, is not
// told from the fibre.
void CAnalyse::DropStepsWithinNoise(const StepSearch& search)
{
    const int wp = search.wp;
    const int n = search.n;
    int i = 0;
    while (i + 1 < m_EventList.Size()) {
        const EventEntry& e = m_EventList[i];
        const int p = e.position;
        const int prev = i > 0 ? m_EventList[i - 1].position : m_nScanWalkStart;
        const int next = m_EventList[i + 1].position;
        const bool room = p - 3 * wp - n >= prev + wp && p + 2 * wp + 5 + n <= next && p + wp + 5 + n < ScanLimit;
        if (e.reflective || e.origin == EventOrigin::Forced || !room) {
            ++i;
            continue;
        }
        double largest = 0;
        for (int t = p - 3 * wp; t <= p + wp; ++t) {
            double before = 0;
            double after = 0;
            largest = std::max(largest, std::fabs(LineDifference(search, t, before, after)));
        }
        if (largest < search.spread * MeanNoise(FibreNoisePlace(p), n))
            m_EventList.Remove(i);
        else
            ++i;
    }
}

CAnalyse::FibreSpan CAnalyse::FibreAround(int i, int wp) const
{
    // Two pulses after the event before (three after a reflection) to a pulse before the next.
    const int from =
        i > 0 ? m_EventList[i - 1].position + (m_EventList[i - 1].reflective ? 3 : 2) * wp : m_nScanWalkStart + 2 * wp;
    return {from, m_EventList[i + 1].position - wp};
}

// A step that the whole fibre sections either side, fitted with one slope (the fibre is the same
// on both sides), do not set apart by three noise deviations of that offset is not told from the
// fibre. The deviation comes from the scatter of means: a smoothed trace's backscatter undulates
// over tens of metres, and lines fitted to a few of its waves set steps of their own apart.
// The sections keep clear of the events: a pulse before this one, two after it and after the
// event before (three after a reflection).
void CAnalyse::DropStepsWithinSectionNoise(int wp)
{
    int i = 0;
    while (i + 1 < m_EventList.Size()) {
        const EventEntry& e = m_EventList[i];
        const int p = e.position;
        auto [from, to] = FibreAround(i, wp);
        const int shortest = 2 * wp + 10;
        // After a reflection (the front's too) a slow receiver's tail outlasts the three pulses:
        // the section before begins where it has faded, or its fall tilts the one slope. Where it
        // lasts up to the event there is no fibre before it to judge by.
        if (!e.reflective && (i == 0 || m_EventList[i - 1].reflective))
            from = PastReceiverTail(from, p - wp - shortest, wp);
        if (e.reflective || e.origin == EventOrigin::Forced || from < 0 || p - wp - from < shortest
            || to - p - 2 * wp < shortest) {
            ++i;
            continue;
        }
        const SlopeOffset step = CommonSlopeOffset(from, p - wp, p + 2 * wp, to, FibreNoisePlace(p));
        if (std::fabs(step.offset) < 3 * step.deviation) {
            // The event before is tested again: its section after now reaches further.
            m_EventList.Remove(i);
            i = std::max(0, i - 1);
        } else {
            ++i;
        }
    }
}

CAnalyse::SlopeOffset CAnalyse::CommonSlopeOffset(int a, int b, int c, int d, int noiseAt, bool own) const
{
    const int nb = b - a;
    const int na = d - c;
    const TraceLine before = LineThrough(a, b);
    const TraceLine after = LineThrough(c, d);
    // The one slope of both stretches, weighted as a fit through both finds it.
    const double squares = SquaresAbout(nb) + SquaresAbout(na);
    const double slope = (before.slope * SquaresAbout(nb) + after.slope * SquaresAbout(na)) / squares;
    const double gap = after.origin - before.origin;
    // A sample's noise deviation carried to the offset.
    const double reach = std::sqrt(1.0 / nb + 1.0 / na + gap * gap / squares);
    SlopeOffset result{.offset = before.level - after.level + slope * gap, .deviation = MeanNoise(noiseAt, 1) * reach};
    if (own) {
        // 1.25 mean absolute deviations make a standard deviation.
        const double sigma =
            1.25 * (SpreadAbout(before, a, b - 1) * nb + SpreadAbout(after, c, d - 1) * na) / (nb + na);
        result.ownDeviation = sigma * reach;
    }
    return result;
}

// A step is sudden: the trace steps within its pulse. Fibre whose backscatter undulates over
// kilometres sets lines fitted to its whole sections apart as a step would, yet the fibre right
// next to the pulse, fitted with one slope, shows no step there. An event whose step that fibre
// puts below the smallest loss the table reports by two noise deviations of it is such a bend.
// The fibre: two pulses of it either side, from half a pulse before the transition and from two
// pulses after its start (past a slow receiver's tail), clear of the events either side.
// The deviation is the lines' own, from the trace's scatter about them, where that is the smaller:
// the scatter of 40-sample means along the block counts the undulation itself as noise, and with
// its bends a kilometre apart that noise would keep every one of them.
void CAnalyse::DropGradualSteps()
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const int wp = PulseLength();
    const int m = std::max(2 * wp, 20);
    const double limit = 1000.0 * m_fLossThreshold;
    // The fibre fitted must be short against the kilometre and more over which backscatter
    // undulates: under a longer pulse a bend is as sharp as the pulse's ramp, and tells a step
    // on it from a step on the fibre no better than the section lines do.
    if ((2 * m + 2.5 * wp) * sp > 1000.0)
        return;
    int i = 0;
    while (i + 1 < m_EventList.Size()) {
        const EventEntry& e = m_EventList[i];
        const int p = e.position;
        const auto [from, to] = FibreAround(i, wp);
        const int b = p - wp / 2;
        const int c = p + 2 * wp;
        // After a reflection (the front's too) the fibre begins where a slow receiver's tail has
        // died away.
        const int fibre = i == 0 || m_EventList[i - 1].reflective ? PastReceiverTail(from, b - m / 2, wp) : from;
        const int a = std::max(fibre, b - m);
        const int d = std::min(to, c + m);
        if (e.reflective || e.origin == EventOrigin::Forced || fibre < 0 || b - a < m / 2 || d - c < m / 2) {
            ++i;
            continue;
        }
        const SlopeOffset step = CommonSlopeOffset(a, b, c, d, FibreNoisePlace(p), true);
        if (std::fabs(step.offset) + 2 * std::min(step.deviation, step.ownDeviation) < limit)
            m_EventList.Remove(i);
        else
            ++i;
    }
}

int CAnalyse::CloseStepAt(int b, int fibreFrom) const
{
    // A step a few pulses after the event before it, with too little fibre between the two for
    // the step test's two means and slope. The short stretch between them against the fibre a
    // pulse on, with a margin of six noise deviations of the two means (from the measured
    // scatter of 40-sample means), at least 0.05 dB; the fibre after must hold its line. The
    // scan places such a step early (its windows still see the first event): the step starts
    // half a pulse before the level has come half of it down. -1 when there is no such step.
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const int w0 = PulseLength();
    constexpr int m = 40;
    const int n = b - fibreFrom;
    if (n < 4 || WindowBefore(b - 1, fibreFrom) > 0 || b + 3 * w0 + 2 * m >= TraceLength)
        return -1;
    const int margin = CloseStepMargin(b, n);
    const int plateau = MeanOf(fibreFrom, n);
    // After the step: past the pulse of a step that begins up to a pulse after b.
    const int afterFrom = b + 2 * w0 + 5;
    const int after = MeanOf(afterFrom, m);
    if (std::abs(after - MeanOf(afterFrom + m, m) - att * sp * m) >= SmallStepMargin(b))
        return -1;
    const double step = plateau - after - att * sp * (afterFrom + (m - 1) / 2.0 - (fibreFrom + (n - 1) / 2.0));
    if (std::abs(step) <= margin)
        return -1;
    const int h = std::max(1, w0 / 4);
    for (int t = b; t + h < afterFrom; ++t) {
        if ((plateau - MeanOf(t - h, 2 * h + 1)) * (step > 0 ? 1 : -1) >= std::abs(step) / 2)
            return std::max(b, t - w0 / 2);
    }
    return -1;
}

// Changes of slope found by the scan. One whose fall the trace makes up again is the undulation
// of the fibre's backscatter, no event.
void CAnalyse::MergeSlopeChanges(int wp)
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    ScanMerge merge{m_EventList};
    for (int k = 0; k < m_ScanListC.Size() && !m_EventList.Full(); ++k) {
        const int c = m_ScanListC[k].position;
        if (!FallLastsAfter(c))
            continue;
        const int n = merge.count();
        const int j = merge.placeOf(c);
        // The nearer neighbour.
        int nb = -1;
        if (j < n)
            nb = j;
        if (j > 0 && (nb < 0 || c - merge.pos(j - 1) < merge.pos(j) - c))
            nb = j - 1;
        const double near = 1.5 * wp;
        if (nb >= 0 && std::abs(merge.pos(nb) - c) <= near) {
            if (merge.fromScan(nb))
                continue;  // the same event, already taken from the scan
            const int q = merge.pos(nb);
            bool take = false;
            if (m_EventList[nb].reflective) {
                take = PeakAbove(q) < 200 && MeanOf(q - 5, 5) < m_Trace[Ix(c)] + 1000;
            } else {
                take = std::abs(m_Trace[Ix(q)] - m_Trace[Ix(c)]) > 2 * att * std::abs(c - q) * sp;
            }
            if (!take)
                continue;
            // The steep fall's mark lies a few samples ahead of the fall: the step begins at the
            // last sample still on the level of the fibre before the mark (within three deviations
            // of a sample's noise), short of the detection.
            int at = c;
            if (!m_EventList[nb].reflective && c < q) {
                const double margin = std::max(3 * SampleNoise(q), 10.0);
                const double level = MeanOf(c - 5, 5);
                while (at < q && m_Trace[Ix(at + 1)] >= level - att * sp * (at + 3 - c) - margin)
                    ++at;
            }
            merge.replace(nb, {.position = at});
            continue;
        }
        // A steep fall within three pulses after an event whose trace first rises by a dB or more
        // above the fibre before it is that reflection's own fall, which a saturated or slow
        // receiver draws out beyond the pulse: the event is the reflection, from the foot of its
        // rise (a detection on its flat top would measure no height).
        if (j > 0 && c - merge.pos(j - 1) <= 3 * wp) {
            const int q = merge.pos(j - 1);
            const int top = *std::max_element(m_Trace.begin() + q, m_Trace.begin() + c + 1);
            if (q >= 2 * wp && top - MeanOf(q - 2 * wp, wp) > 1000) {
                const int before = j > 1 ? merge.pos(j - 2) + 1 : 0;
                m_EventList[j - 1].position = std::max(FootBefore(q), before);
                m_EventList[j - 1].reflective = true;
                continue;
            }
        }
        merge.insert(j, {.position = c});
    }
}

// The fibre end the scan found (its last place, after which the trace falls to the noise) where
// the detection took the event before it for the end: a receive connector, or a step a few
// pulses before a flat end whose fall the detection's windows merged with it. Fibre lies between,
// from a pulse and a half after a reflection or a pulse after a step (its ramp), ten samples on.
void CAnalyse::AddEndAfterLastEvent(int wp)
{
    const int n = m_EventList.Size();
    if (m_nCandidateCount == 0 || n == 0 || m_EventList.Full())
        return;
    const int e = m_Candidates[Ix(m_nCandidateCount - 1)];
    const EventEntry& last = m_EventList[n - 1];
    const int fibreFrom = last.position + (last.reflective ? wp + wp / 2 + 10 : wp + 10);
    if (e <= last.position + 2 * wp || !FallsToNoiseAfter(e))
        return;
    // A slow receiver's tail after a reflection may last past a pulse and a half: the fibre
    // begins where it has faded.
    const int from = last.reflective ? PastFadingTail(fibreFrom, e - wp, wp) : fibreFrom;
    // A receiver that saturates may hold a reflection's top flat beyond the pulse: no fibre, and
    // the end is the reflection.
    if (last.reflective && last.position >= 2 * wp && AboveFibreBefore(last.position, wp, from, e - wp))
        return;
    // Past a tail the fibre runs on at its own slope (a reflection's slow recovery keeps falling
    // faster).
    const double fibreSlope = TypicalFibreSlope();
    const bool fibre =
        FibreBetween(fibreFrom, e - wp)
        || (from > fibreFrom && FibreBetween(from, e - wp)
            && std::fabs(LineThrough(from, e - wp).slope - fibreSlope) <= FibreSlopeMargin(from, e - wp - from));
    if (fibre)
        m_EventList.Insert(n, {.position = e, .reflective = false, .origin = EventOrigin::Scan});
}

// The end found by the scan.
void CAnalyse::DropBeyondScanEnd()
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    ScanMerge merge{m_EventList};
    auto dropFrom = [&](int limit) {
        while (merge.count() > 0 && merge.pos(merge.count() - 1) >= limit)
            m_EventList.Remove(merge.count() - 1);
    };
    if (m_bScanEndFound == 1 && m_nScanEnd > 0) {
        // The scan's end is the end's detection before it was refined, which may move it up to a
        // pulse on (a slow receiver draws a long pulse's end out), and on a noisy trace the scan
        // may take the end a pulse early: the end itself stays.
        dropFrom(m_nScanEnd + std::max(10, 2 * PulseLength()));
    } else if (m_nRangeIndex < 2 && 16000 - m_nScanEnd > 2400 && m_nScanEnd >= 0) {
        // Short ranges: what follows the end must be noise, with no second rise of the level.
        const int drop800 = static_cast<int>(att * 800 * sp);
        bool secondRise = false;
        int before = MeanOf(m_nScanEnd, 800);
        for (int b = 1; b < 10 && m_nScanEnd + 800 * (b + 1) <= ScanLimit; ++b) {
            const int m = MeanOf(m_nScanEnd + 800 * b, 800);
            if (m - before + drop800 > 1000)
                secondRise = true;
            before = m;
        }
        if (!secondRise)
            dropFrom(m_nScanEnd + 10);
    }
}

void CAnalyse::CheckSaturation()
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    // The saturation level: the highest level that holds within 20 units for more than 12
    // consecutive samples.
    int level = -1;
    for (int i = 0; i + 12 < ScanLimit; ++i) {
        int lo = m_Trace[Ix(i)];
        int hi = lo;
        for (int k = i + 1; k <= i + 12; ++k) {
            lo = std::min<int>(lo, m_Trace[Ix(k)]);
            hi = std::max<int>(hi, m_Trace[Ix(k)]);
        }
        if (hi - lo <= 20)
            level = std::max(level, lo);
    }
    if (level < 0)
        return;
    const int minLength = 4 * std::max(4, PulseSamples(m_nPulseWidth, sp)) / 5;
    const double fibre5 = 2 * att * sp * 5;
    auto atLevel = [&](int i) {
        if (std::abs(m_Trace[Ix(i)] - level) <= 20)
            return true;
        // Beyond the front, a level above 15 dB that stays exactly constant is clipped too.
        if (i > 200 && i + 5 < TraceLength && m_Trace[Ix(i)] > 15000) {
            for (int k = 1; k < 6; ++k) {
                if (m_Trace[Ix(i + k)] != m_Trace[Ix(i)])
                    return false;
            }
            return true;
        }
        return false;
    };
    int i = 90;
    while (i < ScanLimit) {
        if (!atLevel(i)) {
            ++i;
            continue;
        }
        const int s0 = i;
        while (i < ScanLimit && atLevel(i))
            ++i;
        int s1 = i;
        if (s1 - s0 <= minLength || MeanOf(s0, s1 - s0) <= MeanOf(s0 - 90, 70) + 3000)
            continue;
        // A saturated reflection: its extent goes on while the level after it falls faster
        // than twice the fibre.
        while (s1 + 10 < ScanLimit && MeanOf(s1, 5) - MeanOf(s1 + 5, 5) > fibre5)
            s1 += 5;
        for (int e = 0; e < m_EventList.Size();) {
            const EventEntry& entry = m_EventList[e];
            const int p = entry.position;
            bool inScanC = false;
            for (int k = 0; k < m_ScanListC.Size() && !inScanC; ++k)
                inScanC = m_ScanListC[k].position == p;
            if (p > s0 && p < s1 - 70 && entry.origin == EventOrigin::Detected && !entry.reflective && !inScanC) {
                m_EventList.Remove(e);
                continue;
            }
            ++e;
        }
        i = std::max(i, s1);
    }
}

// A connector the detection took for a step under a long pulse, or a slow receiver lowered: its
// trace still peaks within two pulses above the fibre before it (brought along the typical
// slope) by half a dB or more, and comes back down by as much. Half a dB stands far above the
// noise and any undulation of the fibre; a gain rises as far but stays up. Such an event is a
// reflection and is measured as one (its reflectance, its loss past its tail). The means are
// kept short of the next event's own rise.
void CAnalyse::FlagWeakReflections()
{
    constexpr double Peak = 500.0;  // 0.5 dB
    const int pw = PulseLength();
    const int h = HalfPulseReach(pw);
    for (int i = 0; i + 1 < m_EventList.Size(); ++i) {
        EventEntry& e = m_EventList[i];
        const int p = e.position;
        const int next = m_EventList[i + 1].position;
        if (e.reflective || p < 100 || p + 4 * pw + h >= TraceLength)
            continue;
        const TraceLine fibre = TypicalFibreBefore(p);
        double top = -Peak;
        for (int t = p; t <= p + 2 * pw && t + h + pw / 2 < next; ++t)
            top = std::max(top, MeanAround(t, h) - fibre(t));
        const int q = std::min(p + 3 * pw, next - pw);
        const double back = q > p + pw ? MeanOf(q, pw) - fibre(q + pw / 2.0) : top;
        if (top >= Peak && top - std::max(back, 0.0) >= Peak)
            e.reflective = true;
    }
}

void CAnalyse::DropUndulationFalls()
{
    // The detection takes each fall of a few kilometres' undulation under a long pulse for a
    // step of 0.05-0.1 dB, about one a period: fibre either side of the pulse, apart along the
    // fibre's slope. So do the scan and the search for missed steps, where the detection has
    // not. A loss stays down; the undulation comes back up over the next half period, and two
    // pulses on its level is back near the fibre's line. The line's slope is the median of the
    // fibre's changes over eight pulses either side (the neighbouring falls are the same
    // undulation, whose periods the median spans), stopped at reflections, whose tails would
    // tilt it; a connector too weak to be flagged yet still rises after its place and is left.
    // Steps over 0.1 dB are more than the undulation makes. Under pulses shorter than 30
    // samples the two levels lie within a hundred samples, where the 40-sample means of a noisy
    // or rippled trace differ by as much as a small step.
    const int w0 = PulseLength();
    if (w0 < 30)
        return;
    // The last event, the fibre end, is left; the first has a test of its own, and is judged
    // after the others: the strays of the same undulation after it, while still listed, leave
    // too little fibre after it for the line its test fits there.
    auto judged = [&](int e) {
        const EventEntry& entry = m_EventList[e];
        return !entry.reflective && entry.origin != EventOrigin::Forced && !RisesAfter(entry.position, w0);
    };
    auto nextAfter = [&](int e) { return std::min(m_EventList[e + 1].position, TraceLength); };
    for (int e = 1; e + 1 < m_EventList.Size();) {
        if (judged(e) && StepIsSwing(e, nextAfter(e)))
            m_EventList.Remove(e);
        else
            ++e;
    }
    if (m_EventList.Size() > 1 && judged(0) && FirstStepIsSwing(m_EventList[0].position, nextAfter(0)))
        m_EventList.Remove(0);
}

bool CAnalyse::StepIsSwing(int e, int next) const
{
    const int w0 = PulseLength();
    const int b = m_EventList[e].position;
    int from = b - 8 * w0;
    int to = b + 8 * w0;
    for (int j = e - 1; j >= 0; --j) {
        if (m_EventList[j].reflective) {
            from = std::max(from, m_EventList[j].position + 3 * w0);
            break;
        }
    }
    for (int j = e + 1; j < m_EventList.Size(); ++j) {
        if (m_EventList[j].reflective) {
            to = std::min(to, m_EventList[j].position - w0);
            break;
        }
    }
    double slope = 0;
    if (!MedianSlope(from, to, w0, slope))
        return false;
    const LevelsOffFibre levels = LevelsAfterStep(b, slope, std::min(next, ScanLimit) - 1);
    // Where the next event follows too closely for the level two pulses on, the step must at
    // least set the levels right either side of its pulse apart by the smallest loss the table
    // reports: lines carried over the short stretch to it measure a fall of the undulation larger
    // than it is. Nor is a step one where no place within its reach (from two pulses before the
    // detection, which may take a small step that late, to a pulse after) sets the levels either
    // side of a pulse apart by as much: a fall of an undulation whose period is many pulses long
    // has not come back two pulses on, yet falls no faster than the fibre by more than that over
    // a pulse.
    const bool swing = levels.valid ? std::fabs(levels.first) <= 100 && levels.madeUpWithin()
                                    : BelowSmallestLoss(StepBesidePulse(b, TypicalFibreSlope()));
    const int reach = std::max(m_EventList[e - 1].position + w0, b - 2 * w0);
    return swing || BelowSmallestLoss(LargestStepBesidePulse(reach, b, b + w0, next, TypicalFibreSlope()));
}

bool CAnalyse::FirstStepIsSwing(int b, int next) const
{
    // The first event is judged only by the levels either side of a pulse, clear of the front
    // reflection's tail from a pulse past the walk's start (the fibre before it holds that tail,
    // which the list does not show to stop the slope at). The fibre's slope there is either its
    // typical one or its own, measured from that clear point on: a step that either sets within
    // two noise deviations of the table's smallest loss stays (one of just that loss measures a
    // few tenths of a thousandth of a dB either side of it).
    const int w0 = PulseLength();
    const int clear = m_nScanWalkStart + w0 + 100;
    const int f0 = b + 2 * w0;
    const int f1 = std::min(b + 16 * w0, next - w0);
    if (b <= clear)
        return false;
    const int from = std::max(clear, b - 2 * w0);
    const double margin = 2 * std::hypot(MeanNoise(b, 100), MeanNoise(b, 40));
    const bool typical = BelowSmallestLoss(LargestStepBesidePulse(from, b, b + w0, next, TypicalFibreSlope()), margin);
    // Where the next event follows too closely for a line after this one, the typical slope
    // judges alone, provided the level after the pulse is taken short of the next event.
    if (f1 - f0 < 4 * w0)
        return typical && b + w0 + 45 < next;
    // The fibre's own slope is the median of its changes over eight pulses either side, from the
    // clear point on, as the other events are judged by: a line fitted after the event follows the
    // half period of an undulation as long as its sixteen pulses, and finds the swing a step.
    double slope = 0;
    if (!MedianSlope(std::max(clear, b - 8 * w0), std::min(b + 8 * w0, next - w0), w0, slope))
        slope = LineThrough(f0, f1).slope;
    return typical && BelowSmallestLoss(LargestStepBesidePulse(from, b, b + w0, next, slope), margin);
}

bool CAnalyse::BelowSmallestLoss(double step, double margin) const
{
    return std::fabs(step) + margin < 1000.0 * m_fLossThreshold;
}

CAnalyse::TraceLine CAnalyse::TypicalFibreBefore(int p) const
{
    return {.origin = p - 50.0, .level = static_cast<double>(MeanOf(p - 100, 100)), .slope = TypicalFibreSlope()};
}

bool CAnalyse::RisesAfter(int p, int pw) const
{
    if (p < 100 || p + pw >= TraceLength)
        return false;
    const int half = std::max(1, pw / 2);
    const double rise = MeanOf(p, half) - TypicalFibreBefore(p)(p + pw / 4.0);
    return rise > std::max(50.0, 4 * DifferenceNoise(p, half));
}

void CAnalyse::CheckEventLevels()
{
    // Only the two longest ranges with long pulses: there a smeared slope change of the noisy
    // far trace can pass for an event.
    if (m_nPulseWidth < 1000 || m_nRangeIndex < 8)
        return;
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const int w = std::max(1, PulseSamples(m_nPulseWidth, sp));
    for (int e = 1; e < m_EventList.Size();) {
        const EventEntry& entry = m_EventList[e];
        const int p = entry.position;
        if (entry.origin != EventOrigin::Detected || entry.reflective || p < 200 || p + w + 200 >= ScanLimit) {
            ++e;
            continue;
        }
        // The fibre levels 100 samples before the event and 100 samples after its pulse,
        // brought to the event along the typical slope; their step must stand above the noise
        // of the stretches around the event (a third of their line deviation is the mean
        // absolute deviation; a 100-sample mean lies within a tenth of it) and reach the
        // smallest loss the table reports.
        // A connector too weak for a reflection of its own still rises over its first half
        // pulse, and a slow receiver's tail after that peak lasts beyond the pulse: the level
        // after it is taken where the tail has faded (short of the next event), or the tail
        // stands in for the connector's loss and the step comes out nil.
        const double before = TypicalFibreBefore(p)(p);
        int q = p + w;
        if (RisesAfter(p, w)) {
            const int next = e + 1 < m_EventList.Size() ? m_EventList[e + 1].position : ScanLimit;
            q = PastFadingTail(q, std::min(next, ScanLimit) - 100, w);
        }
        const double after = MeanOf(q, 100) + att * sp * (q - p + 50);
        const double noise =
            std::min(LineDeviation(p - 200, p), LineDeviation(p + w, std::min(p + w + 200, TraceLength - 1))) / 3;
        if (std::fabs(before - after) < std::max(1000.0 * m_fLossThreshold, 0.3 * noise)) {
            m_EventList.Remove(e);
            continue;
        }
        ++e;
    }
}

void CAnalyse::CutAtFibreEnd(const std::uint16_t* s, float endThreshold)
{
    // A fibre that runs on past the range has no end in the trace to cut at.
    if (m_bBeyondRange)
        return;
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    auto mean = [s](int from, int count) {
        std::int64_t sum = 0;
        for (int i = from; i < from + count; ++i)
            sum += s[i];
        return static_cast<int>(sum / count);
    };

    // Far noise level.
    std::int64_t sum = 0;
    int blocks = 0;
    for (int b = 0; b < 67; ++b) {
        const int m = mean(14000 + 30 * b, 30);
        if (m < 10000) {
            sum += m;
            ++blocks;
        }
    }
    int nf = blocks > 9 ? static_cast<int>(sum / blocks) : 6000;
    if (m_nRangeIndex == 0)
        nf = std::min(nf, 3000);
    // The level limit lies thr − 6 dB above the far noise. At 850 nm the same limit is used:
    // lowering it by 4 dB would put it at or below the noise and leave the end to chance.
    const double e = nf * 0.001 + (endThreshold - 6.0);
    const int limit = static_cast<int>(e * 1000);
    const int low = static_cast<int>(endThreshold * 1000);

    // Forward: a block at or below the threshold followed by ten blocks below the limit.
    int l1 = 16284;
    for (int b = 1000; b + 40 * 11 <= TraceLength; b += 40) {
        if (mean(b, 40) > low)
            continue;
        bool below = true;
        for (int k = 1; k <= 10 && below; ++k)
            below = mean(b + 40 * k, 40) < limit;
        if (below) {
            l1 = b + 35;
            break;
        }
    }
    // Backward: the last 500-sample stretch above the limit with two more before it.
    int l2 = 1000;
    for (int n = 16284; n > 1000; n -= 500) {
        if (n <= 1500 || mean(n - 499, 500) <= limit)
            continue;
        if (mean(n - 999, 500) > limit && mean(n - 1499, 500) > limit) {
            l2 = n - 1000;
            break;
        }
    }
    const int l = std::max(l1, l2);

    // No cut on a fibre whose last stretch after a reflection begins beyond 100 km.
    const int n = m_EventList.Size();
    int j = -1;
    for (int k = n - 1; k >= 0; --k) {
        if (m_EventList[k].reflective) {
            j = k;
            break;
        }
    }
    const int after = (j >= 0 && j + 1 < n) ? m_EventList[j + 1].position : 0;
    if (after * sp > 100000)
        return;

    if (l >= 2001 && l <= 15001) {
        std::array<int, 5> b{};
        for (int k = 0; k < 5; ++k)
            b[Ix(k)] = mean(l - 1999 + 500 * k, 500);
        int above = 0;
        for (int k = 0; k < 4; ++k) {
            if (b[Ix(k)] > b[4] + att * (2000 - 500 * k) * sp + 5000)
                ++above;
        }
        if (above < 3)
            return;
    }
    int keep = 0;
    while (keep < n && m_EventList[keep].position <= l)
        ++keep;
    m_EventList.Truncate(keep);
}

// Where a small step begins in a trace of nearly independent samples (one the instrument has
// not smoothed): there the noise of half a pulse hides its ramp, and the place where the means of
// the fibre either side of its pulse stand furthest apart (a matched step filter) is where it
// begins. The detection reports such a step as late as the end of its window, so the search
// reaches a mean's length back, with the fibre before clear of the event before and that after
// clear of the next. -1 for a step its ramp shows, for one that does not stand five deviations of
// the two means' difference out of the noise, where the next event leaves no fibre after the
// detection, and on a smoothed trace: there the means stand furthest apart in the middle of a
// slow receiver's ramp, not at its start.
int CAnalyse::MatchedStepStart(const StepSearch& search, int p, int prev, int next) const
{
    const int n = search.n;
    const int wp = search.wp;
    // Sample-to-sample noise against that of the means: 1 for independent samples, a few hundredths
    // on a smoothed trace.
    const int q = FibreNoisePlace(p);
    const double independent = SampleNoise(q) / (MeanNoise(q, 40) * std::sqrt(40.0));
    if (independent < 0.12)
        return -1;
    const int from = std::max(p - n, prev + n);
    const int to = std::min(p + wp, next - wp - 5 - n);
    if (to < p)
        return -1;
    int best = -1;
    double top = 0;
    // The means of the fibre either side, the one after brought back along the fibre's slope.
    const double along = search.fibreSlope * (n + wp + 5);
    for (int t = from; t <= to; ++t) {
        const double d = std::fabs(MeanThrough(t - n, t) - MeanThrough(t + wp + 5, t + wp + 5 + n) + along);
        if (d > top) {
            top = d;
            best = t;
        }
    }
    // A step of six deviations of a half-pulse mean or more shows its ramp.
    const int h = HalfPulseReach(wp);
    return best >= 0 && top < 6 * MeanNoise(p, 2 * h + 1) && top > 5 * DifferenceNoise(p, n) ? best : -1;
}

// Where the fibre after a step the detection saw at p begins: where the trace runs as fibre
// again. A slow receiver draws a step out over several pulses, and a detection ahead of it would
// leave the ramp in the line after. The ramp goes on while the trace moves from one pulse to the
// next, beyond the fibre and the way the whole step does (four pulses on), by more than four
// deviations of the fibre before and a quarter of that step.
// Two steps a few pulses apart: the trace settles on a shelf for half a pulse or more and falls
// (or rises) again before the four pulses are out. Where the shelf stands apart from the fibre
// before and from the level after the second step by five deviations of the fibre before, the
// second step is an event of its own, where the trace leaves the shelf: shelfEnd is then the
// shelf's last sample, the end of the first step's fibre after (left as it is otherwise). A shelf
// shorter than a pulse tells two steps apart only where each is twice the smallest loss the table
// reports. The fibre before is brought to the shelf along the fibre's typical slope: the few
// samples a line is fitted to before the step may follow a ripple of the trace, not the fibre.
int CAnalyse::FibreAfterStep(int p, int next, int pw, const TraceLine& before, double spread, int& shelfEnd) const
{
    const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
    const double att = TypicalAttenuationOf(m_nWavelengthIndex);
    const double fibrePulse = att * sp * pw;
    const int far = FibreSearchEnd(p, next, pw);
    const double whole = far > p + pw ? before(far + pw / 2) - MeanOf(far, pw) : 0.0;
    auto settled = [&](int a) {
        const double fall = MeanOf(a, pw) - MeanOf(a + pw, pw) - fibrePulse;
        return fall * whole <= 0 || std::fabs(fall) <= std::max(4 * spread, std::fabs(whole) / 4);
    };
    int a0 = p + pw;
    while (a0 < far && !settled(a0))
        ++a0;
    if (a0 >= far)
        return a0;
    int te = a0;
    while (te < far && settled(te))
        ++te;
    const int far2 = FibreSearchEnd(te, next, pw);
    if (te < far && far2 > te + pw && 2 * (te - a0) >= pw) {
        const double shelf = MeanOf(a0, te - a0 + pw);
        const double sign = whole > 0 ? 1.0 : -1.0;
        const TraceLine fibre{.origin = before.origin, .level = before.level, .slope = TypicalFibreSlope()};
        const double first = (fibre(a0 + (te - a0 + pw) / 2) - shelf) * sign;
        const double second = (shelf - MeanOf(far2, pw) - att * sp * (far2 - a0 - (te - a0) / 2.0)) * sign;
        const double margin = std::max({5 * spread, 20.0, te - a0 < pw ? 2000.0 * m_fLossThreshold : 0.0});
        if (first >= margin && second >= margin)
            shelfEnd = te + pw - 1;
    }
    return a0;
}

// A detection drawn ahead of its step (the fall of an undulation before a large loss shows the
// detection's windows the step early) leaves the trace on the fibre before, within a fifth of
// the step, for the whole pulse after it: the fibre after, sought from a pulse past the
// detection, then begins within the ramp, less than half a pulse past the ramp's middle (where
// the half-pulse mean has come half the step down, the line after fitted from a0 to a1). The
// fibre after is sought again from a0: its new start, or -1 where the detection is not ahead of
// its step or no fibre follows before the next event. shelfEnd is set anew with it.
// The line before ends two pulses ahead of the detection, and an undulation bends the fibre away
// from it over that stretch (by a third of a small gain's step): the trace holding the level it
// has at the detection, within the same fifth, for that pulse shows as well that nothing began.
int CAnalyse::FibreAfterEarlyDetection(
    int p, int lo, int a0, int a1, int next, int pw, const TraceLine& before, double spread, int& shelfEnd) const
{
    constexpr double Ahead = 0.2;  // the fifth of the step the trace keeps within
    a1 = std::min(a1, TraceLength - 1);
    if (a1 - a0 < 10 || a0 + 2 * pw >= next)
        return -1;
    const double step = before(p) - LineThrough(a0, a1 + 1)(p);
    if (std::fabs(step) < 2 * spread || std::fabs(step) < 5)
        return -1;
    const int h = HalfPulseReach(pw);
    if (HalfwayDown(before, step, lo + h, a0 - h, h) <= a0 - h)
        return -1;
    const double atDetection = MeanAround(p, h);
    bool onFibre = true;
    bool holds = true;
    for (int t = p; t <= p + pw; t += std::max(1, h / 2)) {
        const double level = MeanAround(t, h);
        onFibre = onFibre && std::fabs((before(t) - level) / step) < Ahead;
        holds = holds && std::fabs((atDetection - level) / step) < Ahead;
    }
    if (!onFibre && !holds)
        return -1;
    shelfEnd = TraceLength - 1;
    return FibreAfterStep(a0, next, pw, before, spread, shelfEnd);
}

int CAnalyse::HalfwayDown(const TraceLine& before, double step, int from, int to, int h) const
{
    int t = from;
    while (t <= to && (before(t) - MeanAround(t, h)) / step < 0.5)
        ++t;
    return t;
}

// Where the trace turns after the step at p when the next event, closer than the fibre a line
// needs, goes the other way (a gain after a loss, a loss after a gain): the deepest point of the
// first step's ramp (its half-pulse mean furthest from the fibre before) up to two pulses past the
// next detection, short of the event after it. -1 when the trace does not come back from that
// point by five deviations of the fibre before within two pulses: then the next step goes the
// same way, or there is nothing to tell the two apart.
int CAnalyse::TurnAfterStep(int p, int next, int limit, int pw, const TraceLine& before, double spread) const
{
    const int h = HalfPulseReach(pw);
    const int end = std::min({next + 2 * pw, limit - pw, TraceLength - 1 - 2 * pw - h});
    if (end <= p + h)
        return -1;
    // The way the step goes: from the fibre before to where the trace stands at the next detection.
    const double sign = before(p) - MeanAround(next, h) >= 0 ? 1.0 : -1.0;
    int turn = p;
    double deepest = 0;
    for (int t = p; t <= end; ++t) {
        const double d = (before(t) - MeanAround(t, h)) * sign;
        if (d > deepest) {
            deepest = d;
            turn = t;
        }
    }
    // A fibre end is followed by no gain: what rises after it is a reflection or the noise.
    // Nor is a deepest point within the first half pulse a turn: the trace sets out the other way
    // from the detection on, and the step's way was misread from a next detection that stands
    // on a fall of its own (a stray of an undulating backscatter, soon after a gain).
    if (turn < p + h || turn >= end - h || deepest >= 1000.0 * m_fEndThreshold)
        return -1;
    const double margin = std::max(5 * spread, 20.0);
    for (int t = turn + 1; t <= turn + 2 * pw; ++t) {
        if ((MeanAround(t, h) - MeanAround(turn, h)) * sign >= margin)
            return turn;
    }
    return -1;
}

void CAnalyse::PlaceAtTransitionStart()
{
    const int pw = PulseLength();
    // Straight fibre either side: as long as the measurement's fits, never shorter than 30 samples.
    const int fit = std::max(4 * pw, 30);
    const StepSearch search = BeginStepSearch(pw);
    const int n = m_EventList.Size();
    std::array<int, 16> splits{};
    int splitCount = 0;
    // Second steps found to lie on the ramp of the step before them.
    std::array<bool, EventList::Capacity> onRamp{};
    // The front panel is not in the list yet: the first event's fibre begins where the front
    // reflection has died away.
    for (int i = 0; i < n; ++i) {
        if (m_EventList[i].reflective || onRamp[Ix(i)])
            continue;
        const int p = m_EventList[i].position;
        int prev = i > 0 ? m_EventList[i - 1].position + (m_EventList[i - 1].reflective ? 2 * pw : pw)
                         : std::max<int>(m_nScanWalkStart, 2 * pw);
        // A slow receiver's tail after a reflection (the front's too) lasts beyond two pulses:
        // the fibre before this event begins where it has died away. Where it lasts into the
        // event's ramp, there is no fibre before it to place it by, and the detection's place
        // stands. A step's ramp is drawn out so too: the fibre after it begins where it has
        // settled, or the line before this event tilts with it (a step that does not settle
        // before this one leaves the pulse after it as the fibre's start).
        if (i == 0 || m_EventList[i - 1].reflective) {
            prev = PastReceiverTail(prev, p - 2 * pw - 10, pw);
            if (prev < 0)
                continue;
        } else {
            prev = PastFadingTail(prev, p - 2 * pw - 10, pw);
        }
        const int second = i + 1 < n ? m_EventList[i + 1].position : TraceLength - 1;
        // A step the next one follows closer than two pulses (and the few samples a line needs)
        // leaves no fibre between them: the two may be one transition, and the fibre after it
        // is sought after the second (the fibre end stays an event of its own).
        const bool joint = i + 2 < n && !m_EventList[i + 1].reflective
                           && m_EventList[i + 1].origin != EventOrigin::Forced && second - p < 2 * pw + 10;
        const int next = joint ? m_EventList[i + 2].position : second;
        if (const int matched = joint ? -1 : MatchedStepStart(search, p, prev, next); matched >= 0) {
            m_EventList[i].position = matched;
            continue;
        }
        // The ramp is searched from two pulses before the detection on; the fibre before it must
        // be clear of the previous event, that after it of the next one.
        const int lo = std::max(prev + 1, p - 2 * pw);
        const int b1 = lo - 1;
        const int b0 = std::max(prev, b1 - fit);
        if (b1 - b0 < 10)
            continue;
        const TraceLine before = LineThrough(b0, b1 + 1);
        // Scatter of the fibre before: a step within it is no transition to place.
        const double spread = SpreadAbout(before, b0, b1);
        int shelfEnd = TraceLength - 1;
        int a0 = FibreAfterStep(p, next, pw, before, spread, shelfEnd);
        const int late = FibreAfterEarlyDetection(
            p, lo, a0, std::min({next - pw, a0 + fit, shelfEnd}), next, pw, before, spread, shelfEnd);
        if (late >= 0)
            a0 = late;
        // A shelf is fibre: one that falls along its length by more than a quarter of the depth it
        // stands below the fibre before (and by more than a dB, which neither fibre nor its
        // undulation falls over a few pulses) is the first step's ramp going on, a slow
        // receiver's fall into the noise drawn out into a straight line in dB: no second step.
        bool shelf = shelfEnd < TraceLength - 1;
        if (shelf) {
            const int k = std::max(1, std::min(pw, (shelfEnd - a0 + 1) / 2));
            const double sp = m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0;
            const double along = MeanOf(a0, k) - MeanOf(shelfEnd - k + 1, k)
                                 - TypicalAttenuationOf(m_nWavelengthIndex) * sp * (shelfEnd - k + 1 - a0);
            shelf = along <= std::max({5 * spread, 1000.0, std::fabs(before(a0) - MeanOf(a0, shelfEnd - a0 + 1)) / 4});
        }
        if (shelf && splitCount < static_cast<int>(splits.size()))
            splits[Ix(splitCount++)] = shelfEnd + 1;
        int a1 = std::min({next - pw, a0 + fit, TraceLength - 1, shelfEnd});
        // Half a pulse around a sample: the means the ramp is followed by.
        const int h = HalfPulseReach(pw);
        TraceLine after;
        // A step the next event follows with the opposite sign before any fibre settles: the
        // trace turns between them, and the turn ends this transition.
        const bool unsettled = a0 >= FibreSearchEnd(p, next, pw);
        const int turn =
            unsettled && !joint && i + 1 < n && !m_EventList[i + 1].reflective
                ? TurnAfterStep(p, next, i + 2 < n ? m_EventList[i + 2].position : TraceLength - 1, pw, before, spread)
                : -1;
        if (turn >= 0) {
            a0 = turn;
            a1 = turn;
            after = {.origin = static_cast<double>(turn), .level = MeanAround(turn, h), .slope = before.slope};
        } else if (a1 - a0 < 10) {
            continue;
        } else {
            after = LineThrough(a0, a1 + 1);
        }
        const double step = before(p) - after(p);  // > 0 for a loss, < 0 for a gain
        // A fibre end whose fall a slow receiver draws out over several pulses has no fibre after
        // it: the line fitted there lies on the fall itself, and carried back to the end it
        // stands above the fibre before, a gain. The ramp measured so is none; the end is placed
        // where its fall begins, by its own rules.
        if (i + 1 == n && step < 0 && FallsToNoiseAfter(p))
            continue;
        if (std::fabs(step) < 2 * spread || std::fabs(step) < 5)
            continue;
        // How far the mean over half a pulse around t has come down the step: 0 on the line
        // before, 1 on the line after.
        auto across = [&](int t) { return (before(t) - MeanAround(t, h)) / step; };
        // The middle of the ramp: where it has come half the step down.
        const int middle = HalfwayDown(before, step, lo + h, a0 - h, h);
        if (middle > a0 - h)
            continue;
        // The transition is a pulse long only for an ideal receiver: a slow one stretches it, the
        // more the smaller the step, and its first part is lost in the noise. Its length is
        // measured between the 10 % and 90 % points (a straight ramp spends 80 % of its length
        // there) and the start put half that length before the middle, between half a pulse and
        // a pulse.
        int t10 = middle;
        while (t10 - 1 >= lo + h && across(t10 - 1) > 0.1)
            --t10;
        int t90 = middle;
        while (t90 + 1 <= std::min(a1 - h, middle + 4 * pw) && across(t90 + 1) < 0.9)
            ++t90;
        // The second step is part of this one where the ramp begins with this step and reaches
        // the second before it is 90 % down; otherwise neither is placed.
        if (joint) {
            if (t10 > p + pw || second > t90)
                continue;
            onRamp[Ix(i + 1)] = true;
        }
        // A ramp is symmetric about its middle, or drawn out on its tail by a slow receiver: a
        // head over twice as long as the tail is the line before bent away from the trace. Where
        // the detection stood ahead of its step, that line is carried over three pulses and more
        // to the ramp, and an undulation bends it so: the tail, mirrored, stands for the head.
        if (late >= 0 && middle - t10 > 2 * (t90 - middle))
            t10 = middle - (t90 - middle);
        const int half = std::clamp(static_cast<int>((t90 - t10) / 0.8 / 2 + 0.5), pw / 2, pw);
        // The start lies no later than the detection, which sees a step once it is under way;
        // a step that turns into the next one is measured whole, to its turn, and the detection
        // may have taken the bend where a slow receiver's ramp sets in for its start. A detection
        // ahead of its step gives way to the ramp: the start lies up to its 10 % point.
        int start = std::clamp(middle - half, lo, turn >= 0 ? middle : (late >= 0 ? std::max(p, t10) : p));
        // The step begins where the trace sets out on its fall (or rise), as a reflection begins
        // at the foot of its rise. A trace the instrument has smoothed draws that first part out
        // into a shoulder the ramp's middle and length do not see: back from the start, up to a
        // pulse, while each sample still moves the step's way beyond the fibre by more than two
        // deviations of a sample's noise and the level's unit (on a trace of independent samples
        // the noise ends the walk at once). The last event, the fibre end, is placed by its own
        // rules below.
        if (i + 1 < n) {
            const double sign = step > 0 ? 1.0 : -1.0;
            const double margin = std::max(2 * SampleNoise(FibreNoisePlace(p)), 1.0);
            const int limit = std::max(lo, start - pw);
            // The fall from t - 1 to t less the fibre's own (fibreSlope is the level's change a sample).
            auto setsOut = [&](int t) {
                return sign * (m_Trace[Ix(t - 1)] - m_Trace[Ix(t)] + search.fibreSlope) > margin;
            };
            while (start > limit && setsOut(start))
                --start;
        }
        // The fibre end begins with its reflection, however weak: where the level stands out of
        // the fibre's scatter above the line just before the fall, the end starts where it rose.
        // So does a loss whose trace rises before it falls (a connector too weak to be flagged
        // still reflects, and an instrument's smoothing rings ahead of a step), where that
        // stretch climbs to a top three deviations above its first sample: a stretch that falls
        // from its first sample on only stands above a line fitted low, the fibre bending away
        // from it, and is no rise.
        const bool fibreEnd = step >= 1000.0 * m_fEndThreshold;
        if (fibreEnd || (step > 0 && i + 1 < n)) {
            int t = start;
            while (t > lo && m_Trace[Ix(t - 1)] < before(t - 1))
                --t;
            const int fall = t;
            while (t > lo && m_Trace[Ix(t - 1)] > before(t - 1) + 3 * spread)
                --t;
            // The stretch above the line may hold fibre before the reflection, when the line
            // lies low (fitted on a short stretch after a reflection): the end starts at the foot
            // of the rise to the stretch's top.
            if (t < fall) {
                int top = t;
                for (int u = t; u < fall; ++u) {
                    if (m_Trace[Ix(u)] > m_Trace[Ix(top)])
                        top = u;
                }
                if (fibreEnd || (top > t && m_Trace[Ix(top)] - m_Trace[Ix(t)] > 3 * spread))
                    start = std::max(t, FootBefore(top));
            }
        }
        // A turn sought past the next detection may put the ramp's middle beyond it: the
        // transition is then not this step's alone, and the detection's place stands (the list
        // stays in order).
        if (start >= second)
            continue;
        m_EventList[i].position = start;
    }
    // The second steps on a ramp go: the first stands for the whole transition.
    for (int i = n - 1; i >= 0; --i) {
        if (onRamp[Ix(i)])
            m_EventList.Remove(i);
    }
    // The second steps of shelves: events the trace's shape shows, kept unless their loss misses
    // the threshold.
    ScanMerge merge{m_EventList};
    for (int k = 0; k < splitCount && !m_EventList.Full(); ++k)
        merge.insert(merge.placeOf(splits[Ix(k)]), {.position = splits[Ix(k)]});
}

// The detection reports a flat end where its windows see the fall, up to half a pulse into it:
// the fibre's length would come out long, and a connector shortly before the end would measure
// part of the fall as its loss. The end's place is where the 5-sample level leaves the line of
// the fibre before it by more than four times that line's mean deviation (at least 0.05 dB).
void CAnalyse::PlaceEndAtFallStart()
{
    const int n = m_EventList.Size();
    if (n == 0)
        return;
    EventEntry& end = m_EventList[n - 1];
    if (end.reflective || end.origin == EventOrigin::Forced)
        return;
    const int pw = PulseLength();
    const int p = end.position;
    if (p >= ScanLimit || !FallsToNoiseAfter(p))
        return;
    int from = std::max<int>(m_nScanWalkStart, 2 * pw);
    if (n >= 2) {
        const EventEntry& before = m_EventList[n - 2];
        from = before.position + (before.reflective ? 2 * pw : pw);
        if (before.reflective)
            from = PastFadingTail(from, p - pw, pw);
    }
    const int to = p - pw;
    from = std::max(from, to - std::max(4 * pw, 30));
    if (to - from < 20)
        return;
    const TraceLine line = LineThrough(from, to + 1);
    const double allowed = std::max(50.0, 4 * SpreadAbout(line, from, to));
    int q = p;
    while (q > to && line(q - 2) - MeanOf(q - 4, 5) > allowed)
        --q;
    end.position = q;
}

void CAnalyse::KeepEventsUpToRow(int row)
{
    m_EventList.Truncate(row + 1);
    if (!m_EventList.Empty() && m_EventList[0].position == 0)
        m_EventList.Remove(0);
}

int FirstEndEvent(const WaveStore& store, int w, float endThreshold)
{
    const auto wi = Ix(w);
    const int n = std::min<int>(store.m_nEventCount[wi], MaxEvents);
    // The tail of the front reflection (two pulse lengths) measures no loss of the fibre.
    const int blind = 2 * PulseSamples(store.m_nPulseWidth, store.m_dSampleSpacing);
    for (int i = 1; i + 1 < n; ++i) {
        if (store.m_nEventIndex[wi][Ix(i)] > blind && store.m_fEventLoss[wi][Ix(i)] >= endThreshold)
            return i;
    }
    return 0;
}

void MoveEventsFromFrontPanel(WaveStore& store, int w, int samples, double km)
{
    const auto wi = Ix(std::clamp(w, 0, MaxWaves - 1));
    const auto onTrace = [samples](int k) { return std::clamp(k + samples, 0, TraceLength - 1); };
    for (int i = 0; i < std::min<int>(store.m_nEventCount[wi], MaxEvents); ++i) {
        const auto ii = Ix(i);
        store.m_nEventIndex[wi][ii] = static_cast<std::uint16_t>(onTrace(store.m_nEventIndex[wi][ii]));
        store.m_fEventDistance[wi][ii] = static_cast<float>(store.m_fEventDistance[wi][ii] + km);
        for (auto& m : store.m_nEventMarker[wi][ii])
            m = onTrace(m);
    }
}

int PlaceLaunchAndReceive(CAnalyse& analyse, std::int32_t launch, std::int32_t receive)
{
    if (launch == 0 && receive == 0)
        return 0;
    if (analyse.m_EventList.Full())
        return -99;
    const int r = launch != 0 ? analyse.SetLaunchFiber(launch) : 0;
    const int s = receive != 0 ? analyse.SetReceiveFiber(receive, launch) : 0;
    return r >= 0 ? s : r;
}

double WaveSampleSpacing(const WaveStore& store, const TestHeader& header, FileKind kind)
{
    const auto w = Ix(std::min<int>(store.m_nCurWave, MaxWaves - 1));
    if (kind == SorFile && header.m_dSampleSpacing[w] > 0 && std::isfinite(header.m_dSampleSpacing[w]))
        return header.m_dSampleSpacing[w];
    return SampleSpacingFromRange(store);
}

AnalysisInput PrepareAnalysis(WaveStore& store, const TestHeader& header, FileKind kind, CAnalyse& analyse)
{
    if (store.m_nCurWave >= MaxWaves)
        store.m_nCurWave = 0;
    const auto wi = Ix(store.m_nCurWave);
    AnalysisInput in;

    in.m_dSpacing = WaveSampleSpacing(store, header, kind);
    store.m_dSampleSpacing = in.m_dSpacing;

    const int wl = store.m_nCurWavelengthIndex < WavelengthCount ? store.m_nCurWavelengthIndex : 1;
    const double ior = store.m_fGroupIndex[Ix(wl)];
    in.m_nLaunch = FiberTimeToSamples(store.m_nLaunchFiberTime[wi], ior, in.m_dSpacing);
    in.m_nReceive = FiberTimeToSamples(store.m_nReceiveFiberTime[wi], ior, in.m_dSpacing);
    in.m_bStandard = IsStandardAnalysis(store.m_nRangeIndex, store.m_nPulseWidth);

    // The samples before the front panel are no fibre: the analysis sees the trace from the
    // front panel on, its end held at the last level, and the events move back afterwards.
    const std::uint16_t* stored = store.m_pSamples[wi].data();
    in.m_dFrontPanel = std::isfinite(store.m_dFrontPanelSample[wi]) ? store.m_dFrontPanelSample[wi] : 0.0;
    in.m_nSkip =
        in.m_dFrontPanel >= 1 ? static_cast<int>(std::min<long>(std::lround(in.m_dFrontPanel), TraceLength - 1)) : 0;
    if (in.m_nSkip > 0) {
        auto& from = analyse.m_FrontPanelLevels;
        std::copy(stored + in.m_nSkip, stored + TraceLength, from.begin());
        std::fill(from.begin() + (TraceLength - in.m_nSkip), from.end(), stored[TraceLength - 1]);
        stored = from.data();
    }

    // Another maker's trace is analysed at the instrument's levels.
    analyse.ShiftToInstrumentLevels(stored);
    in.m_pLevels = analyse.m_ShiftedLevels.data();

    std::copy(in.m_pLevels, in.m_pLevels + TraceLength, analyse.m_Trace.begin());
    analyse.m_dSampleSpacing = in.m_dSpacing;
    analyse.m_nRangeIndex = static_cast<std::int16_t>(store.m_nRangeIndex);
    analyse.m_nPulseWidth = static_cast<std::int16_t>(std::min<int>(store.m_nPulseWidth, 32767));
    analyse.m_nWavelengthIndex = static_cast<std::int16_t>(wl);
    analyse.m_bFullMode = in.m_bStandard ? 1 : 0;
    // A threshold no user could have entered (a file's "not set") would cut every event after
    // the first kilometre: the analysis then works with the start-up value.
    in.m_fEndThreshold = AnalysisEndThreshold(store.m_fEndThreshold);
    analyse.m_fEndThreshold = in.m_fEndThreshold;
    analyse.m_fLossThreshold = AnalysisLossThreshold(store.m_fLossThreshold);
    analyse.m_nStageOffset = in.m_nSkip;
    return in;
}

void MeasureEventList(WaveStore& store, CAnalyse& analyse, const AnalysisInput& in)
{
    if (in.m_bStandard)
        analyse.MeasureEvents(store, in.m_pLevels, 1.0, analyse.m_EventList);
    else
        analyse.MeasureEventsFine(store, in.m_pLevels, 1.0, analyse.m_EventList);
}

namespace {

// The scan's result and, for the standard analysis, the detection merged with it: the event
// list ready for the measurement.
void DetectEvents(CAnalyse& analyse, const AnalysisInput& in)
{
    analyse.ScanTrace();
    if (in.m_bStandard) {
        analyse.PrepareTrace(in.m_pLevels);
        analyse.MergeScanResults();
    } else {
        analyse.ReportStage("ScanTrace");  // the short-pulse list: the scan's candidates
    }
    analyse.CutAtFibreEnd(in.m_pLevels, in.m_fEndThreshold);
    analyse.ReportStage("CutAtFibreEnd");
    if (in.m_bStandard) {
        analyse.PlaceAtTransitionStart();
        analyse.ReportStage("PlaceAtTransitionStart");
        analyse.PlaceEndAtFallStart();
        analyse.ReportStage("PlaceEndAtFallStart");
        analyse.DropGradualSteps();
        analyse.ReportStage("DropGradualSteps");
        analyse.FlagWeakReflections();
        analyse.ReportStage("FlagWeakReflections");
    }
}

// Measures the list into wave w's table, and again up to the fibre end when an event ends it.
void MeasureUpToFibreEnd(WaveStore& store, int w, CAnalyse& analyse, const AnalysisInput& in)
{
    MeasureEventList(store, analyse, in);
    analyse.ReportStage("Measure");
    // The fibre ends at the first event whose loss reaches the end threshold: what follows it
    // is the tail of its reflection, its echoes and the noise. The table is measured again
    // without them, so that the end shows as the last event.
    // A file's threshold above what the dialog accepts (65 dB) says the instrument ends the fibre
    // only in the noise: no event ends it then.
    const float endLoss = std::isfinite(store.m_fEndThreshold) && store.m_fEndThreshold > in.m_fEndThreshold
                              ? store.m_fEndThreshold
                              : in.m_fEndThreshold;
    if (const int end = FirstEndEvent(store, w, endLoss); end > 0) {
        analyse.KeepEventsUpToRow(end);
        MeasureEventList(store, analyse, in);
        analyse.ReportStage("MeasureUpToFibreEnd");
    }
}

// Puts wave w's rows, measured from the front panel on, onto the stored trace; the launch
// event (placed when placement is not negative) at the launch fibre's length.
void PlaceRowsOnStoredTrace(WaveStore& store, int w, const AnalysisInput& in, int placement)
{
    const auto wi = Ix(w);
    if (in.m_nSkip > 0)
        MoveEventsFromFrontPanel(store, w, in.m_nSkip, (in.m_nSkip - in.m_dFrontPanel) * in.m_dSpacing / 1000);
    // The event placed at the end of the launch fibre lies exactly that far from the front panel,
    // so that the table counts the link from 0 there.
    if (in.m_nLaunch != 0 && placement >= 0) {
        for (int i = 0; i < std::min<int>(store.m_nEventCount[wi], MaxEvents); ++i) {
            if (store.m_nEventIndex[wi][Ix(i)] == in.m_nLaunch + in.m_nSkip)
                store.m_fEventDistance[wi][Ix(i)] = static_cast<float>(store.m_dLaunchFiberKm);
        }
    }
}

}  // namespace

int AnalyseCurrentWave(WaveStore& store,
                       const TestHeader& header,
                       FileKind kind,
                       CAnalyse& analyse,
                       MessageSink& sink,
                       const std::function<void()>& done)
{
    if (store.m_nWaveCount == 0)
        return 0;
    if (store.m_nCurWave >= store.m_nWaveCount || store.m_nCurWave >= MaxWaves)
        store.m_nCurWave = 0;
    const int w = store.m_nCurWave;
    ClearEventTable(store, w);

    // Preparation: the wave as the engine takes it.
    analyse.m_EventList.Clear();
    analyse.m_bAutoAnalysis = 1;
    const AnalysisInput in = PrepareAnalysis(store, header, kind, analyse);
    // The scan result and the event list, with the user's launch and receive events.
    DetectEvents(analyse, in);
    const int result = PlaceLaunchAndReceive(analyse, in.m_nLaunch, in.m_nReceive);
    if (in.m_nLaunch != 0 || in.m_nReceive != 0)
        analyse.ReportStage("PlaceLaunchAndReceive");
    // The measured rows.
    MeasureUpToFibreEnd(store, w, analyse, in);
    PlaceRowsOnStoredTrace(store, w, in, result);

    if (result < 0)
        sink.Show(LaunchReceiveFailedText);
    if (done)
        done();
    return result;
}

}  // namespace otdr
