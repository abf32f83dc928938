#include "report/MultiTracePage.h"

#include "platform/MessageSink.h"
#include "report/FakePrintDevice.h"
#include "report/PrintList.h"
#include "report/PrintReport.h"
#include "report/ReportFixture.h"
#include "report/ReportJob.h"
#include "sor/CSorFileRW.h"
#include "store/Units.h"
#include "support/DeviceFiles.h"
#include "support/Samples.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"
#include "view/ReadoutValues.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace otdr::test {
namespace {

// A print list over the given files of dir, in layout, and the job the batch print builds.
class MultiTraceTest : public testing::Test
{
protected:
    void SetUp() override { PrintList().g_PrintFiles.RemoveAll(); }

    void TearDown() override
    {
        PrintList().g_PrintFiles.RemoveAll();
        PrintList().g_nPrintLayout = OneWave;
    }

    std::string AddSor(const std::string& name, const SorBuilder& builder)
    {
        EXPECT_TRUE(builder.Write(m_Dir.File(name)));
        AddEntry(name);
        return m_Dir.File(name);
    }

    void AddEntry(const std::string& name)
    {
        CFileInformation entry;
        entry.m_strFileName = name;
        entry.m_strFolder = m_Dir.Folder();
        PrintList().g_PrintFiles.Add(entry);
    }

    std::unique_ptr<ReportJob> ListJob(int layout)
    {
        PrintList().g_nPrintLayout = layout;
        auto job = std::make_unique<ReportJob>();
        job->m_nMode = 1;
        job->m_nFileCount = PrintList().g_PrintFiles.GetSize();
        job->m_nGroup = 1;
        job->m_nPage = 1;
        job->m_ReportDate = ReportTime{2026, 12, 0, 13, 18, 4, 5, 0};
        job->m_fNonReflectiveThreshold = 0.1f;
        job->m_fReflectiveThreshold = 40;
        job->m_fEndThreshold = 10;
        job->m_nPageCount.fill(1);
        if (layout == OneWave)
            CountFilePages(*job);
        return job;
    }

    TempDir m_Dir;
};

// Key events every km: "1" reflective codes at the ends.
std::vector<SorEventDesc> EventsEveryKm(int n)
{
    std::vector<SorEventDesc> events;
    for (int i = 0; i < n; ++i) {
        SorEventDesc e = MakeEvent(
            static_cast<std::uint16_t>(i + 1), KmToTime(i + 1.0, 1.468), 100, i == n - 1 ? "1E9999" : "0F9999");
        e.attenuation = 200;
        events.push_back(e);
    }
    return events;
}

TEST_F(MultiTraceTest, SevenFilesOfSixAPageMakeTwoPagesNumberedOfTwo)
{
    for (int i = 1; i <= 7; ++i)
        AddSor("f" + std::to_string(i) + ".sor", SorBuilder());
    auto job = ListJob(SixWaves);

    FakePrintDevice printer(300);
    RecordingMessageSink sink;
    job->m_bToPrinter = 1;
    PrintReport(printer, *job, sink);
    EXPECT_TRUE(sink.m_Messages.empty());
    ASSERT_EQ(printer.m_Pages.size(), 2u);
    const std::vector<std::string> page1 = printer.PageTexts(0);
    const std::vector<std::string> page2 = printer.PageTexts(1);
    auto count = [](const std::vector<std::string>& texts, const std::string& prefix) {
        return std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count(page1, "File: f"), 6);
    EXPECT_EQ(count(page2, "File: f7.sor"), 1);
    EXPECT_EQ(count(page2, "File: "), 1);
    EXPECT_EQ(count(page1, "Page 1 / Total 2 Pages"), 1);
    EXPECT_EQ(count(page2, "Page 2 / Total 2 Pages"), 1);
    EXPECT_EQ(count(page2,
                    "Report Date \xEF\xBC\x9A"
                    "2026-12-13 18:04:05"),
              1);

    // The preview shows the group whose first file is m_nGroup.
    job->m_bToPrinter = 0;
    job->m_nGroup = 7;
    RecordingSurface preview = A4Surface(96);
    PrintReport(preview, *job);
    EXPECT_TRUE(HasText(preview, "Page 2 / Total 2 Pages"));
    EXPECT_TRUE(HasText(preview, "File: f7.sor"));
}

TEST_F(MultiTraceTest, AnUnreadableSecondFileEndsThePageAfterTheFirstBlock)
{
    AddSor("good.sor", SorBuilder().Events(EventsEveryKm(3)));
    AddEntry("missing.sor");
    auto job = ListJob(TwoWaves);
    RecordingSurface s = A4Surface(96);
    DrawMultiTracePage(s, 1, *job, 1);
    EXPECT_TRUE(HasText(s, "File : good.sor"));
    const std::string failure = "Reading file\xEF\xBC\x9A" + m_Dir.Folder() + "missing.sor is failed!";
    const std::vector<DrawOp> texts = BoxTexts(s);
    const DrawOp* op = FindText(texts, failure);
    ASSERT_NE(op, nullptr);
    // Across block 2's width in its first row: 22 + 22.5 × 6 mm down.
    EXPECT_EQ(op->rect.top, static_cast<int>(157 * 96 / 25.4));
    for (const std::string& t : s.Texts())
        EXPECT_EQ(t.find("Page"), std::string::npos) << t;
    // Block 1 is whole: its curve, its three event triangles.
    EXPECT_EQ(s.OpsOfKind(DrawOp::Triangle).size(), 3u);
}

TEST_F(MultiTraceTest, OneTraceAPageCountsThePagesOfEachFile)
{
    AddSor("five.sor", SorBuilder().Events(EventsEveryKm(5)));
    AddSor("eight.sor", SorBuilder().Events(EventsEveryKm(8)));
    AddEntry("gone.sor");
    AddEntry("notes.txt");
    auto job = ListJob(OneWave);
    EXPECT_EQ(job->m_nPageCount[0], 1);
    EXPECT_EQ(job->m_nPageCount[1], 2);
    EXPECT_EQ(job->m_nPageCount[2], 1);
    EXPECT_EQ(job->m_nPageCount[3], 1);

    FakePrintDevice printer(300);
    RecordingMessageSink sink;
    job->m_bToPrinter = 1;
    PrintReport(printer, *job, sink);
    ASSERT_EQ(printer.m_Pages.size(), 5u);
    // File 2's report over two pages: events 0..4, then 5..7, numbered as file 2 of 4.
    const std::vector<std::string> second = printer.PageTexts(2);
    EXPECT_NE(std::find(second.begin(), second.end(), "Page 2(2) / Total 4 Pages"), second.end());
    EXPECT_NE(std::find(second.begin(), second.end(), "8.0000"), second.end());
    const std::vector<std::string> gone = printer.PageTexts(3);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0], "Reading file\xEF\xBC\x9A" + m_Dir.Folder() + "gone.sor is failed!");
    EXPECT_EQ(printer.PageTexts(4)[0], "Reading file\xEF\xBC\x9A" + m_Dir.Folder() + "notes.txt is failed!");
}

