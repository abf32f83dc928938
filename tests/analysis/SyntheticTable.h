#pragma once

#include "analysis/CAnalyse.h"
#include "store/Units.h"
#include "support/SyntheticTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace otdr::test {

/// An engine holding the trace t of desc, with its conditions, the mode the analysis chooses for
/// them and the end threshold, as the stages take them; nothing prepared yet.
inline std::unique_ptr<CAnalyse>
EngineFor(const TraceDescription& desc, const SyntheticTrace& t, float endThreshold = 10.0f)
{
    auto a = CAnalyse::Create();
    std::copy(t.levels.begin(), t.levels.end(), a->m_Trace.begin());
    a->m_dSampleSpacing = t.spacing;
    a->m_nRangeIndex = static_cast<std::int16_t>(desc.rangeIndex);
    a->m_nPulseWidth = static_cast<std::int16_t>(desc.pulseNs);
    a->m_nWavelengthIndex = static_cast<std::int16_t>(desc.wavelengthIndex);
    a->m_bFullMode = (desc.rangeIndex >= 1 || desc.pulseNs >= 10) ? 1 : 0;
    a->m_fEndThreshold = endThreshold;
    return a;
}

/// A standard row: a fibre ending at three quarters of the range with a 0.1 dB splice, a
/// connector, a gain, a 0.5 dB splice and the end. The backscatter level grows with the pulse
/// energy (5 log10 of the width), as the instrument's traces show.
inline TraceDescription StandardRow(int range, int pulse, int wavelengthIndex, bool reflectiveEnd, unsigned seed)
{
    TraceDescription s;
    s.rangeIndex = range;
    s.pulseNs = pulse;
    s.wavelengthIndex = wavelengthIndex;
    s.attenuationDbKm = wavelengthIndex == 1 ? 0.34 : (wavelengthIndex == 10 ? 2.8 : 0.2);
    s.startLevelDb = 31.0 + 5.0 * std::log10(pulse / 5.0);
    s.seed = seed;
    const double sp = 0.3125 * (1 << range) * 14990.0 / (1.468 * 100000.0);
    // The longest range holds more fibre than the dynamic range reaches: its fibre ends at half
    // the range, 15 dB or more above the floor.
    const double fibreKm = (range == 9 ? 8000 : 12000) * sp / 1000.0;
    s.events = {
        {SynthKind::Loss, 0.2 * fibreKm, 0.1, -100},
        {SynthKind::Reflection, 0.4 * fibreKm, 0.35, -45},
        {SynthKind::Gain, 0.55 * fibreKm, 0.2, -100},
        {SynthKind::Loss, 0.7 * fibreKm, 0.5, -100},
        {SynthKind::End, fibreKm, 0, reflectiveEnd ? -14.0 : -100.0},
    };
    // Built with snprintf: GCC 12 warns falsely (-Wrestrict) on chains of string additions.
    char name[64];
    std::snprintf(
        name, sizeof name, "r%d_pw%d_wl%d_%s", range, pulse, wavelengthIndex, reflectiveEnd ? "reflEnd" : "flatEnd");
    s.name = name;
    return s;
}

/// A row kept from a random trace that showed a fault: its conditions, seed, start level and
/// events as they were drawn.
inline TraceDescription DrawnRow(const char* name,
                                 int range,
                                 int pulse,
                                 int wavelengthIndex,
                                 unsigned seed,
                                 double startLevelDb,
                                 std::vector<SynthEvent> events)
{
    TraceDescription row = StandardRow(range, pulse, wavelengthIndex, true, seed);
    row.name = name;
    row.startLevelDb = startLevelDb;
    row.events = std::move(events);
    return row;
}

