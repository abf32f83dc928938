/*
 * Pairs two event tables of one wave greedily in a single pass over the instrument's events,
 * marking each of ours as taken once used. Matched pairs feed the loss and reflectance
 * differences, and what stays untaken ends up as extras. The summary methods work from that
 * finished result.
 */
#include "analysis/CompareEvents.h"

#include "store/Tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace otdr {

namespace {

std::size_t Ix(int i)
{
    return static_cast<std::size_t>(i);
}

}  // namespace

int EventComparison::Found() const
{
    return static_cast<int>(std::count_if(
        m_Instrument.begin(), m_Instrument.end(), [](const InstrumentEventMatch& m) { return m.m_nOurs >= 0; }));
}

double EventComparison::MedianLossDifference() const
{
    // Median sorts its argument, so a copy keeps this method const.
    std::vector<double> v = m_LossDifferences;
    return Median(v);
}

double Median(std::vector<double>& values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // For 1, 2, 4, 9 the index is 2 and the result (2 + 4) / 2 = 3.
    const std::size_t m = values.size() / 2;
    return values.size() % 2 != 0 ? values[m] : (values[m - 1] + values[m]) / 2;
}

int CompareTolerance(int pulseWidthNs, double sampleSpacing)
{
    const double pulseMetres = pulseWidthNs * 0.1;
    const double samples = sampleSpacing > 0 ? pulseMetres / sampleSpacing : 0;
    // 1000 ns at 0.5 m per sample gives 100 m, so 200 samples; 100 ns at 2 m gives 5, raised to
    // 10. A spacing of zero or less also ends at 10.
    return std::max(10, static_cast<int>(std::lround(samples)));
}

EventComparison CompareEvents(const WaveStore& instrument, const WaveStore& ours, int w)
{
    EventComparison c;
    const auto wi = Ix(w);
    c.m_nTolerance = CompareTolerance(ours.m_nPulseWidth, ours.m_dSampleSpacing);
    c.m_nFrontPanel = static_cast<int>(std::lround(std::max(0.0, ours.m_dFrontPanelSample[wi])));
    const int ni = std::min<int>(instrument.m_nEventCount[wi], MaxEvents);
    const int no = std::min<int>(ours.m_nEventCount[wi], MaxEvents);
    // Strictly beyond the tolerance: with the panel at 100 and a tolerance of 10, 110 is left out
    // and 111 counts.
    auto counted = [&](int position) { return position - c.m_nFrontPanel > c.m_nTolerance; };

    std::vector<bool> taken(Ix(no), false);
    for (int i = 0; i < ni; ++i) {
        const int p = instrument.m_nEventIndex[wi][Ix(i)];
        if (!counted(p))
            continue;
        InstrumentEventMatch m{i, -1};
        // Starting one above the tolerance lets the strict comparison below accept a distance
        // equal to it; on a tie the lower index wins.
        int bestDistance = c.m_nTolerance + 1;
        for (int k = 0; k < no; ++k) {
            const int q = ours.m_nEventIndex[wi][Ix(k)];
            const int d = std::abs(q - p);
            if (!taken[Ix(k)] && counted(q) && d < bestDistance) {
                bestDistance = d;
                m.m_nOurs = k;
            }
        }
        if (m.m_nOurs >= 0) {
            const int k = m.m_nOurs;
            // A taken event is never given back: with ours at 507 only, an instrument event at 500
            // takes it and a closer one at 508 stays unmatched.
            taken[Ix(k)] = true;
            const bool nonReflective =
                instrument.m_nEventType[wi][Ix(i)] != Reflective && ours.m_nEventType[wi][Ix(k)] != Reflective;
            const double ri = instrument.m_fEventReflectance[wi][Ix(i)];
            const double ro = ours.m_fEventReflectance[wi][Ix(k)];
            const bool bothReflective =
                instrument.m_nEventType[wi][Ix(i)] == Reflective && ours.m_nEventType[wi][Ix(k)] == Reflective;
            if (bothReflective && std::isfinite(ri) && std::isfinite(ro) && ri < 0 && ro < 0)
                c.m_ReflectanceDifferences.push_back(std::fabs(ro - ri));
            if (nonReflective && i + 1 < ni && k + 1 < no) {
                c.m_LossDifferences.push_back(std::fabs(static_cast<double>(ours.m_fEventLoss[wi][Ix(k)])
                                                        - static_cast<double>(instrument.m_fEventLoss[wi][Ix(i)])));
            }
        }
        // Unmatched events are stored too, with −1, which Found() skips.
        c.m_Instrument.push_back(m);
    }
    for (int k = 0; k < no; ++k) {
        if (!taken[Ix(k)] && counted(ours.m_nEventIndex[wi][Ix(k)]))
            c.m_Extra.push_back(k);
    }
    // Sorting drops the pair order, so these entries no longer line up with m_Instrument.
    std::sort(c.m_LossDifferences.begin(), c.m_LossDifferences.end());
    std::sort(c.m_ReflectanceDifferences.begin(), c.m_ReflectanceDifferences.end());
    return c;
}

}  // namespace otdr