TEST_F(MultiTraceTest, AnotherMakersFileWithoutEventsPutsTheMarksAtZeroAndHalfway)
{
    SorBuilder builder;
    builder.gen.cableId = "C-7";
    builder.gen.operatorName = "Ana";
    const std::string path = AddSor("plain.sor", builder);
    auto defaults = ListJob(TwoWaves);
    auto record = std::make_unique<ReportJob>();
    ASSERT_TRUE(ReadReportFile(path, *record, *defaults));
    EXPECT_EQ(record->m_nEventCount, 0);
    EXPECT_EQ(record->m_nMarkSample, (std::array<int, 2>{0, 8192}));
    EXPECT_EQ(record->m_szCableId, "C-7");
    EXPECT_EQ(record->m_szOperator, "Ana");
    EXPECT_EQ(record->m_nWavelength[0], 1550);
    EXPECT_NEAR(record->m_dSpacing, 1.0, 0.001);  // 16.384 km over 16384 levels
    EXPECT_NEAR(record->m_dAbDistance, 8192 * record->m_dSpacing * 0.001, 1e-9);

    // On the page the A-B loss comes from the start level, as mark A sits at sample 0.
    const auto& trace = record->m_Trace[0];
    const std::uint16_t start = EstimateStartLevel(trace, 1550, 0, {}, {}, record->m_dSpacing);
    char loss[32];
    std::snprintf(loss, sizeof loss, "%.3f dB", (start - trace[8192]) * 0.001);
    RecordingSurface s = A4Surface(96);
    DrawMultiTracePage(s, 1, *defaults, 1);
    EXPECT_TRUE(HasText(s, loss)) << loss;
}

TEST_F(MultiTraceTest, KeyEventsGiveTheTableAndMarkB)
{
    const std::string path = AddSor("events.sor", SorBuilder().Events(EventsEveryKm(4)));
    auto defaults = ListJob(TwoWaves);
    auto record = std::make_unique<ReportJob>();
    ASSERT_TRUE(ReadReportFile(path, *record, *defaults));
    ASSERT_EQ(record->m_nEventCount, 4);
    EXPECT_EQ(record->m_nEventType[0], NonReflective);
    EXPECT_EQ(record->m_nEventType[3], Reflective);
    EXPECT_NEAR(record->m_fEventDistance[1], 2.0, 0.0001);
    EXPECT_NEAR(record->m_nEventSample[1], 2000, 1);
    EXPECT_EQ(record->m_nMarkSample[0], 0);
    EXPECT_EQ(record->m_nMarkSample[1], record->m_nEventSample[3]);
    // 1 km at 0.2 dB/km plus 0.1 dB for every event but the fibre end.
    EXPECT_NEAR(record->m_fCumulativeLoss[0], 0.3, 1e-4);
    EXPECT_NEAR(record->m_fCumulativeLoss[2], 0.9, 1e-4);
    EXPECT_NEAR(record->m_fCumulativeLoss[3], 1.1, 1e-4);
    // The file's thresholds, all three set.
    EXPECT_FLOAT_EQ(record->m_fNonReflectiveThreshold, 0.2f);
    EXPECT_FLOAT_EQ(record->m_fEndThreshold, 3.0f);
}

