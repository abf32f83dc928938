#pragma once

#include "analysis/EventList.h"
#include "store/Tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string_view>

namespace otdr {

struct WaveStore;

/// The analysis reads no sample at or beyond this one: the last samples of a trace hold the
/// instrument's end-of-acquisition artefacts.
inline constexpr int ScanLimit = 16300;
/// Room of the candidate list of the trace scan.
inline constexpr int MaxCandidates = 100;

/// What LocateEvent looks for near a place.
enum class LocateMode
{
    ReflectionFoot,     ///< the foot of a strong rise
    DropStart,          ///< where the level leaves the fibre line downwards
    StepStart,          ///< a drop or gain (window long enough for the pulse) or the foot of a rise
    AsGiven,            ///< the place itself
    SteepStretchStart,  ///< the start of a stretch steeper than fibre
    NearDropStart,      ///< a drop from 20 samples before to 40 after the place, or the foot of a rise
};

/// How the trace scan found a candidate; decides the scan list it goes to.
enum class CandidateKind : std::int32_t
{
    FibreEnd = 0,    ///< the foot of the final fall into the noise
    LowRise = 1,     ///< a rise of less than a few dB, or a small gain
    RiseOrDrop = 2,  ///< a high rise, or a drop of up to 2 dB
    HighRise = 3,    ///< a rise of more than 5 dB
    SteepFall = 4,   ///< a drop of more than 2 dB, or a change to a steeper slope
    SubEvent = 9,    ///< a further rise right before or after a main candidate
};

/// Sees the engine's event list after each stage of a run, for a look at how the analysis came
/// to its table. Positions are samples of the analysed trace; offset turns them into samples of
/// the stored trace (the samples before the front panel).
class StageObserver
{
public:
    virtual ~StageObserver() = default;
    virtual void Stage(std::string_view stage, const EventList& list, int offset) = 0;
};

/// Writes each stage as a line: its name and its events' samples on the stored trace, R after a
/// reflection, F after an event the user asked for (launch and receive fibre).
class StageWriter : public StageObserver
{
public:
    explicit StageWriter(std::ostream& out)
        : m_Out(out)
    {}

    void Stage(std::string_view stage, const EventList& list, int offset) override;

private:
    std::ostream& m_Out;
};

/// The analysis engine: a copy of one trace, the conditions it was taken under, every
/// intermediate array of the automatic analysis and the event lists it produces.
///
/// Every buffer is a fixed member, so a run allocates nothing. The object is about 260 KB and is
/// never copied: create it with Create() and keep it on the heap.
class CAnalyse
{
    // Only Create() can name this, so no engine is ever made on the stack.
    struct HeapToken
    {
        explicit HeapToken() = default;
    };

public:
    explicit CAnalyse(HeapToken);
    virtual ~CAnalyse();
    CAnalyse(const CAnalyse&) = delete;
    CAnalyse& operator=(const CAnalyse&) = delete;

    /// The one way to make an engine: on the heap.
    static std::unique_ptr<CAnalyse> Create();

    // --- Preparation (standard analysis) --------------------------------------------------

    /// Copies the levels into both trace copies, derives the noise and far-end estimates and the
    /// start edges, builds the difference array and runs FindEvents. The range index, spacing and
    /// pulse width are the ones the driver has set on this object.
    void PrepareTrace(const std::uint16_t* levels);
    /// The running sums of the trace (m_SumLevels, m_SumMoments): the scan's means past a
    /// receiver's tail use them, as does every line fit after.
    void SumLevels();
    /// m_Diff from m_TraceCopy (level drop over the next 80 samples); clears m_Work.
    void BuildDiffArray();
    /// m_nDiffNoise: the typical difference value along the first stretch of fibre.
    void EstimateDiffNoise();
    /// Median of 100 consecutive levels (element 50 after a partial selection sort).
    static std::uint16_t Median100(const std::uint16_t* samples);
    /// Least-squares line over m_Trace[min(i1,i2) .. max(i1,i2)] into m_fLsaOffset/m_fLsaSlope.
    void FitLine(int i1, int i2);
    /// Mean absolute deviation of the quietest far block; floor receives its mean level.
    int EstimateNoiseFloor(int& floor) const;
    /// Highest of three 20-sample means ending at position, or cap.
    int LevelBefore(int position, int cap) const;

    // --- Trace scan and fibre end -----------------------------------------------------------

    /// Noise floor, fibre end, dead zone and the walk for rises, drops and slope changes.
    void ScanTrace();
    /// Refines a candidate near p to the foot of its rise or the start of its drop.
    int LocateEvent(int p, LocateMode mode, int previous) const;
    /// True when the trace rises steadily from previous to u (the two form one shape).
    bool SameShape(int u, int previous) const;
    /// The level check of a candidate place.
    bool CheckPlace(int u, int sigma, int maxA) const;
    /// Sub-events between the previous candidate and a main candidate, and after it.
    void SplitEvent(int previous, int walk, int main, int* before, int& nBefore, int* after, int& nAfter) const;
    /// Dead-zone distance in metres of the current range, pulse and wavelength.
    double DeadZoneMetres() const;

    // --- Event detection (standard analysis) ------------------------------------------------

