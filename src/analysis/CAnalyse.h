#pragma once

#include "store/Tables.h"

#include <array>
#include <cstdint>
#include <memory>

namespace otdr {

/// Room of the candidate list of the trace scan.
inline constexpr int MaxCandidates = 100;
/// Words of the event lists (element 0 holds the count).
inline constexpr int EventListWords = 200;
/// Bit of an event-list position that marks a reflective event.
inline constexpr std::uint16_t ReflectiveBit = 0x8000;
/// Bits of an event-list position that hold the sample index.
inline constexpr std::uint16_t PositionMask = 0x7FFF;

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
    /// Refines a candidate near p to the foot of its rise or the start of its drop (modes 0..5).
    int LocateEvent(int p, int mode, int previous) const;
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

    // --- Traces of other makers -------------------------------------------------------------

    /// Fills m_ShiftedLevels with the levels shifted by one constant that puts the noise floor
    /// inside the instrument's window (2..6 dB); returns the shift in level units (0 for traces
    /// whose floor already lies there, which are analysed exactly as they are).
    int ShiftToInstrumentLevels(const std::uint16_t* levels);

    // --- Members, in the engine's declared order --------------------------------------------

    std::array<std::int32_t, MaxCandidates> m_CandidateCode{};
    double m_dSampleSpacing = 1.0;
    std::array<std::uint16_t, EventListWords> m_EventList{};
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
    std::array<std::uint16_t, EventListWords> m_StartEdges{};
    std::uint16_t m_nNoiseStart = 0;
    std::uint16_t m_nFarEnd = 0;
    std::uint32_t m_nNoiseMax = 0;
    std::uint16_t m_nEndSearch = 0;
    std::int32_t m_bAutoAnalysis = 0;
    std::int32_t m_bFullMode = 1;
    std::int32_t m_nScanCountA = 0;
    std::int32_t m_nScanCountB = 0;
    std::int32_t m_nScanCountC = 0;
    std::array<std::uint16_t, EventListWords> m_ScanListA{};
    std::array<std::uint16_t, EventListWords> m_ScanListB{};
    std::array<std::uint16_t, EventListWords> m_ScanListC{};
    std::array<std::int32_t, EventListWords> m_EventFlags{};
    std::int32_t m_bScanEndFound = 0;
    std::int32_t m_nScanEnd = 0;

    // Members that the detection and measurement steps add.
    std::int32_t m_nExtraReflective = 0;  // events FindEvents added beyond the noise start
    std::int32_t m_nLsaWindow = 0;        // base length of the measurement's fit ranges

    // Inputs the driver copies from the store besides the trace.
    float m_fEndThreshold = 10.0f;  // dB; the ghost check runs only above 6 dB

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

    // The shifted copy of another maker's trace, and the shift.
    std::array<std::uint16_t, TraceLength> m_ShiftedLevels{};
    std::int32_t m_nLevelShift = 0;

private:
    // Trace-scan helpers (ScanTrace.cpp).
    int ScanFibreEnd(int floor, int margin, int maxA, int pulseWindow);
    bool ScanWalk(int start, int end, int sigma, int maxA, int floor, int pulseWindow, double deadZone);
    bool AddCandidate(int position, int code);
    int SlopeChangeAt(int s, int floor) const;
    bool DropDetected(int s, int m0, int m1, int m2, int m3) const;
    bool SmallRiseDetected(int s) const;
    bool FallsToNoiseAfter(int u) const;
    void EnsureEndCandidate(int start, int end, double deadZone);
    void GhostCheck(int end);
    void FillScanLists(int maxA);
    int MeanOf(int from, int count) const;

    // Event-detection helpers (FindEvents.cpp).
    void FillMarks(int threshold);
    void MarkPass(int first, bool intoEventList, std::uint16_t* list, int& count, int capacity);
    void RefineEvents(int floor);
    void MergeCloseEvents();
    void CheckLastEvent(int floor);
    bool RemoveEvent(int index);
    bool InsertEvent(int index, std::uint16_t value, int capacity);
    int Mean3(int p) const;

    // Noise of the trace itself (mean absolute sample-to-sample change) per block of 1024
    // samples, so that the walk can tell a step from the noise around it.
    std::array<std::int32_t, TraceLength / 1024> m_BlockNoise{};
};

/// Expected fibre attenuation in dB/km of a wavelength index (index 1 outside the table).
double TypicalAttenuationOf(int wavelengthIndex);

/// Pulse length in samples: trunc(pw × 0.1 / spacing + 0.5).
int PulseSamples(int pulseWidthNs, double spacing);

}  // namespace otdr
