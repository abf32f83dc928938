// The whole analysis (AnalyseCurrentWave) on the table of synthetic traces: every true event in
// the event table where it is, and the measured values against the truth the trace was made
// from.

#include "analysis/AnalyseCurrentWave.h"
#include "analysis/CAnalyse.h"
#include "analysis/SyntheticTable.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace otdr::test {
namespace {

struct Row
{
    int index = 0;
    int type = 0;
    double km = 0;
    double attenuation = 0;
    double loss = 0;
    double reflectance = 0;
    double total = 0;
};

// An event of at least 0.1 dB or with a reflectance above -60 dB, or the end: the analysis
// must find it.
bool MustBeFound(const TrueEvent& e)
{
    return std::fabs(e.lossDb) >= 0.1 || e.reflectanceDb > -60 || e.kind == SynthKind::End;
}

class AnalysisTableTest : public ::testing::TestWithParam<TraceDescription>
{
protected:
    void SetUp() override
    {
        const TraceDescription& desc = GetParam();
        m_Trace = MakeSyntheticTrace(desc);
        auto store = std::make_unique<WaveStore>();
        TestHeader header;
        LoadIntoStore(desc, m_Trace, *store, header);
        // The table's smallest events are splices of exactly 0.1 dB, the start-up threshold: a
        // measurement of 0.099 dB would rightly remove them. Half of it keeps every true event
        // while plain fibre and noise still have to stay free of events.
        store->m_fLossThreshold = 0.05f;
        auto analyse = CAnalyse::Create();
        RecordingMessageSink sink;
        bool done = false;
        AnalyseCurrentWave(*store, header, SorFile, *analyse, sink, [&] { done = true; });
        EXPECT_TRUE(done);
        EXPECT_TRUE(sink.m_Messages.empty());
        for (int i = 0; i < store->m_nEventCount[0]; ++i) {
            const auto k = static_cast<std::size_t>(i);
            m_Rows.push_back({store->m_nEventIndex[0][k],
                              store->m_nEventType[0][k],
                              store->m_fEventDistance[0][k],
                              store->m_fEventAttenuation[0][k],
                              store->m_fEventLoss[0][k],
                              store->m_fEventReflectance[0][k],
                              store->m_fEventTotalLoss[0][k]});
        }
        m_nTolerance = std::max(10, static_cast<int>(std::ceil(m_Trace.pulseSamples)));
        m_bStandard = IsStandardAnalysis(desc.rangeIndex, desc.pulseNs);
    }

    // The row nearest to position within the tolerance, or -1 (the front-panel row excluded).
    int RowAt(int position) const
    {
        int best = -1;
        for (int i = 1; i < static_cast<int>(m_Rows.size()); ++i) {
            const int d = std::abs(m_Rows[static_cast<std::size_t>(i)].index - position);
            if (d <= m_nTolerance
                && (best < 0 || d < std::abs(m_Rows[static_cast<std::size_t>(best)].index - position)))
                best = i;
        }
        return best;
    }

    // Another true event within five pulse lengths (and 100 samples): the event is not isolated.
    bool Isolated(const TrueEvent& e) const
    {
        const int near = std::max(100, static_cast<int>(5 * m_Trace.pulseSamples));
        return std::none_of(m_Trace.events.begin(), m_Trace.events.end(), [&](const TrueEvent& o) {
            return &o != &e && std::abs(o.position - e.position) < near;
        });
    }

    // Every true event in a row of its own, and no row that is no true event.
    void ExpectTheTrueEventsOnly() const
    {
        ASSERT_GE(m_Rows.size(), 2u) << Table();
        EXPECT_EQ(m_Rows[0].index, 0);
        EXPECT_EQ(m_Rows[0].type, Reflective);
        EXPECT_EQ(std::count_if(m_Rows.begin(), m_Rows.end(), [](const Row& r) { return r.index == 0; }), 1);
        // Each true event has a row of its own: one row between two connectors a pulse apart must
        // not pass for both.
        std::vector<int> taken;
        for (const auto& e : m_Trace.events) {
            if (MustBeFound(e)) {
                const int row = RowAt(e.position);
                EXPECT_GE(row, 1) << "missed the event at " << e.position << Table();
                if (row >= 1) {
                    EXPECT_EQ(std::count(taken.begin(), taken.end(), row), 0)
                        << "the event at " << e.position << " shares its row" << Table();
                    taken.push_back(row);
                }
            }
        }
        for (std::size_t i = 1; i < m_Rows.size(); ++i) {
            const int p = m_Rows[i].index;
            const bool near = std::any_of(m_Trace.events.begin(), m_Trace.events.end(), [&](const TrueEvent& e) {
                return std::abs(e.position - p) <= m_nTolerance;
            });
            EXPECT_TRUE(near) << "row " << i << " at " << p << " is no true event" << Table();
            EXPECT_GT(p, m_Rows[i - 1].index) << Table();
        }
    }

    std::string Table() const
    {
        std::ostringstream out;
        out << "\n  truth:";
        for (const auto& e : m_Trace.events)
            out << " " << e.position << " (" << e.lossDb << " dB, " << e.reflectanceDb << " dB)";
        out << "\n  rows:\n";
        for (const Row& r : m_Rows)
            out << "    " << r.index << " type " << r.type << " " << r.km << " km, att " << r.attenuation << ", loss "
                << r.loss << ", refl " << r.reflectance << ", total " << r.total << "\n";
        return out.str();
    }

