// The comparison of our event table with the instrument's: nearest event not yet taken within
// one pulse length (at least 10 samples), the front panel's surroundings left out on both sides,
// the median of the absolute loss differences of non-reflective pairs.

#include "analysis/CompareEvents.h"

#include "store/Tables.h"

#include <gtest/gtest.h>
#include <memory>

namespace otdr {
namespace {

struct Event
{
    int index;
    std::uint16_t type;
    float loss;
};

void SetTable(WaveStore& s, const std::vector<Event>& events)
{
    s.m_nEventCount[0] = static_cast<std::uint16_t>(events.size());
    for (std::size_t k = 0; k < events.size(); ++k) {
        s.m_nEventIndex[0][k] = static_cast<std::uint16_t>(events[k].index);
        s.m_nEventType[0][k] = events[k].type;
        s.m_fEventLoss[0][k] = events[k].loss;
    }
}

TEST(CompareEvents, ToleranceIsOnePulseLengthAndAtLeastTenSamples)
{
    EXPECT_EQ(CompareTolerance(10, 1.0), 10);      // 1 m pulse
    EXPECT_EQ(CompareTolerance(1000, 1.0), 100);   // 100 m
    EXPECT_EQ(CompareTolerance(500, 2.5), 20);     // 50 m at 2.5 m per sample
    EXPECT_EQ(CompareTolerance(20000, 8.0), 250);  // 2 km
}

TEST(CompareEvents, MatchesTheNearestFreeEventAndLeavesOutTheFrontPanel)
{
    auto ours = std::make_unique<WaveStore>();
    ours->m_dSampleSpacing = 1.0;
    ours->m_nPulseWidth = 300;  // 30 samples
    ours->m_dFrontPanelSample[0] = 100;
    auto instrument = std::make_unique<WaveStore>(*ours);
    // Instrument: front panel, an event 25 samples after it (left out), two events close together,
    // one with nothing of ours near, the end.
    SetTable(*instrument,
             {{100, Reflective, 0.f},
              {125, NonReflective, 0.1f},
              {1000, NonReflective, 0.20f},
              {1010, NonReflective, 0.30f},
              {3000, NonReflective, 0.5f},
              {5000, Reflective, 0.f}});
    // Ours: front panel, one within its surroundings (left out), one near the close pair (the first
    // takes it; the second takes the next free one), an extra, the end 31 samples off (missed).
    SetTable(*ours,
             {{100, Reflective, 0.f},
              {129, NonReflective, 0.1f},
              {1004, NonReflective, 0.21f},
              {1030, NonReflective, 0.35f},
              {2000, NonReflective, 0.4f},
              {5031, Reflective, 0.f}});
    const EventComparison c = CompareEvents(*instrument, *ours, 0);
    EXPECT_EQ(c.m_nTolerance, 30);
    ASSERT_EQ(c.m_Instrument.size(), 4u);
    EXPECT_EQ(c.m_Instrument[0].m_nInstrument, 2);
    EXPECT_EQ(c.m_Instrument[0].m_nOurs, 2);
    EXPECT_EQ(c.m_Instrument[1].m_nOurs, 3);   // 20 samples off, the nearer one being taken
    EXPECT_EQ(c.m_Instrument[2].m_nOurs, -1);  // nothing within 30 samples
    EXPECT_EQ(c.m_Instrument[3].m_nOurs, -1);  // 31 samples off
    EXPECT_EQ(c.Found(), 2);
    EXPECT_EQ(c.m_Extra, (std::vector<int>{4, 5}));
    ASSERT_EQ(c.m_LossDifferences.size(), 2u);
    EXPECT_NEAR(c.MedianLossDifference(), (0.01 + 0.05) / 2, 1e-6);
}

TEST(CompareEvents, ReflectiveAndLastEventsGiveNoLossDifference)
{
    auto ours = std::make_unique<WaveStore>();
    ours->m_dSampleSpacing = 1.0;
    ours->m_nPulseWidth = 100;
    auto instrument = std::make_unique<WaveStore>(*ours);
    SetTable(*instrument,
             {{0, Reflective, 0.f}, {500, Reflective, 0.5f}, {900, NonReflective, 0.2f}, {1500, NonReflective, 0.3f}});
    SetTable(
        *ours,
        {{0, Reflective, 0.f}, {502, NonReflective, 0.9f}, {899, NonReflective, 0.25f}, {1498, NonReflective, 0.f}});
    const EventComparison c = CompareEvents(*instrument, *ours, 0);
    EXPECT_EQ(c.Found(), 3);
    EXPECT_TRUE(c.m_Extra.empty());
    ASSERT_EQ(c.m_LossDifferences.size(), 1u);
    EXPECT_NEAR(c.m_LossDifferences[0], 0.05, 1e-6);
}

TEST(CompareEvents, ReflectancesArePairedOnlyWhereBothSidesMeasuredOne)
{
    auto ours = std::make_unique<WaveStore>();
    ours->m_dSampleSpacing = 1.0;
    ours->m_nPulseWidth = 100;
    auto instrument = std::make_unique<WaveStore>(*ours);
    SetTable(*instrument,
             {{0, Reflective, 0.f}, {500, Reflective, 0.5f}, {900, Reflective, 0.2f}, {1500, Reflective, 0.f}});
    SetTable(*ours,
             {{0, Reflective, 0.f}, {500, Reflective, 0.4f}, {900, NonReflective, 0.2f}, {1500, Reflective, 0.f}});
    instrument->m_fEventReflectance[0][1] = -45.0f;
    ours->m_fEventReflectance[0][1] = -45.75f;
    instrument->m_fEventReflectance[0][2] = -50.0f;  // ours calls it non-reflective
    instrument->m_fEventReflectance[0][3] = 4.0f;    // a file's impossible positive value
    ours->m_fEventReflectance[0][3] = -20.0f;
    const EventComparison c = CompareEvents(*instrument, *ours, 0);
    ASSERT_EQ(c.m_ReflectanceDifferences.size(), 1u);
    EXPECT_NEAR(c.m_ReflectanceDifferences[0], 0.75, 1e-6);
}

}  // namespace
}  // namespace otdr
