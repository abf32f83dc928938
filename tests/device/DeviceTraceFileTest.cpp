#include "device/DeviceTraceFile.h"

#include "support/DeviceFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>

namespace otdr {
namespace {

using test::BuildDeviceFile;
using test::DeviceFileDesc;

class DeviceTraceFileTest : public testing::Test
{
protected:
    LoadResult Load(const std::vector<std::uint8_t>& bytes) { return LoadDeviceTraceBytes(bytes, *store, header); }

    // A store whose first samples and texts show whether a refused file changed anything.
    void MarkStore()
    {
        store->m_pSamples[0].fill(1234);
        store->m_nWaveCount = 3;
        store->m_strCableId[0] = "kept";
        header.m_nWaveCount = 3;
    }

    void ExpectUnchanged()
    {
        EXPECT_EQ(store->m_pSamples[0][0], 1234);
        EXPECT_EQ(store->m_nWaveCount, 3);
        EXPECT_EQ(header.m_nWaveCount, 3);
    }

    std::unique_ptr<WaveStore> store = std::make_unique<WaveStore>();
    TestHeader header;
};

TEST_F(DeviceTraceFileTest, SmallestFileOfTheLastVersionLoads)
{
    DeviceFileDesc desc;
    desc.version = 201999;
    const auto bytes = BuildDeviceFile(desc);
    ASSERT_EQ(bytes.size(), 32914u);
    store->m_nLaunchFiberTime = {9, 9, 9, 9};
    const LoadResult loaded = Load(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded.m_strReason.empty());
    EXPECT_EQ(store->m_nWaveCount, 1);
    EXPECT_EQ(store->m_nPointCount, 16384);
    const auto ramp = test::RampTrace(0);
    EXPECT_EQ(store->m_pSamples[0][0], ramp[0]);
    EXPECT_EQ(store->m_pSamples[0][16383], ramp[16383]);
    EXPECT_EQ(header, desc.header);
    EXPECT_EQ(store->m_nLaunchFiberTime, (PerWave<std::int32_t>{0, 0, 0, 0}));
}

TEST_F(DeviceTraceFileTest, RefusedFilesChangeNothing)
{
    // Each refusal says what the reader saw, with the numbers the user can check.
    struct Case
    {
        const char* what;
        DeviceFileDesc desc;
        const char* reason;
    };

    std::vector<Case> cases;
    {
        Case c{"version 202000", {}, "its device format version 202000 is not one of 201601 to 201999"};
        c.desc.version = 202000;
        cases.push_back(c);
    }
    {
        Case c{"version 201600", {}, "its device format version 201600 is not one of 201601 to 201999"};
        c.desc.version = 201600;
        cases.push_back(c);
    }
    {
        Case c{"one byte short", {}, "its 32913 bytes are too few for a device trace file (at least 32914)"};
        c.desc.truncateTo = 32913;
        cases.push_back(c);
    }
    {
        Case c{"five waves", {}, "the device trace header names 5 waves (1 to 4 possible)"};
        c.desc.header.m_nWaveCount = 5;
        cases.push_back(c);
    }
    {
        Case c{"no wave", {}, "the device trace header names 0 waves (1 to 4 possible)"};
        c.desc.header.m_nWaveCount = 0;
        cases.push_back(c);
    }
    {
        Case c{"second trace missing", {}, "the device trace file ends after 33014 bytes; its header announces 65682"};
        c.desc.header.m_nWaveCount = 2;
        c.desc.truncateTo = 32914 + 100;
        cases.push_back(c);
    }
    {
        Case c{"flagged event record missing",
               {},
               "the device trace file ends after 32914 bytes; its header announces 37716"};
        c.desc.header.m_nHasEvents[0] = 1;
        cases.push_back(c);
    }
    {
        Case c{"event count 201", {}, "the device trace file lists 201 events for wave 1 (at most 200)"};
        c.desc.header.m_nHasEvents[0] = 1;
        auto rec = test::MakeEventRecord(200);
        rec.m_nCount = 201;
        c.desc.events.push_back(rec);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store = std::make_unique<WaveStore>();
        MarkStore();
        const LoadResult loaded = Load(BuildDeviceFile(c.desc));
        EXPECT_FALSE(loaded);
        EXPECT_NE(loaded.m_strReason.find(c.reason), std::string::npos) << loaded.m_strReason;
        ExpectUnchanged();
    }
}

TEST_F(DeviceTraceFileTest, FlaggedWavesCarryTheirEventTables)
{
    DeviceFileDesc desc;
    desc.header.m_nWaveCount = 3;
    desc.header.m_nHasEvents = {1, 0, 1, 0};
    desc.events = {test::MakeEventRecord(3), test::MakeEventRecord(200)};
    desc.traces = {test::RampTrace(0), test::RampTrace(1), std::vector<std::uint16_t>(16384, 777)};
    const auto bytes = BuildDeviceFile(desc);
    ASSERT_EQ(bytes.size(), 146u + 3 * 32768 + 2 * 4802);
    ASSERT_TRUE(Load(bytes));
    EXPECT_EQ(store->m_nWaveCount, 3);
    EXPECT_EQ(store->m_pSamples[2][5000], 777);
    EXPECT_EQ(store->m_pSamples[1][0], test::RampTrace(1)[0]);
    EXPECT_EQ(store->m_nEventCount[0], 3);
    EXPECT_EQ(store->m_nEventCount[1], 0);
    EXPECT_EQ(store->m_nEventCount[2], 200);
    EXPECT_EQ(store->m_nEventIndex[0][2], 3000);
    EXPECT_EQ(store->m_nEventType[0][2], 2);
    EXPECT_FLOAT_EQ(store->m_fEventDistance[0][1], 1.0f);
    EXPECT_FLOAT_EQ(store->m_fEventAttenuation[0][0], 0.2f);
    EXPECT_FLOAT_EQ(store->m_fEventLoss[0][2], 0.3f);
    EXPECT_FLOAT_EQ(store->m_fEventReflectance[0][1], -41.0f);
    EXPECT_FLOAT_EQ(store->m_fEventTotalLoss[0][2], 3.0f);
    // Event i lies at 1000 × (i + 1), kept in 16 bits: 16000 is on the trace, 17000 is past it
    // and sits on its last sample; 200000 wraps to 3392.
    EXPECT_EQ(store->m_nEventIndex[2][15], 16000);
    EXPECT_EQ(store->m_nEventIndex[2][16], 16383);
    EXPECT_EQ(store->m_nEventIndex[2][199], 200 * 1000 % 65536);
    // Events past the count are not taken.
    EXPECT_EQ(store->m_nEventIndex[0][3], 0);
}

TEST_F(DeviceTraceFileTest, WavelengthIndexesBeyondTheTableBecomeZero)
{
    DeviceFileDesc desc;
    desc.header.m_nWaveCount = 2;
    desc.header.m_nWavelengthIndex = {12, 40, 3, 3};
    ASSERT_TRUE(Load(BuildDeviceFile(desc)));
    EXPECT_EQ(header.m_nWavelengthIndex[0], 0);
    EXPECT_EQ(header.m_nWavelengthIndex[1], 0);
}

TEST_F(DeviceTraceFileTest, EventRecordBytesRoundTrip)
{
    const DeviceEventRecord r = test::MakeEventRecord(7);
    std::array<std::uint8_t, DeviceFormat::EventRecordBytes> bytes{};
    r.ToBytes(bytes);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 1000);  // first index at offset 2
    EXPECT_EQ(bytes[402 + 4], 2);                 // third type at offset 402 + 4
    const DeviceEventRecord back = DeviceEventRecord::FromBytes(bytes);
    EXPECT_EQ(back.m_nIndex, r.m_nIndex);
    EXPECT_EQ(back.m_fTotalLoss, r.m_fTotalLoss);
}

TEST_F(DeviceTraceFileTest, MissingFileSaysItCannotBeOpened)
{
    test::TempDir dir;
    const LoadResult loaded = LoadDeviceTraceFile(dir.File("none.sor"), *store, header);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.m_strReason, "No such file or directory");
}

}  // namespace
}  // namespace otdr
