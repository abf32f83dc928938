#pragma once

#include "platform/MessageSink.h"
#include "store/TestHeader.h"
#include "store/WaveStore.h"

#include <cstdint>
#include <functional>

namespace otdr {

class CAnalyse;

/// Shown when the launch or receive fibre event could not be placed.
inline constexpr const char* LaunchReceiveFailedText = "It is failed to set launch and reveive fiber!";

/// Launch index or receive length in samples of a one-way time in 100 ps at group index ior
/// (taken to 5 decimals, 1.468 outside 1.2..1.8) and spacing metres per sample.
std::int32_t FiberTimeToSamples(std::int32_t time, double ior, double spacing);

/// Standard analysis (ScanTrace, PrepareTrace with FindEvents, the merge of the scan results)
/// unless the range index is 0 and the pulse is shorter than 10 ns (short-pulse analysis).
bool IsStandardAnalysis(int rangeIndex, int pulseWidthNs);

/// The launch event at sample launch and the receive event receive samples before the last
/// event: 0 when both are 0, −99 when the list is already full, else the result of the launch
/// placement when it failed, or else that of the receive placement (0 when not asked for).
int PlaceLaunchAndReceive(CAnalyse& analyse, std::int32_t launch, std::int32_t receive);

/// Number of the first event of wave w's measured table (front panel and last event left out)
/// whose loss reaches the end threshold (dB); 0 when none does.
int FirstEndEvent(const WaveStore& store, int w, float endThreshold);

/// Moves the event table of wave w, measured on the trace from its front panel on, back onto
/// the stored trace: samples later, km farther (the part of a sample by which the front panel
/// missed the sample the analysis started from).
void MoveEventsFromFrontPanel(WaveStore& store, int w, int samples, double km);

/// Metres per sample of the displayed wave as the analysis takes it: a SOR load records each
/// wave's spacing, other loads derive it from the range.
double WaveSampleSpacing(const WaveStore& store, const TestHeader& header, FileKind kind);

/// What the analysis of the displayed wave works with, once PrepareAnalysis has set the engine
/// up: the wave's spacing, the launch index and receive length in samples from the front panel,
/// the samples skipped before the front panel, the levels the engine analyses.
struct AnalysisInput
{
    double m_dSpacing = 1.0;
    double m_dFrontPanel = 0;
    int m_nSkip = 0;
    std::int32_t m_nLaunch = 0;
    std::int32_t m_nReceive = 0;
    bool m_bStandard = true;
    float m_fEndThreshold = 0;
    const std::uint16_t* m_pLevels = nullptr;
};

/// Sets analyse up for the displayed wave of store as the automatic analysis and the manual
/// additions both measure it: the wave's spacing (also into the store), the trace from the front
/// panel on at the instrument's levels, the trace conditions and the end threshold. The event
/// list and its flags are left to the caller.
AnalysisInput PrepareAnalysis(WaveStore& store, const TestHeader& header, FileKind kind, CAnalyse& analyse);

/// Measures analyse's event list into the displayed wave's table of store: the standard
/// measurement or, for the short-pulse analysis, the fine one, on in's levels.
void MeasureEventList(WaveStore& store, CAnalyse& analyse, const AnalysisInput& in);

/// Analyses the displayed wave of store into its event table: trace scan, detection, merge,
/// end cut, launch and receive fibre events, measurement. header and kind describe the last
/// load (a SOR load records each wave's sample spacing in the header). A failed placement of
/// the launch or receive event shows LaunchReceiveFailedText through sink; the analysis goes on.
/// done is called at the end (not when no wave is loaded), for the window to refill its event
/// table. Another maker's trace is analysed on a copy shifted to the instrument's levels; the
/// stored samples never change. A trace that starts before the front panel is analysed from the
/// front panel on. Returns the result of the launch/receive placement (0 when
/// neither length is set, 1 when placed, negative when refused).
int AnalyseCurrentWave(WaveStore& store,
                       const TestHeader& header,
                       FileKind kind,
                       CAnalyse& analyse,
                       MessageSink& sink,
                       const std::function<void()>& done = {});

}  // namespace otdr