    SyntheticTrace m_Trace;
    std::vector<Row> m_Rows;
    int m_nTolerance = 10;
    bool m_bStandard = true;
};

TEST_P(AnalysisTableTest, FindsTheTrueEventsOnly)
{
    ExpectTheTrueEventsOnly();
}

TEST_P(AnalysisTableTest, MeasuresEventsAndSections)
{
    const TraceDescription& desc = GetParam();
    const double saturation = desc.saturationDb > 0 ? desc.saturationDb : desc.startLevelDb + 12.0;
    for (const auto& e : m_Trace.events) {
        const int r = RowAt(e.position);
        if (r < 0 || r == static_cast<int>(m_Rows.size()) - 1)
            continue;
        const Row& row = m_Rows[static_cast<std::size_t>(r)];
        // A step up has no peak: it shows as a gain, never as a reflection, close to another
        // event or not.
        if (e.kind == SynthKind::Gain && std::fabs(e.lossDb) >= 0.1) {
            EXPECT_NE(row.type, Reflective) << "gain at " << e.position << Table();
        }
        if (!Isolated(e))
            continue;
        if ((e.kind == SynthKind::Loss || e.kind == SynthKind::Gain || e.kind == SynthKind::Reflection)
            && std::fabs(e.lossDb) >= 0.1 && std::fabs(e.lossDb) <= 3.0) {
            EXPECT_NEAR(row.loss, e.lossDb, 0.05) << "loss of the event at " << e.position << Table();
        }
        // A reflection whose peak stays below the receiver's saturation; the short-pulse
        // analysis marks no event reflective.
        const double peak = e.levelAboveFloorDb + desc.floorDb
                            + ReflectionHeightDb(e.reflectanceDb, desc.pulseNs, desc.wavelengthIndex);
        if (e.kind == SynthKind::Reflection && m_bStandard && peak < saturation - 0.5) {
            EXPECT_EQ(row.type, Reflective) << "event at " << e.position << Table();
            EXPECT_NEAR(row.reflectance, e.reflectanceDb, 2.0)
                << "reflectance of the event at " << e.position << Table();
        }
    }
    for (std::size_t i = 1; i < m_Rows.size(); ++i) {
        if (m_Rows[i].km - m_Rows[i - 1].km > 1.0) {
            EXPECT_NEAR(m_Rows[i].attenuation, desc.attenuationDbKm, 0.02) << "section before row " << i << Table();
        }
    }
}

TEST_P(AnalysisTableTest, EndsAtTheFibreEndLossesAddUp)
{
    ASSERT_GE(m_Rows.size(), 2u) << Table();
    const Row& last = m_Rows.back();
    // A fibre that runs on past the range has no end: its last row is an event like any other.
    const bool ends = std::any_of(
        m_Trace.events.begin(), m_Trace.events.end(), [](const TrueEvent& e) { return e.kind == SynthKind::End; });
    if (ends) {
        EXPECT_LE(std::abs(last.index - m_Trace.endPosition), m_nTolerance) << Table();
        if (m_bStandard && m_Trace.events.back().reflectanceDb <= -100) {
            EXPECT_LE(std::abs(last.index - m_Trace.endPosition), std::max(3.0, m_Trace.pulseSamples / 4))
                << "flat end" << Table();
        }
        EXPECT_EQ(last.loss, 0.0f) << Table();
        // An end whose reflection stands out of the fibre shows as reflective, saturated or not.
        const TrueEvent& end = m_Trace.events.back();
        if (m_bStandard && end.kind == SynthKind::End && end.reflectanceDb > -100
            && ReflectionHeightDb(end.reflectanceDb, GetParam().pulseNs, GetParam().wavelengthIndex) >= 0.5) {
            EXPECT_EQ(last.type, Reflective) << Table();
        }
    } else {
        EXPECT_NE(last.loss, 0.0f) << Table();
    }
    EXPECT_EQ(m_Rows[0].total, 0.0);
    // The sum rule: each row adds its section (length × attenuation) and its own loss; the
    // fibre end adds no event loss. Each term is rounded to 0.001 before it is added.
    for (std::size_t i = 1; i < m_Rows.size(); ++i) {
        const double section = (m_Rows[i].km - m_Rows[i - 1].km) * m_Rows[i].attenuation;
        const double own = i + 1 == m_Rows.size() && ends ? 0.0 : m_Rows[i].loss;
        EXPECT_NEAR(m_Rows[i].total, m_Rows[i - 1].total + section + own, 0.002 + 0.0005 * m_Rows[i].km)
            << "row " << i << Table();
    }
}

// Each row's test is named after the row.
std::string RowName(const ::testing::TestParamInfo<TraceDescription>& row)
{
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, AnalysisTableTest, ::testing::ValuesIn(SyntheticTable()), RowName);

INSTANTIATE_TEST_SUITE_P(NearTheEnd, AnalysisTableTest, ::testing::ValuesIn(NearEndRows()), RowName);

INSTANTIATE_TEST_SUITE_P(SlowReceiver, AnalysisTableTest, ::testing::ValuesIn(SlowReceiverRows()), RowName);

INSTANTIATE_TEST_SUITE_P(Rippled, AnalysisTableTest, ::testing::ValuesIn(RippledRows()), RowName);

// A slow receiver also lowers a reflection's peak and draws its section's fibre out: these rows
// are held to their events and each connector's loss.
class SlowReceiverTailTest : public AnalysisTableTest
{
};

TEST_P(SlowReceiverTailTest, FindsTheTrueEventsOnlyAndConnectorLosses)
{
    ExpectTheTrueEventsOnly();
    for (const auto& e : m_Trace.events) {
        const int i = RowAt(e.position);
        if (e.kind == SynthKind::Reflection && i >= 1) {
            EXPECT_NEAR(m_Rows[static_cast<std::size_t>(i)].loss, e.lossDb, 0.05)
                << "loss of the connector at " << e.position << Table();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SlowReceiverTails, SlowReceiverTailTest, ::testing::ValuesIn(SlowReceiverTailRows()), RowName);

// Events on the shelf after a connector under a slow receiver: all are found. The connector's
// loss is measured from a short shelf, not held here.
class SlowReceiverShelfTest : public AnalysisTableTest
{
};

TEST_P(SlowReceiverShelfTest, FindsTheTrueEventsOnly)
{
    ExpectTheTrueEventsOnly();
}

INSTANTIATE_TEST_SUITE_P(SlowReceiverShelves,
                         SlowReceiverShelfTest,
                         ::testing::ValuesIn(SlowReceiverShelfRows()),
                         RowName);

// A row whose backscatter undulates along the fibre by db either way, over a period of km, from
// a phase.
TraceDescription WithUndulation(TraceDescription row, double km, double phase, double db = 0.02)
{
    row.undulationDb = db;
    row.undulationKm = km;
    row.undulationPhase = phase;
    return row;
}

// Under a 3 us pulse at the longest ranges the backscatter's undulation (a period of a few
// pulses) bends the fibre before a step away from the short line fitted a pulse before the
// detection: the step was placed where the bend left that line, over a pulse before its ramp, and
// counted twice (missed where it is, an event where it is not). Kept from random traces.
std::vector<TraceDescription> UndulatingThreeMicrosecondRows()
{
    return {
        WithUndulation(DrawnRow("r8_pw3000_undulating_five_steps",
                                8,
                                3000,
                                1,
                                8021,
                                43.24654521,
                                {{SynthKind::Loss, 6.969687054, 0.2310730699, -100},
                                 {SynthKind::Loss, 32.15127353, 0.1194352478, -100},
                                 {SynthKind::Loss, 43.4266518, 0.9731156529, -100},
                                 {SynthKind::Gain, 46.98263835, 0.340699942, -100},
                                 {SynthKind::Loss, 55.42497123, 0.2984781619, -100},
                                 {SynthKind::End, 78.01505225, 0, -100}}),
                       1.50404746,
                       1.371984558),
        WithUndulation(DrawnRow("r8_pw3000_undulating_close_splices",
                                8,
                                3000,
                                1,
                                8134,
                                44.64097875,
                                {{SynthKind::Loss, 5.842127746, 0.9011345807, -100},
                                 {SynthKind::Loss, 11.04107885, 0.6771626623, -100},
                                 {SynthKind::Reflection, 23.80717264, 0.3175347378, -47.02879655},
                                 {SynthKind::Loss, 43.01018282, 0.7274786586, -100},
                                 {SynthKind::End, 70.56362162, 0, -100}}),
                       2.222290641,
                       5.030042978),
        WithUndulation(DrawnRow("r8_pw3000_undulating_end_after_connector",
                                8,
                                3000,
                                6,
                                8404,
                                44.50800883,
                                {{SynthKind::Loss, 13.13885906, 0.2747053702, -100},
                                 {SynthKind::Reflection, 35.07423509, 0.3174518474, -53.53302574},
                                 {SynthKind::Gain, 42.09211015, 0.254583443, -100},
                                 {SynthKind::Loss, 51.28210058, 0.8849332525, -100},
                                 {SynthKind::Reflection, 60.13465014, 0.3857484191, -46.58268729},
                                 {SynthKind::End, 62.5598279, 0, -100}}),
                       3.612558283,
                       2.093371992),
        // A large splice where a 1.8 km undulation falls just before it: the fall shows the
        // detection the step early, a pulse or more ahead of its ramp, which the fibre line
        // after must not start within.
        WithUndulation(DrawnRow("r7_pw3000_undulating_detection_ahead_of_splice",
                                7,
                                3000,
                                6,
                                8504,
                                42.01285181,
                                {{SynthKind::Gain, 6.595834994, 0.3203097883, -100},
                                 {SynthKind::Loss, 20.82049058, 0.7749663484, -100},
                                 {SynthKind::End, 30.78633997, 0, -24.32408399}}),
                       1.829298579,
                       2.002901025),
        WithUndulation(DrawnRow("r8_pw3000_undulating_first_splice_ahead",
                                8,
                                3000,
                                6,
                                8410,
                                45.21322429,
                                {{SynthKind::Loss, 22.51244964, 0.7501117865, -100},
                                 {SynthKind::Loss, 30.51525951, 0.336231851, -100},
                                 {SynthKind::Reflection, 32.97400636, 0.1055122827, -46.65548896},
                                 {SynthKind::Reflection, 57.24862324, 0.3986838985, -38.87462909},
                                 {SynthKind::Reflection, 62.31544204, 0.2499247755, -50.28576959},
                                 {SynthKind::Loss, 65.59666735, 0.259354917, -100},
                                 {SynthKind::End, 97.56625129, 0, -43.70050595}}),
                       1.813748081,
                       1.959383046),
    };
}

// The undulation leaves losses a few hundredths off: these rows are held to their events.
class UndulatingPlacementTest : public AnalysisTableTest
{
};

TEST_P(UndulatingPlacementTest, FindsTheTrueEventsOnly)
{
    ExpectTheTrueEventsOnly();
}

INSTANTIATE_TEST_SUITE_P(UndulatingUnderThreeMicroseconds,
                         UndulatingPlacementTest,
                         ::testing::ValuesIn(UndulatingThreeMicrosecondRows()),
                         RowName);

// Strays the fibre's undulation made under 3 and 5 us pulses, each kind kept from random traces.
std::vector<TraceDescription> UndulatingStrayRows()
{
    return {
        // Under 3 and 5 us pulses the scan and the search for missed steps take the falls of a
        // 1.5-2.5 km undulation for steps where the detection does not: their level too comes back
        // to the fibre's line two pulses on. Two rows, with two and four strays.
        WithUndulation(DrawnRow("r7_pw5000_undulating_long_section",
                                7,
                                5000,
                                6,
                                24056,
                                45.68961344,
                                {{SynthKind::Loss, 8.401910552, 0.7668571082, -100},
                                 {SynthKind::Loss, 11.52147866, 0.5769360926, -100},
                                 {SynthKind::End, 33.5064954, 0, -29.56712431}}),
                       2.389330212,
                       3.338446213),
        WithUndulation(DrawnRow("r6_pw3000_undulating_two_connectors",
                                6,
                                3000,
                                1,
                                26642,
                                43.42312649,
                                {{SynthKind::Reflection, 1.878843578, 0.5826271585, -46.94210265},
                                 {SynthKind::Reflection, 11.79997032, 0.5322420877, -54.55541542},
                                 {SynthKind::End, 15.9090209, 0, -100}}),
                       1.548061378,
                       2.427977699),
        // Under a 3 us pulse a 1.1-1.4 km undulation's falls are taken for steps a few pulses
        // before the next event, where the level two pulses on is not to be read: the levels either
        // side of their pulses stand less than 0.05 dB apart. Two rows, with two and four strays.
        WithUndulation(DrawnRow("r7_pw3000_undulating_far_events",
                                7,
                                3000,
                                1,
                                18176,
                                42.98116486,
                                {{SynthKind::Loss, 33.6594425, 0.903484736, -100},
                                 {SynthKind::Loss, 36.65953856, 0.3210780904, -100},
                                 {SynthKind::Gain, 41.01202121, 0.1450964213, -100},
                                 {SynthKind::End, 43.52422067, 0, -100}}),
                       1.097464263,
                       4.271107905),
        WithUndulation(DrawnRow("r8_pw3000_undulating_six_events",
                                8,
                                3000,
                                6,
                                18349,
                                46.45261518,
                                {{SynthKind::Loss, 12.31805999, 0.6637232673, -100},
                                 {SynthKind::Reflection, 16.57489442, 0.568715609, -43.14348359},
                                 {SynthKind::Loss, 22.38307016, 0.1780014233, -100},
                                 {SynthKind::Reflection, 38.88578806, 0.2455806114, -45.43533361},
                                 {SynthKind::Loss, 43.28261181, 0.8155820583, -100},
                                 {SynthKind::Reflection, 45.98944029, 0.5393837547, -40.690458},
                                 {SynthKind::End, 61.04545385, 0, -19.90155627}}),
                       1.415939655,
                       5.063156183),
        // Under a 3 us pulse the falls of a 2-3 km undulation (seven to nine pulses a period) are
        // taken for steps whose level has not come back two pulses on: nowhere near them do the
        // levels either side of a pulse stand 0.05 dB apart. Two rows, with two strays each.
        WithUndulation(DrawnRow("r7_pw3000_undulating_three_splices",
                                7,
                                3000,
                                6,
                                8424,
                                42.57343535,
                                {{SynthKind::Gain, 11.71715064, 0.2626509905, -100},
                                 {SynthKind::Loss, 14.96046429, 0.3106595384, -100},
                                 {SynthKind::Loss, 18.56746703, 0.8403790173, -100},
                                 {SynthKind::Loss, 20.64397715, 0.2425517052, -100},
                                 {SynthKind::Reflection, 40.55136244, 0.5517229878, -49.36954482},
                                 {SynthKind::End, 44.67712639, 0, -100}}),
                       2.796686707,
                       4.22126028),
        WithUndulation(DrawnRow("r7_pw3000_undulating_three_connectors",
                                7,
                                3000,
                                1,
                                8876,
                                47.7821534,
                                {{SynthKind::Reflection, 8.088815409, 0.1435917103, -39.92745978},
                                 {SynthKind::Loss, 14.64527767, 0.6673285745, -100},
                                 {SynthKind::Loss, 17.83765869, 0.5983711824, -100},
                                 {SynthKind::Reflection, 22.02491423, 0.3590387861, -36.1599453},
                                 {SynthKind::Reflection, 28.46931282, 0.1908161992, -40.43964145},
                                 {SynthKind::End, 30.39963931, 0, -17.3228423}}),
                       2.118784345,
                       3.477040061),
        // The same falls before the first event, a few kilometres from the front, where the slope
        // of the fibre before cannot be told for the front reflection's tail. Two rows, with one
        // stray each.
        WithUndulation(DrawnRow("r7_pw3000_undulating_connector_far",
                                7,
                                3000,
                                6,
                                7968,
                                42.40686192,
                                {{SynthKind::Reflection, 6.742311329, 0.3935691354, -39.16962696},
                                 {SynthKind::Loss, 25.42741117, 0.8803416285, -100},
                                 {SynthKind::Loss, 31.17330793, 0.5722931087, -100},
                                 {SynthKind::Gain, 36.73995733, 0.3599154655, -100},
                                 {SynthKind::End, 39.84340738, 0, -100}}),
                       3.236881179,
                       2.972063488),
        WithUndulation(DrawnRow("r7_pw3000_undulating_two_gains",
                                7,
                                3000,
                                6,
                                8402,
                                45.12426593,
                                {{SynthKind::Gain, 6.830366702, 0.3965984836, -100},
                                 {SynthKind::Gain, 25.24339421, 0.1363603747, -100},
                                 {SynthKind::End, 38.43755682, 0, -31.82054577}}),
                       3.99448303,
                       2.538638687),
        // Under 3 and 5 us pulses the scan sees steps in the swings of a 2-3 km undulation between
        // events too close for the search to tell whether the level comes back (fewer than eight
        // pulses apart). Lines carried over such a stretch measured each swing at 0.06-0.08 dB,
        // over the table's threshold, while the levels right either side of the pulse stand less
        // than 0.05 dB apart. Three rows, with one to four strays.
        WithUndulation(DrawnRow("r7_pw3000_undulating_splice_connector",
                                7,
                                3000,
                                1,
                                9835,
                                46.03824576,
                                {{SynthKind::Loss, 16.5486354, 0.5812801028, -100},
                                 {SynthKind::Reflection, 21.89556273, 0.5367611322, -44.74891576},
                                 {SynthKind::End, 35.3969332, 0, -100}}),
                       2.260069423,
                       1.247090288),
        WithUndulation(DrawnRow("r7_pw5000_undulating_two_splices",
                                7,
                                5000,
                                6,
                                9690,
                                43.3062905,
                                {{SynthKind::Loss, 11.85123888, 0.8871927679, -100},
                                 {SynthKind::Loss, 23.75287231, 0.782412213, -100},
                                 {SynthKind::End, 29.65959867, 0, -29.21555082}}),
                       2.425074086,
                       0.2857671919),
        WithUndulation(DrawnRow("r7_pw5000_undulating_five_events",
                                7,
                                5000,
                                6,
                                10877,
                                43.88052046,
                                {{SynthKind::Loss, 6.842688797, 0.1924018156, -100},
                                 {SynthKind::Loss, 10.67206503, 0.8540093633, -100},
                                 {SynthKind::Loss, 21.70830724, 0.9459615311, -100},
                                 {SynthKind::Reflection, 26.22535863, 0.5998577707, -39.13954325},
                                 {SynthKind::Loss, 35.30578479, 0.7483532356, -100},
                                 {SynthKind::End, 38.65299024, 0, -28.24619498}}),
                       3.331659339,
                       1.450374177),
        // Before the first event the scan and the search take one swing after another of a
        // 3-3.5 km undulation for steps, a period apart: the first one judged while the next
        // still stood had too little fibre after it for its line. Two rows, with one stray each.
        WithUndulation(DrawnRow("r7_pw3000_undulating_first_connector_far",
                                7,
                                3000,
                                1,
                                8610,
                                43.9220152,
                                {{SynthKind::Reflection, 14.42006828, 0.2736524193, -49.42915804},
                                 {SynthKind::Reflection, 30.03591492, 0.4143945078, -48.29976314},
                                 {SynthKind::End, 34.67306767, 0, -38.347528}}),
                       3.509818812,
                       0.3674018495),
        WithUndulation(DrawnRow("r6_pw3000_undulating_first_connector_far",
                                6,
                                3000,
                                6,
                                8025,
                                45.77434871,
                                {{SynthKind::Reflection, 14.66233563, 0.2022529935, -37.04374801},
                                 {SynthKind::Reflection, 21.45080764, 0.5798093562, -41.20583078},
                                 {SynthKind::End, 24.11277234, 0, -23.70448211}}),
                       3.21665103,
                       0.6422605462),
        // The same swing a few pulses before the first event, too close to it for a line after
        // the swing: the typical slope judges it alone. In the second row the first event is a
        // gain, which the stray after it must not turn into a loss with a turn at its own start.
        WithUndulation(DrawnRow("r7_pw5000_undulating_swing_before_connector",
                                7,
                                5000,
                                1,
                                10006,
                                48.14618936,
                                {{SynthKind::Reflection, 8.875626439, 0.5712846616, -42.59692191},
                                 {SynthKind::Reflection, 21.10599714, 0.4019493193, -52.58323232},
                                 {SynthKind::Reflection, 24.35774761, 0.175088314, -45.60393371},
                                 {SynthKind::Loss, 28.66128334, 0.3815912572, -100},
                                 {SynthKind::End, 32.31477208, 0, -100}}),
                       3.869736817,
                       5.565507364),
        WithUndulation(DrawnRow("r7_pw5000_undulating_swing_before_gain",
                                7,
                                5000,
                                1,
                                17703,
                                45.66940896,
                                {{SynthKind::Gain, 6.32498134, 0.3469167463, -100},
                                 {SynthKind::Loss, 24.70105263, 0.8305173525, -100},
                                 {SynthKind::Loss, 28.5720549, 0.259952023, -100},
                                 {SynthKind::Reflection, 34.94978576, 0.4571348033, -51.30086161},
                                 {SynthKind::Reflection, 42.77614168, 0.164528841, -54.09969949},
                                 {SynthKind::End, 46.21305486, 0, -28.07983267}}),
                       2.595026414,
                       2.687360322),
        // A fall of a 4 km undulation halfway between the front and the first splice under a 3 us
        // pulse: the line fitted after it followed the undulation's rise out of its trough, which
        // set the levels either side of the pulse 0.044 dB apart, within two noise deviations of
        // the table's 0.05 dB; along the typical slope they stand 0.018 dB apart.
        WithUndulation(DrawnRow("r8_pw3000_undulating_swing_before_first_splice",
                                8,
                                3000,
                                1,
                                10588,
                                42.07878026,
                                {{SynthKind::Loss, 7.775057582, 0.7969039108, -100},
                                 {SynthKind::Loss, 29.56728997, 0.8234859034, -100},
                                 {SynthKind::Reflection, 34.23512105, 0.2401242078, -37.06833446},
                                 {SynthKind::Reflection, 38.97147963, 0.3320660807, -43.68230167},
                                 {SynthKind::Reflection, 49.90906086, 0.4568848517, -38.71057431},
                                 {SynthKind::End, 77.5556556, 0, -24.42738305}}),
                       3.859416181,
                       2.5009846),
        // A swing two and a half pulses past the walk's start under a 5 us pulse: the first
        // event's swing was judged only from two pulses past the front on, however soon the
        // front's reflection had died away, and the swing before that point stayed a splice.
        WithUndulation(DrawnRow("r7_pw5000_undulating_swing_soon_after_front",
                                7,
                                5000,
                                6,
                                9732,
                                46.34233929,
                                {{SynthKind::Gain, 28.29499212, 0.3154278092, -100},
                                 {SynthKind::Loss, 39.07529281, 0.8468322252, -100},
                                 {SynthKind::End, 45.47083456, 0, -100}}),
                       2.042483519,
                       3.806437455),
    };
}

INSTANTIATE_TEST_SUITE_P(UndulatingStrays,
                         UndulatingPlacementTest,
                         ::testing::ValuesIn(UndulatingStrayRows()),
                         RowName);

// Rows held to each event's place within a quarter pulse.
class QuarterPulsePlacementTest : public AnalysisTableTest
{
};

TEST_P(QuarterPulsePlacementTest, PlacesEachEventWithinAQuarterPulse)
{
    for (const auto& e : m_Trace.events) {
        const int row = RowAt(e.position);
        ASSERT_GE(row, 1) << "missed the event at " << e.position << Table();
        EXPECT_LE(std::abs(m_Rows[static_cast<std::size_t>(row)].index - e.position), m_Trace.pulseSamples / 4)
            << "the event at " << e.position << Table();
    }
}

// A fall of the undulation just before a large splice bends the fibre away from the short line
// the detection's place is refined by: the splice was placed where the bend left that line, half
// a pulse and more ahead of its ramp. Kept from random traces under 5 and 10 us pulses.
std::vector<TraceDescription> UndulatingBeforeSpliceRows()
{
    return {
        WithUndulation(DrawnRow("r7_pw5000_undulating_splice_after_connector",
                                7,
                                5000,
                                6,
                                10127,
                                48.04066103,
                                {{SynthKind::Reflection, 6.097720296, 0.2918704655, -47.62070723},
                                 {SynthKind::Loss, 26.20984934, 0.7798123377, -100},
                                 {SynthKind::End, 45.65644348, 0, -100}}),
                       1.597182866,
                       2.413206711),
        WithUndulation(DrawnRow("r8_pw10000_undulating_two_splices",
                                8,
                                10000,
                                6,
                                10611,
                                47.8225861,
                                {{SynthKind::Loss, 28.84707529, 0.6701684825, -100},
                                 {SynthKind::Loss, 35.02600888, 0.3903612906, -100},
                                 {SynthKind::End, 81.75423533, 0, -19.6553049}}),
                       3.443386035,
                       3.672257451),
    };
}

INSTANTIATE_TEST_SUITE_P(UndulatingBeforeSplices,
                         QuarterPulsePlacementTest,
                         ::testing::ValuesIn(UndulatingBeforeSpliceRows()),
                         RowName);

// A gain the detection sees ahead of its ramp, after an undulation's fall has bent the fibre away
// from the line before it: measured from that line the trace had already come a third of the way
// up at the detection, which was not taken for early, and the gain stood where it was detected, a
// pulse and more ahead of its rise (counted missed where it is, an extra where it is not). The
// ramp's head, read against the same line, came out over twice as long as its tail and put the
// gain's start there. Kept from random traces under 1 and 3 us pulses.
std::vector<TraceDescription> UndulatingEarlyGainRows()
{
    return {
        WithUndulation(DrawnRow("r7_pw3000_undulating_gain_before_splice",
                                7,
                                3000,
                                6,
                                8353,
                                47.04165868,
                                {{SynthKind::Gain, 14.07076181, 0.3066453906, -100},
                                 {SynthKind::Loss, 20.78222681, 0.8841160992, -100},
                                 {SynthKind::End, 37.14506008, 0, -33.30008088}}),
                       1.207209159,
                       0.9233674764),
        WithUndulation(DrawnRow("r7_pw1000_undulating_gain_between_splice_and_connector",
                                7,
                                1000,
                                6,
                                9268,
                                42.67068587,
                                {{SynthKind::Reflection, 4.451632371, 0.3558478277, -47.40647182},
                                 {SynthKind::Gain, 12.85532304, 0.1277821118, -100},
                                 {SynthKind::Loss, 19.10356956, 0.7317950368, -100},
                                 {SynthKind::Gain, 21.76940169, 0.3797847092, -100},
                                 {SynthKind::Reflection, 25.3983833, 0.128310828, -36.0957541},
                                 {SynthKind::Reflection, 35.39075579, 0.3299109411, -54.72738194},
                                 {SynthKind::End, 37.81465181, 0, -15.52044813}}),
                       1.000351669,
                       5.877072298),
        WithUndulation(DrawnRow("r7_pw1000_undulating_gain_after_splice",
                                7,
                                1000,
                                6,
                                24090,
                                40.25270075,
                                {{SynthKind::Loss, 9.537027385, 0.8106640946, -100},
                                 {SynthKind::Reflection, 15.35304668, 0.2488534453, -46.00832529},
                                 {SynthKind::Loss, 21.89107876, 0.6362917129, -100},
                                 {SynthKind::Gain, 23.07475648, 0.3019333779, -100},
                                 {SynthKind::Loss, 25.39329548, 0.5138741217, -100},
                                 {SynthKind::Reflection, 39.25856549, 0.4158769861, -46.38378795},
                                 {SynthKind::End, 41.05192427, 0, -100}}),
                       1.202902367,
                       0.1500585158),
        WithUndulation(DrawnRow("r8_pw3000_undulating_gain_between_splices",
                                8,
                                3000,
                                6,
                                17236,
                                43.88386372,
                                {{SynthKind::Loss, 6.73117641, 0.5512411262, -100},
                                 {SynthKind::Reflection, 10.18530281, 0.1373203959, -53.07503548},
                                 {SynthKind::Loss, 32.90644573, 0.2508935929, -100},
                                 {SynthKind::Gain, 35.55160616, 0.2161825508, -100},
                                 {SynthKind::Loss, 55.86055127, 0.8196962636, -100},
                                 {SynthKind::End, 59.68912243, 0, -100}}),
                       1.562545291,
                       4.037127096),
    };
}

INSTANTIATE_TEST_SUITE_P(UndulatingEarlyGains,
                         QuarterPulsePlacementTest,
                         ::testing::ValuesIn(UndulatingEarlyGainRows()),
                         RowName);

// A weak connector's rise under a receiver whose response lasts half a pulse flattens towards its
// top, where the scan marks it: the walk down to its foot stopped there at once, and the
// connector stood half a pulse late. Kept from random traces under 3 us pulses.
std::vector<TraceDescription> SlowConnectorRows()
{
    return {
        HalfPulseReceiver(DrawnRow("r7_pw3000_slow_connector_between_splice_and_end",
                                   7,
                                   3000,
                                   6,
                                   9755,
                                   47.45631207,
                                   {{SynthKind::Loss, 3.639062322, 0.1886272263, -100},
                                    {SynthKind::Reflection, 15.94816259, 0.5269373881, -48.5842836},
                                    {SynthKind::End, 30.72203701, 0, -14.89604958}})),
        HalfPulseReceiver(DrawnRow("r7_pw3000_slow_first_connector",
                                   7,
                                   3000,
                                   1,
                                   10460,
                                   46.2731765,
                                   {{SynthKind::Reflection, 8.697552967, 0.4030247555, -49.94713351},
                                    {SynthKind::Loss, 13.71515732, 0.4512428351, -100},
                                    {SynthKind::Loss, 29.82803582, 0.5035723898, -100},
                                    {SynthKind::Loss, 33.77152144, 0.6645669758, -100},
                                    {SynthKind::End, 46.43747458, 0, -43.76828374}})),
        // A -43 dB connector under a 5 us pulse, marked by the scan near the top of a rise that
        // lasts most of a pulse: the detection at its foot was found to be the foot, yet the walk
        // was held to half a pulse below the mark, and the connector of 0.12 dB measured 0.85 dB.
        HalfPulseReceiver(DrawnRow("r7_pw5000_slow_connector_marked_near_its_top",
                                   7,
                                   5000,
                                   6,
                                   10335,
                                   44.33166177,
                                   {{SynthKind::Reflection, 3.306107448, 0.1240445482, -42.83539553},
                                    {SynthKind::Loss, 7.274101284, 0.8349396669, -100},
                                    {SynthKind::Gain, 11.47404121, 0.2001688467, -100},
                                    {SynthKind::Reflection, 16.17313594, 0.3433917343, -38.95684794},
                                    {SynthKind::Loss, 21.12304697, 0.2052746881, -100},
                                    {SynthKind::Reflection, 24.38477938, 0.3505856449, -42.71440008},
                                    {SynthKind::End, 31.68204409, 0, -26.78394938}})),
    };
}

INSTANTIATE_TEST_SUITE_P(SlowReceiverConnectors,
                         QuarterPulsePlacementTest,
                         ::testing::ValuesIn(SlowConnectorRows()),
                         RowName);

// A connector whose reflection (-51 to -54 dB under a 10 and a 20 us pulse) stands too low to be
// flagged rises on it before its loss falls: it was placed where the fall left the fibre line,
// up to half a pulse after the foot of that rise. Kept from random traces of the longest range.
std::vector<TraceDescription> WeakLongPulseConnectorRows()
{
    return {
        DrawnRow("r9_pw10000_weak_connector_between_connectors",
                 9,
                 10000,
                 6,
                 7942,
                 48.11293945,
                 {{SynthKind::Loss, 46.62043352, 0.9913031121, -100},
                  {SynthKind::Reflection, 58.05377455, 0.2406975925, -37.06737471},
                  {SynthKind::Reflection, 83.63240345, 0.4643462688, -50.85794672},
                  {SynthKind::Loss, 126.0955723, 0.9598602939, -100},
                  {SynthKind::Reflection, 140.9353909, 0.5400975525, -54.35215546},
                  {SynthKind::End, 150, 0, -30.31610282}}),
        DrawnRow("r9_pw20000_weak_connector_before_gain",
                 9,
                 20000,
                 6,
                 8726,
                 46.22792519,
                 {{SynthKind::Reflection, 23.50782991, 0.3757469819, -44.22916154},
                  {SynthKind::Reflection, 48.06424902, 0.3863742119, -48.0301371},
                  {SynthKind::Reflection, 71.85172207, 0.1021078203, -53.73202063},
                  {SynthKind::Gain, 89.37843302, 0.3865513682, -100},
                  {SynthKind::End, 150, 0, -22.26954387}}),
    };
}

INSTANTIATE_TEST_SUITE_P(WeakLongPulseConnectors,
                         QuarterPulsePlacementTest,
                         ::testing::ValuesIn(WeakLongPulseConnectorRows()),
                         RowName);

}  // namespace
}  // namespace otdr::test

namespace otdr::test {
namespace {

// One synthetic trace analysed as the window analyses it, with the table's smallest loss given:
// its rows' places and losses, and the table as a test message shows it.
struct AnalysedTrace
{
    SyntheticTrace trace;
    std::unique_ptr<WaveStore> store = std::make_unique<WaveStore>();

