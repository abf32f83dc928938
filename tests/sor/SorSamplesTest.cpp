/*
 * Reads real .sor files through CSorFileRW and checks what comes out, what is written back and how
 * stored checksums relate to the computed one. The parameterised tests take the issue-2 samples
 * through a round trip: read, copy the object, write, then compare with a second read or byte by
 * byte. The copy matters because writing updates the directory of the object it is called on. The
 * issue-1 samples are checked against fixed field values and against their own trace, and must be
 * saved as issue 2. The last tests cover checksum variants and 8-bit texts.
 */
#include "sor/CSorFileRW.h"
#include "sor/SorChecksum.h"
#include "store/ByteOrder.h"
#include "support/Samples.h"
#include "support/SorCompare.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace otdr {
namespace {

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    // The iterator pair converts char by char, so a byte such as 0xC0 ends up as 192 even where
    // char is signed. An empty file gives an empty vector.
    const std::string s = test::ReadFileBytes(path);
    return {s.begin(), s.end()};
}

std::vector<std::string> Issue2Samples()
{
    return test::SorIssue2SampleNames();
}

std::vector<std::string> Issue1Samples()
{
    // Issue 1 is whatever the issue-2 list does not name, so a sample added without being listed
    // there lands here and is run through the issue-1 tests.
    const std::vector<std::string> issue2 = Issue2Samples();
    std::vector<std::string> names;
    for (const std::string& name : test::SorSampleNames()) {
        if (std::find(issue2.begin(), issue2.end(), name) == issue2.end())
            names.push_back(name);
    }
    return names;
}

// The bytes of a known block: from its directory entry to the next.
std::vector<std::uint8_t>
BlockBytes(const CSorFileRW& sor, const std::vector<std::uint8_t>& file, std::string_view name)
{
    // The directory of sor must describe the bytes in file, or the slice is taken from the wrong
    // place. An empty result stands for a block that is not listed as well as for one that would
    // run past the end of file.
    const int index = sor.FindBlock(name);
    if (index < 0)
        return {};
    const auto offset = static_cast<std::size_t>(sor.BlockOffset(index));
    const std::size_t size = sor.m_Map.m_Entries[index].m_nSize;
    if (offset + size > file.size())
        return {};
    return {file.begin() + static_cast<std::ptrdiff_t>(offset),
            file.begin() + static_cast<std::ptrdiff_t>(offset + size)};
}

// The parameter is a bare file name, which also serves as the source of the test's name; Path()
// turns it into a path. Each TEST_P below runs once per issue-2 sample.
class SorSample : public testing::TestWithParam<std::string>
{
protected:
    std::string Path() const { return test::SorSamplePath(GetParam()); }
};

TEST_P(SorSample, IsReadWithoutError)
{
    auto sor = std::make_unique<CSorFileRW>();
    ASSERT_EQ(sor->ReadFile(Path()), 0);
    EXPECT_EQ(sor->m_Map.m_strBlockId, "Map");
    EXPECT_EQ(sor->m_FxdParams.m_strBlockId, "FxdParams");
    EXPECT_EQ(sor->m_Cksum.m_strBlockId, "Cksum");
    ASSERT_EQ(sor->m_DataPts.m_bPresent, 1);
    EXPECT_GT(sor->m_DataPts.m_nPointCount, 0u);
    std::uint64_t points = 0;
    // The sample counts are checked at two levels: each segment against its own header, then the
    // sum over the segments against the total of the block.
    for (const SorScaleSegment& s : sor->m_DataPts.m_Segments) {
        EXPECT_EQ(s.m_nPoints.size(), s.m_nPointCount);
        points += s.m_nPoints.size();
    }
    EXPECT_EQ(points, sor->m_DataPts.m_nPointCount);
    // Every block the directory lists lies inside the file.
    const auto size = FileBytes(Path()).size();
    // The block count includes the Map itself, so the directory has one entry fewer and this index
    // is one past the last. Its offset is therefore the end of the last block. Equality with the
    // file size also shows that no bytes are left over after it.
    EXPECT_EQ(sor->BlockOffset(sor->m_Map.m_nBlockCount - 1), size);
}

