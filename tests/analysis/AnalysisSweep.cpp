// The whole analysis over many random synthetic traces: how many of their true events the event
// table holds (within max(10 samples, a pulse)), which reported events match none, and which
// found events' losses are more than 0.05 dB off (where they stand 15 dB or more above the
// floor). A measurement for developers, not a test: it prints each trace that fails and the
// totals per kind of event and per pulse width.
//
//   analysis_sweep [--slow] [--rippled] [--undulating] [--splitter] [--long] [COUNT [SEED [INDEX]]]
//
// COUNT traces (300) from SEED (1); with INDEX, only that trace, with its description, its true
// events and the table, and its levels written to analysis-sweep-trace.txt (sample, level); the
// event list after each stage of the analysis comes first.
// --slow: a receiver whose response lasts half a pulse (transitions drawn out, as some
// instruments' are); --rippled: backscatter that fluctuates ten times as much (0.03 dB);
// --undulating: backscatter whose level undulates by 0.02 dB along the fibre, over a period of
// 1-4 km (as real fibre's does); --splitter: one event of each link a splitter's loss of 3-17 dB
// (as on a passive optical network); --long: the longest ranges under 10 and 20 us only.
//
// Each trace: a range index from 2 to 8 with a pulse width the instrument uses there, 1310 or
// 1550 nm, a start level within 3 dB of the usual for the pulse, a fibre of 45-75 % of the range,
// two to six events (losses of 0.1-1 dB, gains of 0.1-0.4 dB, connectors of 0.1-0.6 dB at -55 to
// -35 dB) at least six pulses and 80 samples apart, and an end with or without a reflection.
// Events less than 8 dB above the noise floor are not counted (the end neither), nor the table's
// rows past them.