    /// Builds m_EventList from the difference array, the start edges and the noise estimates.
    void FindEvents();
    /// Merges events closer than the pulse to the one kept before them (a reflection keeps its
    /// loss; of two steps, the one where the trace leaves the fibre stays).
    void MergeCloseEvents();
    /// Of two non-reflective detections a and b within a pulse, whether the step starts at b: the
    /// trace over a..b still lies on the fibre's line before a (fitted from fibreFrom on).
    bool LaterStartsTheStep(int a, int b, int fibreFrom, int w) const;

    // --- Event measurement ---------------------------------------------------------------------

    /// Measures the events of list (the standard analysis's list of FindEvents and the driver)
    /// on levels into the event table of the store's displayed wave, removing the events that
    /// do not stand out, and puts the front-panel event first. scale multiplies the stored
    /// attenuations and cumulative losses. list may be m_EventList itself.
    void MeasureEvents(WaveStore& store, const std::uint16_t* levels, double scale, const EventList& list);
    /// The same for the short-pulse analysis: the list of ScanTrace, no event removed.
    void MeasureEventsFine(WaveStore& store, const std::uint16_t* levels, double scale, const EventList& list);
    /// Puts the front-panel event (sample 0, reflective) first in the list and the event table
    /// of the displayed wave, unless the list already starts at 0 or is full. window is the
    /// base length of the fit ranges; the front reflection is looked for in its first half.
    void InsertStartEvent(WaveStore& store, int window);
    /// Sets m_nLsaWindow from the pulse width, spacing and range index; returns it.
    int ComputeLsaWindow();
    /// 3 × the mean absolute deviation of m_Trace[s..e] from the line through T[s] with the
    /// typical fibre slope, shifted by the mean offset; 0 for an empty or out-of-trace range.
    double LineDeviation(int s, int e) const;
    /// True when from..to looks like plain fibre; slope receives its slope in dB/km from four
    /// block means (positive for a falling level).
    bool SectionIsFibre(int from, int to, double& slope) const;
    /// The six-block test: true when the level after from falls at a steady rate; slope
    /// receives that rate in dB/km.
    bool SlopeIsSteady(int from, int to, double& slope) const;

    // --- Launch and receive fibre -----------------------------------------------------------

    /// Puts an event exactly at sample a, the end of the launch fibre: an event within 20
    /// samples moves there, else one is inserted (reflective when IsReflectiveAt) and forced.
    /// 1, or −1 (a < 20), −2 (a beyond the trace), −3 (the list is full).
    int SetLaunchFiber(int a);
    /// Puts an event b samples before the last event, the start of the receive fibre, as
    /// SetLaunchFiber places its event. 1, or −11 (b negative or beyond the trace), −12 (no event),
    /// −13 (the list is full), −14 (a + b reaches the last event).
    int SetReceiveFiber(int b, int a);
    /// True when the levels after p stand clearly above the fibre before it or fall or rise
    /// unlike fibre.
    bool IsReflectiveAt(int p) const;

    // --- Between detection and measurement (the analysis driver) ----------------------------

    /// Merges the result lists of ScanTrace into m_EventList, marking the merged events as the
    /// scan's, drops events beyond the scan's end, then runs CheckSaturation and
    /// CheckEventLevels.
    void MergeScanResults();
    /// Removes unflagged non-reflective events inside a saturated reflection.
    void CheckSaturation();
    /// Removes events whose step the levels around them do not support (long pulses on the
    /// two longest ranges only).
    void CheckEventLevels();
    /// Removes small detected steps under long pulses whose level comes back to the fibre's
    /// line two pulses on: the undulation of the fibre's backscatter.
    void DropUndulationFalls();
    /// Removes the first events while they lie on the receiver's slow recovery from the front
    /// reflection rather than on steps of the fibre.
    void DropFrontRecovery(int wp);
    /// Removes events that lie where the trace, after the event before, only comes back to the
    /// fibre ever more slowly (a slow receiver's tail), with no step of its own.
    void DropReceiverTails(int wp);
    /// True when the trace from the steepest change after \p from (its fall where \p reflective)
    /// up to a pulse past \p p only comes back towards the fibre's line, never departing again.
    bool OnlyRelaxesAfter(int from, bool reflective, int p, int wp) const;
    /// Where the fibre begins after a reflection whose slow receiver's tail may reach past \p t:
    /// \p t or the first place after it, in steps of half a pulse, off the tail; -1 when the tail
    /// lasts up to \p limit. With \p fibreNoise, the noise in the fibre end's block is the block
    /// before's (FibreNoisePlace).
    int PastReceiverTail(int t, int limit, int pw, bool fibreNoise = false) const;

    /// Where the fibre begins past such a tail that fades before \p limit; \p t otherwise.
    int PastFadingTail(int t, int limit, int pw) const { return std::max(t, PastReceiverTail(t, limit, pw)); }

