#pragma once

#include "store/WaveStore.h"

#include <vector>

namespace otdr {

/// One of the instrument's events and the event of ours it matches.
struct InstrumentEventMatch
{
    int m_nInstrument = 0;  // number in the instrument's table (0-based)
    int m_nOurs = -1;       // number in our table, −1 when none lies within the tolerance
};

/// Our analysis of one wave set against the instrument's own event table of the same wave.
struct EventComparison
{
    int m_nTolerance = 0;                            // samples
    int m_nFrontPanel = 0;                           // sample of the front panel
    std::vector<InstrumentEventMatch> m_Instrument;  // the instrument's events, in order
    std::vector<int> m_Extra;                        // our events that match none of them
    std::vector<double> m_LossDifferences;           // |ours − instrument's|, dB, sorted
    std::vector<double> m_ReflectanceDifferences;    // |ours − instrument's|, dB, sorted

    int Found() const;
    /// Median of m_LossDifferences; 0 when there is none.
    double MedianLossDifference() const;
};

/// The matching tolerance in samples: one pulse length (pulse ns × 0.1 m), at least 10 samples.
int CompareTolerance(int pulseWidthNs, double sampleSpacing);

/// Compares our table of wave w (ours) with the instrument's (instrument, as the file gave it;
/// both stores hold the same trace). Each instrument event, in order, takes our nearest event not
/// yet taken within the tolerance. Events within the tolerance of the front panel (or before it)
/// are left out on both sides: the front reflection is no event to find. The loss differences are
/// those of pairs where neither side is reflective and neither is the last event of its table
/// (a last event's loss is 0 by rule). The reflectance differences are those of pairs where both
/// sides are reflective and carry a measured reflectance (below 0 dB), the fibre end included.
EventComparison CompareEvents(const WaveStore& instrument, const WaveStore& ours, int w);

/// Median of values (sorted in place); 0 when empty.
double Median(std::vector<double>& values);

}  // namespace otdr