/// The table of synthetic traces: every range index with the pulse widths the instrument uses
/// there, from 5 ns to 20000 ns, plus rows with launch and receive fibres, an 850 nm fibre, a
/// noisier receiver, a saturating connector and a ghost.
inline std::vector<TraceDescription> SyntheticTable()
{
    std::vector<TraceDescription> rows;
    const std::vector<std::pair<int, std::vector<int>>> combos = {
        {0, {5, 10}},
        {1, {5, 10, 30}},
        {2, {10, 30, 50}},
        {3, {30, 80, 160}},
        {4, {50, 160, 320}},
        {5, {80, 320, 500, 1000}},
        {6, {320, 800, 1000, 3000}},
        {7, {1000, 3000, 5000, 8000}},
        {8, {3000, 10000, 20000}},
        {9, {5000, 10000, 20000}},
    };
    unsigned seed = 11;
    for (const auto& [range, pulses] : combos) {
        for (std::size_t i = 0; i < pulses.size(); ++i) {
            const int wl = (range <= 5 && i % 2 == 1) ? 1 : 6;
            rows.push_back(StandardRow(range, pulses[i], wl, i % 2 == 0, seed++));
        }
    }

    TraceDescription launch = StandardRow(5, 1000, 6, true, seed++);
    launch.name = "r5_pw1000_launch_receive";
    launch.events.erase(launch.events.begin() + 1);  // room for the two connectors
    launch.launchKm = 1.0;
    launch.receiveKm = 1.0;
    rows.push_back(launch);

    TraceDescription mm = StandardRow(2, 30, 10, true, seed++);
    mm.name = "r2_pw30_850nm";
    rows.push_back(mm);

    TraceDescription noisy = StandardRow(6, 1000, 6, true, seed++);
    noisy.name = "r6_pw1000_noisy";
    noisy.floorNoise = 1.0;
    noisy.floorDb = 6;
    rows.push_back(noisy);

    TraceDescription strong = StandardRow(4, 160, 6, true, seed++);
    strong.name = "r4_pw160_saturating_connector";
    strong.events[1].reflectanceDb = -25;
    rows.push_back(strong);

    TraceDescription ghost = StandardRow(5, 320, 6, true, seed++);
    ghost.name = "r5_pw320_ghost_after_end";
    for (auto& e : ghost.events) {
        if (e.kind != SynthKind::End)
            e.km *= 0.6;
    }
    ghost.events.back().km *= 0.6;
    ghost.ghostAboveFloorDb = 6;
    rows.push_back(ghost);

    // A launch fibre of 1 km measured with 500 ns: its connector lies close after the front.
    TraceDescription launch500 = StandardRow(7, 500, 6, true, seed++);
    launch500.name = "r7_pw500_launch_1km";
    launch500.launchKm = 1.0;
    rows.push_back(launch500);

    // The fibre runs on past the range: no end and no noise floor anywhere in the trace.
    TraceDescription beyond = StandardRow(5, 320, 6, true, seed++);
    beyond.name = "r5_pw320_beyond_range";
    beyond.events.pop_back();
    rows.push_back(beyond);

    // Two connectors a pulse apart (and a twentieth): the second rises as the first falls.
    TraceDescription pair = StandardRow(5, 1000, 6, true, seed++);
    pair.name = "r5_pw1000_connector_pair";
    const double pulseKm = 1000 * 0.1 / 1000.0;
    pair.events.insert(pair.events.begin() + 2, {SynthKind::Reflection, pair.events[1].km + 1.05 * pulseKm, 0.35, -45});
    rows.push_back(pair);

    // A 0.03 dB splice where the backscatter stands 25 dB above the floor.
    TraceDescription small = StandardRow(6, 1000, 6, true, seed++);
    small.name = "r6_pw1000_splice_003";
    small.startLevelDb = small.floorDb + 25.2 + 0.45 + small.attenuationDbKm * 0.45 * small.events.back().km;
    small.events.insert(small.events.begin() + 2, {SynthKind::Loss, 0.45 * small.events.back().km, 0.03, -100});
    rows.push_back(small);

    // A strong end reflection whose echo stands at twice its distance, with an end threshold
    // low enough that the echo's step would pass for a further end.
    TraceDescription echo = ghost;
    echo.name = "r5_pw320_echo_low_end_threshold";
    echo.seed = seed++;
    echo.events.back().reflectanceDb = -14;
    echo.ghostAboveFloorDb = 8;
    echo.endThresholdDb = 3;
    rows.push_back(echo);

    // A receive connector four pulses before a fibre end without reflection: the trace falls to
    // the noise soon after the connector, but fibre lies between the two.
    TraceDescription receiveNear = StandardRow(6, 3000, 6, false, seed++);
    receiveNear.name = "r6_pw3000_receive_before_flat_end";
    receiveNear.receiveKm = 1.2;
    rows.push_back(receiveNear);

    // The same on the next range, where the receive fibre is shorter than the measurement's fit
    // windows after its connector.
    TraceDescription receiveShort = StandardRow(8, 3000, 6, false, seed++);
    receiveShort.name = "r8_pw3000_short_receive_fibre";
    receiveShort.receiveKm = 1.05;
    rows.push_back(receiveShort);

    // Two splices three and a half pulses apart: each is an event of its own.
    TraceDescription splices = StandardRow(4, 50, 6, true, seed++);
    splices.name = "r4_pw50_splice_pair";
    splices.events.insert(splices.events.begin() + 4, {SynthKind::Loss, splices.events[3].km + 3.5 * 0.005, 0.2, -100});
    rows.push_back(splices);

    // A splice three pulses after a connector (a pigtail's): a shelf of two pulses lies between
    // the connector's reflection and the splice's step.
    struct Pigtail
    {
        int range;
        int pulse;
        int wavelengthIndex;
        const char* name;
    };

    for (const Pigtail& p : {Pigtail{2, 30, 1, "r2_pw30_splice_after_connector"},
                             Pigtail{5, 1000, 6, "r5_pw1000_splice_after_connector"}}) {
        TraceDescription pigtail = StandardRow(p.range, p.pulse, p.wavelengthIndex, true, seed++);
        pigtail.name = p.name;
        pigtail.events.insert(pigtail.events.begin() + 2,
                              {SynthKind::Loss, pigtail.events[1].km + 3 * p.pulse * 0.1 / 1000.0, 0.4, -100});
        rows.push_back(pigtail);
    }
    // Two gains 20 m apart at 10 ns (a short fibre of higher backscatter spliced in): the scan
    // sees the second as a rise, and it stays a gain.
    rows.push_back(DrawnRow("r2_pw10_two_gains_20m_apart",
                            2,
                            10,
                            1,
                            41438,
                            32.1375,
                            {{SynthKind::Gain, 0.244762, 0.3278, -100},
                             {SynthKind::Gain, 0.255219, 0.2217, -100},
                             {SynthKind::Reflection, 1.249913, 0.1165, -38.24},
                             {SynthKind::End, 1.321956, 0, -28.06}}));

    // A 0.16 dB gain five pulses after a 0.39 dB splice at 320 ns: the first of the blocks the
    // measurement sets against a straight fibre still holds the splice's step.
    rows.push_back(DrawnRow("r6_pw320_gain_five_pulses_after_splice",
                            6,
                            320,
                            6,
                            43009,
                            42.03723,
                            {{SynthKind::Loss, 2.599705, 0.9561, -100},
                             {SynthKind::Loss, 11.519224, 0.3853, -100},
                             {SynthKind::Gain, 11.734905, 0.1633, -100},
                             {SynthKind::End, 22.371880, 0, -26.52}}));

    // A 0.14 dB gain eleven pulses after a 0.91 dB splice at 80 ns, less than a hundred samples
    // on: far past the splice's ramp, it is an event of its own.
    rows.push_back(DrawnRow("r5_pw80_gain_eleven_pulses_after_splice",
                            5,
                            80,
                            1,
                            9806,
                            37.7756347,
                            {{SynthKind::Loss, 1.362958829, 0.8729, -100},
                             {SynthKind::Loss, 3.534440235, 0.4375, -100},
                             {SynthKind::Reflection, 4.482086259, 0.1203, -42.10},
                             {SynthKind::Loss, 7.272360289, 0.9958, -100},
                             {SynthKind::Loss, 8.646213486, 0.9053, -100},
                             {SynthKind::Gain, 8.74058096, 0.1393, -100},
                             {SynthKind::End, 9.559955315, 0, -100}}));

    // A -51 dB connector under a 3 us pulse that the detection takes for a step: its peak stands
    // over half a dB above the fibre and falls back, and the table shows a reflection.
    rows.push_back(DrawnRow("r7_pw3000_connector_taken_for_a_step",
                            7,
                            3000,
                            6,
                            8297,
                            42.23369623,
                            {{SynthKind::Reflection, 13.68930823, 0.3202, -49.60},
                             {SynthKind::Reflection, 16.78595181, 0.1300, -50.88},
                             {SynthKind::Reflection, 29.83323667, 0.1104, -51.82},
                             {SynthKind::Loss, 34.41887119, 0.4655, -100},
                             {SynthKind::End, 38.42741019, 0, -100}}));

    // A clean fibre that only falls from its last connector on (a splice, no gain on the way)
    // and ends without a reflection under 3600 samples later: the end follows live fibre, not
    // the tail of the connector's reflection.
    for (const int range : {4, 6}) {
        TraceDescription falling = StandardRow(range, range == 4 ? 50 : 1000, 6, false, seed++);
        falling.name = range == 4 ? "r4_pw50_flat_end_after_connector" : "r6_pw1000_flat_end_after_connector";
        const double end = falling.events.back().km;
        falling.events = {falling.events[0],
                          {SynthKind::Reflection, 0.75 * end, 0.35, -45},
                          {SynthKind::Loss, 0.87 * end, 0.4, -100},
                          falling.events.back()};
        rows.push_back(falling);
    }
    return rows;
}