    /// Whether the trace rises over the first half pulse \p pw after \p p above the fibre before
    /// it (brought along the typical slope), by four noise deviations of that mean and at least
    /// 0.05 dB: the peak of a connector too weak for a reflection of its own.
    bool RisesAfter(int p, int pw) const;
    /// Flags as reflective each event whose trace peaks half a dB or more above the fibre
    /// within two pulses and comes back down: a connector taken for a step.
    void FlagWeakReflections();
    /// Moves each detected non-reflective event (loss or gain) to the start of its transition:
    /// the pulse smears a step over one pulse length, and the detection sees it only once the
    /// drop is large enough, late by up to a pulse and the later the smaller the step.
    void PlaceAtTransitionStart();
    /// Moves a flat end (the last event, non-reflective, the trace falling to the noise after it)
    /// back to where the trace leaves the fibre's line before it.
    void PlaceEndAtFallStart();
    /// The pulse's length in samples of the trace, never under 3.
    int PulseLength() const;
    /// Removes the losses and gains the fibre right next to their pulse does not show as a step:
    /// bends of a backscatter that undulates along the fibre.
    void DropGradualSteps();
    /// After a measurement: keeps the events up to row (the front panel being row 0) and takes
    /// the front panel out again, for the list to be measured anew.
    void KeepEventsUpToRow(int row);
    /// Removes the events beyond the fibre end found on the wave's samples s with the end
    /// threshold (dB).
    void CutAtFibreEnd(const std::uint16_t* s, float endThreshold);
    /// Height of the highest level within a pulse after q above the level at q.
    int PeakAbove(int q) const;
    /// True when the level steps at b (a loss or a gain with no peak): fibre before and after
    /// the pulse, the two apart by more than the noise of 40-sample means.
    bool IsStepAt(int b, int fibreFrom) const;
    /// Where a step near b begins when it follows the event before so closely that fewer than 16
    /// samples of fibre (from fibreFrom) lie between them; -1 when there is none.
    int CloseStepAt(int b, int fibreFrom) const;

    /// Two levels after a step, each below the fibre's line through the level before it.
    struct LevelsOffFibre
    {
        bool valid = false;
        double first = 0;
        double later = 0;

        /// The later level has come back more than half way to the line, or crossed it.
        bool madeUp() const { return first * later <= 0 || std::fabs(later) < std::fabs(first) / 2; }

        /// Made up, and nowhere further off the line than the first: a step that begins only
        /// after the first level (a detection early on a bend before it) leaves the later one
        /// further off.
        bool madeUpWithin() const { return madeUp() && std::fabs(later) <= std::fabs(first); }
    };

    /// The levels a step at b leaves, just past its pulse and two pulses on (40-sample means),
    /// off the line through the 100 samples before b with the given slope (level change a
    /// sample); not valid where b lies within 100 samples of the start or the later mean reaches
    /// past limit.
    LevelsOffFibre LevelsAfterStep(int b, double slope, int limit) const;
    /// The levels a step the scan saw at b leaves, off the fibre line through the level before
    /// it with the slope of the stretch from..next: made up again within a few pulses, it is the
    /// undulation of the fibre's backscatter. Not valid where the stretch is too short to tell.
    LevelsOffFibre LevelsAfterScanStep(int b, int from, int next) const;
    /// The fibre's typical slope at this wavelength: its level change a sample (< 0).
    double TypicalFibreSlope() const;
    /// The level before b (100 samples) less the level just past its pulse (40 samples), the
    /// fibre's loss between them by slope (level change a sample) taken off; > 0 for a loss,
    /// huge where they do not fit.
    double StepBesidePulse(int b, double slope) const;
    /// The largest StepBesidePulse (its size) at b and at places from..to a quarter pulse apart
    /// whose level past the pulse lies before next.
    double LargestStepBesidePulse(int from, int b, int to, int next, double slope) const;
    /// Whether a step of the levels beside a pulse, with a margin added, stands below the
    /// smallest loss the table reports.
    bool BelowSmallestLoss(double step, double margin = 0) const;
    /// Whether the step of event e (not the first; next is the place of the event after it) is a
    /// swing of the fibre's undulation: its level comes back, or no step of the table's smallest
    /// loss stands within its reach.
    bool StepIsSwing(int e, int next) const;
    /// The same for the first event at b, by the levels either side of a pulse alone.
    bool FirstStepIsSwing(int b, int next) const;
    /// The fibre's slope (level change a sample) over from..to as the median of the changes
    /// between pulse-long means a pulse apart (at most 64 of them): a step moves a few, an
    /// undulation spanned over its periods leaves the middle one. False with fewer than 16.
    bool MedianSlope(int from, int to, int w0, double& slope) const;
    /// True when from..to is plain fibre well above the noise (a pulse of it at least).
    bool FibreBetween(int from, int to) const;
    /// True when the level falls to the noise within a few pulses after u, with no fibre between.
    bool FallsToNoiseAfter(int u) const;

    /// A step against the fibre's own slope: how far the 40-sample mean from afterFrom lies
    /// below the line carried from the two n-sample means ending at s (positive for a loss),
    /// and the margin the noise of that comparison asks for.
    struct StepOffFibre
    {
        double step = 0;
        int margin = 0;
    };

    StepOffFibre MeasuredStep(int s, int n, int afterFrom) const;
    /// Noise (level units) of an n-sample mean in the block of s, from the measured scatter of
    /// 40-sample means.
    double MeanNoise(int s, int n) const;

    /// Noise of the difference of two n-sample means near s.
    double DifferenceNoise(int s, int n) const { return 1.414 * MeanNoise(s, n); }

    /// Noise of the difference of two n-sample means near s, from the samples' own noise where
    /// that is the smaller: the scatter of means overstates it in a block whose events (a
    /// reflection's tail, a step or two) bend the means, as a slow receiver's do.
    double SampleDifferenceNoise(int s, int n) const
    {
        return 1.414 * std::min(MeanNoise(s, n), SampleNoise(s) / std::sqrt(static_cast<double>(n)));
    }