TEST_P(SorSample, ReadAgainKeepsEveryWrittenField)
{
    auto first = std::make_unique<CSorFileRW>();
    ASSERT_EQ(first->ReadFile(Path()), 0);
    // The write runs on a copy so that first keeps the values as read from the sample, and the
    // comparison below is not made against something the writer has updated.
    auto copy = std::make_unique<CSorFileRW>(*first);
    const std::vector<std::uint8_t> written = copy->WriteBuffer();

    auto second = std::make_unique<CSorFileRW>();
    ASSERT_EQ(second->ReadBuffer(written), 0);
    const auto differences = test::SorDifferences(*first, *second);
    EXPECT_TRUE(differences.empty()) << test::JoinLines(differences);
    // The same texts must lead to the same code page on the second read, otherwise equal bytes
    // would decode to different characters.
    EXPECT_EQ(second->Codec().Name(), first->Codec().Name());
    // The written checksum is the one SR-4731 files carry.
    EXPECT_EQ(second->m_Cksum.m_nValue, second->m_Cksum.m_nComputed);
}

TEST_P(SorSample, UnchangedBlocksWriteTheSameBytes)
{
    const std::vector<std::uint8_t> original = FileBytes(Path());
    auto sor = std::make_unique<CSorFileRW>();
    ASSERT_EQ(sor->ReadBuffer(original), 0);
    // Taken before the write, because two directories are needed: read keeps the offsets that fit
    // original, while sor holds those that fit written once WriteBuffer has run.
    auto read = std::make_unique<CSorFileRW>(*sor);
    const std::vector<std::uint8_t> written = sor->WriteBuffer();

    int compared = 0;
    for (std::string_view name : SorBlockNames) {
        // A sample need not hold every known block; one that is not in its directory has nothing
        // to compare.
        if (read->FindBlock(name) < 0)
            continue;
        std::vector<std::uint8_t> before = BlockBytes(*read, original, name);
        std::vector<std::uint8_t> after = BlockBytes(*sor, written, name);
        if (name == "Cksum") {
            // The value is computed anew; the block's id and length stay.
            ASSERT_EQ(before.size(), after.size());
            // The 16-bit value is the last two bytes of the block, so cutting them leaves the part
            // that must match.
            before.resize(before.size() - 2);
            after.resize(after.size() - 2);
        }
        EXPECT_EQ(before, after) << name;
        ++compared;
    }
    // Guards against a pass in which the lookup by name found next to nothing to compare.
    EXPECT_GE(compared, 5);
}