    int Count() const { return store->m_nEventCount[0]; }

    int Index(int row) const { return store->m_nEventIndex[0][static_cast<std::size_t>(row)]; }

    float Loss(int row) const { return store->m_fEventLoss[0][static_cast<std::size_t>(row)]; }

    // The last row after the front panel within `within` samples of sample, -1 when none is.
    int RowNear(int sample, double within) const
    {
        int row = -1;
        for (int i = 1; i < Count(); ++i) {
            if (std::abs(Index(i) - sample) <= within)
                row = i;
        }
        return row;
    }

    std::string Table() const
    {
        std::ostringstream out;
        out << " table:";
        for (int i = 0; i < Count(); ++i)
            out << " " << Index(i) << " (" << Loss(i) << " dB)";
        return out.str();
    }

    // The true event has a row within a pulse of it (10 samples at least), its loss within tol.
    void ExpectLossNear(const TrueEvent& event, double tol, const std::string& name) const
    {
        const int row = RowNear(event.position, std::max(10.0, trace.pulseSamples));
        ASSERT_GE(row, 1) << name << ": event at " << event.position << " missed;" << Table();
        EXPECT_NEAR(Loss(row), event.lossDb, tol) << name << ": event at " << event.position << ";" << Table();
    }
};

// endThreshold: the file's end threshold, where the test gives one (the store's start-up value
// otherwise).
AnalysedTrace Analysed(const TraceDescription& desc, float lossThreshold, float endThreshold = 0)
{
    AnalysedTrace a;
    a.trace = MakeSyntheticTrace(desc);
    TestHeader header;
    LoadIntoStore(desc, a.trace, *a.store, header);
    a.store->m_fLossThreshold = lossThreshold;
    if (endThreshold > 0)
        a.store->m_fEndThreshold = endThreshold;
    auto analyse = CAnalyse::Create();
    NullMessageSink sink;
    AnalyseCurrentWave(*a.store, header, SorFile, *analyse, sink);
    return a;
}

// The pulse smears a step over one pulse length; the table places small losses and gains where
// their transition starts (where the instrument places them). The placement must not pull an
// event away from that start, early or late, whatever its size and sign: at 500 ns a pulse is
// about 25 samples, each event stays within a fifth of it.
class AnalysisPlacement : public ::testing::TestWithParam<double>
{
};

TEST_P(AnalysisPlacement, SmallStepsSitAtTheStartOfTheirTransition)
{
    TraceDescription desc = StandardRow(6, 500, 6, true, 77);
    desc.receiverTauSamples = GetParam();
    desc.name = "r6_pw500_small_steps";
    const double km = desc.events.back().km;
    desc.events = {
        {SynthKind::Loss, 0.15 * km, 0.08, -100},
        {SynthKind::Loss, 0.3 * km, 0.15, -100},
        {SynthKind::Gain, 0.45 * km, 0.12, -100},
        {SynthKind::Loss, 0.6 * km, 0.3, -100},
        {SynthKind::End, km, 0, -14},
    };
    const AnalysedTrace a = Analysed(desc, 0.05f);
    const SyntheticTrace& t = a.trace;
    const int tolerance = std::max(2, static_cast<int>(t.pulseSamples / 5));
    for (std::size_t e = 0; e + 1 < t.events.size(); ++e) {
        const int truth = t.events[e].position;
        int nearest = -100000;
        for (int i = 1; i < a.Count(); ++i) {
            if (std::abs(a.Index(i) - truth) < std::abs(nearest - truth))
                nearest = a.Index(i);
        }
        EXPECT_LE(std::abs(nearest - truth), tolerance) << "event at " << truth << " (" << t.events[e].lossDb
                                                        << " dB), pulse " << t.pulseSamples << " samples;" << a.Table();
    }
}

// A fast receiver (a tenth of the pulse) and a slow one (half the pulse, about 12 samples), whose
// response stretches each transition well beyond the pulse.
INSTANTIATE_TEST_SUITE_P(Receivers, AnalysisPlacement, ::testing::Values(0.0, 12.0));

// A splitter's loss under a short pulse falls in a sample or two; the scan marks such a fall a few
// samples ahead of it, and a table placing the splitter at that mark put the network's branch
// points a pulse early. The end left to the noise, as a network with splitters is tested.
struct SplitterCase
{
    int range;
    int pulse;
    double lossDb;
};

class SplitterUnderShortPulse : public ::testing::TestWithParam<SplitterCase>
{
};

TEST_P(SplitterUnderShortPulse, IsPlacedWhereItsFallBegins)
{
    const SplitterCase c = GetParam();
    TraceDescription desc = StandardRow(c.range, c.pulse, 6, true, 31);
    const double km = desc.events.back().km;
    desc.events = {
        {SynthKind::Loss, 0.2 * km, 0.3, -100},
        {SynthKind::Loss, 0.4 * km, c.lossDb, -100},
        {SynthKind::Reflection, 0.6 * km, 0.4, -45},
        {SynthKind::End, 0.7 * km, 0, -14},
    };
    const AnalysedTrace a = Analysed(desc, 0.05f, 65.0f);
    const int splitter = a.trace.events[1].position;
    const int row = a.RowNear(splitter, std::max(10.0, a.trace.pulseSamples));
    ASSERT_GE(row, 1) << "splitter at " << splitter << " missed;" << a.Table();
    EXPECT_LE(std::abs(a.Index(row) - splitter), std::max(2.0, a.trace.pulseSamples / 4))
        << "splitter at " << splitter << ", pulse " << a.trace.pulseSamples << " samples;" << a.Table();
    EXPECT_NEAR(a.Loss(row), c.lossDb, 0.1) << a.Table();
    // The branches after it are measured on: the connector is found.
    EXPECT_GE(a.RowNear(a.trace.events[2].position, std::max(10.0, a.trace.pulseSamples)), row + 1) << a.Table();
}

INSTANTIATE_TEST_SUITE_P(Splits,
                         SplitterUnderShortPulse,
                         ::testing::Values(SplitterCase{2, 10, 3.5},
                                           SplitterCase{4, 50, 7.2},
                                           SplitterCase{5, 80, 10.5},
                                           SplitterCase{5, 80, 3.5}));

// A splitter after which the fibre lies a few dB above the floor, fading into the noise before its
// own end shows: the table ends the fibre where it meets the noise, and the splitter keeps its loss.
// The blocks around that end find no step (the fibre runs on into the noise), and with the end gone
// the splitter itself had ended the fibre with no loss. Its loss is held to 0.3 dB: the fibre after
// it lies so near the floor that the noise lifts its level. Rows kept from random traces.
TEST(SplitterBeforeTheNoise, KeepsItsLossAndTheFibreAfterIt)
{
    const std::vector<TraceDescription> rows = {
        DrawnRow("r9_pw10000_splitter_fibre_fading_after",
                 9,
                 10000,
                 1,
                 7928,
                 46.36422231,
                 {{SynthKind::Reflection, 38.3232343, 0.5411674522, -45.10253213},
                  {SynthKind::Loss, 67.59913812, 13.50501946, -100},
                  {SynthKind::End, 88.23529412, 0, -100}}),
        DrawnRow("r8_pw3000_splitter_fibre_fading_after",
                 8,
                 3000,
                 1,
                 9105,
                 47.15097806,
                 {{SynthKind::Loss, 13.55248339, 0.1402650662, -100},
                  {SynthKind::Loss, 40.95549142, 0.3713454391, -100},
                  {SynthKind::Loss, 78.10420085, 10.40326509, -100},
                  {SynthKind::End, 97.23193306, 0, -100}}),
    };
    for (const TraceDescription& desc : rows) {
        const AnalysedTrace a = Analysed(desc, 0.05f, 65.0f);
        const auto splitterEvent = a.trace.events[a.trace.events.size() - 2];
        const int row = a.RowNear(splitterEvent.position, std::max(10.0, a.trace.pulseSamples));
        ASSERT_GE(row, 1) << desc.name << a.Table();
        EXPECT_NEAR(a.Loss(row), splitterEvent.lossDb, 0.3) << desc.name << a.Table();
        ASSERT_EQ(a.Count(), row + 2) << desc.name << a.Table();
        EXPECT_GT(a.Index(row + 1), splitterEvent.position + 2 * a.trace.pulseSamples) << desc.name << a.Table();
    }
}

// A connector before a long last section, under a slow receiver: its loss is taken from the levels
// either side, the fibre between them at its typical loss. The level after was taken just before
// the fibre end, five kilometres on, where the fibre's own loss (a hundredth of a dB per km off
// the typical, either way) put 0.05 dB into the connector's or took it off; it is taken at the
// end of the line fitted after the connector. Rows kept from random traces.
TEST(SlowReceiverConnectorBeforeALongSection, IsMeasuredFromTheFibreNextToIt)
{
    const std::vector<TraceDescription> rows = {
        HalfPulseReceiver(DrawnRow("r5_pw80_slow_receiver_connector_before_end",
                                   5,
                                   80,
                                   6,
                                   23766,
                                   35.5094738,
                                   {{SynthKind::Reflection, 1.312353022, 0.3831181699, -51.05607937},
                                    {SynthKind::Reflection, 2.180478677, 0.1109010709, -54.16684953},
                                    {SynthKind::Reflection, 2.270820566, 0.3404365106, -49.07551551},
                                    {SynthKind::End, 7.850407601, 0, -25.86996341}})),
        HalfPulseReceiver(DrawnRow("r5_pw500_slow_receiver_connector_before_end",
                                   5,
                                   500,
                                   1,
                                   25421,
                                   42.43432407,
                                   {{SynthKind::Loss, 1.245769505, 0.1905350708, -100},
                                    {SynthKind::Reflection, 2.077406117, 0.1527493069, -40.22372658},
                                    {SynthKind::Reflection, 2.445722491, 0.4473634263, -42.83668135},
                                    {SynthKind::End, 7.518546196, 0, -30.88852138}})),
    };
    for (const TraceDescription& desc : rows) {
        const AnalysedTrace a = Analysed(desc, 0.05f);
        a.ExpectLossNear(a.trace.events[a.trace.events.size() - 2], 0.05, desc.name);
    }
}

// A slow receiver settles after a large step over pulses, as after a reflection: a 0.57 dB
// splice six pulses before the end of a 3 us trace, whose line after it was fitted from a pulse
// and a quarter on, measured 0.485 dB. Fitted past the ramp's tail, it is held to 0.05 dB.
TEST(SlowReceiverLargeStep, IsMeasuredFromTheFibrePastItsTail)
{
    const TraceDescription desc =
        HalfPulseReceiver(DrawnRow("r6_pw3000_slow_receiver_large_splice_before_end",
                                   6,
                                   3000,
                                   1,
                                   10891,
                                   46.99454514,
                                   {{SynthKind::Reflection, 2.385963714, 0.24078062, -37.83},
                                    {SynthKind::Reflection, 5.133226659, 0.4657333156, -42.11},
                                    {SynthKind::Reflection, 8.750743289, 0.5000015943, -50.56},
                                    {SynthKind::Reflection, 11.1499253, 0.2326034366, -35.42},
                                    {SynthKind::Loss, 13.60265913, 0.568065573, -100},
                                    {SynthKind::End, 15.51732735, 0, -100}}));
    const AnalysedTrace a = Analysed(desc, 0.05f);
    const int splice = a.trace.events[4].position;
    const int row = a.RowNear(splice, a.trace.pulseSamples);
    ASSERT_GE(row, 1) << "splice at " << splice << " missed;" << a.Table();
    EXPECT_NEAR(a.Loss(row), 0.568, 0.05) << a.Table();
}

// The backscatter of real fibre undulates by a few hundredths of a dB over kilometres. A splice
// in the middle of a long section is measured from the fibre next to it: a line fitted a fifth of
// the section away follows the undulation, and carried back to the splice it puts the
// undulation's slope into the loss (0.08 dB off on these traces, or the splice lost). The line
// before each splice still spans its whole section and follows the undulation too, so a splice
// is held to 0.05 dB. Each phase puts the splices on another part of the wave.
struct UndulatingShape
{
    int range;
    int pulse;
    unsigned seed;
    double km;  // the undulation's period
    const char* name;
    double db = 0.02;  // its depth either way
    int wavelengthIndex = 6;
};

// A standard row (reflective end) whose backscatter undulates along the fibre, at a phase.
TraceDescription UndulatingRow(const UndulatingShape& shape, double phase)
{
    TraceDescription desc = StandardRow(shape.range, shape.pulse, shape.wavelengthIndex, true, shape.seed);
    desc.name = shape.name;
    return WithUndulation(desc, shape.km, phase, shape.db);
}

class UndulatingFibre : public ::testing::TestWithParam<double>
{
protected:
    // A standard row whose backscatter undulates by db over a period of km, at this phase.
    static TraceDescription
    Undulating(int range, int pulse, unsigned seed, double db, double km, const char* name, int wavelengthIndex = 6)
    {
        return UndulatingRow({.range = range,
                              .pulse = pulse,
                              .seed = seed,
                              .km = km,
                              .name = name,
                              .db = db,
                              .wavelengthIndex = wavelengthIndex},
                             GetParam());
    }
};

TEST_P(UndulatingFibre, SplicesOnLongSectionsAreMeasuredFromTheFibreNextToThem)
{
    TraceDescription desc = Undulating(5, 100, 31, 0.03, 2.4, "r5_pw100_undulating");
    desc.events = {
        {SynthKind::Loss, 3.0, 0.12, -100},
        {SynthKind::Loss, 8.0, 0.15, -100},
        {SynthKind::End, 12.0, 0, -14},
    };
    const AnalysedTrace a = Analysed(desc, 0.05f);
    const auto& events = a.trace.events;
    for (std::size_t e = 0; e + 1 < events.size(); ++e) {
        const int row = a.RowNear(events[e].position, 10);
        ASSERT_GE(row, 1) << "splice at " << events[e].position << " missed;" << a.Table();
        EXPECT_NEAR(a.Loss(row), events[e].lossDb, 0.05) << "splice at " << events[e].position << ";" << a.Table();
    }
}

// Under 0.8-1 us the line after a step was fitted from eight pulses on: over a kilometre and more
// of fibre whose backscatter undulates, the line bends away from the level at the step, and
// carried back it put 0.05-0.06 dB into the step (a 0.34 dB gain measured -0.40 dB, a 0.72 dB
// splice 0.66 dB, a 0.50 dB one 0.56 dB). Fitted from five pulses on, past the ramp and the
// receiver's recovery, each loss is held to 0.05 dB. Rows kept from random traces.
TEST(UndulatingFibreAfterAStep, ItsLineIsFittedNextToTheStep)
{
    const std::vector<TraceDescription> rows = {
        WithUndulation(DrawnRow("r6_pw800_undulating_splice_and_gain",
                                6,
                                800,
                                6,
                                7966,
                                40.63057194,
                                {{SynthKind::Loss, 9.480864933, 0.83513862, -100},
                                 {SynthKind::Gain, 13.57673826, 0.3426871555, -100},
                                 {SynthKind::End, 17.02265205, 0, -100}}),
                       3.34054986,
                       0.02561920731),
        WithUndulation(DrawnRow("r7_pw1000_undulating_two_splices",
                                7,
                                1000,
                                1,
                                8141,
                                41.96291062,
                                {{SynthKind::Loss, 9.305808248, 0.7169081344, -100},
                                 {SynthKind::Loss, 13.96396009, 0.7466261351, -100},
                                 {SynthKind::Reflection, 18.50166567, 0.3320116342, -42.07734037},
                                 {SynthKind::Gain, 26.55028138, 0.112196191, -100},
                                 {SynthKind::Gain, 33.56100232, 0.3581417619, -100},
                                 {SynthKind::End, 41.68722741, 0, -100}}),
                       3.880057309,
                       3.655123299),
        WithUndulation(DrawnRow("r6_pw1000_undulating_connector_and_splices",
                                6,
                                1000,
                                6,
                                8258,
                                39.71090674,
                                {{SynthKind::Reflection, 5.364165345, 0.4065544125, -35.63192863},
                                 {SynthKind::Loss, 9.92238294, 0.5036653365, -100},
                                 {SynthKind::Loss, 14.03373886, 0.3133011925, -100},
                                 {SynthKind::End, 15.49099385, 0, -100}}),
                       3.154603679,
                       3.041198962),
    };
    for (const TraceDescription& desc : rows) {
        const AnalysedTrace a = Analysed(desc, 0.05f);
        const auto& events = a.trace.events;
        for (std::size_t e = 0; e + 1 < events.size(); ++e)
            a.ExpectLossNear(events[e], 0.05, desc.name);
    }
}

// A connector's line after it was fitted from two fit windows on, twice as far as after a step:
// over undulating fibre it bent away from the level at the connector, and the losses of 0.39-0.54
// dB connectors came out just over 0.05 dB off. Fitted from one window on, as after a step (a slow
// receiver's tail is sought from there), each is held to 0.05 dB. Rows kept from random traces.
TEST(UndulatingFibreAfterAConnector, ItsLineIsFittedAsAfterAStep)
{
    const std::vector<TraceDescription> rows = {
        WithUndulation(DrawnRow("r6_pw320_undulating_connector",
                                6,
                                320,
                                1,
                                7928,
                                38.8899722,
                                {{SynthKind::Reflection, 8.372901666, 0.5411674522, -45.10253213},
                                 {SynthKind::Loss, 14.84448387, 0.2348577208, -100},
                                 {SynthKind::End, 18.27187798, 0, -100}}),
                       2.579742239,
                       1.491197488),
        WithUndulation(DrawnRow("r6_pw800_undulating_connector_before_splices",
                                6,
                                800,
                                6,
                                7946,
                                43.20324019,
                                {{SynthKind::Reflection, 8.228806847, 0.5007305349, -40.93706407},
                                 {SynthKind::Loss, 19.60062462, 0.9252060551, -100},
                                 {SynthKind::Loss, 21.27390867, 0.5801830651, -100},
                                 {SynthKind::End, 22.46501149, 0, -32.89745498}}),
                       3.571472055,
                       4.457884155),
        WithUndulation(DrawnRow("r5_pw80_undulating_two_connectors",
                                5,
                                80,
                                6,
                                8015,
                                37.49142507,
                                {{SynthKind::Reflection, 5.594073181, 0.3476821488, -36.7268522},
                                 {SynthKind::Loss, 7.712103232, 0.2868833902, -100},
                                 {SynthKind::Reflection, 8.667019332, 0.3893624675, -46.12106706},
                                 {SynthKind::Loss, 9.395608656, 0.4154499244, -100},
                                 {SynthKind::End, 10.92453019, 0, -34.53366435}}),
                       1.309840892,
                       5.824476689),
    };
    for (const TraceDescription& desc : rows) {
        const AnalysedTrace a = Analysed(desc, 0.05f);
        for (const auto& event : a.trace.events) {
            if (event.kind == SynthKind::Reflection)
                a.ExpectLossNear(event, 0.05, desc.name);
        }
    }
}

// The same undulation under a 1 us pulse, ten pulses and more to its period: each of its falls
// sets the lines of the sections around it apart by 0.05-0.07 dB, over the 0.05 dB the table
// reports, yet the fibre a pulse or two either side shows no step. The table holds the splice
// and the end, nothing of the undulation. At a kilometre's period (1310 nm) the undulation is
// all the scatter the means along the fibre show: taken for noise, it kept a bend in every wave.
TEST_P(UndulatingFibre, ItsBendsUnderALongPulseAreNoEvents)
{
    struct Case
    {
        int wavelengthIndex;
        double km;
        unsigned seed;
        const char* name;
    };

    for (const Case& c :
         {Case{6, 1.85, 7919, "r7_pw1000_undulating"}, Case{1, 1.05, 8055, "r7_pw1000_wl1_short_undulation"}}) {
        TraceDescription desc = Undulating(7, 1000, c.seed, 0.02, c.km, c.name, c.wavelengthIndex);
        desc.events = {
            {SynthKind::Loss, 14.0, 0.12, -100},
            {SynthKind::End, 32.0, 0, -39},
        };
        const AnalysedTrace a = Analysed(desc, 0.05f);
        const auto& events = a.trace.events;
        ASSERT_EQ(a.Count(), 3) << c.name << a.Table();
        EXPECT_NEAR(a.Index(1), events[0].position, 25) << c.name << a.Table();
        EXPECT_NEAR(a.Loss(1), 0.12, 0.05) << c.name << a.Table();
        EXPECT_NEAR(a.Index(2), events[1].position, 25) << c.name << a.Table();
    }
}

// Under a 3 us pulse a kilometre's undulation falls over two pulses as steeply as a bend does,
// and the scan takes the start of each fall for a change of slope: every one was measured as a
// gain or loss of 0.06-0.09 dB. Its level comes back up within the next half period, as no loss
// does; the splice stays.
TEST_P(UndulatingFibre, ItsFallsUnderALongerPulseAreNoChangesOfSlope)
{
    for (const double km : {1.2, 1.5}) {
        TraceDescription desc = Undulating(8, 3000, 8059, 0.018, km, "r8_pw3000_wl1_undulating", 1);
        desc.events = {
            {SynthKind::Loss, 30.0, 0.3, -100},
            {SynthKind::End, 70.0, 0, -38},
        };
        const AnalysedTrace a = Analysed(desc, 0.05f);
        const auto& events = a.trace.events;
        ASSERT_EQ(a.Count(), 3) << km << " km" << a.Table();
        EXPECT_NEAR(a.Index(1), events[0].position, 37) << km << " km" << a.Table();
        EXPECT_NEAR(a.Loss(1), 0.3, 0.05) << km << " km" << a.Table();
        EXPECT_NEAR(a.Index(2), events[1].position, 37) << km << " km" << a.Table();
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, UndulatingFibre, ::testing::Values(0.0, 1.6, 3.1, 4.7));

// Under a 10 us pulse each fall of a few kilometres' undulation looks like a step to the scan:
// fibre either side of the pulse, 0.03 dB apart along the fibre's slope, measured as a 0.07 dB
// splice, at every period of a long section. Two pulses on, the level is back on the fibre's
// line through the level before: no loss comes back up so. At these phases the detection takes
// none of the falls, and the sections between the events run over many periods.
TEST(UndulatingFibreSection, ItsFallsUnderAVeryLongPulseAreNoSteps)
{
    for (const double phase : {0.358, 1.5, 5.5}) {
        TraceDescription desc = UndulatingRow(
            {.range = 8, .pulse = 10000, .seed = 10917, .km = 3.705, .name = "r8_pw10000_undulating"}, phase);
        desc.startLevelDb = 50.06;
        desc.events = {
            {SynthKind::Gain, 48.95, 0.1, -100},
            {SynthKind::Reflection, 66.53, 0.45, -45},
            {SynthKind::End, 94.15, 0, -30},
        };
        const AnalysedTrace a = Analysed(desc, 0.05f);
        const auto& events = a.trace.events;
        ASSERT_EQ(a.Count(), 4) << phase << a.Table();
        for (int e = 0; e < 3; ++e)
            EXPECT_NEAR(a.Index(e + 1), events[static_cast<std::size_t>(e)].position, 125) << phase << a.Table();
    }
}

// Under 3 and 5 us pulses the detection itself takes the falls of a 1.5-2 km undulation for
// steps of 0.05-0.08 dB, one every period: 22-28 events on the 3 us traces that no loss or gain
// stands for. Their level comes back to the fibre's line two pulses on, the line's
// slope the median of the fibre's own changes over the periods around them: at most five stay.
// The losses, gains, the connectors and the end stay, within two pulses of their places (the
// undulation moves a step's ramp by up to one and a half).
TEST(UndulatingFibreSection, ItsFallsDetectedUnderLongPulsesAreNoEvents)
{
    struct Case
    {
        UndulatingShape shape;
        double startDb;
        std::vector<SynthEvent> events;
        std::vector<double> phases;
    };

    const std::vector<Case> cases = {
        {{.range = 7, .pulse = 3000, .seed = 7939, .km = 1.482, .name = "r7_pw3000_undulating"},
         44.02,
         {
             {SynthKind::Loss, 25.21, 0.18, -100},
             {SynthKind::Gain, 34.93, 0.28, -100},
             {SynthKind::Reflection, 40.03, 0.34, -47},
             {SynthKind::Gain, 45.0, 0.23, -100},
             {SynthKind::End, 47.09, 0, -23},
         },
         {1.0, 3.136, 5.0}},
        {{.range = 7, .pulse = 5000, .seed = 8001, .km = 1.996, .name = "r7_pw5000_undulating"},
         43.40,
         {
             {SynthKind::Loss, 29.71, 0.25, -100},
             {SynthKind::Reflection, 39.92, 0.19, -55},
             {SynthKind::End, 48.10, 0, -24},
         },
         {0.131, 3.136}},
    };
    for (const Case& c : cases) {
        for (const double phase : c.phases) {
            TraceDescription desc = UndulatingRow(c.shape, phase);
            desc.startLevelDb = c.startDb;
            desc.events = c.events;
            const AnalysedTrace a = Analysed(desc, 0.05f);
            const double pulse = a.trace.pulseSamples;
            for (const auto& event : a.trace.events) {
                EXPECT_GE(a.RowNear(event.position, 2 * pulse), 1)
                    << c.shape.name << " " << phase << ": event at " << event.position << a.Table();
            }
            int strays = 0;
            for (int row = 1; row < a.Count(); ++row) {
                const bool near = std::any_of(a.trace.events.begin(), a.trace.events.end(), [&](const auto& event) {
                    return std::abs(a.Index(row) - event.position) <= pulse;
                });
                strays += near ? 0 : 1;
            }
            EXPECT_LE(strays, 5) << c.shape.name << " " << phase << " strays " << strays << a.Table();
        }
    }
}

// A clean 20 us trace shows steps of a hundredth of a dB. With the table reporting losses from
// 0.01 dB, a 0.015 dB splice or gain between two connectors is an event, although it stays under
// the 0.02 dB that the search for missed steps asks of a noisier trace; nothing else is.
class LongPulseSmallStep : public ::testing::TestWithParam<SynthKind>
{
};

TEST_P(LongPulseSmallStep, IsFoundWhereTheTableAsksForIt)
{
    TraceDescription desc = StandardRow(9, 20000, 6, true, 41);
    desc.name = "r9_pw20000_small_step_between_connectors";
    desc.events = {
        {SynthKind::Reflection, 10.0, 0.3, -45},
        {GetParam(), 45.0, 0.015, -100},
        {SynthKind::Reflection, 80.0, 0.3, -45},
        {SynthKind::End, 110.0, 0, -14},
    };
    const AnalysedTrace a = Analysed(desc, 0.01f);
    const auto& events = a.trace.events;
    const int tolerance = static_cast<int>(std::ceil(a.trace.pulseSamples));
    ASSERT_EQ(a.Count(), static_cast<int>(events.size()) + 1) << a.Table();
    for (std::size_t e = 0; e < events.size(); ++e) {
        EXPECT_LE(std::abs(a.Index(static_cast<int>(e) + 1) - events[e].position), tolerance)
            << "event at " << events[e].position << ";" << a.Table();
    }
    EXPECT_NEAR(a.Loss(2), events[1].lossDb, 0.005) << a.Table();
}

INSTANTIATE_TEST_SUITE_P(Kinds,
                         LongPulseSmallStep,
                         ::testing::Values(SynthKind::Loss, SynthKind::Gain),
                         [](const ::testing::TestParamInfo<SynthKind>& row) { return SynthKindName(row.param); });

// A -35 dB connector under a 3 us pulse rises 5 dB over some twenty samples, and the scan marked
// it partway up: that mark was listed as a second connector on the first one's pulse, the two
// measured as a 5 dB gain and a 5.8 dB loss. It is the one connector, with its own loss. Kept
// from a random undulating trace.
TEST(StrongReflectionMarkedOnItsRise, IsOneConnectorWithItsOwnLoss)
{
    const TraceDescription desc =
        WithUndulation(DrawnRow("r6_pw3000_strong_connector_marked_on_its_rise",
                                6,
                                3000,
                                6,
                                9285,
                                47.03374542,
                                {{SynthKind::Gain, 3.530493361, 0.3499897073, -100},
                                 {SynthKind::Reflection, 5.759847774, 0.5017922815, -41.70291729},
                                 {SynthKind::Reflection, 7.970937707, 0.4926945118, -48.16290486},
                                 {SynthKind::Reflection, 15.17353883, 0.5695273026, -35.01527922},
                                 {SynthKind::End, 19.45413858, 0, -100}}),
                       1.66285617,
                       2.663007114);
    const AnalysedTrace a = Analysed(desc, 0.05f);
    const TrueEvent& connector = a.trace.events[3];
    int rows = 0;
    for (int i = 1; i < a.Count(); ++i)
        rows += std::abs(a.Index(i) - connector.position) < a.trace.pulseSamples ? 1 : 0;
    EXPECT_EQ(rows, 1) << a.Table();
    a.ExpectLossNear(connector, 0.1, desc.name);
}

// A 0.28 dB splice 88 samples (11 m) after a 0.84 dB one under a 10 ns pulse: the search for
// missed steps, whose lines need more fibre either side, saw the two together, and the first
// measured 1.12 dB, both losses. Once the first ramp has passed, the trace rests on a shelf that
// the second leaves, as after a connector. Kept from a random trace.
TEST(SpliceAShelfAfterASplice, IsAnEventOfItsOwn)
{
    const TraceDescription desc = DrawnRow("r2_pw10_splice_eleven_metres_after_splice",
                                           2,
                                           10,
                                           1,
                                           119257,
                                           32.05765452,
                                           {{SynthKind::Loss, 0.3543271372, 0.5736899164, -100},
                                            {SynthKind::Gain, 0.5113768726, 0.2627072908, -100},
                                            {SynthKind::Reflection, 0.6886347813, 0.1805802883, -50.37044093},
                                            {SynthKind::Reflection, 0.8525204905, 0.310919935, -39.8212227},
                                            {SynthKind::Loss, 0.9196309262, 0.8363963896, -100},
                                            {SynthKind::Loss, 0.9309152176, 0.2833059314, -100},
                                            {SynthKind::End, 1.016478508, 0, -23.24571412}});
    const AnalysedTrace a = Analysed(desc, 0.05f);
    const TrueEvent& first = a.trace.events[4];
    const TrueEvent& second = a.trace.events[5];
    const int firstRow = a.RowNear(first.position, 3);
    const int secondRow = a.RowNear(second.position, 3);
    ASSERT_GE(firstRow, 1) << a.Table();
    ASSERT_GE(secondRow, 1) << a.Table();
    EXPECT_NE(firstRow, secondRow) << a.Table();
    EXPECT_NEAR(a.Loss(firstRow), first.lossDb, 0.05) << a.Table();
    EXPECT_NEAR(a.Loss(secondRow), second.lossDb, 0.05) << a.Table();
}

// An instrument that smooths its trace (a symmetric window) sets every edge out a few samples
// before its place: a connector's rise starts there, and so must a splice's or a gain's fall or
// rise. Each event is placed where its transition sets out on the trace, so the steps stand off
// their place as far as the connector does, and the distances between events stay whole.
class SmoothedTrace : public ::testing::TestWithParam<int>
{
};

TEST_P(SmoothedTrace, StepsAndConnectorsStartWhereTheirTransitionsSetOut)
{
    TraceDescription desc = StandardRow(5, 100, 6, true, 53);
    desc.name = "r5_pw100_smoothed";
    desc.smoothingSamples = GetParam();
    desc.events = {
        {SynthKind::Reflection, 2.0, 0.3, -45},
        {SynthKind::Loss, 4.0, 0.3, -100},
        {SynthKind::Gain, 6.0, 0.2, -100},
        {SynthKind::Loss, 8.0, 0.6, -100},
        {SynthKind::End, 11.0, 0, -14},
    };
    const AnalysedTrace a = Analysed(desc, 0.05f);
    const auto& events = a.trace.events;
    ASSERT_EQ(a.Count(), static_cast<int>(events.size()) + 1) << a.Table();
    const int connector = a.Index(1) - events[0].position;
    for (std::size_t e = 1; e + 1 < events.size(); ++e) {
        const int offset = a.Index(static_cast<int>(e) + 1) - events[e].position;
        EXPECT_LE(std::abs(offset - connector), a.trace.pulseSamples / 3)
            << "event at " << events[e].position << " placed " << offset << " samples off, the connector " << connector
            << ";" << a.Table();
    }
}

// Half-widths of the window: none, and about half and once the pulse (ten samples).
INSTANTIATE_TEST_SUITE_P(Windows, SmoothedTrace, ::testing::Values(0, 5, 10));

// The fibre end of a slow receiver under a long pulse: found where the fibre ends, and the splice
// before it stays a splice.
class LongPulseSlowEndTest : public AnalysisTableTest
{
};

TEST_P(LongPulseSlowEndTest, EndsAtTheFibreEnd)
{
    ASSERT_GE(m_Rows.size(), 2u) << Table();
    EXPECT_LE(std::abs(m_Rows.back().index - m_Trace.endPosition), m_nTolerance) << Table();
    for (const auto& e : m_Trace.events) {
        const int i = RowAt(e.position);
        EXPECT_GE(i, 1) << "event at " << e.position << Table();
        if (e.kind == SynthKind::Loss && i >= 1) {
            EXPECT_NE(m_Rows[static_cast<std::size_t>(i)].loss, 0.0) << Table();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LongPulseSlowEnd, LongPulseSlowEndTest, ::testing::ValuesIn(LongPulseSlowEndRows()), RowName);

}  // namespace
}  // namespace otdr::test