    /// Six noise deviations of an n-sample mean against a 40-sample one at s, at least 0.05 dB.
    int CloseStepMargin(int s, int n) const;

    // --- Traces of other makers -------------------------------------------------------------

    /// Fills m_ShiftedLevels with the levels shifted by one constant that puts the noise floor
    /// inside the instrument's window (2..6 dB); returns the shift in level units (0 for traces
    /// whose floor already lies there, which are analysed exactly as they are).
    int ShiftToInstrumentLevels(const std::uint16_t* levels);

    /// Shows m_EventList to the observer, when there is one, as it stands after the stage named.
    void ReportStage(std::string_view stage) const
    {
        if (m_pStageObserver != nullptr)
            m_pStageObserver->Stage(stage, m_EventList, m_nStageOffset);
    }

    /// Told of every stage of the automatic analysis when set; none by default (nothing to pay).
    StageObserver* m_pStageObserver = nullptr;
    /// The samples before the front panel that the analysed trace leaves out.
    int m_nStageOffset = 0;

    // --- Members, in the engine's declared order --------------------------------------------

    std::array<CandidateKind, MaxCandidates> m_CandidateCode{};
    double m_dSampleSpacing = 1.0;
    EventList m_EventList;
    std::int16_t m_nWavelengthIndex = 6;
    std::int16_t m_nPulseWidth = 0;
    std::int16_t m_nRangeIndex = 0;
    std::uint16_t m_nTraceMax = 0;
    std::int32_t m_nDiffNoise = 0;
    std::array<std::uint16_t, TraceLength> m_Work{};
    std::array<std::int32_t, TraceLength> m_Diff{};
    std::array<std::uint16_t, TraceLength> m_Trace{};
    std::array<std::uint16_t, TraceLength> m_TraceCopy{};
    float m_fLsaOffset = 0;
    float m_fLsaSlope = 0;
    EventList m_StartEdges;  // steep rises near the start, found by PrepareTrace and FindEvents
    std::uint16_t m_nNoiseStart = 0;
    std::uint16_t m_nFarEnd = 0;
    std::uint32_t m_nNoiseMax = 0;
    std::uint16_t m_nEndSearch = 0;
    std::int32_t m_bAutoAnalysis = 0;
    std::int32_t m_bFullMode = 1;
    // The scan's results for the standard analysis: reflections with their sub-events (A),
    // places the scan saw rise (B), changes of slope (C).
    EventList m_ScanListA;
    EventList m_ScanListB;
    EventList m_ScanListC;
    std::int32_t m_bScanEndFound = 0;
    /// The fibre runs on past the scan limit: the far blocks are fibre, no noise floor shows.
    std::int32_t m_bBeyondRange = 0;
    std::int32_t m_nScanEnd = 0;

    // Members that the detection and measurement steps add.
    std::int32_t m_nExtraReflective = 0;  // events FindEvents added beyond the noise start
    std::int32_t m_nLsaWindow = 0;        // base length of the measurement's fit ranges
    std::int32_t m_nSaturatedEnd = 0;     // R: reference end of the saturated start
    std::int32_t m_nLaunchLevel = 0;      // L0: the fibre level extrapolated back to sample 0

    // Inputs the driver copies from the store besides the trace.
    float m_fEndThreshold = 10.0f;  // dB
    float m_fLossThreshold = 0.1f;  // dB: the smallest loss the table reports

    // Candidate positions of the trace scan, parallel to m_CandidateCode.
    std::array<std::int32_t, MaxCandidates> m_Candidates{};
    std::int32_t m_nCandidateCount = 0;

    // Values the trace scan derived, kept for the steps after it and for inspection.
    std::int32_t m_nScanFloor = 0;        // noise floor F
    std::int32_t m_nScanSigma = 0;        // noise deviation σ
    std::int32_t m_nScanWalkStart = 0;    // walk start S
    std::int32_t m_nScanPulseWindow = 0;  // pulse window w
    std::int32_t m_nScanFarLevel = 0;     // far level after the end
    std::int32_t m_nScanMargin = 0;       // noise margin M
    std::int32_t m_nScanTailSlope = 0;    // tail slope g, level drop per 1000 samples

    // The shifted copy of another maker's trace, and the shift.
    std::array<std::uint16_t, TraceLength> m_ShiftedLevels{};
    /// The stored levels from the front panel on, for a trace that starts before it.
    std::array<std::uint16_t, TraceLength> m_FrontPanelLevels{};
    std::int32_t m_nLevelShift = 0;

private:
    // Merge stages of MergeScanResults (AnalyseCurrentWave.cpp).

    // The scan's reflections (list A) that the detection missed or placed differently.
    void MergeScanReflections();
    // Detected events move onto a place where the scan saw the level rise (list B).
    void MoveOntoScanRises(int wp);
    // Rises of the scan that no event stands for, kept when they stand out (list B).
    void AddScanRises(int wp);
    bool OnRiseOf(int r, int a) const;

    /// The search for steps between two fibre lines: the lines' length, the pulse, the fibre's
    /// slope and, per noise block, the margins a step and the slopes must meet.
    struct StepSearch
    {
        int n = 0;
        int wp = 0;
        double fibreSlope = 0;
        double spread = 0;  // the deviation of the lines' difference, in that of an n-sample mean
        std::array<double, TraceLength / 1024> stepMargin{};
        std::array<double, TraceLength / 1024> slopeMargin{};
    };