TEST_P(SorSample, WriteFileGoesToDiskAndReadsBack)
{
    test::TempDir dir;
    auto sor = std::make_unique<CSorFileRW>();
    ASSERT_EQ(sor->ReadFile(Path()), 0);
    auto read = std::make_unique<CSorFileRW>(*sor);
    const std::string target = dir.File("copy.sor");
    ASSERT_EQ(sor->WriteFile(target), 0);
    auto again = std::make_unique<CSorFileRW>();
    ASSERT_EQ(again->ReadFile(target), 0);
    EXPECT_TRUE(test::SorDifferences(*read, *again).empty());
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique,
// while the sample names contain dots, spaces and even Cyrillic letters, hence the pass through
// TestName.
INSTANTIATE_TEST_SUITE_P(Issue2, SorSample, testing::ValuesIn(Issue2Samples()), [](const auto& sample) {
    return test::TestName(sample.param);
});

TEST(SorSamples, AllIssue2SamplesAreThere)
{
    // The issue-1 tests loop over a list and would pass without checking anything if it were
    // empty, so the counts are fixed here. Adding or removing a sample means changing them.
    EXPECT_EQ(Issue2Samples().size(), 30u);
    EXPECT_EQ(Issue1Samples().size(), 2u);
}

// The two SR-4731 issue 1 (Bellcore 1.x) samples, field by field as their bytes say.
TEST(SorSamples, Issue1FilesAreReadFieldByField)
{
    auto noyes = std::make_unique<CSorFileRW>();
    ASSERT_EQ(noyes->ReadFile(test::SorSamplePath("sid5432__M200_Sample_005_S13.sor")), 0);
    EXPECT_EQ(noyes->m_nSorIssue, 1);
    // The revision found in the file is kept apart from m_Map.m_nRevision, which already holds 200
    // for the writer after the same read.
    EXPECT_EQ(noyes->m_nFileMapRevision, 100);
    EXPECT_EQ(noyes->m_Map.m_nMapSize, 124u);
    // Nine with the Map counted, so the directory entries run from 0 to 7.
    EXPECT_EQ(noyes->m_Map.m_nBlockCount, 9);
    EXPECT_EQ(noyes->FindBlock("Noyes3"), 6);
    EXPECT_EQ(noyes->m_Map.m_Entries[0].m_nRevision, 110);  // as the file lists it
    // What the writer needs: the issue-2 Map and block ids and the Map revision.
    EXPECT_EQ(noyes->m_Map.m_strBlockId, "Map");
    EXPECT_EQ(noyes->m_Map.m_nRevision, 200);
    EXPECT_EQ(noyes->m_GenParams.m_strBlockId, "GenParams");
    EXPECT_EQ(noyes->m_Cksum.m_strBlockId, "Cksum");
    const SorGenParams& g = noyes->m_GenParams;
    EXPECT_EQ(g.m_szLanguageCode.Text(), "EN");
    EXPECT_EQ(g.m_strCableId, "M200_DEMO_D");
    EXPECT_EQ(g.m_strFiberId, "005");
    EXPECT_EQ(g.m_nFiberType, 652);  // issue 1 has none: the default
    EXPECT_EQ(g.m_nNominalWavelength, 1310);
    EXPECT_EQ(g.m_strOrigLocation, "Conant");
    EXPECT_EQ(g.m_strTermLocation, "Morrill");
    EXPECT_EQ(g.m_szDataFlag.Text(), "BC");
    EXPECT_EQ(g.m_nUserOffset, 7475);
    EXPECT_EQ(g.m_strOperator, "SUZY");
    EXPECT_EQ(noyes->m_SupParams.m_strSupplier, "Noyes");
    EXPECT_EQ(noyes->m_SupParams.m_strMainframeId, "M200");
    EXPECT_EQ(noyes->m_SupParams.m_strSoftwareRev, "0.0.14");
    const SorFxdParams& f = noyes->m_FxdParams;
    EXPECT_EQ(f.m_nDateTime, 1150538471u);  // 2006-06-17
    EXPECT_EQ(f.m_szDistanceUnits.Text(), "mt");
    EXPECT_EQ(f.m_nActualWavelength, 1310);  // Noyes writes nm here, as in its issue-2 files
    EXPECT_EQ(f.m_nPulseWidths, std::vector<std::uint16_t>{100});
    EXPECT_EQ(f.m_nDataSpacing, std::vector<std::uint32_t>{250000});  // 2.5 ns a point
    EXPECT_EQ(f.m_nDataPointCount, std::vector<std::uint32_t>{16000});
    EXPECT_EQ(f.m_nGroupIndex, 146770u);
    // The unit is 100 ps: a spacing of 250000 is 25 such units, and 16000 × 25 = 400000.
    EXPECT_EQ(f.m_nAcquisitionRange, 400000u);  // 16000 points of 2.5 ns
    EXPECT_EQ(f.m_nLossThreshold, 50);
    EXPECT_EQ(f.m_nReflThreshold, 65000);
    EXPECT_EQ(f.m_nEndThreshold, 6000);
    EXPECT_EQ(f.m_szTraceType.Text(), "ST");
    EXPECT_EQ(noyes->m_DataPts.m_nPointCount, 16000u);
    ASSERT_EQ(noyes->m_DataPts.m_Segments.size(), 1u);
    EXPECT_EQ(noyes->m_DataPts.m_Segments[0].m_nScaleFactor, 1000);
    const SorKeyEvents& k = noyes->m_KeyEvents;
    ASSERT_EQ(k.m_Events.size(), 5u);
    EXPECT_EQ(k.m_Events[0].m_strComment, "Link Start");
    EXPECT_EQ(k.m_Events[0].m_nReflectance, -44478);
    EXPECT_EQ(k.m_Events[1].m_nPropagationTime, 4475);
    EXPECT_EQ(k.m_Events[1].m_nLoss, 791);
    EXPECT_EQ(k.m_Events[4].m_nPropagationTime, 185412);
    EXPECT_EQ(k.m_Events[4].m_szCode.Text(), "1E9999");
    EXPECT_EQ(k.m_Events[4].m_szTechnique.Text(), "LS");
    EXPECT_EQ(k.m_Events[4].m_nMarkers, (std::array<std::int32_t, 5>{}));
    EXPECT_EQ(k.m_nEndToEndLoss, 2564);
    // The second marker is the propagation time of the last event, 185412.
    EXPECT_EQ(k.m_nEndToEndMarkers, (std::array<std::int32_t, 2>{0, 185412}));
    EXPECT_EQ(k.m_nOpticalReturnLoss, 30279);
    // The issue-1 Cksum is the CRC of every byte before it.
    EXPECT_EQ(noyes->m_Cksum.m_nValue, 0xB2B7);
    EXPECT_EQ(noyes->m_Cksum.m_nComputed, noyes->m_Cksum.m_nValue);

    auto hp = std::make_unique<CSorFileRW>();
    ASSERT_EQ(hp->ReadFile(test::SorSamplePath("sid5432__demo_ab.sor")), 0);
    EXPECT_EQ(hp->m_nSorIssue, 1);
    EXPECT_EQ(hp->m_GenParams.m_strCableId, "K1 AB");
    EXPECT_EQ(hp->m_GenParams.m_szDataFlag.Text(), "CC");
    EXPECT_EQ(hp->m_GenParams.m_strComment, "HP Emulation SW");
    EXPECT_EQ(hp->m_SupParams.m_strSupplier, "Hewlett Packard");
    // The line break and the trailing blank belong to the stored text; a reader that trimmed texts
    // would fail here.
    EXPECT_EQ(hp->m_SupParams.m_strOther, "A3717-00051\n28.01.98 ");
    // Tenths of a nanometre, so 1310 nm. The first file has plain 1310 in the same field: the
    // reader does not bring the two to one unit.
    EXPECT_EQ(hp->m_FxdParams.m_nActualWavelength, 13100);
    EXPECT_EQ(hp->m_FxdParams.m_nPulseWidths, std::vector<std::uint16_t>{1000});
    EXPECT_EQ(hp->m_FxdParams.m_nDataSpacing, std::vector<std::uint32_t>{2499999});  // 25 ns a point
    EXPECT_EQ(hp->m_FxdParams.m_nDataPointCount, std::vector<std::uint32_t>{11776});
    EXPECT_EQ(hp->m_FxdParams.m_nGroupIndex, 147110u);
    EXPECT_EQ(hp->m_FxdParams.m_nNumberOfAverages, 30u);
    // Close to, but not equal to, points times spacing: 11776 × 249.9999 is about 2943999. The
    // range must come from its own field and not be derived.
    EXPECT_EQ(hp->m_FxdParams.m_nAcquisitionRange, 2944236u);
    EXPECT_EQ(hp->m_FxdParams.m_nEndThreshold, 5000);
    EXPECT_EQ(hp->m_DataPts.m_nPointCount, 11776u);
    ASSERT_EQ(hp->m_KeyEvents.m_Events.size(), 5u);
    EXPECT_EQ(hp->m_KeyEvents.m_Events[1].m_nPropagationTime, 623749);
    EXPECT_EQ(hp->m_KeyEvents.m_Events[1].m_szCode.Text(), "0F9999");
    EXPECT_EQ(hp->m_KeyEvents.m_Events[1].m_nLoss, 209);
    EXPECT_EQ(hp->m_KeyEvents.m_Events[4].m_nPropagationTime, 2489248);
    EXPECT_EQ(hp->m_KeyEvents.m_nReturnLossMarkers, (std::array<std::int32_t, 2>{0, 2489248}));
    EXPECT_EQ(hp->m_Cksum.m_nComputed, hp->m_Cksum.m_nValue);
    // The vendor blocks stay directory entries; every block lies inside the file.
    EXPECT_EQ(hp->FindBlock("HPSpecialInfo"), 7);
    EXPECT_EQ(hp->BlockOffset(hp->m_Map.m_nBlockCount - 1),
              FileBytes(test::SorSamplePath("sid5432__demo_ab.sor")).size());

    EXPECT_EQ(hp->ReadFxdParamsOnly(test::SorSamplePath("sid5432__demo_ab.sor")), 0);
    EXPECT_EQ(hp->m_FxdParams.m_nPulseWidths, std::vector<std::uint16_t>{1000});
    // One fewer than the five entries in m_Events above, so the result is not interchangeable with
    // m_Events.size().
    EXPECT_EQ(hp->CountKeyEvents(test::SorSamplePath("sid5432__demo_ab.sor")), 4);
}

// A reflective event of the file lies where the trace rises into a reflection: the loss drops
// by at least 0.5 dB within one pulse after the event's sample (counted from the user offset).
TEST(SorSamples, Issue1EventsFallOnTheReflectionsOfTheTrace)
{
    for (const std::string& name : Issue1Samples()) {
        auto sor = std::make_unique<CSorFileRW>();
        ASSERT_EQ(sor->ReadFile(test::SorSamplePath(name)), 0) << name;
        const SorFxdParams& f = sor->m_FxdParams;
        const std::vector<std::uint16_t>& points = sor->m_DataPts.m_Segments.at(0).m_nPoints;
        // For the first sample 250000 / 10000 gives 25 units, which is 2.5 ns a point.
        const double pointTime = f.m_nDataSpacing.at(0) / 10000.0;  // 100 ps
        // Pulse widths are in ns, and × 10 brings them to 100 ps. Both samples come to 40 points,
        // 100 × 10 / 25 and 1000 × 10 / 249.9999, and two more are added as a margin.
        const int pulsePoints = static_cast<int>(f.m_nPulseWidths.at(0) * 10 / pointTime) + 2;
        int reflective = 0;
        for (const SorKeyEvent& e : sor->m_KeyEvents.m_Events) {
            // The first character of the event code tells the kind: "1E9999" is taken as
            // reflective, "0F9999" is passed over.
            if (e.m_szCode.Text()[0] != '1')
                continue;
            // Event times do not include the user offset but the samples do, so it is added first.
            // With an offset of 7475, an event at 4475 falls on sample (4475 + 7475) / 25 = 478.
            const int at =
                static_cast<int>(std::lround((e.m_nPropagationTime + sor->m_GenParams.m_nUserOffset) / pointTime));
            // This also keeps the index at - 3 below from going negative.
            if (at < 3)
                continue;  // the front panel
            // Has to hold before the search below, whose end iterator is at + pulsePoints.
            ASSERT_LT(at + pulsePoints, static_cast<int>(points.size())) << name;
            const int before = points[static_cast<std::size_t>(at - 3)];
            // Samples are losses, so more returned light means a smaller number and the top of a
            // reflection is the minimum. The level before it is taken three samples ahead of the
            // event, clear of the rising edge. The 500 below is 0.5 dB in thousandths of a dB.
            const int peak = *std::min_element(points.begin() + at, points.begin() + at + pulsePoints);
            EXPECT_GT(before - peak, 500) << name << " event " << e.m_nNumber;
            ++reflective;
        }
        // Events can be skipped in two ways above, so this makes sure that enough of them were
        // really measured.
        EXPECT_GE(reflective, 2) << name;
    }
}

// Saving always writes issue 2: an issue-1 file read and written is an issue-2 file with the
// same samples, events and texts.
TEST(SorSamples, Issue1FilesAreWrittenAsIssue2)
{
    for (const std::string& name : Issue1Samples()) {
        test::TempDir dir;
        auto first = std::make_unique<CSorFileRW>();
        ASSERT_EQ(first->ReadFile(test::SorSamplePath(name)), 0) << name;
        // Keeps the issue-1 state. Writing brings the sizes in first to those of issue 2, so the
        // checks below need both objects: first for what was written, read for what the old file
        // said.
        auto read = std::make_unique<CSorFileRW>(*first);
        ASSERT_EQ(first->WriteFile(dir.File("copy.sor")), 0) << name;
        const std::vector<std::uint8_t> written = FileBytes(dir.File("copy.sor"));
        ASSERT_GE(written.size(), 4u);
        // The length is given because a plain literal would end at the NUL, and that terminator of
        // the block id is part of what is checked.
        EXPECT_EQ(std::string(written.begin(), written.begin() + 4), std::string("Map\0", 4)) << name;
        EXPECT_EQ(CSorFileRW::SorIssueOf(written), 2);

        auto second = std::make_unique<CSorFileRW>();
        ASSERT_EQ(second->ReadFile(dir.File("copy.sor")), 0) << name;
        EXPECT_EQ(second->m_nSorIssue, 2) << name;
        EXPECT_EQ(second->m_nFileMapRevision, 200) << name;
        for (int i = 0; i < second->m_Map.m_nBlockCount - 1; ++i)
            EXPECT_EQ(second->m_Map.m_Entries[i].m_nRevision, 200) << name;
        EXPECT_EQ(second->m_Cksum.m_nValue, second->m_Cksum.m_nComputed) << name;
        // Every field the writer writes, the sizes (now those of issue 2) included.
        const auto differences = test::SorDifferences(*first, *second);
        EXPECT_TRUE(differences.empty()) << name << "\n" << test::JoinLines(differences);
        // And against the issue-1 file as read: the same samples, events and texts.
        EXPECT_EQ(second->m_DataPts.m_Segments, read->m_DataPts.m_Segments) << name;
        EXPECT_EQ(second->m_KeyEvents.m_Events, read->m_KeyEvents.m_Events) << name;
        EXPECT_EQ(second->m_KeyEvents.m_nEndToEndLoss, read->m_KeyEvents.m_nEndToEndLoss) << name;
        EXPECT_EQ(second->m_GenParams.m_strCableId, read->m_GenParams.m_strCableId) << name;
        EXPECT_EQ(second->m_GenParams.m_strComment, read->m_GenParams.m_strComment) << name;
        EXPECT_EQ(second->m_SupParams.m_strOther, read->m_SupParams.m_strOther) << name;
        EXPECT_EQ(second->m_FxdParams.m_nDataSpacing, read->m_FxdParams.m_nDataSpacing) << name;
        EXPECT_EQ(second->m_FxdParams.m_nDateTime, read->m_FxdParams.m_nDateTime) << name;
        // Saving the file that was read back must give the same bytes as saving the first object
        // again, so repeated saves do not drift.
        EXPECT_EQ(second->WriteBuffer(), first->WriteBuffer()) << name;
    }
}

// Which makers' stored checksums are the CRC-16/CCITT of every byte before the value.
TEST(SorSamples, StoredChecksumsAgreeForTheMakersThatUseTheSr4731Crc)
{
    const std::map<std::string, bool> agrees = {
        {"JamesHarrison__example1-noyes-ofl280.sor", true},
        {"Ravskij__Based OTDR.sor", true},
        {"Ravskij__Modified OTDR.sor", true},
        {"Ravskij__RFG1310НМ_1_.sor", true},
        {"Ravskij__RFG1550НМ_2.sor", true},
        {"diolan12__Core-1.SOR", true},
        {"diolan12__yokogawa.sor", true},
        // OPWILL leaves out the "Cksum" id; Anritsu starts from 0 or inverts the result; EXFO,
        // the JDSU MTS6000, the OptixS file and Noyes files saved by EXFO software use no
        // known variant.
        {"groupfusion__6-17.sor", false},
        {"groupfusion__test.sor", false},
        {"JamesHarrison__example3-anritsu-accessmastermt9085.sor", false},
        {"JamesHarrison__example2-exfo-maxtester730c.sor", false},
        {"moosler__JDSU_MTS6000_1310_G.sor", false},
        {"sid5432__sample1310_lowDR.sor", false},
        {"JamesHarrison__example1-noyes-ofl280-fastreporter-save.sor", false},
    };
    for (const auto& [name, expected] : agrees) {
        auto sor = std::make_unique<CSorFileRW>();
        ASSERT_EQ(sor->ReadFile(test::SorSamplePath(name)), 0) << name;
        EXPECT_NE(sor->m_Cksum.m_nValue, 0) << name;
        // Works in both directions: a file listed as false fails the test too if its checksum
        // starts to agree, for instance after a change to the computed range.
        EXPECT_EQ(sor->m_Cksum.m_nComputed == sor->m_Cksum.m_nValue, expected) << name;
    }
}

TEST(SorSamples, OtherMakersChecksumVariantsAreWhatTheyAre)
{
    // The variants, confirmed: OPWILL covers the bytes before the Cksum block, one Anritsu model
    // starts from 0 and another inverts the result.
    const auto opwill = FileBytes(test::SorSamplePath("groupfusion__6-17.sor"));
    auto sor = std::make_unique<CSorFileRW>();
    ASSERT_EQ(sor->ReadBuffer(opwill), 0);
    // One object is read into three times in this test, so every ReadBuffer must fully replace the
    // directory and checksum of the file before.
    const auto cksumAt = static_cast<std::size_t>(sor->BlockOffset(sor->FindBlock("Cksum")));
    // The usual range runs up to the value and so takes in the block's id; here it stops where the
    // block starts.
    EXPECT_EQ(SorChecksum(std::span(opwill).first(cksumAt)), sor->m_Cksum.m_nValue);

    const auto anritsu = FileBytes(test::SorSamplePath("JamesHarrison__example3-anritsu-accessmastermt9085.sor"));
    ASSERT_EQ(sor->ReadBuffer(anritsu), 0);
    // The last two bytes are the stored value itself and must stay out of the sum. Only the
    // starting value differs from the usual computation.
    EXPECT_EQ(SorChecksumUpdate(0, std::span(anritsu).first(anritsu.size() - 2)), sor->m_Cksum.m_nValue);

    const auto anritsu2 = FileBytes(test::SorSamplePath("groupfusion__test.sor"));
    ASSERT_EQ(sor->ReadBuffer(anritsu2), 0);
    // XOR with 0xFFFF flips just the low 16 bits, for example 0x1234 to 0xEDCB. The ~ operator
    // would work on a promoted int and set the upper bits as well, so the comparison could not
    // match.
    EXPECT_EQ(sor->m_Cksum.m_nComputed ^ 0xFFFF, sor->m_Cksum.m_nValue);
}

TEST(SorSamples, EightBitTextsSurviveDecodingAndEncoding)
{
    // The SvPribor operator is Windows-1251 in upper case only, too little for the code-page
    // detector to name; whatever code page is taken, the bytes come back unchanged.
    auto sor = std::make_unique<CSorFileRW>();
    ASSERT_EQ(sor->ReadFile(test::SorSamplePath("Ravskij__Based OTDR.sor")), 0);
    const std::string& raw = sor->m_GenParams.m_strOperator;
    ASSERT_EQ(raw, "\xc0\xcd\xc4\xd0\xde\xca\xce\xc2 \xc0.\xc2.");
    const std::string utf8 = sor->Decode(raw);
    EXPECT_TRUE(TextCodec::IsValidUtf8(utf8));
    // The raw bytes are not valid UTF-8, so a Decode that handed them through unchanged must not
    // pass.
    EXPECT_NE(utf8, raw);
    // Encode has to use the same code page that Decode used on this object; only then do the
    // original bytes return.
    EXPECT_EQ(sor->Encode(utf8), raw);
}

}  // namespace
}  // namespace otdr
