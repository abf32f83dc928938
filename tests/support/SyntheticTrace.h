#pragma once

#include "store/Tables.h"
#include "store/TestHeader.h"
#include "store/WaveStore.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace otdr::test {

/// Kind of a true event of a synthetic trace.
enum class SynthKind
{
    Loss,        // non-reflective step down (splice, bend)
    Gain,        // non-reflective step up (fibres of different backscatter)
    Reflection,  // connector or mechanical splice: a pulse-wide peak and a loss
    End,         // the fibre end: reflective when reflectanceDb > -100, else the level falls to noise
};

struct SynthEvent
{
    SynthKind kind = SynthKind::Loss;
    double km = 0;                // distance from the front panel
    double lossDb = 0;            // positive = loss; a Gain takes its size as a positive number
    double reflectanceDb = -100;  // Reflection and End; -100 and below = no reflection
};

/// Description of one synthetic trace: test conditions, the fibre, its events and the receiver.
struct TraceDescription
{
    std::string name;
    int rangeIndex = 5;
    int pulseNs = 1000;
    int wavelengthIndex = 6;
    double groupIndex = 1.468;
    double spacingM = 0;            // metres per sample; 0 = from the range index and group index
    double startLevelDb = 40;       // backscatter level at the front panel
    double attenuationDbKm = 0.19;  // fibre attenuation
    std::vector<SynthEvent> events;
    double launchKm = 0;   // > 0: a launch fibre ending in a connector (-45 dB, 0.3 dB) there
    double receiveKm = 0;  // > 0: a receive fibre starting with such a connector that far before the end
    double frontReflectanceDb = -35;
    double floorDb = 4;             // noise floor level (where the signal-to-noise ratio is 1)
    double floorNoise = 0.3;        // standard deviation of the detector noise, relative to the floor power
    double fibreNoiseDb = 0.003;    // residual noise of the averaged backscatter (Rayleigh fading), dB rms
    double undulationDb = 0;        // slow undulation of the backscatter along the fibre: its amplitude
    double undulationKm = 2;        // and its period
    double undulationPhase = 0;     // radians at the front panel
    int smoothingSamples = 0;       // > 0: the instrument smooths the recorded levels (symmetric, this half-width)
    double saturationDb = 0;        // receiver saturation level; 0 = start level + 12 dB
    double ghostAboveFloorDb = 0;   // > 0: a ghost of the end reflection at twice its distance
    float endThresholdDb = 10;      // the end threshold the analysis runs with
    double receiverTauSamples = 0;  // receiver response time; 0 = a tenth of the pulse (0.5..5 samples)
    unsigned seed = 1;
};

/// A true event at its sample position.
struct TrueEvent
{
    int position = 0;
    SynthKind kind = SynthKind::Loss;
    double lossDb = 0;
    double reflectanceDb = -100;
    double levelAboveFloorDb = 0;  // backscatter level just before the event, above the floor
};

struct SyntheticTrace
{
    std::array<std::uint16_t, TraceLength> levels{};
    std::vector<TrueEvent> events;  // in position order, the end last
    double spacing = 1;             // metres per sample
    double pulseSamples = 1;        // pulse length in samples
    int deadZoneEnd = 0;            // first sample where the front reflection has died away
    int endPosition = 0;            // sample of the fibre end
    int ghostPosition = -1;         // sample of the ghost, -1 when there is none
};

/// Builds 16384 levels in the store's representation (0.001 dB, larger = stronger) from the
/// description: backscatter falling linearly in dB along the fibre, each loss smeared over the
/// pulse length, each reflection a pulse-wide peak whose height follows the reflectance and
/// the pulse width, the receiver's saturation, and detector noise added in linear power.
SyntheticTrace MakeSyntheticTrace(const TraceDescription& desc);

/// A word for the kind, in test messages.
const char* SynthKindName(SynthKind kind);

/// Peak height in dB above the backscatter of a reflection of reflectance R (dB) measured with
/// a pulse of pw ns, for the backscatter coefficient of the wavelength index.
double ReflectionHeightDb(double reflectanceDb, int pulseNs, int wavelengthIndex);

/// Puts the trace into the store as the one loaded wave, as a SOR load of it would: its
/// levels, conditions and group index, and its spacing recorded in header. The event table is
/// empty and the thresholds keep their start-up values.
void LoadIntoStore(const TraceDescription& desc, const SyntheticTrace& trace, WaveStore& store, TestHeader& header);

}  // namespace otdr::test