#include "analysis/AnalyseCurrentWave.h"
#include "analysis/CAnalyse.h"
#include "platform/MessageSink.h"
#include "store/Units.h"
#include "support/SyntheticTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace otdr::test {
namespace {

struct Tally
{
    int truth = 0;
    int found = 0;
    int extra = 0;
    int wrongType = 0;
    int measured = 0;   // losses compared (found, 15 dB or more above the floor)
    int lossOff = 0;    // of them, measured more than 0.05 dB off
    int placedOff = 0;  // found, but more than a quarter of a pulse (and 3 samples) from the true place
};

// The table's type for a true event: 0 non-reflective, 1 gain, 2 reflective; -1 when either
// will do (a flat end, a connector whose peak stands less than half a dB above the fibre under
// a long pulse).
int ExpectedType(const TrueEvent& e, const TraceDescription& desc)
{
    switch (e.kind) {
    case SynthKind::Loss:
        return 0;
    case SynthKind::Gain:
        return 1;
    case SynthKind::Reflection:
        return ReflectionHeightDb(e.reflectanceDb, desc.pulseNs, desc.wavelengthIndex) >= 0.5 ? 2 : -1;
    case SynthKind::End:
        return e.reflectanceDb > -100 ? 2 : -1;
    }
    return -1;
}

// The kind, the two kinds of end told apart.
const char* KindName(const TrueEvent& e)
{
    if (e.kind == SynthKind::End)
        return e.reflectanceDb > -100 ? "reflective end" : "flat end";
    return SynthKindName(e.kind);
}

struct Variant
{
    bool slowReceiver = false;
    bool rippled = false;
    bool undulating = false;
    bool splitter = false;
    bool longPulse = false;
};

TraceDescription RandomTrace(unsigned seed, int index, const Variant& variant)
{
    static const std::vector<std::pair<int, std::vector<int>>> combos = {
        {2, {10, 30, 50}},
        {3, {30, 80, 160}},
        {4, {50, 160, 320}},
        {5, {80, 320, 500, 1000}},
        {6, {320, 800, 1000, 3000}},
        {7, {1000, 3000, 5000}},
        {8, {3000, 10000}},
    };
    static const std::vector<std::pair<int, std::vector<int>>> longCombos = {
        {8, {10000, 20000}},
        {9, {10000, 20000}},
    };
    std::mt19937 rng(seed * 100003u + static_cast<unsigned>(index));
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    const auto& drawn = variant.longPulse ? longCombos : combos;
    const auto& [range, pulses] = drawn[rng() % drawn.size()];
    TraceDescription s;
    s.rangeIndex = range;
    s.pulseNs = pulses[rng() % pulses.size()];
    s.wavelengthIndex = rng() % 2 ? 6 : 1;
    s.attenuationDbKm = s.wavelengthIndex == 1 ? 0.34 : 0.2;
    s.startLevelDb = 31.0 + 5.0 * std::log10(s.pulseNs / 5.0) + uniform(-3, 3);
    s.seed = seed * 7919u + static_cast<unsigned>(index);
    const double sp = SampleSpacingFromRange(range, s.groupIndex);
    if (variant.slowReceiver)
        s.receiverTauSamples = std::max(0.5, 0.5 * s.pulseNs * 0.1 / sp);
    if (variant.rippled)
        s.fibreNoiseDb = 0.03;
    if (variant.undulating) {
        // Drawn apart, so that the traces' events stay those of the other variants.
        std::mt19937 wave(s.seed);
        s.undulationDb = 0.02;
        s.undulationKm = std::uniform_real_distribution<double>(1.0, 4.0)(wave);
        s.undulationPhase = std::uniform_real_distribution<double>(0.0, 6.2832)(wave);
    }
    double fibreKm = uniform(0.45, 0.75) * 16000 * sp / 1000.0;
    // The longest ranges hold more fibre than the pulse reaches: the fibre loses 30 dB at most.
    if (variant.longPulse)
        fibreKm = std::min(fibreKm, 30.0 / s.attenuationDbKm);
    const double pulseKm = s.pulseNs * 0.1 / 1000.0;
    const double gap = std::max(6 * pulseKm, 80 * sp / 1000.0);
    const int count = 2 + static_cast<int>(rng() % 5);
    std::vector<double> places;
    for (int tries = 0; tries < 200 && static_cast<int>(places.size()) < count; ++tries) {
        const double x = uniform(std::max(0.08 * fibreKm, 3 * pulseKm + 0.2), fibreKm - gap);
        if (std::all_of(places.begin(), places.end(), [&](double y) { return std::fabs(x - y) > gap; }))
            places.push_back(x);
    }
    std::sort(places.begin(), places.end());
    for (const double x : places) {
        const unsigned kind = rng() % 5;
        if (kind <= 1)
            s.events.push_back({SynthKind::Loss, x, uniform(0.1, 1.0), -100});
        else if (kind == 2)
            s.events.push_back({SynthKind::Gain, x, uniform(0.1, 0.4), -100});
        else
            s.events.push_back({SynthKind::Reflection, x, uniform(0.1, 0.6), uniform(-55, -35)});
    }
    s.events.push_back({SynthKind::End, fibreKm, 0, rng() % 2 ? -14.0 - uniform(0, 30) : -100.0});
    if (variant.splitter && s.events.size() > 1) {
        // Drawn apart, as the undulation is: one event of the link becomes a splitter's loss.
        std::mt19937 split(s.seed + 1);
        const std::size_t at = split() % (s.events.size() - 1);
        s.events[at] = {
            SynthKind::Loss, s.events[at].km, std::uniform_real_distribution<double>(3.0, 17.0)(split), -100};
    }
    // Built with snprintf: GCC 12 warns falsely (-Wrestrict) on chains of string additions.
    char name[48];
    std::snprintf(name, sizeof name, "r%d pw%d wl%d", range, s.pulseNs, s.wavelengthIndex);
    s.name = name;
    return s;
}

}  // namespace
}  // namespace otdr::test

