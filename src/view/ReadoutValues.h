#pragma once

#include "view/LineFit.h"

#include <cstdint>
#include <span>

namespace otdr {

class Surface;
struct ViewState;
struct WaveStore;

/// What the plot shows about the section between marks A and B of the current wave; recomputed
/// on every repaint and kept for the report of the displayed wave.
struct ReadoutValues
{
    float m_fDistAB = 0;        // km
    float m_fDistA = 0;         // km
    float m_fDistB = 0;         // km
    double m_dLevelA = 0;       // dB
    double m_dLevelB = 0;       // dB
    double m_dLossAB = 0;       // dB
    double m_dAverageLoss = 0;  // dB/km
    double m_dEventLoss = 0;    // dB
    double m_dReturnLoss = 0;   // dB
    float m_fFitSlope = 0;      // last FitReadoutLine: 0.001 dB per metre
    float m_fFitIntercept = 0;  // last FitReadoutLine: 0.001 dB at sample 0
};

/// Least-squares line over samples s..e (either order) of the store's current wave, into
/// m_fFitSlope and m_fFitIntercept; both 0 when s = e or either lies past the trace.
void FitReadoutLine(const WaveStore& store, ReadoutValues& values, std::uint32_t s, std::uint32_t e);

/// The same line over a trace read from a file (16384 levels, dx metres per sample).
LineFit FitReadoutLine(std::span<const std::uint16_t> trace, std::uint32_t s, std::uint32_t e, double dx);

/// Level (0.001 dB) at the very start of the fibre, where the launch pulse covers the data
/// points: from the level before the last event, the noise and the peak of the trace.
std::uint16_t EstimateStartLevel(std::span<const std::uint16_t> data,
                                 int wavelengthNm,
                                 int eventCount,
                                 std::span<const std::uint16_t> eventSamples,
                                 std::span<const float> eventTotalLoss,
                                 double dx);

/// Return loss (dB) of the reflection at sample b over the backscatter at sample a of the current
/// wave; 0 unless a < b. A pulse width of 0 in the store is set to 1.
double ComputeReturnLoss(WaveStore& store, std::uint32_t b, std::uint32_t a);

/// The same for a trace read from a file, with its wavelength and pulse width.
double ComputeReturnLoss(
    std::span<const std::uint16_t> trace, int wavelengthNm, int pulseWidthNs, std::uint32_t b, std::uint32_t a);

/// Recomputes every read-out value from the marks and the current wave.
void ComputeReadoutValues(WaveStore& store, const ViewState& view, ReadoutValues& values);

/// Draws the read-out line above the grid and the active mark, swatch and wave number below it.
void DrawReadouts(Surface& surface, const WaveStore& store, const ViewState& view, const ReadoutValues& values);

}  // namespace otdr
