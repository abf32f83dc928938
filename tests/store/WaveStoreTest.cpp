#include "store/WaveStore.h"

#include "store/Units.h"

#include <gtest/gtest.h>
#include <memory>

namespace otdr {
namespace {

class WaveStoreTest : public testing::Test
{
protected:
    void SetUp() override { ResetWaveStore(S(), marks); }

    WaveStore& S() { return *store; }

    // A header that every replacement rule accepts as it is.
    static TestHeader PlainHeader()
    {
        TestHeader h;
        h.m_nTestMode = 1;
        h.m_nWaveCount = 2;
        h.m_nWavelengthIndex = {1, 6, 0, 0};
        h.m_nRangeIndex = 4;
        h.m_nResolutionMode = 1;
        h.m_nAverageTime = 30;
        h.m_nAutoAverageTime = 15;
        h.m_nPulse = 9;  // index of 800 ns
        h.m_nSpclSetting = 3;
        h.m_nLengthUnit = 2;
        h.m_nGroupIndex = {146750, 146850, 0, 0};
        h.m_nMarkA = 100;
        h.m_nMarkB = 9000;
        h.m_nTestTime = 1700000000;
        return h;
    }

    std::unique_ptr<WaveStore> store = std::make_unique<WaveStore>();
    MarkSamples marks{};
};

TEST_F(WaveStoreTest, StartUpValues)
{
    EXPECT_EQ(S().m_nWaveCount, 0);
    EXPECT_EQ(S().m_nCurWavelengthIndex, 6);
    EXPECT_EQ(S().m_nWaveWavelengthIndex, (PerWave<std::int16_t>{1, 0, 0, 0}));
    EXPECT_EQ(S().m_nPointCount, 16384);
    EXPECT_FLOAT_EQ(S().m_fGroupIndex[6], 1.468f);
    EXPECT_FLOAT_EQ(S().m_fGroupIndex[1], 1.46f);
    EXPECT_EQ(S().m_nTestMode, 2);
    EXPECT_EQ(S().m_nRangeIndex, 3);
    EXPECT_EQ(S().m_nPulseWidth, 50);
    EXPECT_FLOAT_EQ(S().m_fLossThreshold, 0.1f);
    EXPECT_FLOAT_EQ(S().m_fReflThreshold, 40.0f);
    EXPECT_FLOAT_EQ(S().m_fEndThreshold, 10.0f);
    EXPECT_NEAR(S().m_dSampleSpacing, 0.25528, 1e-5);
    EXPECT_EQ(marks, (MarkSamples{1600, 6400}));
    for (int w = 0; w < MaxWaves; ++w) {
        EXPECT_EQ(S().m_strDataFlag[w], "BC");
        EXPECT_EQ(S().m_nFiberType[w], 652);
        EXPECT_EQ(S().m_pSamples[w][0], 0);
        EXPECT_EQ(S().m_pSamples[w][TraceLength - 1], 0);
    }
}

TEST_F(WaveStoreTest, ResetClearsTextsAndSamples)
{
    S().m_strCableId[2] = "cable";
    S().m_strDataFlag[1] = "RC";
    S().m_pSamples[3][100] = 42;
    S().m_nLaunchFiberTime[0] = 5;
    ResetWaveStore(S(), marks);
    EXPECT_EQ(S().m_strCableId[2], "");
    EXPECT_EQ(S().m_strDataFlag[1], "BC");
    EXPECT_EQ(S().m_pSamples[3][100], 0);
    EXPECT_EQ(S().m_nLaunchFiberTime[0], 0);
}

TEST_F(WaveStoreTest, ApplyTestHeaderTakesPlainValues)
{
    const TestHeader h = PlainHeader();
    ApplyTestHeader(S(), h, marks);
    EXPECT_EQ(S().m_nTestMode, 1);
    EXPECT_EQ(S().m_nCurWave, 0);
    EXPECT_EQ(S().m_nWaveCount, 2);
    EXPECT_EQ(S().m_nCurWavelengthIndex, 1);
    EXPECT_EQ(S().m_nWaveWavelengthIndex[0], 1);
    EXPECT_EQ(S().m_nWaveWavelengthIndex[1], 6);
    EXPECT_EQ(S().m_nRangeIndex, 4);
    EXPECT_EQ(S().m_nResolutionMode, 1);
    EXPECT_EQ(S().m_nAverageTime, 30);
    EXPECT_EQ(S().m_nAutoAverageTime, 15);
    EXPECT_EQ(S().m_nPulseWidth, 800);
    EXPECT_EQ(S().m_nSpclSetting, 3);
    EXPECT_EQ(S().m_nLengthUnit, 2);
    EXPECT_FLOAT_EQ(S().m_fGroupIndex[1], 1.4675f);
    EXPECT_FLOAT_EQ(S().m_fGroupIndex[6], 1.4685f);
    EXPECT_EQ(marks, (MarkSamples{100, 9000}));
    EXPECT_EQ(S().m_tTestTime[0], 1700000000);
    EXPECT_EQ(S().m_tTestTime[1], 1700000000);
    // The spacing follows the file's group index of the displayed wavelength, not the start-up one.
    EXPECT_NEAR(S().m_dSampleSpacing, 5 * 14990 / (1.4675 * 100000), 1e-6);
}

TEST_F(WaveStoreTest, ApplyTestHeaderReplacesValuesOutOfRange)
{
    struct Case
    {
        const char* what;
        void (*change)(TestHeader&);
        void (*check)(const WaveStore&, const MarkSamples&);
    };

    const Case cases[] = {
        {"test mode 7 -> 2",
         [](TestHeader& h) { h.m_nTestMode = 7; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nTestMode, 2); }},
        {"range 9 kept",
         [](TestHeader& h) { h.m_nRangeIndex = 9; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nRangeIndex, 9); }},
        {"range 10 -> 5",
         [](TestHeader& h) { h.m_nRangeIndex = 10; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nRangeIndex, 5); }},
        {"resolution 3 -> 0",
         [](TestHeader& h) { h.m_nResolutionMode = 3; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nResolutionMode, 0); }},
        {"average 0 -> 10",
         [](TestHeader& h) { h.m_nAverageTime = 0; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nAverageTime, 10); }},
        {"average 3000 kept",
         [](TestHeader& h) { h.m_nAverageTime = 3000; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nAverageTime, 3000); }},
        {"average 3001 -> 10",
         [](TestHeader& h) { h.m_nAverageTime = 3001; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nAverageTime, 10); }},
        {"auto 0 -> 5",
         [](TestHeader& h) { h.m_nAutoAverageTime = 0; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nAutoAverageTime, 5); }},
        {"auto 101 -> 5",
         [](TestHeader& h) { h.m_nAutoAverageTime = 101; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nAutoAverageTime, 5); }},
        {"pulse index 15 -> 20000 ns",
         [](TestHeader& h) { h.m_nPulse = 15; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nPulseWidth, 20000); }},
        {"pulse index 16 -> index 7",
         [](TestHeader& h) { h.m_nPulse = 16; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nPulseWidth, 320); }},
        {"pulse 0 ns -> 320",
         [](TestHeader& h) {
             h.m_nPulseIsNs = 1;
             h.m_nPulse = 0;
         },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nPulseWidth, 320); }},
        {"pulse 50000 ns kept",
         [](TestHeader& h) {
             h.m_nPulseIsNs = 1;
             h.m_nPulse = 50000;
         },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nPulseWidth, 50000); }},
        {"pulse 50001 ns -> 320",
         [](TestHeader& h) {
             h.m_nPulseIsNs = 7;
             h.m_nPulse = 50001;
         },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nPulseWidth, 320); }},
        {"setting 5 -> 0",
         [](TestHeader& h) { h.m_nSpclSetting = 5; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nSpclSetting, 0); }},
        {"unit 3 -> 0",
         [](TestHeader& h) { h.m_nLengthUnit = 3; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nLengthUnit, 0); }},
        {"wavelength index 12 -> 1",
         [](TestHeader& h) {
             h.m_nWavelengthIndex = {12, 200, 0, 0};
         },
         [](const WaveStore& s, const MarkSamples&) {
             EXPECT_EQ(s.m_nCurWavelengthIndex, 1);
             EXPECT_EQ(s.m_nWaveWavelengthIndex[1], 1);
         }},
        {"group index 0.99999 -> 1.468",
         [](TestHeader& h) { h.m_nGroupIndex[0] = 99999; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_FLOAT_EQ(s.m_fGroupIndex[1], 1.468f); }},
        {"group index 2.00001 -> 1.468",
         [](TestHeader& h) { h.m_nGroupIndex[1] = 200001; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_FLOAT_EQ(s.m_fGroupIndex[6], 1.468f); }},
        {"group index 1.0 kept",
         [](TestHeader& h) { h.m_nGroupIndex[0] = 100000; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_FLOAT_EQ(s.m_fGroupIndex[1], 1.0f); }},
        {"mark A 16384 -> 1000",
         [](TestHeader& h) { h.m_nMarkA = 16384; },
         [](const WaveStore&, const MarkSamples& m) { EXPECT_EQ(m[0], 1000u); }},
        {"mark A 16383 kept",
         [](TestHeader& h) { h.m_nMarkA = 16383; },
         [](const WaveStore&, const MarkSamples& m) { EXPECT_EQ(m[0], 16383u); }},
        {"mark B 16384 -> 7000",
         [](TestHeader& h) { h.m_nMarkB = 16384; },
         [](const WaveStore&, const MarkSamples& m) { EXPECT_EQ(m[1], 7000u); }},
        {"mark B invalid and A above 7000 -> A",
         [](TestHeader& h) {
             h.m_nMarkA = 8000;
             h.m_nMarkB = 60000;
         },
         [](const WaveStore&, const MarkSamples& m) {
             EXPECT_EQ(m, (MarkSamples{8000, 8000}));
         }},
        {"wave count 9 -> four waves",
         [](TestHeader& h) { h.m_nWaveCount = 9; },
         [](const WaveStore& s, const MarkSamples&) { EXPECT_EQ(s.m_nWaveCount, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fresh = std::make_unique<WaveStore>();
        MarkSamples m{};
        ResetWaveStore(*fresh, m);
        TestHeader h = PlainHeader();
        c.change(h);
        ApplyTestHeader(*fresh, h, m);
        c.check(*fresh, m);
    }
}

TEST_F(WaveStoreTest, LaunchFibreAbove40KmShowsAsZero)
{
    TestHeader h = PlainHeader();
    S().m_nLaunchFiberTime[0] = KmToTime(41.0, 1.4675);
    S().m_nReceiveFiberTime[0] = KmToTime(2.0, 1.4675);
    ApplyTestHeader(S(), h, marks);
    EXPECT_EQ(S().m_dLaunchFiberKm, 0.0);
    EXPECT_NEAR(S().m_dReceiveFiberKm, 2.0, 1e-4);

    S().m_nLaunchFiberTime[0] = KmToTime(39.9, 1.4675);
    ApplyTestHeader(S(), h, marks);
    EXPECT_NEAR(S().m_dLaunchFiberKm, 39.9, 1e-4);
}

TEST_F(WaveStoreTest, ChangeWaveWrapsAroundAndRederivesLengths)
{
    TestHeader h = PlainHeader();  // two waves: 1310 nm (1.4675) and 1550 nm (1.4685)
    S().m_nLaunchFiberTime = {KmToTime(1.0, 1.4675), KmToTime(2.0, 1.4685), 0, 0};
    S().m_nReceiveFiberTime = {0, KmToTime(0.5, 1.4685), 0, 0};
    ApplyTestHeader(S(), h, marks);
    ASSERT_EQ(S().m_nCurWave, 0);
    EXPECT_NEAR(S().m_dLaunchFiberKm, 1.0, 1e-4);

    ASSERT_TRUE(SwitchToNextWave(S(), h));
    EXPECT_EQ(S().m_nCurWave, 1);
    EXPECT_EQ(S().m_nCurWavelengthIndex, 6);
    EXPECT_NEAR(S().m_dLaunchFiberKm, 2.0, 1e-4);
    EXPECT_NEAR(S().m_dReceiveFiberKm, 0.5, 1e-4);

    ASSERT_TRUE(SwitchToNextWave(S(), h));
    EXPECT_EQ(S().m_nCurWave, 0);
    EXPECT_EQ(S().m_nCurWavelengthIndex, 1);
    EXPECT_NEAR(S().m_dLaunchFiberKm, 1.0, 1e-4);
    EXPECT_EQ(S().m_dReceiveFiberKm, 0.0);
}

TEST_F(WaveStoreTest, ChangeWaveDoesNothingWithOneWave)
{
    TestHeader h = PlainHeader();
    h.m_nWaveCount = 1;
    ApplyTestHeader(S(), h, marks);
    const double spacing = S().m_dSampleSpacing;
    EXPECT_FALSE(SwitchToNextWave(S(), h));
    EXPECT_EQ(S().m_nCurWave, 0);
    EXPECT_EQ(S().m_dSampleSpacing, spacing);
    h.m_nWaveCount = 0;
    EXPECT_FALSE(SwitchToNextWave(S(), h));
}

TEST_F(WaveStoreTest, ApplyLoadedParamsDropsEventTablesTheFilesDidNotCarry)
{
    TestHeader h = PlainHeader();
    S().m_nEventCount = {3, 2, 7, 0};
    h.m_nHasEvents = {0, 1, 1, 0};
    ApplyLoadedParams(S(), h, DeviceFile, SorLoadParams{}, marks);
    EXPECT_EQ(S().m_nEventCount[0], 0);
    EXPECT_EQ(S().m_nEventCount[1], 2);
    EXPECT_EQ(S().m_nEventCount[2], 7);  // wave 2 is not loaded: untouched
    EXPECT_EQ(S().m_bHasEvents, 1);

    S().m_nEventCount = {3, 2, 0, 0};
    h.m_nHasEvents = {0, 0, 1, 1};
    ApplyLoadedParams(S(), h, DeviceFile, SorLoadParams{}, marks);
    EXPECT_EQ(S().m_nEventCount[1], 0);
    EXPECT_EQ(S().m_bHasEvents, 0);
}

TEST_F(WaveStoreTest, ApplySorParamsOfAForeignFile)
{
    TestHeader h;
    h.m_nWaveCount = 1;
    h.m_nWavelengthIndex[0] = 6;
    h.m_nGroupIndex[0] = 146820;
    SorLoadParams sor;
    sor.m_strDistanceUnits = "mi";
    sor.m_nAcquisitionRange = KmToTime(20.0, 1.4682);
    sor.m_nGroupIndex = 146820;
    sor.m_nPulseWidth0 = 1000;
    sor.m_nDateTime = 1234567890;
    sor.m_nNumberOfAverages = 0x12345;  // low 16 bits: 0x2345
    S().m_nEventCount[0] = 3;
    S().m_nEventIndex[0][2] = 12000;
    S().m_nReceiveFiberTime = {5, 5, 5, 5};
    S().m_nAuxCode2 = {1, 1, 1, 1};

    ApplySorParams(S(), h, sor, marks);
    EXPECT_EQ(S().m_nWaveCount, 1);
    EXPECT_EQ(S().m_nCurWavelengthIndex, 6);
    EXPECT_FLOAT_EQ(S().m_fGroupIndex[6], 1.4682f);
    EXPECT_EQ(S().m_nLengthUnit, 2);
    EXPECT_EQ(S().m_nRangeIndex, 5);  // 20 km is within 12..24
    EXPECT_EQ(S().m_nPulseWidth, 1000);
    EXPECT_EQ(S().m_tTestTime[0], 1234567890);
    EXPECT_EQ(S().m_nAverageTime, 0x2345);
    EXPECT_EQ(S().m_nTestMode, 2);
    EXPECT_EQ(marks, (MarkSamples{0, 12000}));
    EXPECT_EQ(S().m_nReceiveFiberTime, (PerWave<std::int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(S().m_nAuxCode2, (PerWave<std::uint16_t>{0, 0, 0, 0}));

    S().m_nEventCount[0] = 0;
    sor.m_nPulseWidth0 = 0;
    ApplySorParams(S(), h, sor, marks);
    EXPECT_EQ(marks[1], 8192u);
    EXPECT_EQ(S().m_nPulseWidth, 320);
}

TEST_F(WaveStoreTest, ApplySorParamsOfAnOwnFile)
{
    TestHeader h;
    h.m_nWaveCount = 2;
    h.m_nWavelengthIndex = {1, 6, 0, 0};
    h.m_nGroupIndex = {146700, 146800, 0, 0};
    SorLoadParams sor;
    sor.m_bOwnSupplier = true;
    sor.m_strDistanceUnits = "km";
    sor.m_nAcquisitionRange = KmToTime(3.0, 1.467);
    sor.m_nGroupIndex = 146700;
    sor.m_nPulseWidth0 = 30;
    sor.m_nNumberOfAverages = 4000;
    sor.m_nNumberOfDataPoints = 16384;
    sor.m_nOwnTestMode = 1;
    sor.m_nOwnReadoutMode = 2;
    sor.m_nOwnResolutionMode = 1;
    sor.m_nOwnSetting = 9;
    sor.m_nOwnMarkB = 7777;
    sor.m_nOwnReceiveTime = 1234;
    sor.m_nOwnAuxCode1 = 3;

    ApplySorParams(S(), h, sor, marks);
    EXPECT_EQ(S().m_nTestMode, 1);
    EXPECT_EQ(S().m_nAverageTime, 3000);
    EXPECT_EQ(S().m_nReadoutMode, 2);
    EXPECT_EQ(S().m_nResolutionMode, 1);
    EXPECT_EQ(S().m_nSpclSetting, 2);
    EXPECT_EQ(S().m_nRangeIndex, 3);
    EXPECT_EQ(marks, (MarkSamples{0, 7777}));
    EXPECT_EQ(S().m_nReceiveFiberTime, (PerWave<std::int32_t>{1234, 1234, 1234, 1234}));
    EXPECT_EQ(S().m_nAuxCode1[3], 3);

    // Auto-Test takes the averages as its time, 0 or above 100 giving 5.
    sor.m_nOwnTestMode = 0;
    sor.m_nNumberOfAverages = 0;
    ApplySorParams(S(), h, sor, marks);
    EXPECT_EQ(S().m_nTestMode, 0);
    EXPECT_EQ(S().m_nAutoAverageTime, 5);
    // Average-Test with 0 averages shows 1 s; mode 3 becomes Average-Test.
    sor.m_nOwnTestMode = 3;
    ApplySorParams(S(), h, sor, marks);
    EXPECT_EQ(S().m_nTestMode, 2);
    EXPECT_EQ(S().m_nAverageTime, 1);
    // Mark B follows the last event of wave 0, scaled from the file's points.
    S().m_nEventCount[0] = 1;
    S().m_nEventIndex[0][0] = 10000;
    sor.m_nNumberOfDataPoints = 32768;
    ApplySorParams(S(), h, sor, marks);
    EXPECT_EQ(marks[1], 5000u);
}

}  // namespace
}  // namespace otdr