int main(int argc, char** argv)
{
    using namespace otdr;
    using namespace otdr::test;
    Variant variant;
    std::vector<int> numbers;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--slow")
            variant.slowReceiver = true;
        else if (arg == "--rippled")
            variant.rippled = true;
        else if (arg == "--undulating")
            variant.undulating = true;
        else if (arg == "--splitter")
            variant.splitter = true;
        else if (arg == "--long")
            variant.longPulse = true;
        else
            numbers.push_back(std::atoi(argv[a]));
    }
    const int count = numbers.size() > 0 ? numbers[0] : 300;
    const unsigned seed = numbers.size() > 1 ? static_cast<unsigned>(numbers[1]) : 1u;
    const int only = numbers.size() > 2 ? numbers[2] : -1;
    std::map<std::string, Tally> byKind;
    std::map<int, Tally> byPulse;
    Tally all;
    for (int k = 0; k < count; ++k) {
        if (only >= 0 && k != only)
            continue;
        const TraceDescription desc = RandomTrace(seed, k, variant);
        const SyntheticTrace trace = MakeSyntheticTrace(desc);
        auto store = std::make_unique<WaveStore>();
        TestHeader header;
        LoadIntoStore(desc, trace, *store, header);
        store->m_fLossThreshold = 0.05f;
        // A network with a splitter is tested with the end left to the noise (the instruments'
        // 65 dB): a splitter's loss would end the fibre at any threshold below it.
        if (variant.splitter)
            store->m_fEndThreshold = 65.0f;
        auto analyse = CAnalyse::Create();
        StageWriter stages(std::cout);
        if (only >= 0)
            analyse->m_pStageObserver = &stages;
        NullMessageSink sink;
        AnalyseCurrentWave(*store, header, SorFile, *analyse, sink);
        std::vector<int> rows;
        for (int i = 1; i < store->m_nEventCount[0]; ++i)
            rows.push_back(store->m_nEventIndex[0][static_cast<std::size_t>(i)]);

        const int tolerance = std::max(10, static_cast<int>(std::ceil(trace.pulseSamples)));
        std::vector<bool> used(rows.size(), false);
        std::string failures;
        char text[160];
        for (const TrueEvent& e : trace.events) {
            if (e.levelAboveFloorDb < 8)
                continue;
            int best = -1;
            for (std::size_t j = 0; j < rows.size(); ++j) {
                const int d = std::abs(rows[j] - e.position);
                if (!used[j] && d <= tolerance
                    && (best < 0 || d < std::abs(rows[static_cast<std::size_t>(best)] - e.position)))
                    best = static_cast<int>(j);
            }
            Tally& kind = byKind[KindName(e)];
            Tally& pulse = byPulse[desc.pulseNs];
            ++kind.truth;
            ++pulse.truth;
            ++all.truth;
            if (best >= 0) {
                used[static_cast<std::size_t>(best)] = true;
                ++kind.found;
                ++pulse.found;
                ++all.found;
                const int off = rows[static_cast<std::size_t>(best)] - e.position;
                if (std::abs(off) > std::max(3.0, trace.pulseSamples / 4)) {
                    ++kind.placedOff;
                    ++pulse.placedOff;
                    ++all.placedOff;
                    std::snprintf(text, sizeof text, " %s at %d placed %+d", KindName(e), e.position, off);
                    failures += text;
                }
                const int type = store->m_nEventType[0][static_cast<std::size_t>(best + 1)];
                // The loss of a step or a connector (the end has none), where the noise leaves
                // it measurable to a few thousandths.
                if (e.kind != SynthKind::End && e.levelAboveFloorDb >= 15) {
                    const double loss = store->m_fEventLoss[0][static_cast<std::size_t>(best + 1)];
                    ++kind.measured;
                    ++all.measured;
                    if (std::fabs(loss - e.lossDb) > 0.05) {
                        ++kind.lossOff;
                        ++all.lossOff;
                        std::snprintf(text,
                                      sizeof text,
                                      " %s at %d measured %.3f dB (true %.3f)",
                                      KindName(e),
                                      e.position,
                                      loss,
                                      e.lossDb);
                        failures += text;
                    }
                }
                if (const int expected = ExpectedType(e, desc); expected >= 0 && type != expected) {
                    ++kind.wrongType;
                    ++all.wrongType;
                    std::snprintf(text, sizeof text, " %s at %d typed %d", KindName(e), e.position, type);
                    failures += text;
                }
            } else {
                std::snprintf(text,
                              sizeof text,
                              " missed %s at %d (%.2f dB, %.0f dB, %.1f dB above the floor)",
                              KindName(e),
                              e.position,
                              e.lossDb,
                              e.reflectanceDb,
                              e.levelAboveFloorDb);
                failures += text;
            }
        }
        // The fibre falls under 8 dB above the floor along its slope after the last event above
        // that (from the event's level less its loss): the table ends the fibre where the trace
        // meets the noise there, and its rows past that point are no extras.
        int noiseFrom = TraceLength;
        const double sampleKm = desc.pulseNs * 0.1 / trace.pulseSamples / 1000.0;
        for (std::size_t at = 0; at < trace.events.size(); ++at) {
            const TrueEvent& e = trace.events[at];
            if (e.levelAboveFloorDb >= 8)
                continue;
            noiseFrom = e.position - tolerance;
            if (at > 0) {
                const TrueEvent& before = trace.events[at - 1];
                const double after = before.levelAboveFloorDb - before.lossDb;
                noiseFrom =
                    before.position + static_cast<int>(std::max(0.0, after - 8) / (desc.attenuationDbKm * sampleKm));
            }
            break;
        }
        for (std::size_t j = 0; j < rows.size(); ++j) {
            const bool near = std::any_of(trace.events.begin(), trace.events.end(), [&](const TrueEvent& e) {
                return std::abs(rows[j] - e.position) <= tolerance;
            });
            if (!used[j] && !near && rows[j] < noiseFrom) {
                ++byPulse[desc.pulseNs].extra;
                ++all.extra;
                std::snprintf(text, sizeof text, " extra at %d", rows[j]);
                failures += text;
            }
        }
        if (!failures.empty() || only >= 0) {
            std::printf("#%d %s, within %d:", k, desc.name.c_str(), tolerance);
            for (const TrueEvent& e : trace.events)
                std::printf(" %d", e.position);
            std::printf(" |%s | table:", failures.c_str());
            for (const int r : rows)
                std::printf(" %d", r);
            std::printf("\n");
        }
        if (only >= 0) {
            std::printf("start level %.10g dB, seed %u\n", desc.startLevelDb, desc.seed);
            if (desc.undulationDb > 0)
                std::printf("undulation %.10g dB over %.10g km from phase %.10g\n",
                            desc.undulationDb,
                            desc.undulationKm,
                            desc.undulationPhase);
            for (const SynthEvent& e : desc.events)
                std::printf("  event kind %d at %.10g km, %.10g dB, %.10g dB\n",
                            static_cast<int>(e.kind),
                            e.km,
                            e.lossDb,
                            e.reflectanceDb);
            for (int i = 0; i < store->m_nEventCount[0]; ++i) {
                const auto q = static_cast<std::size_t>(i);
                std::printf("  row at %d type %d loss %.3f reflectance %.2f\n",
                            store->m_nEventIndex[0][q],
                            store->m_nEventType[0][q],
                            store->m_fEventLoss[0][q],
                            store->m_fEventReflectance[0][q]);
            }
            if (FILE* f = std::fopen("analysis-sweep-trace.txt", "w")) {
                for (int i = 0; i < TraceLength; ++i)
                    std::fprintf(f, "%d %d\n", i, trace.levels[static_cast<std::size_t>(i)]);
                std::fclose(f);
            }
        }
    }
    auto print = [](const std::string& name, const Tally& t) {
        std::printf("%-15s true %5d found %5d (%.2f %%)",
                    name.c_str(),
                    t.truth,
                    t.found,
                    100.0 * t.found / std::max(1, t.truth));
        if (t.extra > 0)
            std::printf(" extra %d", t.extra);
        if (t.wrongType > 0)
            std::printf(" of another type %d", t.wrongType);
        if (t.lossOff > 0)
            std::printf(", loss off by over 0.05 dB %d of %d", t.lossOff, t.measured);
        if (t.placedOff > 0)
            std::printf(", placed over a quarter pulse off %d", t.placedOff);
        std::printf("\n");
    };
    for (const auto& [name, t] : byKind)
        print(name, t);
    for (const auto& [pulse, t] : byPulse) {
        char name[24];
        std::snprintf(name, sizeof name, "%d ns", pulse);
        print(name, t);
    }
    print("all", all);
    return 0;
}
