#include "platform/MessageSink.h"
#include "sor/LoadTraceFile.h"
#include "support/DeviceFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>

namespace otdr {
namespace {

class DeviceLoadTest : public testing::Test
{
protected:
    std::string Write(const test::DeviceFileDesc& desc, const std::string& name)
    {
        const auto bytes = test::BuildDeviceFile(desc);
        const std::string path = dir.File(name);
        EXPECT_TRUE(test::WriteFileBytes(path, std::string(bytes.begin(), bytes.end())));
        return path;
    }

    test::TempDir dir;
    TraceFileState files;
    std::unique_ptr<WaveStore> store = std::make_unique<WaveStore>();
    RecordingMessageSink sink;
    MarkSamples marks{};
};

TEST_F(DeviceLoadTest, ADeviceFileOpensLikeASorFile)
{
    test::DeviceFileDesc desc;
    desc.version = 201999;
    desc.header.m_nWaveCount = 2;
    desc.header.m_nHasEvents = {1, 0, 0, 0};
    desc.events = {test::MakeEventRecord(4)};
    const std::string path = Write(desc, "TRACE.SOR");
    store->m_nEventCount[1] = 9;  // left over from an earlier load
    store->m_strCableId[0] = "kept: the format has no fibre texts";

    ASSERT_TRUE(LoadTraceFile(path, dir.Folder(), files, *store, sink));
    ApplyLoadedParams(files, *store, marks);
    EXPECT_TRUE(sink.m_Messages.empty());
    EXPECT_EQ(files.m_nFileKind, DeviceFile);
    EXPECT_EQ(store->m_nWaveCount, 2);
    EXPECT_EQ(store->m_nEventCount[0], 4);
    EXPECT_EQ(store->m_nEventCount[1], 0);
    EXPECT_EQ(store->m_bHasEvents, 1);
    EXPECT_EQ(store->m_nPulseWidth, 500);  // pulse index 8
    EXPECT_EQ(store->m_nRangeIndex, 4);
    EXPECT_EQ(store->m_nCurWavelengthIndex, 6);
    EXPECT_EQ(marks, (MarkSamples{1000, 7000}));
    EXPECT_EQ(store->m_strFileName[0], "TRACE.SOR");
    EXPECT_EQ(store->m_strFileName[1], "TRACE.SOR");
    EXPECT_EQ(store->m_strFolder[0], dir.Folder());
    EXPECT_FALSE(store->m_strFileDate[0].empty());
    EXPECT_EQ(store->m_strCableId[0], "kept: the format has no fibre texts");
}

TEST_F(DeviceLoadTest, ARefusedDeviceFileLeavesTheStoreAsItWas)
{
    test::DeviceFileDesc desc;
    desc.version = 202000;
    const std::string path = Write(desc, "new.sor");
    store->m_nWaveCount = 1;
    store->m_nEventCount[0] = 3;
    store->m_nEventIndex[0][2] = 4242;
    store->m_pSamples[0][7] = 7;
    const LoadResult loaded = LoadTraceFile(path, dir.Folder(), files, *store, sink);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.m_strReason,
              "does not start with a SOR Map, and its device format version 202000 is not one of 201601 to 201999");
    EXPECT_TRUE(sink.m_Messages.empty());
    EXPECT_EQ(store->m_nEventCount[0], 3);
    EXPECT_EQ(store->m_nEventIndex[0][2], 4242);
    EXPECT_EQ(store->m_pSamples[0][7], 7);
}

TEST_F(DeviceLoadTest, AFileShorterThanATraceIsRefused)
{
    ASSERT_TRUE(test::WriteFileBytes(dir.File("short.sor"), std::string(1000, '\x01')));
    const LoadResult loaded = LoadTraceFile(dir.File("short.sor"), dir.Folder(), files, *store, sink);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.m_strReason,
              "does not start with a SOR Map, and its 1000 bytes are too few for a device trace file (at least 32914)");
    EXPECT_TRUE(sink.m_Messages.empty());
}

}  // namespace
}  // namespace otdr
