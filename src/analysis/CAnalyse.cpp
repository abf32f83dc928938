#include "analysis/CAnalyse.h"

#include "analysis/Index.h"
#include "analysis/LeastSquares.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace otdr {

double TypicalAttenuationOf(int wavelengthIndex)
{
    if (wavelengthIndex < 0 || wavelengthIndex >= WavelengthCount)
        wavelengthIndex = 1;
    return TypicalAttenuation[static_cast<std::size_t>(wavelengthIndex)];
}

int PulseSamples(int pulseWidthNs, double spacing)
{
    if (spacing <= 0)
        spacing = 1.0;
    const double w = pulseWidthNs * 0.1 / spacing + 0.5;
    return w > 16384.0 ? 16384 : static_cast<int>(w);
}

void StageWriter::Stage(std::string_view stage, const EventList& list, int offset)
{
    char name[40];
    std::snprintf(name, sizeof name, "  %-28.*s", static_cast<int>(stage.size()), stage.data());
    m_Out << name;
    for (const EventEntry& e : list) {
        m_Out << ' ' << e.position + offset;
        if (e.reflective)
            m_Out << 'R';
        if (e.origin == EventOrigin::Forced)
            m_Out << 'F';
    }
    m_Out << '\n';
}

int CAnalyse::PulseLength() const
{
    return std::max(3, PulseSamples(m_nPulseWidth, m_dSampleSpacing > 0 ? m_dSampleSpacing : 1.0));
}

CAnalyse::CAnalyse(HeapToken) {}

CAnalyse::~CAnalyse() = default;

std::unique_ptr<CAnalyse> CAnalyse::Create()
{
    return std::make_unique<CAnalyse>(HeapToken{});
}

namespace {

// Truncated mean of count levels starting at from.
int BlockMean(const std::uint16_t* t, int from, int count)
{
    std::int64_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum += t[from + i];
    return static_cast<int>(sum / count);
}

}  // namespace

void CAnalyse::SumLevels()
{
    // Running sums for means and line fits anywhere on the trace.
    using analysis::Ix;
    m_SumLevels[0] = 0;
    m_SumMoments[0] = 0;
    for (int i = 0; i < TraceLength; ++i) {
        m_SumLevels[Ix(i + 1)] = m_SumLevels[Ix(i)] + m_Trace[Ix(i)];
        m_SumMoments[Ix(i + 1)] = m_SumMoments[Ix(i)] + static_cast<double>(i) * m_Trace[Ix(i)];
    }
}