    StepSearch BeginStepSearch(int wp) const;
    double LineDifference(const StepSearch& search, int t, double& before, double& after) const;
    double LineStep(const StepSearch& search, int t) const;
    int StrongestStepAround(const StepSearch& search, int t, int stride) const;
    // Where a search's lines may begin after t: n samples past a slow receiver's tail that fades
    // before limit; past the trace's end where it lasts to limit.
    int LinesPastTail(const StepSearch& search, int t, int limit) const;
    // Where the search for missed steps begins after the event at p, the next one at next: three
    // pulses and its lines on, and its lines past the event's tail.
    int MissedStepsFrom(const StepSearch& search, int p, int next) const;
    void AddMissedSteps(const StepSearch& search);
    void AddStepsAfterReflections(const StepSearch& search);
    // The step on the shelf after the reflection at list place i, sought from s0 (where the
    // reflection has fallen back) to last; true when it is taken into the list.
    bool TakeStepAfterReflection(const StepSearch& search, int i, int last, int s0);
    // Where the noise of the fibre at p is measured: the block that holds the fibre end (the last
    // event) mixes in the receiver's own noise after it, so there the block before it tells.
    int FibreNoisePlace(int p) const;
    void DropStepsWithinNoise(const StepSearch& search);

    // The top after a rise's foot at b, and whether the trace falls back from it (a reflection)
    // or stays up (a gain).
    struct RiseTop
    {
        int peak = 0;
        bool fallsBack = false;
    };

    // Where a reflection the scan marked at b partway up its rise begins: the detection e where
    // the trace climbs steadily from it to the mark, else the foot the walk down from b reaches,
    // no earlier than lowest.
    int FootOfRise(int e, int b, int top, int wp, int lowest) const;
    // Whether q-sample means from `from` on each stand at or above (strictly: above) the one
    // before, for every pair whose later mean begins by lastStart.
    bool ClimbsSteadily(int from, int lastStart, int q, bool strictly) const;
    RiseTop RiseTopAfter(int b, int wp) const;
    void DropStepsWithinSectionNoise(int wp);

    /// The fibre either side of event i (not the last) that keeps clear of its neighbours.
    struct FibreSpan
    {
        int from = 0;
        int to = 0;
    };

    FibreSpan FibreAround(int i, int wp) const;

    /// The fibre a..b and c..d fitted with one slope: the offset between the two stretches, its
    /// noise deviation from the scatter of means at noiseAt, and from the trace's own scatter
    /// about the two lines.
    struct SlopeOffset
    {
        double offset = 0;
        double deviation = 0;
        double ownDeviation = 0;
    };

    SlopeOffset CommonSlopeOffset(int a, int b, int c, int d, int noiseAt, bool own = false) const;
    int MatchedStepStart(const StepSearch& search, int p, int prev, int next) const;

    // A straight line through the trace: its level at sample x.
    struct TraceLine
    {
        double origin = 0;
        double level = 0;  // at origin
        double slope = 0;  // per sample

        double operator()(double x) const { return level + slope * (x - origin); }
    };

    // The mean of m_Trace[a, b) and its least-squares line, from the running sums.
    double MeanThrough(int a, int b) const;
    TraceLine LineThrough(int a, int b) const;
    // The fibre before p at the typical slope, from the mean of the 100 samples before it.
    TraceLine TypicalFibreBefore(int p) const;
    // The mean absolute distance of samples a..b (inclusive) from a line.
    double SpreadAbout(const TraceLine& line, int a, int b) const;
    // How far a line's slope (level units per sample) fitted over n samples near s may stand
    // from the fibre's and still be fibre: twice the fibre's attenuation, or three deviations of
    // such a slope.
    double FibreSlopeMargin(int s, int n) const;
    // The first of two adjacent 50-sample means, stepping from `from` by `step` while both lie
    // before `to`, that agree within 0.5 dB: the level the trace has settled on; -1 where none
    // does, or where the later mean falls below `low` first.
    int SettledLevel(int from, int to, int step, int low) const;
    // The level of the last fibre before `to`: back from it in steps of 5, the later of the first
    // two adjacent 20-sample means, both above `low` and no earlier than `from`, that agree
    // within 0.5 dB; -1 where none do.
    int SettledLevelBefore(int from, int to, int low) const;
    // The level over [from, to) stands more than 1 dB above the fibre a pulse (w) before u: a
    // saturated receiver still holding a reflection's top, no fibre. u must be at least 2w.
    bool AboveFibreBefore(int u, int w, int from, int to) const;

    // The mean of the 2h + 1 samples centred on t.
    double MeanAround(int t, int h) const { return MeanThrough(t - h, t + h + 1); }

    // The h of a MeanAround half a pulse long: a quarter pulse either side, at least one sample.
    static int HalfPulseReach(int pw) { return std::max(1, pw / 4); }

    // The sum of squares of n consecutive samples' distances from their middle.
    static double SquaresAbout(int n) { return (static_cast<double>(n) * n - 1) * n / 12.0; }

    // The last place the fibre after a step at p is sought: four pulses on, two short of the next event.
    static int FibreSearchEnd(int p, int next, int pw) { return std::min(p + 4 * pw, next - 2 * pw); }