/// Traces close to their end that the whole analysis must get right while the scan's walk alone,
/// which looks before the end is known, may not: a small step a few hundred samples before a flat
/// end, in the block of 1024 samples that also holds the receiver's noise after the end, a weak
/// end reflection that the detection sees past its peak, a flat end a few pulses after a gain, and
/// a strong end reflection shortly after a connector, end reflections that saturate, a flat
/// end a few tens of metres after a connector, a short range whose first connector stands as
/// high as an end reflection, and a connector six pulses before a flat end.
inline std::vector<TraceDescription> NearEndRows()
{
    std::vector<TraceDescription> rows;
    // A weak reflection at the end (-33.5 dB) on a short pulse: the detection sees the end where
    // it falls into the noise, past its peak; the fibre before it is not steep for that.
    rows.push_back(DrawnRow("r4_pw50_weak_end_reflection",
                            4,
                            50,
                            1,
                            25324,
                            38.97,
                            {{SynthKind::Gain, 0.6027, 0.31, -100},
                             {SynthKind::Reflection, 2.329, 0.557, -37.65},
                             {SynthKind::Reflection, 3.8579, 0.156, -42.39},
                             {SynthKind::End, 4.8317, 0, -33.5}}));

    // A gain six pulses before a flat end: the detection keeps the gain and loses the end, which
    // the scan found after fibre.
    rows.push_back(DrawnRow("r6_pw320_gain_six_pulses_before_flat_end",
                            6,
                            320,
                            6,
                            26586,
                            41.78,
                            {{SynthKind::Loss, 2.1124, 0.877, -100},
                             {SynthKind::Loss, 17.8947, 0.108, -100},
                             {SynthKind::Gain, 18.4848, 0.197, -100},
                             {SynthKind::End, 18.6781, 0, -100}}));

    // A strong end reflection 190 samples after a connector: it stands above the fibre before it
    // and the noise after it like a bump, but the trace does not come back to the fibre.
    rows.push_back(DrawnRow("r5_pw80_strong_end_after_connectors",
                            5,
                            80,
                            6,
                            25956,
                            35.55,
                            {{SynthKind::Gain, 8.0395, 0.346, -100},
                             {SynthKind::Reflection, 9.1626, 0.157, -42.34},
                             {SynthKind::Reflection, 9.2550, 0.331, -41.51},
                             {SynthKind::End, 9.4487, 0, -17.56}}));

    // An end reflection that saturates the receiver: its flat top and its fall last longer than
    // the pulse, and the fall is no event of its own.
    rows.push_back(DrawnRow("r5_pw80_saturated_end_reflection",
                            5,
                            80,
                            1,
                            24187,
                            35.07,
                            {{SynthKind::Loss, 1.8405, 0.359, -100},
                             {SynthKind::Loss, 3.4995, 0.860, -100},
                             {SynthKind::Loss, 4.3056, 0.578, -100},
                             {SynthKind::Reflection, 6.2066, 0.140, -49.83},
                             {SynthKind::End, 8.8208, 0, -24.73}}));

    // A flat end 27 m after a connector at 30 ns (a short receive pigtail): the trace after the
    // connector runs as fibre before it falls, so the connector is not the end.
    rows.push_back(DrawnRow("r3_pw30_flat_end_27m_after_connector",
                            3,
                            30,
                            1,
                            42063,
                            37.07,
                            {{SynthKind::Reflection, 0.7797, 0.343, -43.81},
                             {SynthKind::Reflection, 1.9827, 0.157, -43.79},
                             {SynthKind::Reflection, 2.4496, 0.398, -43.82},
                             {SynthKind::End, 2.4772, 0, -100}}));

    // An end reflection that saturates a 10 ns trace: the detection sees the end on its fall,
    // below the fibre, and the reflection is still the end's.
    rows.push_back(DrawnRow("r2_pw10_saturated_end_seen_on_its_fall",
                            2,
                            10,
                            1,
                            25873,
                            30.6227,
                            {{SynthKind::Loss, 1.015796, 0.132, -100},
                             {SynthKind::Gain, 1.046344, 0.3836, -100},
                             {SynthKind::End, 1.283254, 0, -24.74}}));

    // A short range whose first connector stands out of the fibre like an end reflection: the
    // end is sought from the fibre after it, 0.6 dB lower, not from the start level, and the scan
    // looks on for the events behind it (two splices 80 samples apart, two gains).
    rows.push_back(DrawnRow("r2_pw10_strong_connector_then_close_splices",
                            2,
                            10,
                            1,
                            31940,
                            29.82296,
                            {{SynthKind::Reflection, 0.2571535, 0.5787, -37.76},
                             {SynthKind::Loss, 0.5842463, 0.8616, -100},
                             {SynthKind::Loss, 0.5946575, 0.3754, -100},
                             {SynthKind::Gain, 0.6108785, 0.1851, -100},
                             {SynthKind::Gain, 0.6325481, 0.2838, -100},
                             {SynthKind::Loss, 1.1152449, 0.4549, -100},
                             {SynthKind::End, 1.1644736, 0, -100}}));

    // A connector six pulses before a flat end, the only stretch of fibre between them short: the
    // end lies where the fall begins, so that the level before it, which the connector's loss
    // is measured against, is the fibre's.
    rows.push_back(DrawnRow("r2_pw30_connector_six_pulses_before_flat_end",
                            2,
                            30,
                            1,
                            24204,
                            32.95702,
                            {{SynthKind::Loss, 0.3034505, 0.8770, -100},
                             {SynthKind::Loss, 0.3784369, 0.9033, -100},
                             {SynthKind::Loss, 0.7200382, 0.5557, -100},
                             {SynthKind::Reflection, 0.9727595, 0.2236, -50.19},
                             {SynthKind::Reflection, 1.0309775, 0.1229, -46.29},
                             {SynthKind::End, 1.0497510, 0, -100}}));

    unsigned seed = 301;
    const double sp = SampleSpacingFromRange(4, 1.468);
    for (const auto& [kind, size] : {std::pair{SynthKind::Gain, 0.12}, std::pair{SynthKind::Loss, 0.13}}) {
        TraceDescription row = StandardRow(4, 50, 1, false, seed++);
        row.name = kind == SynthKind::Gain ? "r4_pw50_gain_before_flat_end" : "r4_pw50_splice_before_flat_end";
        const double endKm = 7527 * sp / 1000.0;
        row.events = {{SynthKind::Loss, 0.4 * endKm, 0.2, -100},
                      {kind, (7527 - 310) * sp / 1000.0, size, -100},
                      {SynthKind::End, endKm, 0, -100}};
        rows.push_back(row);
    }
    // A connector that saturates the receiver 84 samples (11 m) before a flat end on a short
    // range, the fibre after it 2.05 dB below the start level: the level the end falls from was
    // sought with 50-sample means, two of which the receive cord does not hold, and the end was
    // put at the connector (its loss nil, the end lost).
    rows.push_back(DrawnRow("r2_pw10_saturated_connector_eleven_metres_before_end",
                            2,
                            10,
                            6,
                            10863,
                            31.59189589,
                            {{SynthKind::Reflection, 0.4569307756, 0.2064504291, -36.70683318},
                             {SynthKind::Reflection, 0.5417087181, 0.5657421226, -45.9286243},
                             {SynthKind::Reflection, 0.6331943745, 0.2691904846, -47.69025661},
                             {SynthKind::Loss, 0.7523812559, 0.2838147426, -100},
                             {SynthKind::Reflection, 0.7809159754, 0.2210714437, -41.980465},
                             {SynthKind::Reflection, 0.9701017555, 0.3062968539, -41.19297886},
                             {SynthKind::End, 0.9827447944, 0, -100}}));

    // A 0.9 dB splice 80 samples (40 m) before a flat end under a 50 ns pulse, which the walk's
    // windows saw together with the end's fall: the line the end's foot is sought on was fitted
    // across the splice, never met the trace before the fall, and no end was found.
    rows.push_back(DrawnRow("r4_pw50_splice_forty_metres_before_flat_end",
                            4,
                            50,
                            6,
                            66054,
                            37.99407515,
                            {{SynthKind::Gain, 3.937432284, 0.376071174, -100},
                             {SynthKind::Gain, 4.182047145, 0.2457852211, -100},
                             {SynthKind::Loss, 6.078677506, 0.9187684253, -100},
                             {SynthKind::End, 6.120058339, 0, -100}}));

    // A 0.54 dB splice 83 samples (42 m) before a reflective end under a 50 ns pulse: the scan's
    // end reflection, within a fixed 200 samples of the splice, took the splice's place.
    rows.push_back(DrawnRow("r4_pw50_splice_forty_metres_before_end_reflection",
                            4,
                            50,
                            6,
                            66185,
                            36.23915762,
                            {{SynthKind::Gain, 2.17379317, 0.1889127813, -100},
                             {SynthKind::Loss, 5.723867107, 0.5375846457, -100},
                             {SynthKind::End, 5.766056204, 0, -39.57309981}}));

    // A short fibre (1.35 km, 10 ns) whose six splices add up to 2.3 dB, the last 81 samples before
    // a flat end: the end was sought 2 dB below the level after the front, which the fibre
    // before the end already lies under, and was put at that splice (its loss nil).
    rows.push_back(DrawnRow("r2_pw10_splices_over_two_db_before_flat_end",
                            2,
                            10,
                            6,
                            111153,
                            31.39885985,
                            {{SynthKind::Loss, 0.2216296443, 0.3095186199, -100},
                             {SynthKind::Loss, 0.2440211912, 0.4690397793, -100},
                             {SynthKind::Loss, 0.6300395133, 0.304642974, -100},
                             {SynthKind::Loss, 0.6965341215, 0.5332465229, -100},
                             {SynthKind::Loss, 1.058048519, 0.4915964508, -100},
                             {SynthKind::Loss, 1.336884867, 0.1653265632, -100},
                             {SynthKind::End, 1.347280535, 0, -100}}));
    return rows;
}

