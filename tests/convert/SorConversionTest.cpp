#include "convert/SorConversion.h"

#include "platform/MessageSink.h"
#include "sor/LoadTraceFile.h"
#include "store/Units.h"
#include "support/DeviceFiles.h"
#include "support/TempDir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace otdr {
namespace {

using test::OtdrDesc;

// Metres between the points of an ".otdr" file: c / (2 n f).
double PointSpacing(const OtdrDesc& desc)
{
    return 299792458.0 / (2 * static_cast<float>(desc.groupIndex) * static_cast<float>(desc.samplingRate));
}

std::uint16_t StoredLevel(double dB)
{
    return static_cast<std::uint16_t>(std::trunc(dB * 1000));
}

class SorConversionTest : public testing::Test
{
protected:
    // Converts desc in memory; the trace as the store would hold it (65535 − point).
    bool Convert(const OtdrDesc& desc, std::string* failure = nullptr)
    {
        EXPECT_TRUE(ParseOtdrText(test::BuildOtdrText(desc), *data));
        if (!PrepareConversion(*sor, *data, *store, noise, failure))
            return false;
        const SorScaleSegment& segment = sor->m_DataPts.m_Segments.at(0);
        for (int k = 0; k < TraceLength; ++k)
            samples[k] = static_cast<std::uint16_t>(65535 - segment.m_nPoints.at(k));
        return true;
    }