    int FibreAfterStep(int p, int next, int pw, const TraceLine& before, double spread, int& shelfEnd) const;
    int FibreAfterEarlyDetection(
        int p, int lo, int a0, int a1, int next, int pw, const TraceLine& before, double spread, int& shelfEnd) const;
    // The first place from..to where the half-pulse mean (h either side) has come half the step
    // down from the line before; to + 1 where none has.
    int HalfwayDown(const TraceLine& before, double step, int from, int to, int h) const;
    int TurnAfterStep(int p, int next, int limit, int pw, const TraceLine& before, double spread) const;
    // The scan's changes of slope (list C).
    void MergeSlopeChanges(int wp);
    // Drops the events beyond the end the scan found.
    void DropBeyondScanEnd();
    // Adds the scan's fibre end after the event the detection took for the end, with fibre between.
    void AddEndAfterLastEvent(int wp);

    // Trace-scan stages (ScanTrace.cpp).

    // m_BlockNoise from the trace.
    void MeasureBlockNoise();
    // The scan's pulse window: the pulse length, widened for the shorter pulses.
    int ScanPulseWindow() const;
    // Where the walk starts: past the front reflection, where the trace has settled into fibre.
    int WalkStart() const;
    // The far level after the end: the lowest of the highest 5-sample means of four quarters.
    int FarLevelAfter(int end, int floor, int sigma) const;
    // The candidates into m_EventList (short-pulse analysis) or the scan lists.
    void ScanResultLists(int maxA);
    // E, the fibre end: the last place above the noise limit, refined by range.
    int ScanFibreEnd(int floor, int margin, int maxA, int pulseWindow);
    // end, or the end of the last block that still falls like fibre when blocks vote for noise.
    int VoteNoiseBlocks(int start, int end) const;
    // The walk from start to end that adds the candidates; true when it drowned in them.
    bool ScanWalk(int start, int end, int sigma, int maxA, int floor, int pulseWindow, double deadZone);

    // What the walk works with, and where it stands.
    struct WalkState
    {
        int start = 0;
        int end = 0;
        int sigma = 0;  // noise deviation
        int maxA = 0;   // highest level
        int floor = 0;  // noise floor
        int w = 1;      // pulse window
        int w0 = 1;     // pulse length, at least 1
        double deadZone = 0;
        int blindEnd = 0;      // drops and small rises are looked for from here on
        int s = 0;             // the walk position
        int previous = 0;      // the last candidate added
        int noDropBefore = 0;  // after a reflection no drop is looked for before its peak has passed
    };

    // The 10-sample means before the walk position and 30, 70 and 100 samples on.
    struct WalkLevels
    {
        int m0 = 0;
        int m1 = 0;
        int m2 = 0;
        int m3 = 0;

        bool IsRise() const
        {
            return (m0 + 800 < m1)
                   || (m0 + 300 < m1
                       && ((m1 < m2 && m0 + 1000 < m2 && m2 < m0 + 1500)
                           || (m1 + 300 < m2 && m2 < m3 && m0 + 1500 < m3 && m3 < m0 + 2000)))
                   || (m0 < m1 && m1 + 150 < m2 && m2 + 150 < m3 && m0 + 300 < m3);
        }
    };

    // The levels after a rise: two 10-sample means, the mean over the pulse window from where
    // the level first stands 3 dB up, and where the walk goes on past a long high stretch.
    struct RiseShape
    {
        int a = 0;
        int b = 0;
        int c = 0;
        int walkPos = 0;
    };

    // The walk levels at the walk position, held at the floor where the trace lies below it.
    WalkLevels WalkLevelsAt(const WalkState& st) const;
    // True when a candidate may go at u: past the dead zone, clear of the last candidate, and
    // passing the level check.
    bool AcceptPlace(const WalkState& st, int u) const;
    // Adds u with its sub-events; returns the position the walk goes on from.
    int AddWithSplit(WalkState& st, int u, CandidateKind kind);
    // A rise located at u: added (the walk going on from resumeFrom at least) or passed over.
    void TakeRise(WalkState& st, int u, CandidateKind kind, int resumeFrom, int rejectedAt);
    // The walk at a rise: a reflection, a high rise or a low one.
    void StepOnRise(WalkState& st, const WalkLevels& lv);
    // The levels after the rise at the walk position.
    RiseShape RiseShapeAt(const WalkState& st, int m0) const;
    // The walk at a drop; false when there is none at the walk position.
    bool StepOnDrop(WalkState& st, const WalkLevels& lv, bool settled);
    // The walk at a small gain; false when there is none.
    bool StepOnSmallRise(WalkState& st);
    // The walk at a change to a steeper slope; false when there is none.
    bool StepOnSlopeChange(WalkState& st, bool settled);
    // Appends a candidate; false when the list is full.
    bool AddCandidate(int position, CandidateKind kind);
    // The slope-change test's window for its block means, from sample 210 on (shorter before).
    static constexpr int SlopeChangeWindow = 32;
    // s when the slope turns steeper there than fibre, else −1.
    int SlopeChangeAt(int s, int floor) const;
    // How much steeper than fibre the trace must fall over a window of a samples at s.
    double SlopeChangeMargin(int s, int a) const;
    // True when the fall a slope change at c begins lasts: the trace does not come back.
    bool FallLastsAfter(int c) const;
    // fibreFrom: the first sample of plain fibre after the previous event; the small-step test
    // measures the level before s only from there on.
    bool DropDetected(int s, int m0, int m1, int m2, int m3, int fibreFrom) const;
    // True when a small gain starts at s.
    bool SmallRiseDetected(int s) const;
    // Six noise deviations of the difference of two 40-sample means at s, at least 0.05 dB.
    int SmallStepMargin(int s) const;
    // The same for a mean of n samples against one of 40.
    int SmallStepMargin(int s, int n) const;
    // Samples of the mean before s of the small-step tests: 40, fewer after an event that close
    // before (the windows must not reach over it), 0 when fewer than 8 would remain.
    static int WindowBefore(int s, int fibreFrom);
    // True when the far blocks are fibre: it runs on past the scan limit.
    bool FibreBeyondRange() const;
    // Adds the foot of the final fall as the end when the walk found no candidate there.
    void EnsureEndCandidate(int start, int end, double deadZone);
    // m_nScanEnd and m_bScanEndFound: the last candidate or a ghost beyond the end.
    void GhostCheck(int end);
    // Sorts the candidates into the scan lists A, B and C.
    void FillScanLists(int maxA);
    // Truncated mean of m_Trace[from..from+count), both held inside the trace.
    int MeanOf(int from, int count) const;