void CAnalyse::PrepareTrace(const std::uint16_t* levels)
{
    std::copy(levels, levels + TraceLength, m_Trace.begin());
    std::copy(levels, levels + TraceLength, m_TraceCopy.begin());
    SumLevels();
    if (m_dSampleSpacing <= 0)
        m_dSampleSpacing = 1.0;

    m_EventList.Clear();
    m_StartEdges.Clear();

    m_nTraceMax = *std::max_element(m_Trace.begin(), m_Trace.begin() + 16000);

    // Smoothed levels: 9-sample means, the centre clamped to 5..16350.
    m_Work[0] = m_Trace[0];
    for (int i = 1; i < TraceLength; ++i) {
        const int c = std::clamp(i, 5, 16350);
        m_Work[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(BlockMean(m_TraceCopy.data(), c - 4, 9));
    }

    // Last sample that stands clearly above the far-end mean. The smoothed and raw levels are
    // read as signed 16-bit values, as the instrument's firmware does.
    std::int64_t farSum = 0;
    for (int i = 15301; i <= 16000; ++i)
        farSum += static_cast<std::int16_t>(m_Work[static_cast<std::size_t>(i)]);
    const int farMean = static_cast<int>(farSum / 700);
    const int endThreshold = m_nRangeIndex < 8 ? 6500 : 3000;
    int i = 16000;
    while (i > 20 && static_cast<std::int16_t>(m_Trace[static_cast<std::size_t>(i)]) - farMean <= endThreshold)
        --i;
    // A fibre that runs on past the range (the scan found fibre in the far blocks) is searched
    // to the end of the trace: its far mean is no floor to stand above.
    m_nEndSearch = static_cast<std::uint16_t>(m_bBeyondRange ? 16000 : i);

    // Noise maximum, lowered to the quieter of two earlier block maxima when they lie below it.
    int nm = *std::max_element(m_Trace.begin() + 15600, m_Trace.begin() + ScanLimit);
    int t1 = 0;
    int t2 = 0;
    for (int g = 0; g < 260; ++g) {
        t1 = std::max(t1, BlockMean(m_Trace.data(), 12982 + 5 * g, 5));
        t2 = std::max(t2, BlockMean(m_Trace.data(), 14298 + 5 * g, 5));
    }
    if (t1 < nm || t2 < nm)
        nm = std::min(t1, t2);

    int noiseStart = 15500;
    for (int k = 100; k < 15500; ++k) {
        if (BlockMean(m_Trace.data(), k - 4, 9) <= nm) {
            noiseStart = k;
            break;
        }
    }
    m_nNoiseStart = static_cast<std::uint16_t>(noiseStart);

    m_nNoiseMax = *std::max_element(m_Trace.begin() + 15600, m_Trace.begin() + ScanLimit);

    const double farThreshold = 1.3 * m_nNoiseMax;
    int count = 0;
    int k = 15700;
    for (; k > 100; --k) {
        if (m_Trace[static_cast<std::size_t>(k)] > farThreshold && ++count == 5)
            break;
    }
    m_nFarEnd = static_cast<std::uint16_t>((count == 5 ? k : 100) + 5);

    // Steep rises near the start: only short ranges with short pulses show them separately.
    if (m_nRangeIndex <= 2 && m_nPulseWidth <= 10) {
        const int limit = std::min(150, static_cast<int>(m_nNoiseStart));
        if (limit > 20) {
            int rises = 0;
            int l = 20;
            while (l < limit) {
                const int a = m_Trace[static_cast<std::size_t>(l)];
                const int b = m_Trace[static_cast<std::size_t>(l + 1)];
                if (b <= a) {
                    rises = 0;
                    ++l;
                    continue;
                }
                const int d = b - a;
                if ((d > 200 && b < 6000) || (d > 100 && b >= 6000))
                    ++rises;
                if (rises >= 5) {
                    if (l - 3 > 12 && (a > 6000 || b > 6000) && m_StartEdges.PushBack({.position = l - 3}))
                        rises = 0;
                    l += 21;
                } else {
                    ++l;
                }
            }
        }
    }

    BuildDiffArray();
    FindEvents();
}

void CAnalyse::BuildDiffArray()
{
    m_Work.fill(0);
    m_Diff.fill(0);
    const std::uint16_t* t = m_TraceCopy.data();
    for (int j = 1; j <= 15999; ++j)
        m_Diff[static_cast<std::size_t>(j)] = BlockMean(t, j, 10) - BlockMean(t, j + 80, 10);
}

void CAnalyse::EstimateDiffNoise()
{
    std::array<std::int32_t, 10> medians{};
    std::array<std::int32_t, 300> block{};
    for (int b = 0; b < 10; ++b) {
        std::copy_n(m_Diff.begin() + 1001 + 300 * b, 300, block.begin());
        std::sort(block.begin(), block.end());
        medians[static_cast<std::size_t>(b)] = block[149];
    }
    std::sort(medians.begin(), medians.end());
    m_nDiffNoise = medians[3];
}

std::uint16_t CAnalyse::Median100(const std::uint16_t* samples)
{
    std::array<std::uint16_t, 100> v{};
    std::copy_n(samples, 100, v.begin());
    for (int i = 0; i <= 50; ++i) {
        for (int j = i + 1; j < 100; ++j) {
            if (v[static_cast<std::size_t>(j)] < v[static_cast<std::size_t>(i)])
                std::swap(v[static_cast<std::size_t>(j)], v[static_cast<std::size_t>(i)]);
        }
    }
    return v[50];
}

void CAnalyse::FitLine(int i1, int i2)
{
    if (m_dSampleSpacing == 0)
        m_dSampleSpacing = 1.0;
    const LeastSquaresLine fit = FitLeastSquares(m_Trace, i1, i2, m_dSampleSpacing);
    m_fLsaSlope = fit.m_fSlope;
    m_fLsaOffset = fit.m_fOffset;
}

int CAnalyse::EstimateNoiseFloor(int& floor) const
{
    const int b0 = BlockMean(m_Trace.data(), 15381, 1000);
    const int b1 = BlockMean(m_Trace.data(), 14381, 1000);
    const int b2 = BlockMean(m_Trace.data(), 13381, 1000);
    floor = b0;
    int s = 15380;
    // The farther block is kept on ties: a nearer one must be strictly quieter.
    if (b1 < floor) {
        floor = b1;
        s = 14380;
    }
    if (b2 < floor) {
        floor = b2;
        s = 13380;
    }
    std::int64_t dev = 0;
    for (int k = s; k < s + 1000; ++k)
        dev += std::abs(static_cast<int>(m_Trace[static_cast<std::size_t>(k)]) - floor);
    return static_cast<int>(dev / 1000);
}

int CAnalyse::LevelBefore(int position, int cap) const
{
    if (position < 80 || position > 16200)
        return cap;
    const int m0 = BlockMean(m_Trace.data(), position - 19, 20);
    const int m1 = BlockMean(m_Trace.data(), position - 39, 20);
    const int m2 = BlockMean(m_Trace.data(), position - 59, 20);
    if (m0 >= cap || m1 >= cap || m2 >= cap)
        return cap;
    return std::max({m0, m1, m2});
}

int CAnalyse::ShiftToInstrumentLevels(const std::uint16_t* levels)
{
    // The floor as the analysis itself estimates it: the quietest of three far 1000-sample
    // blocks. The instrument's own traces put it at 2..6 dB; another maker's trace is moved as a
    // whole so that its floor sits at 4 dB, the middle of that window. A constant shift changes
    // no loss, reflectance or attenuation, only the absolute levels the thresholds compare with.
    int floor = 65535;
    for (int start : {15381, 14381, 13381})
        floor = std::min(floor, BlockMean(levels, start, 1000));
    int shift = 0;
    if (floor < 2000 || floor > 6000)
        shift = 4000 - floor;
    for (int i = 0; i < TraceLength; ++i)
        m_ShiftedLevels[static_cast<std::size_t>(i)] =
            static_cast<std::uint16_t>(std::clamp(levels[i] + shift, 0, 65535));
    m_nLevelShift = shift;
    return shift;
}

}  // namespace otdr
