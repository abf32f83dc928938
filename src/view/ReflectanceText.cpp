#include "view/ReflectanceText.h"

#include "view/TextFormat.h"

#include <algorithm>
#include <cmath>

namespace otdr {

namespace {

// The strongest reflection a plain fibre end or connector gives (glass to air, about 3.5 %).
// A computed value above it comes from a height that no backscatter ratio explains.
constexpr float FresnelLimitDb = -14.7f;
// Within this of the trace's highest level, a peak is taken to reach the receiver's top.
constexpr int TopTolerance = 50;
// Samples within this of the peak count as one flat top; a clipped top is flat to the level step.
constexpr int FlatTolerance = 2;
// A top must rise at least this far above the trace before it to be a peak at all.
constexpr int MinimumRise = 500;

struct PeakFacts
{
    bool m_bAtTop = false;    // the peak holds the trace's highest level
    bool m_bClipped = false;  // ... and stays there for several samples
};

// One-way length of the pulse in samples (light covers about 0.1 m of fibre per ns there and back).
int PulseSamples(const ReflectancePeak& peak)
{
    if (!(peak.m_dSpacing > 0) || peak.m_nPulseWidthNs <= 0)
        return 0;
    const double samples = peak.m_nPulseWidthNs * 0.1 / peak.m_dSpacing;
    return static_cast<int>(std::min(samples, 4000.0));
}

PeakFacts ExaminePeak(const ReflectancePeak& peak)
{
    const auto& t = peak.m_Trace;
    const int n = static_cast<int>(t.size());
    if (n == 0 || peak.m_nSample < 0 || peak.m_nSample >= n)
        return {};
    const int pulse = PulseSamples(peak);
    // The analysis places a reflective event at the foot of its rise; the top follows within
    // about a pulse length, later for the slow rise of a long pulse.
    const int from = std::max(0, peak.m_nSample - 2);
    const int to = std::min(n - 1, peak.m_nSample + 2 * pulse + 8);
    const auto top = std::max_element(t.begin() + from, t.begin() + to + 1);
    const int k = static_cast<int>(top - t.begin());
    const int m = *top;
    const int low = *std::min_element(t.begin() + std::max(0, from - pulse), top + 1);
    if (m - low < MinimumRise)
        return {};
    const int highest = *std::max_element(t.begin(), t.end());
    PeakFacts facts;
    facts.m_bAtTop = m >= highest - TopTolerance;
    int first = k;
    while (first > 0 && t[first - 1] + FlatTolerance >= m)
        --first;
    int last = k;
    while (last + 1 < n && t[last + 1] + FlatTolerance >= m)
        ++last;
    // A long pulse has a broad natural top; flat for an eighth of it, it is clipped.
    const int flatNeeded = std::max(4, pulse / 8);
    facts.m_bClipped = facts.m_bAtTop && last - first + 1 >= flatNeeded;
    return facts;
}

}  // namespace

ReflectanceShown JudgeReflectance(const ReflectancePeak& peak, float reflectance)
{
    if (!(reflectance > -100 && reflectance <= 100))
        return ReflectanceShown::Plain;
    // Only a file can hold a positive value; the analysis stops at 0 dB.
    if (reflectance > 0)
        return ReflectanceShown::Positive;
    const bool beyondReflection = reflectance > FresnelLimitDb;
    if (reflectance == 0 && !peak.m_bReflective)
        return ReflectanceShown::Plain;
    const PeakFacts facts = ExaminePeak(peak);
    if (facts.m_bClipped)
        return beyondReflection ? ReflectanceShown::Saturated : ReflectanceShown::LowerBound;
    // A peak at the receiver's top read as stronger than any reflection (the 0 dB clamp among
    // them) is a saturated front or end whose top is not flat.
    if (facts.m_bAtTop && beyondReflection && peak.m_bReflective)
        return ReflectanceShown::Saturated;
    return ReflectanceShown::Plain;
}

std::optional<std::string> QualifiedReflectanceText(const ReflectancePeak& peak, float reflectance)
{
    const auto r = static_cast<double>(reflectance);
    switch (JudgeReflectance(peak, reflectance)) {
    case ReflectanceShown::Positive:
        // No passive reflection returns more than it receives: shown as stated, with " !" so
        // that it does not pass for a measured value.
        return StrPrintf("%.3f !", r);
    case ReflectanceShown::LowerBound:
        return StrPrintf("> %.3f", r);
    case ReflectanceShown::Saturated:
        return std::string("saturated");
    case ReflectanceShown::Plain:
        break;
    }
    return std::nullopt;
}

}  // namespace otdr