    // Measurement stages (MeasureEvents.cpp).

    // What every event of one measurement is measured under.
    struct MeasureRun
    {
        std::size_t wave = 0;      // the displayed wave
        double scale = 1;          // factor of the stored attenuations and cumulative losses
        bool fine = false;         // the short-pulse variant: no event removed
        bool autoRun = false;      // the automatic analysis: weak detected events go
        double lossThreshold = 0;  // dB
        int pulse = 1;             // pulse length in samples, at least 1
        float steep = 0;           // dB/km: a fit steeper than this is no fibre section
        int lsa = 0;               // base length of the fit ranges
        int saturatedEnd = 0;      // end of the saturated start
        int reference = 0;         // level reference of the cumulative loss's first pass
        double firstPass0 = 0;     // the first pass at the first row
        bool lastDone = false;     // the row measured as the last event is still the last
    };

    // One event of the list with its neighbours, as the measurement looks at it.
    struct MeasuredEvent
    {
        int i = 0;  // index in m_EventList and row of the table
        int p = 0;  // sample
        bool refl = false;
        EventOrigin origin = EventOrigin::Detected;
        bool removable = false;  // may go when it does not stand out
        double d = 0;            // distance in metres
        bool isLast = false;
        bool isEnd = false;  // the last event, where the fibre ends within the range
        int prev = 0;        // sample of the event before (0 for the first)
        bool prevRefl = false;
        int next = 0;  // sample of the event after (500 samples on for the last)
    };

    // A line fitted over from..to.
    struct LineFit
    {
        int from = 0;
        int to = 0;
        double slope = 0;       // dB/km
        double offset = 0;      // level at sample 0
        bool pastTail = false;  // fitted where a slow receiver's tail may still tilt it
    };

    // The measurement of list on levels into the table: the stages below, event by event.
    void Measure(WaveStore& store, const std::uint16_t* levels, double scale, const EventList& list, bool fine);
    // Takes over the list, the trace and its conditions; the fit-range length and saturated end.
    MeasureRun
    BeginMeasure(WaveStore& store, const std::uint16_t* levels, double scale, const EventList& list, bool fine);
    // L0, the fibre level extrapolated back to sample 0.
    int LaunchLevel(bool fine);
    // The event at index i of m_EventList with its neighbours.
    MeasuredEvent MeasuredEventAt(int i, const MeasureRun& run) const;
    // True when a removable event lies beyond the trace's end or too close to the one before.
    bool FailsPlacement(const MeasuredEvent& ev) const;
    // The range of the fit before the event (slope and offset left 0).
    LineFit FitRangeBefore(const MeasuredEvent& ev, const MeasureRun& run) const;
    // The fibre line before the event.
    LineFit FitBeforeEvent(const MeasuredEvent& ev, const MeasureRun& run);
    // The fibre line after the event.
    LineFit FitAfterEvent(const MeasuredEvent& ev, const MeasureRun& run);
    // The loss of the event: between the two lines, or from level means where they are no fibre
    // (markers[0] may move closer to the event).
    double EventLoss(const MeasuredEvent& ev,
                     const LineFit& fitBefore,
                     const LineFit& fitAfter,
                     std::array<std::int32_t, 5>& markers,
                     const MeasureRun& run) const;
    // True when the event does not stand out of the fibre or misses the loss threshold.
    bool DropsAsWeak(const MeasuredEvent& ev, double loss, const MeasureRun& run) const;
    // True when the fibre before the end ev fades into the noise there: plain fibre 3 dB above
    // the floor up to it, with no step of its own.
    bool FadesIntoNoise(const MeasuredEvent& ev) const;
    // Writes the event's row: place, attenuation, loss, markers, reflectance, cumulative loss.
    void WriteRow(WaveStore& store,
                  const MeasuredEvent& ev,
                  double attenuation,
                  double loss,
                  std::array<std::int32_t, 5> markers,
                  MeasureRun& run);
    // The row's section attenuation (checked against the first pass) and its cumulative loss.
    void AddCumulativeLoss(
        WaveStore& store, const MeasuredEvent& ev, double attenuation, double loss, MeasureRun& run) const;
    // Closes the table: the last row, the kinds, the count and the front panel.
    void FinishTable(WaveStore& store, const MeasureRun& run);
    // Moves the nearest event within 20 samples to position or inserts one, forced; fullCode
    // when the list is full.
    int PlaceForcedEvent(int position, int fullCode);