TEST_F(MultiTraceTest, ADeviceFileIsPrintedWithBothWavesAndWaveZerosEvents)
{
    DeviceFileDesc desc;
    desc.header.m_nWaveCount = 2;
    desc.header.m_nFiberNumber = 17;
    desc.header.m_nHasEvents = {1, 1, 0, 0};
    desc.events = {MakeEventRecord(3), MakeEventRecord(6)};
    const std::vector<std::uint8_t> bytes = BuildDeviceFile(desc);
    ASSERT_TRUE(WriteFileBytes(m_Dir.File("device.sor"), std::string(bytes.begin(), bytes.end())));
    AddEntry("device.sor");
    auto job = ListJob(TwoWaves);
    auto record = std::make_unique<ReportJob>();
    ASSERT_TRUE(ReadReportFile(m_Dir.File("device.sor"), *record, *job));
    EXPECT_EQ(record->m_szCableId, "MIRDAX");
    EXPECT_EQ(record->m_szFiberId, "OTDR-17");
    EXPECT_EQ(record->m_szOperator, "");
    EXPECT_EQ(record->m_szStartPosition, "");
    EXPECT_EQ(record->m_nWaveCount, 2);
    EXPECT_EQ(record->m_nEventCount, 3);
    EXPECT_EQ(record->m_nMarkSample, (std::array<int, 2>{1000, 7000}));
    EXPECT_EQ(record->m_nPulseWidth, 500);

    RecordingSurface s = A4Surface(96);
    DrawMultiTracePage(s, 1, *job, 1);
    EXPECT_TRUE(HasText(s, "Cable : MIRDAX"));
    EXPECT_TRUE(HasText(s, "Fiber : OTDR-17"));
    EXPECT_TRUE(HasText(s, "Wave : 1550/1310 nm"));
    int curves = 0;
    for (const DrawOp& op : s.OpsOfKind(DrawOp::Polyline))
        curves += op.points.size() == 16384u ? 1 : 0;
    EXPECT_EQ(curves, 2);
    EXPECT_EQ(s.OpsOfKind(DrawOp::Triangle).size(), 3u);
}

TEST_F(MultiTraceTest, EveryLayoutDrawsItsBlocksInsideThePage)
{
    for (int i = 1; i <= 8; ++i)
        AddSor("w" + std::to_string(i) + ".sor", SorBuilder().Events(EventsEveryKm(3)));
    for (int layout : {TwoWaves, FourWavesHorizontal, FourWavesVertical, SixWaves, EightWaves}) {
        SCOPED_TRACE(layout);
        auto job = ListJob(layout);
        RecordingSurface s = A4Surface(300);
        DrawMultiTracePage(s, 1, *job, 1);
        int boxes = 0;
        for (const DrawOp& op : s.OpsOfKind(DrawOp::Polyline)) {
            if (op.points.size() == 5)
                ++boxes;
            for (const Point& p : op.points) {
                EXPECT_GE(p.x, 0);
                EXPECT_LT(p.x, s.Width());
                EXPECT_GE(p.y, 0);
                EXPECT_LT(p.y, s.Height());
            }
        }
        EXPECT_EQ(boxes, TracesPerPage(layout));
        EXPECT_EQ(static_cast<int>(s.OpsOfKind(DrawOp::Triangle).size()), 3 * TracesPerPage(layout));
        EXPECT_TRUE(HasText(s, "Page 1 / Total " + std::to_string((8 - 1) / TracesPerPage(layout) + 1) + " Pages"));
    }
}

class ReportSample : public testing::TestWithParam<std::string>
{
};

TEST_P(ReportSample, ReadsEachMakersKeyEvents)
{
    const std::string path = SorSamplePath(GetParam());
    CSorFileRW sor;
    ASSERT_EQ(sor.ReadFile(path), 0);
    auto defaults = std::make_unique<ReportJob>();
    auto record = std::make_unique<ReportJob>();
    ASSERT_TRUE(ReadReportFile(path, *record, *defaults));
    EXPECT_EQ(record->m_nEventCount, std::min<std::size_t>(sor.m_KeyEvents.m_Events.size(), MaxEvents));
    EXPECT_GT(record->m_dSpacing, 0);
    EXPECT_GE(record->m_nRangeIndex, 0);
    EXPECT_LT(record->m_nRangeIndex, RangeCount);
    // Something of the trace lies inside the 50 dB the box shows.
    EXPECT_TRUE(
        std::any_of(record->m_Trace[0].begin(), record->m_Trace[0].end(), [](std::uint16_t v) { return v > 0; }));
}

INSTANTIATE_TEST_SUITE_P(Samples, ReportSample, testing::ValuesIn(SorIssue2SampleNames()), [](const auto& p) {
    return TestName(p.param);
});

}  // namespace
}  // namespace otdr::test