/// Traces of a slow receiver, whose response lasts half a pulse: a reflection's tail reaches
/// well past two pulses, and the fibre before the next event begins only where it has died away.
inline std::vector<TraceDescription> SlowReceiverRows()
{
    std::vector<TraceDescription> rows;
    TraceDescription tail = DrawnRow("r3_pw160_slow_receiver_splice_after_connector",
                                     3,
                                     160,
                                     1,
                                     23934,
                                     36.6095,
                                     {{SynthKind::Reflection, 0.282928, 0.3026, -53.07},
                                      {SynthKind::Loss, 0.391733, 0.6399, -100},
                                      {SynthKind::Gain, 0.946244, 0.3047, -100},
                                      {SynthKind::Gain, 1.377452, 0.1622, -100},
                                      {SynthKind::Loss, 1.763034, 0.9328, -100},
                                      {SynthKind::Gain, 2.086608, 0.1163, -100},
                                      {SynthKind::End, 2.832125, 0, -100}});
    tail.receiverTauSamples = 31.4;
    rows.push_back(tail);
    return rows;
}

/// A row as a receiver whose response lasts half a pulse draws it (the slow random traces' receiver).
inline TraceDescription HalfPulseReceiver(TraceDescription row)
{
    row.receiverTauSamples = 0.5 * row.pulseNs * 0.1 / SampleSpacingFromRange(row.rangeIndex, row.groupIndex);
    return row;
}

/// Traces of a half-pulse receiver held to their true events only: events on the shelf a
/// connector's tail settles on, found where they begin, the connector before them kept (its loss,
/// measured from a short shelf, is not held here).
inline std::vector<TraceDescription> SlowReceiverShelfRows()
{
    std::vector<TraceDescription> rows;
    // A flat end seven pulses after the connector: its tail settles on a shelf of fibre a pulse
    // and a half before the end's fall, and the scan's end stays at the fall (the shelf is no
    // plateau the end falls from).
    rows.push_back(HalfPulseReceiver(DrawnRow("r2_pw30_slow_receiver_flat_end_on_shelf_after_connector",
                                              2,
                                              30,
                                              1,
                                              9712,
                                              32.44713069,
                                              {{SynthKind::Loss, 0.6751113658, 0.5655988825, -100},
                                               {SynthKind::Reflection, 1.24095686, 0.5981381965, -42.68636227},
                                               {SynthKind::End, 1.262842175, 0, -100}})));
    // Two splices on the shelf after a connector, six short pulses apart: the second lies on
    // the shelf the first leaves, which the search for missed steps passed by.
    rows.push_back(HalfPulseReceiver(DrawnRow("r2_pw30_slow_receiver_two_splices_after_connector",
                                              2,
                                              30,
                                              1,
                                              9682,
                                              37.8136404,
                                              {{SynthKind::Reflection, 0.2678464993, 0.3683676757, -45.82415241},
                                               {SynthKind::Reflection, 0.4527457857, 0.2041054393, -36.22421506},
                                               {SynthKind::Gain, 0.479577978, 0.1549087468, -100},
                                               {SynthKind::Reflection, 1.007103822, 0.3138715906, -54.52151737},
                                               {SynthKind::Loss, 1.026912123, 0.9259748375, -100},
                                               {SynthKind::Loss, 1.044920517, 0.9183670105, -100},
                                               {SynthKind::End, 1.26879965, 0, -100}})));
    return rows;
}