    // Event-detection stages (FindEvents.cpp), in the order FindEvents runs them.

    // Scales the difference array to the typical fibre value; returns the adaptive threshold.
    int ScaleDiffArray();
    // Strong rises up to n1 into m_StartEdges (marks of the fixed threshold set).
    void FindStartEdges(int n1);
    // Adds the adaptive pass's candidates that no event within 500 samples stands for.
    void MergeAdaptiveCandidates(const EventList& local, int n1);
    // Moves each strong rise to its foot; drops those the levels before them do not support.
    void CheckStartEdges();
    // Merges the strong rises into m_EventList as reflective events.
    void MergeStartEdges();
    // Drops the last event when it is a bump on the falling end.
    void DropTrailingBump();
    // Drops the events on the steep tail.
    void DropSteepTail();
    // Ends the list at the first event at a low level; flags large drops reflective.
    void CutAtLowLevel();
    // Adds the reflections beyond the noise start n1.
    void FindReflectionsBeyondNoise(int n1);
    // m_Work: 400 where the scaled difference exceeds threshold, 50 below −threshold, else 0.
    void FillMarks(int threshold);
    // Candidates from the upward edges of the marks, from sample first on, into into.
    void MarkPass(int first, EventList& into, int capacity);
    // Refines every event to its foot, finds hidden reflections, drops flagged events that show
    // no peak.
    void RefineEvents(int floor);

    // The event being refined (index k) and its neighbours' samples (−1000 / −1 for none).
    struct RefineSpot
    {
        int k = 0;
        int prev = -1000;
        int next = -1;

        // q when it keeps more than 5 samples from both neighbours, else p.
        int Adopt(int p, int q) const { return (k == 0 || q - prev > 5) && (next < 0 || next - q > 5) ? q : p; }
    };

    // What the refinement makes of an event.
    struct Refined
    {
        bool keep = true;
        bool reflective = false;
        int place = 0;
    };

    // Back from p down the rising edge to its foot.
    int FootBefore(int p) const;
    // A non-reflective event: a hidden reflection's foot, else where the trace leaves the line.
    Refined RefineLoss(int p, const RefineSpot& spot);
    // The foot of a hump more than 1 dB high around p, or −1.
    int HiddenReflectionFoot(int p, const RefineSpot& spot) const;
    // Where the trace leaves the fibre line fitted before p, or −1.
    int LineDeparture(int p, const RefineSpot& spot);
    // A flagged event: the foot of its peak, a loss when it starts a drop, or dropped.
    Refined RefineReflection(int p, const RefineSpot& spot) const;
    // Drops a last event that shows no loss, and what follows the last reflection in the noise.
    void CheckLastEvent(int floor);
    // Mean of m_Trace[p−2..p], p held inside the trace.
    int Mean3(int p) const;

    // m_BlockNoise of the block that holds sample s (the last block beyond the trace).
    int BlockNoiseAt(int s) const
    {
        return m_BlockNoise[static_cast<std::size_t>(
            std::clamp(s / 1024, 0, static_cast<int>(m_BlockNoise.size()) - 1))];
    }

    // Noise (σ) of one sample near s: the mean absolute change between neighbours is 1.13 σ
    // for independent samples.
    double SampleNoise(int s) const { return BlockNoiseAt(s) / 1.13; }

    // Noise of the trace itself (mean absolute sample-to-sample change) per block of 1024
    // samples, so that the walk can tell a step from the noise around it.
    std::array<std::int32_t, TraceLength / 1024> m_BlockNoise{};
    // Noise of 40-sample means per block, measured from their scatter.
    std::array<std::int32_t, TraceLength / 1024> m_BlockMeanNoise{};
    // Running sums of the trace and of sample times trace, kept by PrepareTrace: a line fitted
    // anywhere in one step.
    std::array<double, TraceLength + 1> m_SumLevels{};
    std::array<double, TraceLength + 1> m_SumMoments{};
};

/// Expected fibre attenuation in dB/km of a wavelength index (index 1 outside the table).
double TypicalAttenuationOf(int wavelengthIndex);

/// Pulse length in samples: trunc(pw × 0.1 / spacing + 0.5).
int PulseSamples(int pulseWidthNs, double spacing);

/// The end threshold (dB) the analysis works with: the store's, unless it lies outside the
/// 1..30 dB that the threshold dialog accepts (files carry 65.535 dB for "not set"), then the
/// start-up 10 dB.
float AnalysisEndThreshold(float stored);

/// The non-reflective threshold (dB) the analysis works with: the store's within the dialog's
/// 0.01..30 dB, else the start-up 0.1 dB.
float AnalysisLossThreshold(float stored);

/// Backscatter coefficient B of the reflectance formula, dB: 81.7 for wavelength index 1
/// (1310 nm), else 80.3.
double BackscatterCoefficient(int wavelengthIndex);

/// Reflectance in dB of a peak heightDb above the fibre level before it, for a pulse of
/// pulseWidthNs and a backscatter coefficient of backscatterDb (a 1 ns pulse):
/// 10 log10(10^(H/5) − 1) + 10 log10(pw) − B, without the first term when 10^(H/5) − 1 is not
/// positive, and never above 0.
double ReflectanceFromHeight(double heightDb, int pulseWidthNs, double backscatterDb);

}  // namespace otdr