    // A falling trace of n points: 30 dB down by 1 mdB per point, never below 5 dB.
    static std::vector<double> Levels(int n)
    {
        std::vector<double> levels(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            levels[i] = std::max(5.0, 30.0 - i * 0.001);
        return levels;
    }

    std::unique_ptr<OtdrData> data = std::make_unique<OtdrData>();
    std::unique_ptr<CSorFileRW> sor = std::make_unique<CSorFileRW>();
    std::unique_ptr<WaveStore> store = std::make_unique<WaveStore>();
    ConversionNoise noise;
    std::array<std::uint16_t, TraceLength> samples{};
};

TEST_F(SorConversionTest, NoiseFollowsTheProgramsGenerator)
{
    ConversionNoise g;
    EXPECT_EQ(g.Next(), 41);
    EXPECT_EQ(g.Next(), 18467);
    EXPECT_EQ(g.Next(), 6334);
}

TEST_F(SorConversionTest, AStoredRangeOf16384PointsIsCopiedPointForPoint)
{
    OtdrDesc desc;
    desc.range = 8000;
    desc.levels = Levels(16384);
    ASSERT_TRUE(Convert(desc));
    for (int k : {0, 1, 5000, 16383})
        EXPECT_EQ(samples[k], StoredLevel(desc.levels[k])) << k;
    // The spacing of the stored trace is the file's point spacing.
    const double n = static_cast<float>(desc.groupIndex);
    EXPECT_EQ(sor->m_FxdParams.m_nDataSpacing.at(0),
              static_cast<std::uint32_t>(KmToTime(PointSpacing(desc) / 1000 * 10000, n)));

    desc.levels = Levels(20000);
    std::string failure;
    EXPECT_FALSE(Convert(desc, &failure));
    EXPECT_EQ(failure, "distance range 8000 m with 20000 points is not a combination the instrument writes");
}

TEST_F(SorConversionTest, OneKilometreIsInterpolatedThenFilledWithNoise)
{
    OtdrDesc desc;
    desc.range = 1000;
    desc.levels = Levels(7838);
    // The fibre ends at point 6000; the three noise blocks before the last ten points lie in
    // the floor of 5 dB, and a spike among the last ten points does not count.
    std::fill(desc.levels.begin() + 6000, desc.levels.end(), 5.0);
    desc.levels[7830] = 40.0;
    ASSERT_TRUE(Convert(desc));
    EXPECT_EQ(samples[0], StoredLevel(desc.levels[0]));
    EXPECT_EQ(samples[2 * 100], StoredLevel(desc.levels[100]));
    EXPECT_EQ(samples[2 * 100 + 1],
              static_cast<std::uint16_t>(std::trunc((desc.levels[100] + desc.levels[101]) * 500)));
    EXPECT_EQ(samples[15674], StoredLevel(desc.levels[7837]));
    EXPECT_EQ(samples[15675], StoredLevel(desc.levels[7837]));
    // 708 noise samples around the floor of 5 dB: m ± m, never exactly the trace.
    int noisy = 0;
    for (int k = 15676; k < TraceLength; ++k) {
        EXPECT_GE(samples[k], 0);
        EXPECT_LT(samples[k], 2 * 5000) << k;
        noisy += samples[k] != 5000 ? 1 : 0;
    }
    EXPECT_GT(noisy, 600);
    const double n = static_cast<float>(desc.groupIndex);
    EXPECT_EQ(sor->m_FxdParams.m_nDataSpacing.at(0),
              static_cast<std::uint32_t>(KmToTime(PointSpacing(desc) / 2 / 1000 * 10000, n)));

    desc.levels = Levels(7837);
    EXPECT_FALSE(Convert(desc));
}

TEST_F(SorConversionTest, FiveKilometresTakeEverySecondPoint)
{
    OtdrDesc desc;
    desc.range = 5000;
    desc.levels = Levels(19594);
    ASSERT_TRUE(Convert(desc));
    EXPECT_EQ(samples[0], StoredLevel(desc.levels[0]));
    EXPECT_EQ(samples[9796], StoredLevel(desc.levels[2 * 9796]));
    int differing = 0;
    for (int k = 9797; k < TraceLength; ++k)
        differing += samples[k] != StoredLevel(5.0) ? 1 : 0;
    EXPECT_GT(differing, 6000);  // 6587 noise samples

    struct Case
    {
        int range;
        int points;
        bool accepted;
    };

    const Case cases[] = {{10000, 19594, true},
                          {30000, 29392, true},
                          {60000, 29392, true},
                          {100000, 31000, true},
                          {180000, 22044, true},
                          {180000, 22045, false},
                          {5000, 29392, false},
                          {7000, 16384, false},
                          {2000, 99, false}};
    for (const Case& c : cases) {
        desc.range = c.range;
        desc.levels = Levels(c.points);
        EXPECT_EQ(Convert(desc), c.accepted) << c.range << " m, " << c.points << " points";
    }
}

TEST_F(SorConversionTest, EventsBecomeKeyEventsAfterAStartEvent)
{
    OtdrDesc desc;
    desc.events = {{100, 2, -60.0, 0.25, 0.21, 0.5}, {900, 1, -35.0, 0.5, 0.2, 1.25}, {2000, 0, -14.5, 0.0, 0.19, 3.0}};
    ASSERT_TRUE(Convert(desc));
    const SorKeyEvents& K = sor->m_KeyEvents;
    ASSERT_EQ(K.m_nEventCount, 4);
    EXPECT_EQ(K.m_Events[0].m_szCode.Text(), "0M9999");
    EXPECT_EQ(K.m_Events[1].m_szCode.Text(), "0F9999");
    EXPECT_EQ(K.m_Events[2].m_szCode.Text(), "1F9999");
    EXPECT_EQ(K.m_Events[3].m_szCode.Text(), "1E9999");
    EXPECT_EQ(K.m_Events[3].m_nNumber, 4);
    EXPECT_EQ(K.m_Events[1].m_nLoss, 250);
    EXPECT_EQ(K.m_Events[2].m_nReflectance, -35000);
    EXPECT_EQ(K.m_Events[1].m_nAttenuation, 210);
    const double n = static_cast<float>(desc.groupIndex);
    EXPECT_EQ(K.m_Events[2].m_nPropagationTime, KmToTime(900 * PointSpacing(desc) / 1000, n));
    EXPECT_EQ(K.m_nEndToEndLoss, 3000);
    EXPECT_EQ(K.m_nEndToEndMarkers[1], K.m_Events[3].m_nPropagationTime);
    EXPECT_EQ(sor->m_Spcl.m_nMarkB, 2000);
    EXPECT_EQ(sor->m_Map.m_nBlockCount, 8);

    // An event at point 0 needs no start event; no events, no KeyEvents block.
    desc.events = {{0, 1, -40, 0, 0.2, 0}};
    ASSERT_TRUE(Convert(desc));
    EXPECT_EQ(sor->m_KeyEvents.m_nEventCount, 1);
    desc.events.clear();
    ASSERT_TRUE(Convert(desc));
    EXPECT_EQ(sor->m_KeyEvents.m_bPresent, 0);
    EXPECT_EQ(sor->m_Spcl.m_nMarkB, 8192);
    EXPECT_EQ(sor->m_Map.m_nBlockCount, 7);
}

TEST_F(SorConversionTest, TestConditionsAndTexts)
{
    OtdrDesc desc;
    desc.averageTime = 90;
    desc.testKindA = 1;
    store->m_strMainframeId = "OTDR-9";
    ASSERT_TRUE(Convert(desc));
    EXPECT_EQ(sor->m_FxdParams.m_nNumberOfAverages, 30u);
    EXPECT_EQ(sor->m_FxdParams.m_nAveragingTime, 900);
    EXPECT_EQ(sor->m_Spcl.m_nTestMode, 0);
    EXPECT_EQ(sor->m_FxdParams.m_nDateTime, 1709622489u);  // 2024-03-05 07:08:09 in UTC
    EXPECT_EQ(sor->m_SupParams.m_strSupplier, "MIRDAX");
    EXPECT_EQ(sor->m_SupParams.m_strMainframeId, "OTDR-9");
    EXPECT_EQ(sor->m_GenParams.m_szDataFlag.Text(), "");
    EXPECT_EQ(sor->m_GenParams.m_nNominalWavelength, 1550);
    EXPECT_EQ(sor->m_FxdParams.m_nActualWavelength, 15500);

    // 1.4675 is no float exactly (1.46749997...): written rounded, not truncated to 146749.
    desc.groupIndex = 1.4675;
    ASSERT_TRUE(Convert(desc));
    EXPECT_EQ(sor->m_FxdParams.m_nGroupIndex, 146750u);

    desc.testKindA = 0;
    desc.testKindB = 2;
    ASSERT_TRUE(Convert(desc));
    EXPECT_EQ(sor->m_FxdParams.m_nNumberOfAverages, 1u);
    EXPECT_EQ(sor->m_Spcl.m_nTestMode, 1);
    desc.testKindB = 1;
    ASSERT_TRUE(Convert(desc));
    EXPECT_EQ(sor->m_FxdParams.m_nNumberOfAverages, 45u);
    EXPECT_EQ(sor->m_Spcl.m_nTestMode, 2);
}

TEST_F(SorConversionTest, ASamplingRateOfZeroCannotSpaceThePoints)
{
    OtdrDesc desc;
    desc.samplingRate = 0;
    std::string failure;
    EXPECT_FALSE(Convert(desc, &failure));
    EXPECT_NE(failure.find("sampling rate"), std::string::npos);
}

TEST_F(SorConversionTest, ABatchCountsEveryFileAndNeverStops)
{
    test::TempDir dir;
    OtdrDesc good;
    good.events = {{500, 2, -60, 0.3, 0.2, 1.0}};
    OtdrDesc tooMany;
    tooMany.events.assign(101, {5, 2, -50, 0.1, 0.2, 1});
    ASSERT_TRUE(test::WriteFileBytes(dir.File("a.otdr"), test::BuildOtdrText(good)));
    ASSERT_TRUE(test::WriteFileBytes(dir.File("b.otdr"), test::BuildOtdrText(tooMany)));
    ASSERT_TRUE(test::WriteFileBytes(dir.File("c.OTDR"), test::BuildOtdrText(good)));
    ASSERT_TRUE(test::WriteFileBytes(dir.File("c.sor"), "an older conversion"));
    const std::vector<ConversionFile> files = {
        {dir.Path().string(), "a.otdr"}, {dir.Folder(), "b.otdr"}, {dir.Folder(), "c.OTDR"}};
    std::vector<std::string> statuses;
    std::vector<std::string> failures;
    const ConversionProgress result = ConvertOtdrFiles(files, *store, [&](const ConversionProgress& p) {
        statuses.push_back(p.m_strStatus);
        if (!p.m_strFailure.empty())
            failures.push_back(p.m_strSourcePath + ": " + p.m_strFailure);
    });
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"Sor Format Conversion : 0 / 3, sucessed num : 0, failed num : 0",
                                        "Sor Format Conversion : 1 / 3, sucessed num : 1, failed num : 0",
                                        "Sor Format Conversion : 2 / 3, sucessed num : 1, failed num : 1",
                                        "Sor Format Conversion : 3 / 3, sucessed num : 2, failed num : 1"}));
    EXPECT_EQ(failures, std::vector<std::string>{dir.File("b.otdr") + ": event count 101 outside 0..100"});
    EXPECT_EQ(result.m_nConverted, 2);
    EXPECT_EQ(result.m_nFailed, 1);
    EXPECT_TRUE(std::filesystem::exists(dir.File("a.sor")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("b.sor")));
    EXPECT_NE(test::ReadFileBytes(dir.File("c.sor")), "an older conversion");

    EXPECT_EQ(ConvertOtdrFiles({}, *store).m_nTotal, 0);
}