/// A row whose backscatter fluctuates ten times as much (0.03 dB), as the rippled random traces'.
inline TraceDescription Rippled(TraceDescription row)
{
    row.fibreNoiseDb = 0.03;
    return row;
}

/// Traces of a receiver whose response lasts half a pulse (as the random traces of a slow
/// receiver draw it) at long pulses, where a reflection's tail, and a step's, fades only several
/// pulses on: no event where it fades, each connector's loss measured from the fibre after its
/// tail, a flat end a few pulses after a connector found past that tail, and a splice where the
/// tail has faded.
inline std::vector<TraceDescription> SlowReceiverTailRows()
{
    std::vector<TraceDescription> rows;
    // Each connector's tail, and the front's, fades two to four pulses on, where the detection
    // sees a loss of its own.
    rows.push_back(HalfPulseReceiver(DrawnRow("r6_pw3000_slow_receiver_connector_tails",
                                              6,
                                              3000,
                                              1,
                                              24728,
                                              47.07242,
                                              {{SynthKind::Reflection, 3.644475, 0.1443, -53.77},
                                               {SynthKind::Loss, 5.985881, 0.2843, -100},
                                               {SynthKind::Reflection, 8.389891, 0.5154, -50.90},
                                               {SynthKind::Reflection, 12.731362, 0.3348, -39.58},
                                               {SynthKind::Reflection, 16.173522, 0.3594, -44.68},
                                               {SynthKind::End, 18.664108, 0, -100}})));
    // The search for missed steps keeps off a connector's slow tail: a step it found there cut
    // the line after the connector short, and went itself once its loss was measured, after the
    // connector's (0.224 dB for 0.276).
    rows.push_back(HalfPulseReceiver(DrawnRow("r8_pw3000_slow_receiver_no_step_on_connector_tail",
                                              8,
                                              3000,
                                              6,
                                              23791,
                                              45.75573022,
                                              {{SynthKind::Reflection, 20.67413934, 0.2755577036, -35.26116629},
                                               {SynthKind::Reflection, 36.51358484, 0.2975363372, -52.33501569},
                                               {SynthKind::Loss, 58.12351959, 0.3047975451, -100},
                                               {SynthKind::Loss, 77.3504376, 0.6022759518, -100},
                                               {SynthKind::End, 94.31494176, 0, -100}})));
    // A gain's rise fades slowly too: no second gain where it ends.
    rows.push_back(HalfPulseReceiver(DrawnRow("r7_pw1000_slow_receiver_gain_tails",
                                              7,
                                              1000,
                                              1,
                                              24024,
                                              42.06494,
                                              {{SynthKind::Gain, 11.745620, 0.3858, -100},
                                               {SynthKind::Gain, 12.651218, 0.3979, -100},
                                               {SynthKind::Loss, 21.770940, 0.8864, -100},
                                               {SynthKind::Loss, 23.346061, 0.9175, -100},
                                               {SynthKind::End, 37.655707, 0, -100}})));
    // A gain six pulses after a strong connector, whose tail lasts nearly as long: no fibre
    // before the gain to place it by.
    rows.push_back(HalfPulseReceiver(DrawnRow("r6_pw3000_slow_receiver_gain_on_connector_tail",
                                              6,
                                              3000,
                                              1,
                                              55700,
                                              43.04864,
                                              {{SynthKind::Reflection, 2.578107, 0.1270, -36.94},
                                               {SynthKind::Reflection, 5.964702, 0.2588, -37.54},
                                               {SynthKind::Gain, 7.909379, 0.2350, -100},
                                               {SynthKind::Loss, 12.539491, 0.4343, -100},
                                               {SynthKind::Reflection, 14.482775, 0.5519, -45.62},
                                               {SynthKind::End, 17.830852, 0, -23.39}})));
    // A strong end reflection holds the saturated receiver's top for four pulses: no fibre
    // there, and no second end where it falls.
    rows.push_back(HalfPulseReceiver(DrawnRow("r2_pw30_slow_receiver_saturated_end",
                                              2,
                                              30,
                                              6,
                                              23827,
                                              33.22617,
                                              {{SynthKind::Reflection, 0.246451, 0.1371, -39.17},
                                               {SynthKind::Reflection, 0.678094, 0.5322, -46.44},
                                               {SynthKind::Gain, 1.216706, 0.2072, -100},
                                               {SynthKind::End, 1.331639, 0, -14.17}})));
    // A flat end's fall, which the receiver draws out over several pulses, after a connector
    // whose tail fades two pulses on: the end is found past the tail, where the fall begins.
    rows.push_back(HalfPulseReceiver(DrawnRow("r4_pw320_slow_receiver_flat_end_after_connector",
                                              4,
                                              320,
                                              6,
                                              26641,
                                              41.72877,
                                              {{SynthKind::Loss, 0.8393676, 0.9543, -100},
                                               {SynthKind::Loss, 1.8688483, 0.1777, -100},
                                               {SynthKind::Reflection, 4.1127408, 0.4180, -45.56},
                                               {SynthKind::Reflection, 4.8229422, 0.3554, -42.99},
                                               {SynthKind::End, 5.0528328, 0, -100}})));
    // A splice seven pulses after a strong connector, whose tail still falls there: the fibre
    // that tells the splice's step from a bend of the fibre begins past the tail.
    rows.push_back(HalfPulseReceiver(DrawnRow("r4_pw320_slow_receiver_splice_on_connector_tail",
                                              4,
                                              320,
                                              6,
                                              16600,
                                              40.98768,
                                              {{SynthKind::Loss, 0.436771, 0.2087, -100},
                                               {SynthKind::Reflection, 0.977736, 0.4703, -48.82},
                                               {SynthKind::Reflection, 2.023519, 0.1887, -35.07},
                                               {SynthKind::Loss, 2.249267, 0.2237, -100},
                                               {SynthKind::Loss, 2.800495, 0.5515, -100},
                                               {SynthKind::Reflection, 3.348031, 0.2569, -50.39},
                                               {SynthKind::End, 3.955924, 0, -43.97}})));
    // A flat end fifteen short pulses after a strong connector: past its tail the fibre runs on
    // to the end.
    rows.push_back(HalfPulseReceiver(DrawnRow("r4_pw50_slow_receiver_flat_end_after_strong_connector",
                                              4,
                                              50,
                                              1,
                                              24088,
                                              38.80985,
                                              {{SynthKind::Loss, 1.3420756, 0.5307, -100},
                                               {SynthKind::Reflection, 2.2203065, 0.3499, -54.51},
                                               {SynthKind::Loss, 2.6163437, 0.7752, -100},
                                               {SynthKind::Reflection, 4.5884395, 0.4338, -35.62},
                                               {SynthKind::End, 4.6657815, 0, -100}})));
    rows.push_back(HalfPulseReceiver(DrawnRow("r2_pw50_slow_receiver_flat_end_after_connector",
                                              2,
                                              50,
                                              6,
                                              23984,
                                              33.15946,
                                              {{SynthKind::Reflection, 0.4555172, 0.4466, -42.89},
                                               {SynthKind::Gain, 0.7464414, 0.3496, -100},
                                               {SynthKind::Reflection, 0.9645736, 0.5963, -48.42},
                                               {SynthKind::End, 1.0112229, 0, -100}})));
    // Two weak connectors under a 10 us pulse, their peaks a few tenths of a dB: the tail after
    // each peak lasts past the pulse, and the connector's step is measured where it has faded.
    rows.push_back(HalfPulseReceiver(DrawnRow("r8_pw10000_slow_receiver_weak_connectors",
                                              8,
                                              10000,
                                              1,
                                              8995,
                                              46.4939049,
                                              {{SynthKind::Reflection, 52.38211858, 0.4643, -36.43},
                                               {SynthKind::Reflection, 69.14757541, 0.1084, -51.76},
                                               {SynthKind::Reflection, 82.25376062, 0.3672, -51.06},
                                               {SynthKind::End, 94.67706434, 0, -100}})));
    // A weak connector seven pulses after a splice under a 10 us pulse: the splice's ramp is still
    // settling where the fibre before the connector would begin a pulse after it, and a line
    // fitted there put the connector's start a pulse and a half before its rise.
    rows.push_back(HalfPulseReceiver(DrawnRow("r8_pw10000_slow_receiver_weak_connector_after_splice",
                                              8,
                                              10000,
                                              1,
                                              8032,
                                              47.30835005,
                                              {{SynthKind::Loss, 57.72554525, 0.7787, -100},
                                               {SynthKind::Reflection, 65.3468434, 0.1038, -50.64},
                                               {SynthKind::End, 86.33660438, 0, -100}})));
    // Splices eleven and twenty-five pulses past the front, on fibre long settled from the front's
    // tail: each ramp, drawn out over two pulses, is a step and no recovery from the front.
    rows.push_back(HalfPulseReceiver(DrawnRow("r6_pw3000_slow_receiver_splices_past_the_front_tail",
                                              6,
                                              3000,
                                              6,
                                              10246,
                                              46.28576899,
                                              {{SynthKind::Loss, 3.297196993, 0.5486, -100},
                                               {SynthKind::Loss, 7.386176586, 0.1974, -100},
                                               {SynthKind::Loss, 11.8583113, 0.1209, -100},
                                               {SynthKind::Loss, 15.55150216, 0.7371, -100},
                                               {SynthKind::Reflection, 19.40290534, 0.5150, -52.92},
                                               {SynthKind::Loss, 21.40774332, 0.1877, -100},
                                               {SynthKind::End, 23.35065732, 0, -100}})));
    // A gain six pulses after a connector, where the connector's tail has not yet faded: the
    // blocks that judge the gain against a straight fibre begin past that tail.
    rows.push_back(HalfPulseReceiver(DrawnRow("r2_pw50_slow_receiver_gain_past_connector_tail",
                                              2,
                                              50,
                                              6,
                                              8235,
                                              34.62876131,
                                              {{SynthKind::Gain, 0.2794854767, 0.3294, -100},
                                               {SynthKind::Reflection, 0.4640348113, 0.3736, -51.27},
                                               {SynthKind::Gain, 0.496787651, 0.2005, -100},
                                               {SynthKind::Gain, 0.5742578726, 0.1505, -100},
                                               {SynthKind::Gain, 1.164894993, 0.2289, -100},
                                               {SynthKind::End, 1.209192015, 0, -24.30}})));
    // A gain eight pulses past the front on a rippled trace, where the front's tail has long
    // faded: the blocks that judge it against a straight fibre begin past that tail, not on the
    // front reflection.
    rows.push_back(Rippled(HalfPulseReceiver(DrawnRow("r8_pw10000_slow_receiver_rippled_first_gain",
                                                      8,
                                                      10000,
                                                      6,
                                                      8746,
                                                      47.69561966,
                                                      {{SynthKind::Gain, 8.26852899, 0.3193, -100},
                                                       {SynthKind::Loss, 53.49916273, 0.7960, -100},
                                                       {SynthKind::Loss, 73.6137512, 0.4104, -100},
                                                       {SynthKind::End, 91.78400566, 0, -35.89}}))));
    // A flat end on a rippled trace: the detection sits a few samples into its slow fall, and the
    // window that tells a fall's start from a peak's falling edge must see its first half as
    // fibre through the noise.
    rows.push_back(Rippled(HalfPulseReceiver(DrawnRow("r6_pw320_slow_receiver_rippled_flat_end",
                                                      6,
                                                      320,
                                                      6,
                                                      9381,
                                                      41.28204734,
                                                      {{SynthKind::Loss, 3.724503674, 0.9690, -100},
                                                       {SynthKind::Gain, 7.77585947, 0.2247, -100},
                                                       {SynthKind::Loss, 8.731776379, 0.2644, -100},
                                                       {SynthKind::End, 16.01314347, 0, -100}}))));
    // A flat end on a rippled trace whose scan puts the end a pulse before its fall, and the
    // detection a pulse after that: the end is no event beyond the fibre.
    rows.push_back(Rippled(HalfPulseReceiver(DrawnRow("r5_pw1000_slow_receiver_rippled_early_scan_end",
                                                      5,
                                                      1000,
                                                      1,
                                                      9630,
                                                      41.28848113,
                                                      {{SynthKind::Reflection, 1.019649476, 0.2243, -37.92},
                                                       {SynthKind::Loss, 2.636238849, 0.8265, -100},
                                                       {SynthKind::Loss, 3.623338205, 0.7609, -100},
                                                       {SynthKind::Loss, 4.928802149, 0.8955, -100},
                                                       {SynthKind::Loss, 5.932220223, 0.4868, -100},
                                                       {SynthKind::End, 9.485524481, 0, -100}}))));
    // A flat end on a rippled trace whose fall a slow receiver draws out into a straight line in
    // dB: no second step on that fall, and the end where the fall begins.
    rows.push_back(Rippled(HalfPulseReceiver(DrawnRow("r2_pw50_slow_receiver_rippled_straight_end_fall",
                                                      2,
                                                      50,
                                                      1,
                                                      8841,
                                                      38.35115889,
                                                      {{SynthKind::Reflection, 0.5426447582, 0.3201, -49.24},
                                                       {SynthKind::Reflection, 0.6453153099, 0.1009, -42.60},
                                                       {SynthKind::Reflection, 0.8803871634, 0.5729, -53.10},
                                                       {SynthKind::Reflection, 1.175868861, 0.1447, -42.31},
                                                       {SynthKind::End, 1.406438445, 0, -100}}))));
    // Two splices fifteen and twenty-four pulses after a strong connector on a rippled trace: the
    // fibre section before the first begins where the connector's tail has faded, or the tail
    // tilts the one slope both sections are fitted with and the splice's step comes out nil.
    rows.push_back(Rippled(HalfPulseReceiver(DrawnRow("r3_pw80_slow_receiver_rippled_splices_after_connector",
                                                      3,
                                                      80,
                                                      1,
                                                      9441,
                                                      39.97556529,
                                                      {{SynthKind::Reflection, 1.471613649, 0.4286, -43.87},
                                                       {SynthKind::Loss, 1.588381153, 0.4337, -100},
                                                       {SynthKind::Loss, 1.661351057, 0.4571, -100},
                                                       {SynthKind::Reflection, 1.773781692, 0.5660, -40.75},
                                                       {SynthKind::End, 1.844622255, 0, -100}}))));
    // Two weak connectors under a 10 us pulse, too weak to be flagged reflections: each one's
    // loss is measured from the fibre past the tail after its peak.
    rows.push_back(HalfPulseReceiver(DrawnRow("r8_pw10000_slow_receiver_weak_connector_losses",
                                              8,
                                              10000,
                                              1,
                                              7920,
                                              46.50278185,
                                              {{SynthKind::Reflection, 14.16924301, 0.2732, -36.69},
                                               {SynthKind::Gain, 29.45555975, 0.1479, -100},
                                               {SynthKind::Reflection, 44.45290151, 0.3139, -36.22},
                                               {SynthKind::Loss, 53.87208282, 0.3749, -100},
                                               {SynthKind::Reflection, 68.37259175, 0.4417, -51.87},
                                               {SynthKind::Reflection, 76.17470837, 0.4096, -51.68},
                                               {SynthKind::End, 89.03088404, 0, -35.83}})));
    // A splice seven pulses after a strong connector on a clean trace: the shelf between them
    // still falls with the connector's tail, and the fibre after the splice with its own, each by
    // far less than the splice's step.
    rows.push_back(HalfPulseReceiver(DrawnRow("r6_pw320_slow_receiver_splice_on_a_falling_shelf",
                                              6,
                                              320,
                                              6,
                                              10510,
                                              39.41522423,
                                              {{SynthKind::Loss, 9.088837287, 0.8446, -100},
                                               {SynthKind::Reflection, 11.54925986, 0.5023, -54.72},
                                               {SynthKind::Loss, 11.7741766, 0.6354, -100},
                                               {SynthKind::End, 15.60447751, 0, -33.33}})));
    // A splice nine pulses after a strong connector, where its tail has faded: the shelf the
    // splice leaves begins past the tail.
    rows.push_back(HalfPulseReceiver(DrawnRow("r5_pw80_slow_receiver_splice_after_connector_tail",
                                              5,
                                              80,
                                              1,
                                              24050,
                                              39.08178,
                                              {{SynthKind::Loss, 2.1843713, 0.7279, -100},
                                               {SynthKind::Reflection, 3.6528729, 0.1598, -36.71},
                                               {SynthKind::Loss, 3.7433824, 0.7591, -100},
                                               {SynthKind::Gain, 7.1980448, 0.1292, -100},
                                               {SynthKind::End, 8.3483256, 0, -100}})));
    // A flat end thirteen pulses after a connector whose tail lasts up to it: the block before
    // the end stands on live fibre, so the end is no noise after the connector.
    rows.push_back(HalfPulseReceiver(DrawnRow("r5_pw80_slow_receiver_flat_end_on_connector_tail",
                                              5,
                                              80,
                                              6,
                                              8166,
                                              37.13934437,
                                              {{SynthKind::Reflection, 8.464295733, 0.1649189534, -47.81209689},
                                               {SynthKind::Reflection, 10.9526768, 0.1820467735, -42.88851759},
                                               {SynthKind::End, 11.0885365, 0, -100}})));
    // A flat end thirteen long pulses after a connector: its fall, drawn out by the receiver,
    // leaves the measured step across it small, and the end stays the end all the same.
    rows.push_back(HalfPulseReceiver(DrawnRow("r7_pw3000_slow_receiver_flat_end_after_connector",
                                              7,
                                              3000,
                                              6,
                                              8074,
                                              47.23745922,
                                              {{SynthKind::Loss, 24.42651121, 0.9463051239, -100},
                                               {SynthKind::Loss, 32.67451273, 0.1083609531, -100},
                                               {SynthKind::Loss, 42.02535908, 0.7578556899, -100},
                                               {SynthKind::Reflection, 44.91263774, 0.2973591765, -36.55181664},
                                               {SynthKind::End, 48.92323092, 0, -100}})));
    // A splice fourteen short pulses after a strong connector whose tail has faded: the shelf
    // between them lies past where the search for missed steps would begin, were it not for the
    // tail, and that search begins past the splice.
    rows.push_back(HalfPulseReceiver(DrawnRow("r2_pw10_slow_receiver_splice_past_the_shelf_search",
                                              2,
                                              10,
                                              1,
                                              9562,
                                              33.12289356,
                                              {{SynthKind::Reflection, 0.401254882, 0.4143147917, -37.36505826},
                                               {SynthKind::Loss, 0.415434113, 0.9015279518, -100},
                                               {SynthKind::Loss, 0.496432925, 0.2731117875, -100},
                                               {SynthKind::Loss, 0.7229599855, 0.2253641212, -100},
                                               {SynthKind::Reflection, 0.7581873258, 0.3015853729, -43.93982025},
                                               {SynthKind::End, 1.03403829, 0, -18.35052992}})));
    // A connector six pulses before a reflective end: its tail lasts into the fibre up to the
    // end, and the short line fitted there, tilted by it, takes the slope of the long line before.
    rows.push_back(HalfPulseReceiver(DrawnRow("r7_pw3000_slow_receiver_connector_tail_up_to_the_end",
                                              7,
                                              3000,
                                              1,
                                              9242,
                                              43.51536109,
                                              {{SynthKind::Reflection, 6.138551149, 0.4030557243, -37.40645038},
                                               {SynthKind::Reflection, 10.94762621, 0.2944092574, -51.59249956},
                                               {SynthKind::Loss, 27.59430115, 0.3430529561, -100},
                                               {SynthKind::Reflection, 38.47390023, 0.2979981635, -42.46883446},
                                               {SynthKind::End, 40.28320133, 0, -24.33708803}})));
    // A strong connector six pulses before a reflective end: its tail fades in the end's block,
    // whose noise beyond the end is no fibre's, and its loss is measured from the fibre past it.
    rows.push_back(HalfPulseReceiver(DrawnRow("r6_pw3000_slow_receiver_connector_in_the_end_block",
                                              6,
                                              3000,
                                              1,
                                              9088,
                                              46.16547203,
                                              {{SynthKind::Loss, 2.1631415, 0.9670800511, -100},
                                               {SynthKind::Gain, 6.047007542, 0.2136540383, -100},
                                               {SynthKind::Reflection, 9.436999951, 0.5137654778, -45.33863146},
                                               {SynthKind::Reflection, 13.5911782, 0.2563303997, -35.94758371},
                                               {SynthKind::End, 15.54278058, 0, -19.71024112}})));
    // A flat end six pulses after a connector: the end's fall, drawn out into a straight line
    // over several pulses, leaves a ramp whose middle lies far into it and whose fibre after is
    // noise; the end is placed where the fall begins, not a pulse and a half before it.
    rows.push_back(HalfPulseReceiver(DrawnRow("r6_pw800_slow_receiver_flat_end_six_pulses_after_connector",
                                              6,
                                              800,
                                              6,
                                              10797,
                                              40.13527551,
                                              {{SynthKind::Gain, 4.087079897, 0.108108105, -100},
                                               {SynthKind::Reflection, 4.936912398, 0.4545573385, -35.55658346},
                                               {SynthKind::Gain, 9.769308843, 0.191777233, -100},
                                               {SynthKind::Reflection, 15.26130493, 0.3138745922, -49.96860557},
                                               {SynthKind::Reflection, 17.43415574, 0.5770863557, -42.16404798},
                                               {SynthKind::End, 17.95556243, 0, -100}})));
    return rows;
}

