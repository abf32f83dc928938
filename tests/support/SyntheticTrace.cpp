#include "support/SyntheticTrace.h"

#include "store/Units.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace otdr::test {

namespace {

// Backscatter coefficient of the reflectance formula (dB for 1 ns).
double BackscatterCoefficient(int wavelengthIndex)
{
    return wavelengthIndex == 1 ? 81.7 : 80.3;
}

double ToLinear(double db)
{
    return std::pow(10.0, db / 5.0);  // one-way dB: 5 log10 of the detected power
}

}  // namespace

const char* SynthKindName(SynthKind kind)
{
    switch (kind) {
    case SynthKind::Loss:
        return "loss";
    case SynthKind::Gain:
        return "gain";
    case SynthKind::Reflection:
        return "reflection";
    case SynthKind::End:
        return "end";
    }
    return "?";
}

double ReflectionHeightDb(double reflectanceDb, int pulseNs, int wavelengthIndex)
{
    const double ratio =
        std::pow(10.0, (reflectanceDb + BackscatterCoefficient(wavelengthIndex) - 10.0 * std::log10(pulseNs)) / 10.0);
    return 5.0 * std::log10(1.0 + ratio);
}

SyntheticTrace MakeSyntheticTrace(const TraceDescription& desc)
{
    SyntheticTrace out;
    const double sp = desc.spacingM > 0 ? desc.spacingM : SampleSpacingFromRange(desc.rangeIndex, desc.groupIndex);
    out.spacing = sp;
    out.pulseSamples = desc.pulseNs * 0.1 / sp;
    const int box = std::max(1, static_cast<int>(std::lround(out.pulseSamples)));

    // All events with their positions, launch and receive connectors included.
    std::vector<SynthEvent> events = desc.events;
    double endKm = 0;
    for (const auto& e : events) {
        if (e.kind == SynthKind::End)
            endKm = e.km;
    }
    if (desc.launchKm > 0)
        events.push_back({SynthKind::Reflection, desc.launchKm, 0.3, -45});
    if (desc.receiveKm > 0 && endKm > desc.receiveKm)
        events.push_back({SynthKind::Reflection, endKm - desc.receiveKm, 0.3, -45});
    std::sort(events.begin(), events.end(), [](const SynthEvent& a, const SynthEvent& b) { return a.km < b.km; });

    auto toSample = [&](double km) { return static_cast<int>(std::lround(km * 1000.0 / sp)); };

    // Ideal backscatter level in dB per sample (before the pulse smears it), -inf after the end.
    std::vector<double> levelDb(TraceLength, 0.0);
    std::vector<bool> alive(TraceLength, true);
    {
        double stepSum = 0;
        std::size_t next = 0;
        for (int x = 0; x < TraceLength; ++x) {
            while (next < events.size() && toSample(events[next].km) <= x) {
                const auto& e = events[next];
                if (e.kind == SynthKind::Gain)
                    stepSum -= e.lossDb;
                else if (e.kind != SynthKind::End)
                    stepSum += e.lossDb;
                ++next;
            }
            // The backscatter coefficient of real fibre varies slowly along it (the core's
            // diameter and index from the draw): the level undulates about its straight line.
            const double undulation =
                desc.undulationDb
                * std::sin(2.0 * std::numbers::pi * x * sp / 1000.0 / desc.undulationKm + desc.undulationPhase);
            levelDb[static_cast<std::size_t>(x)] =
                desc.startLevelDb - desc.attenuationDbKm * x * sp / 1000.0 - stepSum + undulation;
            alive[static_cast<std::size_t>(x)] = endKm <= 0 || x < toSample(endKm);
        }
    }
    std::vector<double> bs(TraceLength, 0.0);
    for (int x = 0; x < TraceLength; ++x)
        bs[static_cast<std::size_t>(x)] =
            alive[static_cast<std::size_t>(x)] ? ToLinear(levelDb[static_cast<std::size_t>(x)]) : 0.0;

    // The pulse smears the backscatter: the signal at x gathers the fibre over the pulse length
    // before it.
    std::vector<double> prefix(TraceLength + 1, 0.0);
    for (int x = 0; x < TraceLength; ++x)
        prefix[static_cast<std::size_t>(x + 1)] = prefix[static_cast<std::size_t>(x)] + bs[static_cast<std::size_t>(x)];
    std::vector<double> sig(TraceLength, 0.0);
    for (int x = 0; x < TraceLength; ++x) {
        const int a = x - box + 1;
        double s = prefix[static_cast<std::size_t>(x + 1)] - prefix[static_cast<std::size_t>(std::max(a, 0))];
        if (a < 0)
            s += -a * bs[0];  // the fibre does not start before the front panel: hold its level
        sig[static_cast<std::size_t>(x)] = s / box;
    }
    std::vector<double> noFront = sig;

    // Reflections: a pulse-wide box whose height over the backscatter before it follows the
    // reflectance and the pulse width.
    auto addReflection = [&](int at, double reflectanceDb, double scale, bool front) {
        if (reflectanceDb <= -100 || at < 0 || at >= TraceLength)
            return;
        const double ratio = std::pow(
            10.0,
            (reflectanceDb + BackscatterCoefficient(desc.wavelengthIndex) - 10.0 * std::log10(desc.pulseNs)) / 10.0);
        const double base = bs[static_cast<std::size_t>(std::max(at - 1, 0))];
        for (int x = at; x < std::min(at + box, TraceLength); ++x) {
            sig[static_cast<std::size_t>(x)] += ratio * base * scale;
            if (!front)
                noFront[static_cast<std::size_t>(x)] += ratio * base * scale;
        }
    };
    addReflection(0, desc.frontReflectanceDb, 1.0, true);
    for (const auto& e : events) {
        if (e.kind == SynthKind::Reflection || e.kind == SynthKind::End)
            addReflection(toSample(e.km), e.reflectanceDb, 1.0, false);
    }
    const double floorPower = ToLinear(desc.floorDb);
    if (desc.ghostAboveFloorDb > 0 && endKm > 0) {
        // A ghost: the end reflection echoed once more through the fibre, at twice its distance,
        // without any backscatter of its own.
        const int g = 2 * toSample(endKm);
        if (g + box < TraceLength) {
            out.ghostPosition = g;
            const double height = (ToLinear(desc.ghostAboveFloorDb) - 1.0) * floorPower;
            for (int x = g; x < g + box; ++x) {
                sig[static_cast<std::size_t>(x)] += height;
                noFront[static_cast<std::size_t>(x)] += height;
            }
        }
    }

    // The receiver's bandwidth rounds every edge: a first-order response of a tenth of the pulse
    // (at least half a sample, at most five).
    const double tau = desc.receiverTauSamples > 0 ? desc.receiverTauSamples : std::clamp(box * 0.1, 0.5, 5.0);
    const double alpha = 1.0 - std::exp(-1.0 / tau);
    for (auto* v : {&sig, &noFront}) {
        double y = (*v)[0];
        for (auto& s : *v) {
            y += alpha * (s - y);
            s = y;
        }
    }

    // Detector noise in linear power around the floor, then the saturation of the receiver.
    std::mt19937 rng(desc.seed);
    std::normal_distribution<double> gauss(0.0, desc.floorNoise * floorPower);
    std::normal_distribution<double> fading(0.0, desc.fibreNoiseDb * std::log(10.0) / 5.0);
    const double saturation = desc.saturationDb > 0 ? desc.saturationDb : desc.startLevelDb + 12.0;
    for (int x = 0; x < TraceLength; ++x) {
        double p = sig[static_cast<std::size_t>(x)] * std::exp(fading(rng)) + floorPower + gauss(rng);
        p = std::max(p, 0.02 * floorPower);
        double db = 5.0 * std::log10(p);
        db = std::min(db, saturation);
        out.levels[static_cast<std::size_t>(x)] =
            static_cast<std::uint16_t>(std::clamp(std::lround(db * 1000.0), 0L, 65535L));
    }

    // Some instruments smooth the recorded trace with a symmetric (triangular) window: every
    // edge then sets out that many samples before its place and its noise is averaged.
    if (desc.smoothingSamples > 0) {
        const int w = desc.smoothingSamples;
        const std::array<std::uint16_t, TraceLength> raw = out.levels;
        for (int x = 0; x < TraceLength; ++x) {
            double sum = 0;
            double weights = 0;
            for (int k = -w; k <= w; ++k) {
                const int at = std::clamp(x + k, 0, TraceLength - 1);
                const double weight = w + 1 - std::abs(k);
                sum += weight * raw[static_cast<std::size_t>(at)];
                weights += weight;
            }
            out.levels[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(std::lround(sum / weights));
        }
    }

    // Where the front reflection has died away: the noiseless level within 0.05 dB of the level
    // without it.
    out.deadZoneEnd = TraceLength;
    for (int x = 1; x < TraceLength; ++x) {
        const double withFront = 5.0 * std::log10(sig[static_cast<std::size_t>(x)] + floorPower);
        const double without = 5.0 * std::log10(noFront[static_cast<std::size_t>(x)] + floorPower);
        if (withFront - without < 0.05) {
            out.deadZoneEnd = x;
            break;
        }
    }

    for (const auto& e : events) {
        TrueEvent t;
        t.position = toSample(e.km);
        t.kind = e.kind;
        t.lossDb = e.kind == SynthKind::Gain ? -e.lossDb : e.lossDb;
        t.reflectanceDb = e.reflectanceDb;
        t.levelAboveFloorDb =
            levelDb[static_cast<std::size_t>(std::clamp(t.position - 1, 0, TraceLength - 1))] - desc.floorDb;
        if (e.kind == SynthKind::End)
            out.endPosition = t.position;
        out.events.push_back(t);
    }
    return out;
}

void LoadIntoStore(const TraceDescription& desc, const SyntheticTrace& trace, WaveStore& store, TestHeader& header)
{
    store.m_nWaveCount = 1;
    store.m_nCurWave = 0;
    store.m_nCurWavelengthIndex = static_cast<std::uint16_t>(desc.wavelengthIndex);
    store.m_nWaveWavelengthIndex[0] = static_cast<std::int16_t>(desc.wavelengthIndex);
    store.m_fGroupIndex[static_cast<std::size_t>(desc.wavelengthIndex)] = static_cast<float>(desc.groupIndex);
    store.m_nRangeIndex = static_cast<std::uint16_t>(desc.rangeIndex);
    store.m_nPulseWidth = static_cast<std::uint16_t>(desc.pulseNs);
    store.m_dSampleSpacing = trace.spacing;
    store.m_pSamples[0] = trace.levels;
    store.m_nEventCount[0] = 0;
    store.m_nLaunchFiberTime[0] = 0;
    store.m_nReceiveFiberTime[0] = 0;
    header = TestHeader{};
    header.m_nWaveCount = 1;
    header.m_nWavelengthIndex[0] = static_cast<std::uint16_t>(desc.wavelengthIndex);
    header.m_nRangeIndex = static_cast<std::uint16_t>(desc.rangeIndex);
    header.m_dSampleSpacing[0] = trace.spacing;
}

}  // namespace otdr::test
