#include "report/BatchFiles.h"

#include "platform/RecordingSurface.h"
#include "report/ReportJob.h"
#include "sor/CSorFileRW.h"
#include "support/DeviceFiles.h"
#include "support/Samples.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace otdr;

namespace {

CFileInformation Entry(const std::string& name)
{
    CFileInformation e;
    e.m_strFileName = name;
    e.m_strFolder = "/traces";
    e.m_strFileDate = "2024/3/5 07:08:09";
    e.m_strTestDate = "2024.03.05  07:08:09";
    return e;
}

CFileInformationArray Folder(int n)
{
    CFileInformationArray list;
    for (int i = 0; i < n; ++i)
        list.Add(Entry("f" + std::to_string(i + 10) + ".sor"));
    return list;
}

std::vector<std::string> Names(const CFileInformationArray& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetSize(); ++i)
        names.push_back(list[i].m_strFileName);
    return names;
}

void WriteDevice(const std::string& path, test::DeviceFileDesc desc)
{
    const std::vector<std::uint8_t> bytes = test::BuildDeviceFile(desc);
    ASSERT_TRUE(test::WriteFileBytes(path, std::string(bytes.begin(), bytes.end())));
}

bool HasText(const RecordingSurface& surface, const std::string& text)
{
    const std::vector<std::string> texts = surface.Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

TEST(BatchFileLists, AddingKeepsOneCopyFolderOrderAndTheLimit)
{
    const CFileInformationArray folder = Folder(12);
    CFileInformationArray print;
    // Rows given out of order still come in folder order; the same selection twice adds nothing.
    EXPECT_EQ(AddListRows(print, folder, {5, 1, 5, 99, -1}), 2);
    EXPECT_EQ(AddListRows(print, folder, {1, 5}), 0);
    EXPECT_EQ(Names(print), (std::vector<std::string>{"f11.sor", "f15.sor"}));

    // Select All with 3 listed appends the 9 others in folder order after them.
    AddListRows(print, folder, {8});
    EXPECT_EQ(AddAllListRows(print, folder), 9);
    EXPECT_EQ(Names(print),
              (std::vector<std::string>{"f11.sor",
                                        "f15.sor",
                                        "f18.sor",
                                        "f10.sor",
                                        "f12.sor",
                                        "f13.sor",
                                        "f14.sor",
                                        "f16.sor",
                                        "f17.sor",
                                        "f19.sor",
                                        "f20.sor",
                                        "f21.sor"}));

    // An entry differing only in its test date is another entry.
    CFileInformationArray changed = Folder(1);
    CFileInformation again = changed[0];
    again.m_strTestDate.clear();
    CFileInformationArray one;
    one.Add(again);
    EXPECT_EQ(AddAllListRows(print, one), 1);

    // The list stops at MaxListedFiles.
    const CFileInformationArray many = Folder(MaxListedFiles + 5);
    CFileInformationArray full;
    EXPECT_EQ(AddAllListRows(full, many), MaxListedFiles);
    EXPECT_EQ(full.GetSize(), MaxListedFiles);
}

TEST(BatchFileLists, DeletingRowsKeepsTheOrderOfTheOthers)
{
    struct Case
    {
        std::vector<int> rows;
        std::vector<std::string> left;
        int removed;
    };

    const Case cases[] = {
        {{1, 4}, {"f10.sor", "f12.sor", "f13.sor", "f15.sor"}, 2},  // rows 2 and 5
        {{4, 1}, {"f10.sor", "f12.sor", "f13.sor", "f15.sor"}, 2},  // told in any order
        {{0, 1, 2, 3, 4, 5}, {}, 6},
        {{5, 6, -1}, {"f10.sor", "f11.sor", "f12.sor", "f13.sor", "f14.sor"}, 1},
        {{}, {"f10.sor", "f11.sor", "f12.sor", "f13.sor", "f14.sor", "f15.sor"}, 0},
    };
    for (const Case& c : cases) {
        CFileInformationArray list = Folder(6);
        EXPECT_EQ(DeleteListRows(list, c.rows), c.removed);
        EXPECT_EQ(Names(list), c.left);
    }
}

TEST(BatchFileLists, JobsTakeWhatFitsTheirPageGroups)
{
    struct Case
    {
        int count, layout, fit;
    };

    const Case cases[] = {
        {7, SixWaves, 7},
        {1000, OneWave, MaxPageGroups},
        {1000, TwoWaves, 1000},
        {0, EightWaves, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilesThatFitJob(c.count, c.layout), c.fit) << c.count << " files, layout " << c.layout;
}

TEST(BatchFileLists, PreviewWaveTexts)
{
    struct Case
    {
        std::vector<int> nm;
        const char* text;
    };

    const Case cases[] = {
        {{1310, 1625}, "13/16 nm"},
        {{1310, 1550}, "13/15 nm"},
        {{1550}, "1550 nm"},
        {{850, 1300, 1550}, "85/13/15 nm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewWaveText(c.nm), c.text);
}

TEST(BatchFileLists, FolderListsTraceFilesInAnyCaseAndSkipsDotEntries)
{
    test::TempDir dir;
    test::DeviceFileDesc desc;
    desc.header.m_nTestTime = 1700000000;  // 2023-11-14 22:13:20 UTC
    WriteDevice(dir.File("b.sor"), desc);
    WriteDevice(dir.File("A.SOR"), desc);
    WriteDevice(dir.File(".hidden.sor"), desc);
    std::filesystem::copy_file(test::SorSamplePath("moosler__JDSU_MTS6000_1310_G.sor"), dir.File("c.Sor"));
    ASSERT_TRUE(test::WriteFileBytes(dir.File("notes.txt"), "x"));
    ASSERT_TRUE(test::WriteFileBytes(dir.File("route.otdr"), "x"));
    std::filesystem::create_directory(dir.File("sub.sor"));

    const CFileInformationArray traces = ListFolderFiles(dir.File(""), FolderFileKind::Trace);
    ASSERT_EQ(Names(traces), (std::vector<std::string>{"A.SOR", "b.sor", "c.Sor"}));
    EXPECT_EQ(traces[0].m_strTestDate, "2023.11.14  22:13:20");
    EXPECT_FALSE(traces[0].m_strFileDate.empty());
    // The SOR file's stamp comes from its FxdParams.
    CSorFileRW sor;
    ASSERT_EQ(sor.ReadFxdParamsOnly(dir.File("c.Sor")), 0);
    ASSERT_NE(sor.m_FxdParams.m_nDateTime, 0u);
    EXPECT_EQ(traces[2].m_strTestDate.size(), 20u);
    EXPECT_NE(traces[2].m_strTestDate, traces[0].m_strTestDate);

    const CFileInformationArray otdr = ListFolderFiles(dir.File(""), FolderFileKind::Otdr);
    EXPECT_EQ(Names(otdr), (std::vector<std::string>{"route.otdr"}));
    // A file that is not a trace file has no test date.
    EXPECT_EQ(TraceFileTestDate(dir.File("notes.txt")), "");
    EXPECT_EQ(TraceFileTestDate(dir.File("missing.sor")), "");
}

TEST(BatchFilePreview, LoadsSorAndDeviceFilesAndRefusesTheRest)
{
    test::TempDir dir;
    test::DeviceFileDesc two;
    two.header.m_nWaveCount = 2;
    two.header.m_nWavelengthIndex = {1, 8, 0, 0};  // 1310 and 1625 nm
    two.traces = {std::vector<std::uint16_t>(TraceLength, 10000), std::vector<std::uint16_t>(TraceLength, 20000)};
    WriteDevice(dir.File("two.SOR"), two);
    BatchPreviewStore store;
    ASSERT_TRUE(LoadPreviewFile(dir.File("two.SOR"), store));
    EXPECT_EQ(store.m_nWaveCount, 2);
    EXPECT_EQ(store.m_Traces[1][100], 20000);
    EXPECT_EQ(store.m_nAverageCount, 30);

    RecordingSurface surface(600, 650);
    DrawBatchPreview(surface, 650, store, SixWaves);
    EXPECT_TRUE(HasText(surface, "13/16 nm"));
    EXPECT_TRUE(HasText(surface, "8 km"));
    EXPECT_TRUE(HasText(surface, "500 ns"));
    EXPECT_TRUE(HasText(surface, "1.46850"));

    std::filesystem::copy_file(test::SorSamplePath("moosler__JDSU_MTS6000_1310_G.sor"), dir.File("demo.SOR"));
    ASSERT_TRUE(LoadPreviewFile(dir.File("demo.SOR"), store));
    EXPECT_EQ(store.m_nWaveCount, 1);
    EXPECT_EQ(WavelengthNm[static_cast<std::size_t>(store.m_nWavelengthIndex[0])], 1310);
    // A maker that writes the wavelength in nm (1550) rather than 0.1 nm.
    std::filesystem::copy_file(test::SorSamplePath("JamesHarrison__example1-noyes-ofl280.sor"), dir.File("noyes.sor"));
    ASSERT_TRUE(LoadPreviewFile(dir.File("noyes.sor"), store));
    EXPECT_EQ(WavelengthNm[static_cast<std::size_t>(store.m_nWavelengthIndex[0])], 1550);

    test::DeviceFileDesc badVersion;
    badVersion.version = 202000;
    WriteDevice(dir.File("version.sor"), badVersion);
    test::DeviceFileDesc shortFile;
    shortFile.truncateTo = 32913;
    WriteDevice(dir.File("short.sor"), shortFile);
    std::filesystem::copy_file(dir.File("two.SOR"), dir.File("two.txt"));
    for (const char* name : {"version.sor", "short.sor", "two.txt", "missing.sor"}) {
        store.m_bLoaded = true;
        EXPECT_FALSE(LoadPreviewFile(dir.File(name), store)) << name;
        EXPECT_FALSE(store.m_bLoaded) << name;
    }
    // Without a file the labels stand alone.
    RecordingSurface empty(600, 650);
    DrawBatchPreview(empty, 650, store, OneWave);
    EXPECT_TRUE(HasText(empty, "Wave:"));
    EXPECT_FALSE(HasText(empty, "13/16 nm"));
}