/// Traces of a half-pulse receiver at 20 µs, kept for their fibre end: the end's fall lasts
/// several pulses, and the detection's refined end lies a little past where the scan saw the trace
/// end. The connector losses such a receiver leaves are not what these rows hold the analysis to.
inline std::vector<TraceDescription> LongPulseSlowEndRows()
{
    return {HalfPulseReceiver(DrawnRow("r8_pw20000_slow_receiver_flat_end",
                                       8,
                                       20000,
                                       6,
                                       8274,
                                       48.92533729,
                                       {{SynthKind::Reflection, 25.78166132, 0.5171012211, -48.4671438},
                                        {SynthKind::Loss, 39.10235564, 0.4814663936, -100},
                                        {SynthKind::End, 64.3396594, 0, -100}}))};
}

/// Traces whose backscatter fluctuates ten times as much as the table's (0.03 dB a sample): the
/// measurement's test of steps against a straight fibre on such a noisy stretch must weigh them
/// against the fibre's own noise, not the receiver's after the end, and against the fibre's slope
/// and level, not the step of an event before.
inline std::vector<TraceDescription> RippledRows()
{
    std::vector<TraceDescription> rows;
    // A 0.12 dB gain 310 samples before a flat end: the block of 1024 samples that holds both
    // holds the receiver's noise after the end too.
    rows.push_back(Rippled(DrawnRow("r4_pw50_rippled_gain_before_flat_end",
                                    4,
                                    50,
                                    1,
                                    23801,
                                    38.66307,
                                    {{SynthKind::Gain, 1.509785, 0.148, -100},
                                     {SynthKind::Gain, 3.684527, 0.1205, -100},
                                     {SynthKind::End, 3.843012, 0, -100}})));
    // A connector 2 km in whose fibre after it runs 500 samples to the next step: the line after
    // it is short, and its own slope, carried back to the connector, is the noise's.
    rows.push_back(Rippled(DrawnRow("r4_pw50_rippled_connector_short_fibre_after",
                                    4,
                                    50,
                                    1,
                                    23809,
                                    38.08784,
                                    {{SynthKind::Reflection, 0.573810, 0.5343, -54.00},
                                     {SynthKind::Reflection, 1.491179, 0.1292, -54.61},
                                     {SynthKind::Loss, 1.747648, 0.6749, -100},
                                     {SynthKind::Loss, 2.245335, 0.5696, -100},
                                     {SynthKind::Loss, 3.452137, 0.3151, -100},
                                     {SynthKind::Reflection, 3.742284, 0.4385, -45.10},
                                     {SynthKind::End, 4.294176, 0, -23.00}})));
    // A 0.5 dB splice six 10 us pulses after a connector of 0.5 dB: the blocks that weigh the
    // splice against a straight fibre reach back over the connector, whose step must not pass for
    // the fibre's slope.
    rows.push_back(Rippled(DrawnRow("r8_pw10000_rippled_splice_six_pulses_after_connector",
                                    8,
                                    10000,
                                    1,
                                    23944,
                                    50.02606,
                                    {{SynthKind::Reflection, 11.628074, 0.4391, -49.65},
                                     {SynthKind::Reflection, 20.054851, 0.5150, -36.31},
                                     {SynthKind::Loss, 26.353725, 0.4990, -100},
                                     {SynthKind::Loss, 37.969843, 0.4082, -100},
                                     {SynthKind::End, 89.249906, 0, -17.47}})));
    // A 0.27 dB gain six 3 us pulses after a connector: two-pulse blocks before the gain would all
    // reach back over the connector, whose loss then offsets the gain.
    rows.push_back(Rippled(DrawnRow("r6_pw3000_rippled_gain_six_pulses_after_connector",
                                    6,
                                    3000,
                                    1,
                                    24638,
                                    44.28258,
                                    {{SynthKind::Reflection, 3.206947, 0.5750, -53.70},
                                     {SynthKind::Gain, 5.180261, 0.2686, -100},
                                     {SynthKind::Loss, 8.111452, 0.6600, -100},
                                     {SynthKind::Reflection, 14.449087, 0.5770, -39.95},
                                     {SynthKind::Loss, 17.133880, 0.7324, -100},
                                     {SynthKind::Loss, 19.765822, 0.3364, -100},
                                     {SynthKind::End, 23.856731, 0, -43.06}})));
    return rows;
}

}  // namespace otdr::test