TEST_F(SorConversionTest, AConvertedFileLoadsBack)
{
    test::TempDir dir;
    OtdrDesc desc;
    desc.range = 16000;
    desc.pulseWidth = 320;
    desc.wavelength = 1310;
    desc.levels = Levels(16384);
    desc.samplingRate = 299792458.0 / (2 * 1.4685 * 0.5);  // half a metre between points
    desc.events = {{0, 1, -45, 0.5, 0, 0.5}, {4000, 2, -70, 0.25, 0.2, 1.15}, {10000, 1, -14, 0, 0.2, 2.35}};
    ASSERT_TRUE(test::WriteFileBytes(dir.File("route.otdr"), test::BuildOtdrText(desc)));
    ASSERT_EQ(ConvertOtdrFiles({{dir.Folder(), "route.otdr"}}, *store).m_nConverted, 1);

    CSorFileRW read;
    ASSERT_EQ(read.ReadFile(dir.File("route.sor")), 0);
    EXPECT_EQ(read.m_FxdParams.m_nActualWavelength, 13100);
    EXPECT_EQ(read.m_FxdParams.m_nPulseWidths.at(0), 320);
    EXPECT_EQ(read.m_KeyEvents.m_nEventCount, 3);

    TraceFileState files;
    auto loaded = std::make_unique<WaveStore>();
    RecordingMessageSink sink;
    MarkSamples marks{};
    ASSERT_TRUE(LoadTraceFile(dir.File("route.sor"), dir.Folder(), files, *loaded, sink));
    ApplyLoadedParams(files, *loaded, marks);
    EXPECT_TRUE(sink.m_Messages.empty());
    EXPECT_EQ(loaded->m_nWaveCount, 1);
    EXPECT_EQ(loaded->m_nCurWavelengthIndex, 1);  // 1310 nm
    EXPECT_EQ(loaded->m_nPulseWidth, 320);
    EXPECT_NEAR(loaded->m_dSampleSpacing, 0.5, 0.0005);
    EXPECT_EQ(loaded->m_tTestTime[0], 1709622489);
    EXPECT_EQ(loaded->m_pSamples[0][100], StoredLevel(desc.levels[100]));
    ASSERT_EQ(loaded->m_nEventCount[0], 3);
    EXPECT_EQ(loaded->m_nEventIndex[0][1], 4000);
    EXPECT_EQ(loaded->m_nEventIndex[0][2], 10000);
    EXPECT_EQ(loaded->m_nEventType[0][1], NonReflective);
    EXPECT_EQ(loaded->m_nEventType[0][2], Reflective);
    EXPECT_NEAR(loaded->m_fEventLoss[0][1], 0.25, 0.0005);
    EXPECT_NEAR(loaded->m_fEventReflectance[0][2], -14.0, 0.0005);
    EXPECT_NEAR(loaded->m_fEventDistance[0][1], 2.0, 0.001);
}

}  // namespace
}  // namespace otdr
