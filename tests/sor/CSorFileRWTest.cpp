/*
 * Tests how CSorFileRW reads, checks and writes SOR trace files, together with the checksum they
 * carry. Most tests set fields on a SorBuilder, turn it into bytes, hand these to ReadBuffer and
 * compare the resulting fields, directory entries or ReadError text with what was put in. Where
 * the write side matters, the object goes through WriteBuffer and a second object reads the
 * result, so that SorDifferences can compare the two. Return codes are 0 for a file that was read
 * and -1 for one that was refused. The few tests that need real files make them in a TempDir.
 */
#include "sor/CSorFileRW.h"

#include "sor/SorChecksum.h"
#include "store/ByteOrder.h"
#include "support/FailingFile.h"
#include "support/SorBuilder.h"
#include "support/SorCompare.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace otdr {
namespace {

using namespace std::string_literals;
using test::SorBuilder;
using test::SorEventDesc;

// Parses bytes into a new object and checks the return code. The check is an EXPECT, so the object
// comes back even when the code differs, and a caller that expects -1 can still look at ReadError
// or at the fields filled so far.
std::unique_ptr<CSorFileRW> Read(const std::vector<std::uint8_t>& bytes, int expected = 0)
{
    auto sor = std::make_unique<CSorFileRW>();
    EXPECT_EQ(sor->ReadBuffer(bytes), expected);
    return sor;
}

// Copies by the string's length, so NUL bytes inside it survive. This relies on callers writing
// literals with the s suffix: "Vendor\0xyz"s gives 10 bytes, while the plain literal would end at
// the NUL and give 6.
std::vector<std::uint8_t> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

TEST(SorChecksum, IsCrc16Ccitt)
{
    // The published check value of CRC-16/CCITT with initial value 0xFFFF ("CCITT-FALSE").
    EXPECT_EQ(SorChecksum(Bytes("123456789")), 0x29B1);
    // No input leaves the register at its initial value.
    EXPECT_EQ(SorChecksum({}), 0xFFFF);
    const auto all = Bytes("123456789");
    // Feeding the first 4 bytes and then the other 5 through SorChecksumUpdate must equal one pass
    // over all 9: the running value is the whole state, with no final step that would spoil a
    // continuation.
    EXPECT_EQ(SorChecksumUpdate(SorChecksum(std::span(all).first(4)), std::span(all).subspan(4)), 0x29B1);

    // Sixteen bytes at a time give what one byte at a time gives, at every length and split.
    std::vector<std::uint8_t> data(300);
    // The cast keeps the low 8 bits: i = 7 gives 270, stored as 14. As 37 is odd, the pattern
    // repeats only after 256 bytes, so a block taken from the wrong place changes the result.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // The lengths lie on and beside the multiples of 8 and 16, where a block loop hands over to
    // its remainder. 300 is 18 blocks of 16 and 12 bytes over; 0 skips the loop below and leaves
    // 0xFFFF.
    for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 299u, 300u}) {
        std::uint16_t oneByOne = 0xFFFF;
        for (std::size_t i = 0; i < n; ++i)
            oneByOne = SorChecksumUpdate(oneByOne, std::span(data).subspan(i, 1));
        EXPECT_EQ(SorChecksum(std::span(data).first(n)), oneByOne) << n;
    }
}

TEST(CSorFileRW, DefaultsAreThoseOfAnEmptyOwnFile)
{
    CSorFileRW sor;
    // The count includes the Map itself, so 9 means eight directory entries, at indexes 0 to 7.
    // That is why entry 8 below has an empty name.
    EXPECT_EQ(sor.m_Map.m_nBlockCount, 9);
    EXPECT_EQ(sor.m_Map.m_Entries[6].m_strName, "SpclProprietary");
    EXPECT_EQ(sor.m_Map.m_Entries[8].m_strName, "");
    EXPECT_EQ(sor.m_GenParams.m_szLanguageCode.Text(), "CH");
    EXPECT_EQ(sor.m_SupParams.m_strSupplier, "MIRDAX");
    EXPECT_EQ(sor.m_SupParams.m_strMainframeSn, "       ");
    EXPECT_EQ(sor.m_FxdParams.m_nPulseWidthCount, 1);
    // The count says 1 while the list is empty. TheDirectoryAlwaysMatchesTheWrittenBytes shows
    // what the writer makes of this: a single width of 0.
    EXPECT_TRUE(sor.m_FxdParams.m_nPulseWidths.empty());
    EXPECT_EQ(sor.m_FxdParams.m_nReflThreshold, 40000);
    EXPECT_EQ(sor.m_Spcl.m_nReserved, 1u);
    for (std::uint8_t present : {sor.m_Map.m_bPresent,
                                 sor.m_GenParams.m_bPresent,
                                 sor.m_SupParams.m_bPresent,
                                 sor.m_FxdParams.m_bPresent,
                                 sor.m_Cksum.m_bPresent})
        EXPECT_EQ(present, 1);
    for (std::uint8_t absent :
         {sor.m_KeyEvents.m_bPresent, sor.m_LnkParams.m_bPresent, sor.m_DataPts.m_bPresent, sor.m_Spcl.m_bPresent})
        EXPECT_EQ(absent, 0);
}

TEST(CSorFileRW, AFileOfKnownBlocksInTheirOrderIsWrittenBackByteForByte)
{
    SorBuilder b;
    b.gen.cableId = "Cable 7";
    b.gen.comment = "spliced twice";
    b.sup.supplier = "ACME";
    // The event carries values in its optional-looking fields too, among them a negative
    // reflectance and five different markers, so a lost sign or two swapped markers would show in
    // the byte comparison.
    SorEventDesc joint = test::MakeEvent(2, 48967, 120, "0E9999");
    joint.attenuation = 190;
    joint.reflectance = -45000;
    joint.markers = {1, 2, 3, 4, 5};
    joint.comment = "joint";
    b.Events({test::MakeEvent(1, 0, 0, "1F9999"), joint});
    b.key.endToEndLoss = 1500;
    b.Spcl({1, 2, 3, 4, 5, 6, 7});
    const std::vector<std::uint8_t> original = b.Bytes();
    auto sor = Read(original);
    // The stored checksum must equal the one worked out while reading. Without this, a builder and
    // a writer that both stored a wrong value could still agree byte for byte below.
    EXPECT_EQ(sor->m_Cksum.m_nComputed, sor->m_Cksum.m_nValue);
    EXPECT_EQ(sor->WriteBuffer(), original);
}

TEST(CSorFileRW, AMapOfTwentyFiveBlocksIsReadAsTwenty)
{
    // A builder without events lists GenParams, SupParams, FxdParams, DataPts and Cksum. Raw puts
    // its blocks in front of Cksum, so Extra0 gets index 4, Extra13 gets 17 and Cksum 18: 19
    // entries, or 20 blocks with the Map.
    SorBuilder b;
    for (int i = 0; i < 14; ++i)
        b.Raw("Extra" + std::to_string(i), Bytes("Extra" + std::to_string(i) + "\0"s));
    b.mapBlockCount = 25;  // 19 entries follow: as many as the directory holds
    auto sor = Read(b.Bytes());
    EXPECT_EQ(sor->m_Map.m_nBlockCount, 20);
    EXPECT_EQ(sor->FindBlock("Extra13"), 17);
    EXPECT_EQ(sor->FindBlock("Cksum"), 18);

    // Five more blocks: the Cksum entry is the 24th and is never read.
    for (int i = 14; i < 19; ++i)
        b.Raw("Extra" + std::to_string(i), Bytes("Extra" + std::to_string(i) + "\0"s));
    // The builder goes back to its own count for the 24 entries. The directory is full after 19 of
    // them, the last being Extra14 at index 18, and the read fails because the required Cksum is
    // not among them.
    b.mapBlockCount.reset();
    auto cut = Read(b.Bytes(), -1);
    EXPECT_EQ(cut->m_Map.m_nBlockCount, 20);
    EXPECT_EQ(cut->FindBlock("Extra14"), 18);
    EXPECT_EQ(cut->FindBlock("Cksum"), -1);
}

TEST(CSorFileRW, RequiredAndOptionalBlocks)
{
    // DataPts is not in this list: a file whose Map does not mention it can be read, as the
    // written defaults in TheDirectoryAlwaysMatchesTheWrittenBytes show. An entry for it with size
    // 0 is refused, though.
    for (const char* required : {"GenParams", "SupParams", "FxdParams", "Cksum"}) {
        SorBuilder b;
        b.Omit(required);
        Read(b.Bytes(), -1);
    }
    SorBuilder b;
    auto sor = Read(b.Bytes());
    EXPECT_EQ(sor->m_KeyEvents.m_bPresent, 0);
    EXPECT_TRUE(sor->m_KeyEvents.m_Events.empty());
    EXPECT_EQ(sor->m_KeyEvents.m_nEventCount, 0);
}

TEST(CSorFileRW, BlocksOfOtherNamesStayInTheDirectory)
{
    SorBuilder b;
    b.Raw("NetTestTSI ", Bytes("NetTestTSI \0abc"s));
    b.Raw("LinkParams", {}, 200);  // listed with size 0
    auto sor = Read(b.Bytes());
    // Names are compared exactly, trailing space included, so the same name without the space is
    // not found. Index 4 follows the four blocks from GenParams to DataPts.
    EXPECT_EQ(sor->FindBlock("NetTestTSI "), 4);
    EXPECT_EQ(sor->FindBlock("NetTestTSI"), -1);
    EXPECT_EQ(sor->m_Map.m_Entries[5].m_nSize, 0u);
    // BlockOffset takes a directory index and adds up the sizes before it. LinkParams at index 5
    // adds nothing, so Cksum at index 6 starts at the same byte.
    EXPECT_EQ(sor->BlockOffset(6), sor->BlockOffset(5));
    EXPECT_EQ(sor->m_LnkParams.m_bPresent, 0);
}

// A block listed in the Map with size 0 has no body: the next block starts where it would have
// started. Real files list LnkParams, LinkParams and UserName so.
TEST(CSorFileRW, BlocksListedWithSizeZeroAreSkipped)
{
    // Returns a fresh builder on each call, since the cases below change theirs by omitting and
    // inserting blocks.
    const auto base = [] {
        SorBuilder b;
        b.gen.cableId = "C-1";
        b.sup.supplier = "ACME";
        SorEventDesc joint = test::MakeEvent(2, 48967, 120, "0E9999");
        joint.markers = {1, 2, 3, 4, 5};
        b.Events({test::MakeEvent(1, 0, 0, "1F9999"), joint});
        b.key.endToEndLoss = 1500;
        return b;
    };
    // Six names, so the positions below become 0, 3, 5 and 6; the last one places the entry behind
    // Cksum.
    const std::size_t blocks = base().BlockNames().size();  // Gen Sup Fxd Key Data Cksum

    struct Position
    {
        const char* where;
        std::size_t index;
    };

    const std::vector<Position> positions = {
        {"start", 0}, {"middle", 3}, {"before Cksum", blocks - 1}, {"end", blocks}};
    // The same file without the extra entry, against which the fields of each case are compared.
    const auto reference = Read(base().Bytes());

    for (const char* name : {"LnkParams", "LinkParams", "UserName", "SpclProprietary", "KeyEvents"}) {
        for (const Position& at : positions) {
            const std::string what = std::string(name) + " at the " + at.where;
            SorBuilder b = base();
            const bool events = std::string_view(name) != "KeyEvents";
            // The normal block has to go first, or the Map would list KeyEvents twice and
            // FindBlock could return the one with a body.
            if (!events)
                b.Omit("KeyEvents");
            b.ZeroSizeAt(name, at.index);
            const std::vector<std::uint8_t> bytes = b.Bytes();
            auto sor = std::make_unique<CSorFileRW>();
            ASSERT_EQ(sor->ReadBuffer(bytes), 0) << what;
            const int index = sor->FindBlock(name);
            // An index past the end of the list is cut to its length. With KeyEvents omitted five
            // names remain, so asking for position 6 puts the entry at 5; with the other names six
            // remain and 6 stays 6.
            ASSERT_EQ(index, static_cast<int>(std::min(at.index, blocks - (events ? 0 : 1)))) << what;
            EXPECT_EQ(sor->m_Map.m_Entries[index].m_nSize, 0u) << what;
            // With the Map counted in, the block count less one is the number of entries, an index
            // one past the last. Its offset is therefore the end of the last block, which must be
            // the end of the file.
            EXPECT_EQ(sor->BlockOffset(sor->m_Map.m_nBlockCount - 1), bytes.size()) << what;
            // Nothing was read from the next block's bytes: the known blocks are those of the
            // file without the entry, and a known block of size 0 is absent.
            if (events) {
                const auto differences = test::SorDifferences(*reference, *sor);
                EXPECT_TRUE(differences.empty()) << what << "\n" << test::JoinLines(differences);
            } else {
                EXPECT_EQ(sor->m_KeyEvents.m_bPresent, 0) << what;
                EXPECT_TRUE(sor->m_KeyEvents.m_Events.empty()) << what;
                EXPECT_EQ(sor->m_GenParams.m_strCableId, "C-1") << what;
                EXPECT_EQ(sor->m_DataPts.m_nPointCount, 16384u) << what;
            }
            EXPECT_EQ(sor->m_LnkParams.m_bPresent, 0) << what;
            EXPECT_EQ(sor->m_Spcl.m_bPresent, 0) << what;
            // The checksum still matches, so the additional entry did not shift where the reader
            // looks for the Cksum block.
            EXPECT_EQ(sor->m_Cksum.m_nValue, sor->m_Cksum.m_nComputed) << what;

            // Written back: a valid file of the known blocks only, read again to the same fields.
            const std::vector<std::uint8_t> written = sor->WriteBuffer();
            auto again = std::make_unique<CSorFileRW>();
            ASSERT_EQ(again->ReadBuffer(written), 0) << what;
            // The writer lists blocks that are present, so the empty entry is gone after one round
            // trip, while the fields must stay as they were.
            EXPECT_EQ(again->FindBlock(name), -1) << what;
            EXPECT_EQ(again->BlockOffset(again->m_Map.m_nBlockCount - 1), written.size()) << what;
            const auto differences = test::SorDifferences(*sor, *again);
            EXPECT_TRUE(differences.empty()) << what << "\n" << test::JoinLines(differences);
        }
    }
}

// GenParams, SupParams and Cksum without a body keep their defaults; FxdParams or DataPts without
// one give no trace, and the file is refused.
TEST(CSorFileRW, RequiredBlocksListedWithSizeZero)
{
    const CSorFileRW defaults;
    for (const char* name : {"GenParams", "SupParams", "FxdParams", "DataPts", "Cksum"}) {
        // One known block is omitted, which leaves four names. Position 9 is past them, so the
        // entry ends up last, and 0 and 2 cover the front and the middle.
        for (std::size_t at : {std::size_t{0}, std::size_t{2}, std::size_t{9}}) {
            const std::string what = std::string(name) + " at " + std::to_string(at);
            SorBuilder b;
            b.gen.cableId = "C-1";
            b.sup.supplier = "ACME";
            b.Omit(name);
            b.ZeroSizeAt(name, at);
            const std::vector<std::uint8_t> bytes = b.Bytes();
            // Comparing through string_view compares the text; name == "FxdParams" on the bare
            // pointers would compare addresses.
            const std::string_view n(name);
            auto sor = std::make_unique<CSorFileRW>();
            if (n == "FxdParams" || n == "DataPts") {
                EXPECT_EQ(sor->ReadBuffer(bytes), -1) << what;
                EXPECT_EQ(sor->ReadError(), "block " + std::string(n) + " has size 0 in the Map") << what;
                continue;
            }
            ASSERT_EQ(sor->ReadBuffer(bytes), 0) << what;
            if (n == "GenParams") {
                EXPECT_EQ(sor->m_GenParams.m_strBlockId, "GenParams");
                EXPECT_EQ(sor->m_GenParams.m_strCableId, "");
                EXPECT_EQ(sor->m_GenParams.m_nNominalWavelength, defaults.m_GenParams.m_nNominalWavelength);
                EXPECT_EQ(sor->m_SupParams.m_strSupplier, "ACME");
            } else if (n == "SupParams") {
                EXPECT_EQ(sor->m_SupParams.m_strSupplier, defaults.m_SupParams.m_strSupplier);
                // The default supplier is one of the program's own names, so a file with an empty
                // SupParams counts as an own file.
                EXPECT_EQ(sor->m_bOwnSupplierFlag, 1);
                EXPECT_EQ(sor->m_GenParams.m_strCableId, "C-1");
            } else {
                EXPECT_EQ(sor->m_Cksum.m_strBlockId, "Cksum");
                EXPECT_EQ(sor->m_Cksum.m_nValue, 0);
                EXPECT_EQ(sor->m_GenParams.m_strCableId, "C-1");
            }
            EXPECT_EQ(sor->m_DataPts.m_nPointCount, 16384u) << what;

            const std::vector<std::uint8_t> written = sor->WriteBuffer();
            auto again = std::make_unique<CSorFileRW>();
            ASSERT_EQ(again->ReadBuffer(written), 0) << what;
            // Writing gives the block a real body filled from the defaults, so the second file no
            // longer has the size 0 entry and its checksum can be verified.
            EXPECT_GT(again->m_Map.m_Entries[again->FindBlock(name)].m_nSize, 0u) << what;
            EXPECT_EQ(again->m_Cksum.m_nValue, again->m_Cksum.m_nComputed) << what;
            const auto differences = test::SorDifferences(*sor, *again);
            EXPECT_TRUE(differences.empty()) << what << "\n" << test::JoinLines(differences);
        }
    }

    test::TempDir dir;
    SorBuilder noFxd;
    noFxd.Omit("FxdParams").ZeroSizeAt("FxdParams", 0);
    ASSERT_TRUE(noFxd.Write(dir.File("a.sor")));
    SorBuilder noEvents;
    noEvents.ZeroSizeAt("KeyEvents", 1);
    ASSERT_TRUE(noEvents.Write(dir.File("b.sor")));
    CSorFileRW sor;
    // The two shortcuts treat an empty block differently: without FxdParams there is nothing to
    // return and the call fails, whereas an empty KeyEvents is a valid answer of 0 events.
    EXPECT_EQ(sor.ReadFxdParamsOnly(dir.File("a.sor")), -1);
    EXPECT_EQ(sor.ReadFxdParamsOnly(dir.File("b.sor")), 0);
    EXPECT_EQ(sor.CountKeyEvents(dir.File("b.sor")), 0);
}

// A small file in the SR-4731 issue 1 layout: read into the issue-2 records, the fields issue 1
// lacks keeping their defaults.
SorBuilder Issue1File()
{
    SorBuilder b;
    b.issue1 = true;
    b.gen.cableId = "C-1";
    b.gen.fiberType = 655;  // not written in issue 1
    b.gen.userOffset = 4897;
    b.gen.userOffsetDistance = 1000;  // not written in issue 1
    b.gen.comment = "one";
    b.sup.supplier = "ACME";
    b.sup.other = "other";
    b.fxd.acquisitionOffset = -12;
    b.fxd.acquisitionOffsetDistance = 77;  // not written
    b.fxd.averagingTime = 300;             // not written
    b.fxd.acquisitionRangeDistance = 99;   // not written
    b.fxd.traceType = "RT";                // not written
    b.fxd.window = {1, 2, 3, 4};           // not written
    b.fxd.endThreshold = 4000;
    SorEventDesc joint = test::MakeEvent(2, 48967, 120, "0E9999");
    joint.markers = {1, 2, 3, 4, 5};  // not written
    joint.comment = "joint";
    b.Events({test::MakeEvent(1, 0, 0, "1F9999"), joint});
    b.key.endToEndLoss = 1500;
    b.key.returnLoss = 35000;
    // The body does not start with the block's name, unlike the issue 2 bodies passed to Raw
    // elsewhere, such as "Vendor\0xyz".
    b.Raw("Vendor", Bytes("v1 bytes"));
    return b;
}

TEST(CSorFileRW, Issue1FilesAreReadIntoTheIssue2Layout)
{
    const SorBuilder b = Issue1File();
    const std::vector<std::uint8_t> bytes = b.Bytes();
    auto sor = Read(bytes);
    const CSorFileRW defaults;
    EXPECT_EQ(sor->m_nSorIssue, 1);
    // The revision found in the file is kept apart, while the Map record is brought to the issue 2
    // form. Code that needs to know where the data came from has to look at m_nSorIssue or
    // m_nFileMapRevision, not at the Map.
    EXPECT_EQ(sor->m_nFileMapRevision, 100);
    EXPECT_EQ(sor->m_Map.m_nRevision, 200);
    EXPECT_EQ(sor->m_Map.m_strBlockId, "Map");
    EXPECT_EQ(sor->BlockOffset(sor->m_Map.m_nBlockCount - 1), bytes.size());
    EXPECT_EQ(sor->m_GenParams.m_strBlockId, "GenParams");
    EXPECT_EQ(sor->m_GenParams.m_strCableId, "C-1");
    // The builder was given 655 here, as it was given other values for the fields issue 1 lacks. A
    // reader that took the issue 2 layout for these bytes would pick up wrong values here and in
    // the fields that follow.
    EXPECT_EQ(sor->m_GenParams.m_nFiberType, defaults.m_GenParams.m_nFiberType);
    EXPECT_EQ(sor->m_GenParams.m_nNominalWavelength, 1550);
    EXPECT_EQ(sor->m_GenParams.m_nUserOffset, 4897);
    EXPECT_EQ(sor->m_GenParams.m_nUserOffsetDistance, 0);
    EXPECT_EQ(sor->m_GenParams.m_strComment, "one");
    EXPECT_EQ(sor->m_SupParams.m_strSupplier, "ACME");
    EXPECT_EQ(sor->m_SupParams.m_strOther, "other");
    const SorFxdParams& f = sor->m_FxdParams;
    EXPECT_EQ(f.m_nDateTime, b.fxd.dateTime);
    EXPECT_EQ(f.m_nAcquisitionOffset, -12);
    EXPECT_EQ(f.m_nAcquisitionOffsetDistance, 0);
    EXPECT_EQ(f.m_nPulseWidths, b.fxd.pulseWidths);
    EXPECT_EQ(f.m_nDataSpacing, b.fxd.dataSpacing);
    EXPECT_EQ(f.m_nDataPointCount, b.fxd.pointCounts);
    EXPECT_EQ(f.m_nNumberOfAverages, b.fxd.averages);
    EXPECT_EQ(f.m_nAveragingTime, 0);
    EXPECT_EQ(f.m_nAcquisitionRange, b.fxd.acquisitionRange);
    EXPECT_EQ(f.m_nAcquisitionRangeDistance, 0);
    EXPECT_EQ(f.m_nEndThreshold, 4000);
    EXPECT_EQ(f.m_szTraceType.Text(), "ST");
    EXPECT_EQ(f.m_nWindowCoords, (std::array<std::int32_t, 4>{}));
    ASSERT_EQ(sor->m_KeyEvents.m_Events.size(), 2u);
    EXPECT_EQ(sor->m_KeyEvents.m_Events[1].m_nPropagationTime, 48967);
    EXPECT_EQ(sor->m_KeyEvents.m_Events[1].m_nLoss, 120);
    EXPECT_EQ(sor->m_KeyEvents.m_Events[1].m_nMarkers, (std::array<std::int32_t, 5>{}));
    EXPECT_EQ(sor->m_KeyEvents.m_Events[1].m_strComment, "joint");
    EXPECT_EQ(sor->m_KeyEvents.m_nEndToEndLoss, 1500);
    EXPECT_EQ(sor->m_KeyEvents.m_nOpticalReturnLoss, 35000);
    EXPECT_EQ(sor->m_DataPts.m_nPointCount, 16384u);
    EXPECT_EQ(sor->m_DataPts.m_Segments.at(0).m_nPoints, SorBuilder::FallingPoints(16384));
    // Vendor comes after GenParams, SupParams, FxdParams, KeyEvents and DataPts, hence index 5.
    EXPECT_EQ(sor->FindBlock("Vendor"), 5);
    EXPECT_EQ(sor->m_Cksum.m_nValue, sor->m_Cksum.m_nComputed);

    // Written as issue 2, read again to the same fields.
    const std::vector<std::uint8_t> written = sor->WriteBuffer();
    auto again = Read(written);
    EXPECT_EQ(again->m_nSorIssue, 2);
    const auto differences = test::SorDifferences(*sor, *again);
    EXPECT_TRUE(differences.empty()) << test::JoinLines(differences);
    // The second write starts from an issue 2 object and must reproduce the first one exactly, so
    // converting is done once and does not drift.
    EXPECT_EQ(again->WriteBuffer(), written);
}

TEST(CSorFileRW, Issue1FilesBoundTheirCountsAndSkipZeroSizeBlocks)
{
    {
        SorBuilder b = Issue1File();
        // 30000 events of 23 bytes would take 690000 bytes, while the file is little more than its
        // 16384 points of two bytes, or 32768 bytes.
        b.key.count = 30000;  // 23 bytes an event at least
        Read(b.Bytes(), -1);
    }
    {
        SorBuilder b = Issue1File();
        // Even at two bytes a segment, 20000 of them would need 40000 bytes, more than this file
        // has.
        b.data.segmentCount = 20000;
        Read(b.Bytes(), -1);
    }
    {
        // LnkParams and SpclProprietary of issue 1 are of unknown layout: directory entries only.
        SorBuilder b = Issue1File();
        b.Raw("LnkParams", Bytes("\x05\x00 whatever"s));
        b.Raw("SpclProprietary", Bytes("\x01\x02"s));
        b.ZeroSizeAt("UserName", 0);
        auto sor = Read(b.Bytes());
        EXPECT_EQ(sor->m_LnkParams.m_bPresent, 0);
        EXPECT_EQ(sor->m_Spcl.m_bPresent, 0);
        // The empty entry takes index 0 and moves the others up by one; GenParams must still be
        // found at the right offset.
        EXPECT_EQ(sor->FindBlock("UserName"), 0);
        EXPECT_EQ(sor->m_GenParams.m_strCableId, "C-1");
        EXPECT_EQ(Read(sor->WriteBuffer())->FindBlock("LnkParams"), -1);
    }
    {
        SorBuilder b = Issue1File();
        b.Omit("FxdParams").ZeroSizeAt("FxdParams", 2);
        Read(b.Bytes(), -1);
    }
}

// Issue 1 is told from other bytes by its Map alone: a revision of 1.x, a block count the
// directory holds, names that look like block names among which a known one, and a Map size that
// is exactly the directory's.
TEST(CSorFileRW, Issue1DetectionIsStrict)
{
    const std::vector<std::uint8_t> good = Issue1File().Bytes();
    // An issue 1 Map has no name in front: the revision takes bytes 0 and 1, and the size follows
    // at offset 2, low byte first.
    const std::uint32_t mapSize = GetLe32(good.data() + 2);
    // The head takes 8 bytes: revision 2, size 4, count 2. Each of the 7 entries adds 7 bytes, for
    // the NUL after its name, a revision of 2 and a size of 4, plus the name itself: four names of
    // 9 letters, then 7, 6 and 5. That makes 8 + 49 + 36 + 18 = 111.
    ASSERT_EQ(mapSize, 8u + 7u * 7u + 9u * 4u + 7u + 6u + 5u);  // Gen Sup Fxd Key DataPts Vendor Cksum
    EXPECT_TRUE(CSorFileRW::IsSorIssue1(good));
    EXPECT_EQ(CSorFileRW::SorIssueOf(good), 1);
    // The start of the file is enough for detection, so a caller need not load the trace to tell
    // the issue.
    EXPECT_TRUE(CSorFileRW::IsSorIssue1(std::span(good).first(SorIssue1HeadBytes)));
    EXPECT_EQ(CSorFileRW::SorIssueOf(SorBuilder().Bytes()), 2);
    EXPECT_FALSE(CSorFileRW::IsSorIssue1(SorBuilder().Bytes()));

    // One way to spoil a good issue 1 file. Each change is applied to a new builder, so a case is
    // refused for its own reason and not for one left over from the case before.
    struct Case
    {
        const char* what;
        std::function<void(SorBuilder&)> change;
    };

    const std::vector<Case> refused = {
        {"revision 99", [](SorBuilder& b) { b.mapRevision = 99; }},
        {"revision 200", [](SorBuilder& b) { b.mapRevision = 201; }},
        {"Map size one more", [=](SorBuilder& b) { b.mapSize = mapSize + 1; }},
        {"Map size one less", [=](SorBuilder& b) { b.mapSize = mapSize - 1; }},
        {"one block", [](SorBuilder& b) { b.mapBlockCount = 1; }},
        {"21 blocks", [](SorBuilder& b) { b.mapBlockCount = 21; }},
        {"a control character", [](SorBuilder& b) { b.Raw("Ven\tdor", {}); }},
        {"a name starting with a digit", [](SorBuilder& b) { b.Raw("2Vendor", {}); }},
        {"a long name", [](SorBuilder& b) { b.Raw(std::string(41, 'V'), {}); }},
        {"no known block",
         [](SorBuilder& b) {
             // Vendor and Vendor2 remain, two entries with well-formed names in a Map of the right
             // size, so the lack of a known name is what decides.
             for (const char* name : {"GenParams", "SupParams", "FxdParams", "KeyEvents", "DataPts", "Cksum"})
                 b.Omit(name);
             b.Raw("Vendor2", {});
         }},
    };
    for (const Case& c : refused) {
        SorBuilder b = Issue1File();
        c.change(b);
        const std::vector<std::uint8_t> bytes = b.Bytes();
        EXPECT_FALSE(CSorFileRW::IsSorIssue1(bytes)) << c.what;
        // Bytes turned down as issue 1 must not be taken for issue 2 either.
        Read(bytes, -1);
    }
    // A Map cut anywhere is none.
    for (std::size_t n = 0; n < mapSize; ++n)
        EXPECT_FALSE(CSorFileRW::IsSorIssue1(std::span(good).first(n))) << n;

    // Random bytes, and random bytes that start with a 1.x revision, are no SOR file.
    std::uint32_t state = 12345;
    // A linear congruential generator; the unsigned product wraps at 2^32, which is well defined.
    // The top byte is used because the low bits of such a generator repeat after short periods.
    // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    };
    std::vector<std::uint8_t> noise(1024);
    for (int round = 0; round < 20000; ++round) {
        for (std::uint8_t& v : noise)
            v = next();
        // Even rounds get a first byte from 100 to 198 and a zero after it, a little-endian 1.x
        // revision: round 250 gives 150. This gets them past the revision test, so the remaining
        // checks have to refuse them. Odd rounds stay fully random.
        if (round % 2 == 0) {
            noise[0] = static_cast<std::uint8_t>(100 + round % 100);
            noise[1] = 0;
        }
        EXPECT_FALSE(CSorFileRW::IsSorIssue1(noise)) << round;
    }
}

TEST(CSorFileRW, OwnSupplierNames)
{
    // The match is against fixed spellings, not a comparison that ignores case: some mixed-case
    // forms count and others do not, and a trailing space makes a name foreign. An empty name
    // counts as own.
    const std::vector<std::pair<std::string, int>> cases = {
        {"MIRDAX", 1},
        {"Mirdax", 1},
        {"mirdax", 1},
        {"MD", 1},
        {"md", 1},
        {"BRANTEL", 1},
        {"brantel", 1},
        {"BranTel", 1},
        {"Brantel", 1},
        {"", 1},
        {"MIRDAx", 0},
        {"Md", 0},
        {"mirdax ", 0},
        {" ", 0},
        {"BranTEL", 0},
        {"MIRDAX2", 0},
        {"ACME", 0},
        {"JDSU ", 0},
    };
    // One object serves all cases, so the call must also set the flag back to 0 when a foreign
    // name follows an own one.
    CSorFileRW sor;
    for (const auto& [name, own] : cases) {
        sor.m_SupParams.m_strSupplier = name;
        EXPECT_EQ(sor.IsOwnSupplier(), own) << '"' << name << '"';
        EXPECT_EQ(sor.m_bOwnSupplierFlag, own);
    }
}

TEST(CSorFileRW, AnotherMakersProprietaryBlockIsKeptByteForByte)
{
    // 300 bytes in steps of 7 run through all 256 byte values, NUL included, so a reader that
    // treated the content as text would cut it short.
    std::vector<std::uint8_t> content(300);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 7);
    SorBuilder b;
    b.sup.supplier = "ACME";
    b.Spcl(content);
    auto sor = Read(b.Bytes());
    EXPECT_EQ(sor->m_Spcl.m_Opaque, content);
    // The size covers the block's name as well: "SpclProprietary" is 15 letters and a NUL, so 16 +
    // 300 = 316 bytes.
    EXPECT_EQ(sor->m_Spcl.m_nBlockSize, 16u + 300u);

    auto again = Read(sor->WriteBuffer());
    EXPECT_EQ(again->m_Spcl.m_Opaque, content);
}

TEST(CSorFileRW, TheProgramsOwnRecordIsReadField)
{
    test::OwnSpclDesc own;
    own.testMode = 1;
    own.readoutMode = 2;
    own.resolutionMode = 1;
    own.setting = 3;
    own.markA = 120;
    own.markB = 9000;
    own.receiveTime = 4896;
    own.receiveDist = 10000;
    own.auxTime = -7;
    own.auxDist = 12;
    own.auxCode1 = 5;
    own.auxCode2 = 6;
    SorBuilder b;
    // The supplier decides how the block is read. An own name sends the content into the separate
    // fields and leaves m_Opaque empty; a foreign one, as in the test before, keeps it as raw
    // bytes.
    b.sup.supplier = "BRANTEL";
    b.Spcl(own.Bytes());
    auto sor = Read(b.Bytes());
    const SorSpclProprietary& p = sor->m_Spcl;
    EXPECT_EQ(p.m_nTestMode, 1);
    EXPECT_EQ(p.m_nReadoutMode, 2);
    EXPECT_EQ(p.m_nResolutionMode, 1);
    EXPECT_EQ(p.m_nSetting, 3);
    EXPECT_EQ(p.m_nMarkA, 120);
    EXPECT_EQ(p.m_nMarkB, 9000);
    EXPECT_EQ(p.m_nReceiveTime, 4896);
    EXPECT_EQ(p.m_nReceiveDist, 10000);
    EXPECT_EQ(p.m_nAuxTime, -7);
    EXPECT_EQ(p.m_nAuxDist, 12);
    EXPECT_EQ(p.m_nAuxCode1, 5);
    EXPECT_EQ(p.m_nAuxCode2, 6);
    EXPECT_TRUE(p.m_Opaque.empty());
    // Written back as the 36 bytes of fields and 60 zero bytes.
    EXPECT_EQ(sor->WriteBuffer(), b.Bytes());
}

TEST(CSorFileRW, ALongTextKeepsItsFirst1023BytesAndTheFieldsAfterIt)
{
    SorBuilder b;
    b.gen.cableId = std::string(5000, 'c');
    b.gen.fiberId = "F-12";
    b.gen.fiberType = 655;
    auto sor = Read(b.Bytes());
    // The reader stores 1023 bytes but has to move past all 5000 and the NUL. If it stopped where
    // storing stops, the fiber ID would begin with the rest of the c's.
    EXPECT_EQ(sor->m_GenParams.m_strCableId, std::string(1023, 'c'));
    EXPECT_EQ(sor->m_GenParams.m_strFiberId, "F-12");
    EXPECT_EQ(sor->m_GenParams.m_nFiberType, 655);
}

TEST(CSorFileRW, KeyEventsBeyondTheEventTableAreDropped)
{
    // 250 events against a table of 200: the first 200 are kept in file order, so index 199 holds
    // number 200. The reader must still walk over the other 50, whose comments vary in length, to
    // reach the trailer.
    std::vector<SorEventDesc> events;
    for (int i = 0; i < 250; ++i)
        events.push_back(test::MakeEvent(static_cast<std::uint16_t>(i + 1), 1000 * i, 50));
    SorBuilder b;
    b.Events(events);
    b.key.endToEndLoss = 4321;
    b.key.returnLoss = 35000;
    auto sor = Read(b.Bytes());
    ASSERT_EQ(sor->m_KeyEvents.m_Events.size(), 200u);
    EXPECT_EQ(sor->m_KeyEvents.m_nEventCount, 200);
    EXPECT_EQ(sor->m_KeyEvents.m_Events[199].m_nNumber, 200);
    // The trailer after all 250 events is still found.
    EXPECT_EQ(sor->m_KeyEvents.m_nEndToEndLoss, 4321);
    EXPECT_EQ(sor->m_KeyEvents.m_nOpticalReturnLoss, 35000);
}

TEST(CSorFileRW, ANegativeEventCountHoldsNoEvents)
{
    SorBuilder b;
    b.Events({});
    // A count below zero is taken as 0, and the trailer is then expected straight after the count
    // field.
    b.key.count = -3;
    b.key.endToEndLoss = 77;
    auto sor = Read(b.Bytes());
    EXPECT_EQ(sor->m_KeyEvents.m_nEventCount, 0);
    EXPECT_TRUE(sor->m_KeyEvents.m_Events.empty());
    EXPECT_EQ(sor->m_KeyEvents.m_nEndToEndLoss, 77);
}

// Files that say more than they hold, or hold no trace, are refused before anything is
// allocated for what they say.
TEST(CSorFileRW, CountsTheFileCannotHoldAreRefused)
{
    struct Case
    {
        const char* what;
        std::function<void(SorBuilder&)> change;
        const char* reason;  // what ReadError says
    };

    // Each count is set without adding the data for it. In the landmark bytes \xff\x7f is 32767,
    // low byte first. In the DataPts bytes \x00\x40\x00\x00 is 16384 points in total, \x01\x00 one
    // segment, \xff\xff\xff\x7f its claimed points and \xe8\x03 its scale of 1000, followed by a
    // single point. At two bytes each the claim is 4294967294 bytes, so adding the offset in 32
    // bits would wrap to a small number and hide the overrun.
    const std::vector<Case> cases = {
        {"pulse widths",
         [](SorBuilder& b) { b.fxd.pulseWidthCount = 60000; },
         "block FxdParams lists 60000 pulse widths, more than the file holds"},
        {"key events",
         [](SorBuilder& b) {
             b.Events({{}});
             b.key.count = 32000;
         },
         "block KeyEvents lists 32000 events, more than the file holds"},
        {"landmarks",
         [](SorBuilder& b) { b.Raw("LnkParams", Bytes("LnkParams\0\xff\x7f"s + std::string(40, '\0'))); },
         "block LnkParams lists 32767 landmarks, more than the file holds"},
        {"segments",
         [](SorBuilder& b) { b.data.segmentCount = 30000; },
         "block DataPts lists 30000 scale segments, more than the file holds"},
        {"segment points",
         [](SorBuilder& b) {
             // 16384 points in one segment that claims 2^31 - 1 of them.
             b.Raw("DataPts", Bytes("DataPts\0\x00\x40\x00\x00\x01\x00\xff\xff\xff\x7f\xe8\x03\x01\x02"s));
         },
         "block DataPts ends beyond the file"},
        {"no points", [](SorBuilder& b) { b.data.totalPoints = 0; }, "block DataPts holds no points"},
        {"no segments", [](SorBuilder& b) { b.data.segmentCount = 0; }, "block DataPts holds no scale segments"},
        {"negative segments", [](SorBuilder& b) { b.data.segmentCount = -1; }, "block DataPts holds no scale segments"},
        {"empty segments",
         [](SorBuilder& b) {
             b.data.segments = {{1000, {}}, {2000, {}}};
         },
         "block DataPts holds no points"},
        {"proprietary size",
         [](SorBuilder& b) {
             b.Spcl({1, 2, 3});
             // This size is 2^32 - 16, so in 32-bit arithmetic the block would end 16 bytes before
             // its own start and seem to fit.
             b.sizeOverrides.push_back({"SpclProprietary", 0xFFFFFFF0u});
         },
         "block SpclProprietary ends beyond the file"},
        {"no block count", [](SorBuilder& b) { b.mapBlockCount = 0; }, "the Map lists no GenParams block"},
        {"one block", [](SorBuilder& b) { b.mapBlockCount = 1; }, "the Map lists no GenParams block"},
    };
    for (const Case& c : cases) {
        SorBuilder b;
        b.sup.supplier = "ACME";
        c.change(b);
        const auto sor = Read(b.Bytes(), -1);
        EXPECT_EQ(sor->ReadError(), c.reason) << c.what;
        // Read does not know which case it runs, so its failure message lacks the name. This adds
        // it and stops at the first failing case.
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << c.what;
            return;
        }
    }
}

TEST(CSorFileRW, ShortAndForeignFilesAreRefused)
{
    // From nothing at all to a Map that is sound but empty. In the last string the name takes 4
    // bytes, the revision \xc8\x00 is 200, the size is 12 and the count 1: 4 + 2 + 4 + 2 = 12
    // bytes, with no blocks listed. The others lack the NUL, stop right after it, or have the name
    // in lower case.
    for (const std::string& content : {std::string(),
                                       std::string("Ma"),
                                       std::string("Map"),
                                       "Map\0"s,
                                       "map\0xx"s,
                                       "Map\0\xc8\x00\x0c\x00\x00\x00\x01\x00"s})
        Read(Bytes(content), -1);
}

TEST(CSorFileRW, FieldsPastTheEndOfTheFileKeepTheirDefaults)
{
    SorBuilder b;
    auto bytes = b.Bytes();
    const auto full = Read(bytes);
    bytes.pop_back();  // the checksum's high byte
    // Losing one byte does not fail the read. The two-byte value stays 0 as a whole rather than
    // being filled from the byte that is left.
    auto cut = Read(bytes);
    EXPECT_EQ(cut->m_Cksum.m_nValue, 0);
    EXPECT_EQ(cut->m_Cksum.m_strBlockId, "Cksum");
    EXPECT_EQ(cut->m_DataPts.m_nPointCount, full->m_DataPts.m_nPointCount);
}

TEST(CSorFileRW, ABlockPlacedPastTheEndHoldsNothing)
{
    SorBuilder b;
    // Offsets are sums of the sizes in the Map, so a wrong size for one block moves those behind
    // it. The error names DataPts, the block that can no longer be reached.
    b.sizeOverrides.push_back({"FxdParams", 0x7FFFFFFFu});
    // DataPts now lies far past the end: its point count stays 0 and the file is refused.
    EXPECT_EQ(Read(b.Bytes(), -1)->ReadError(), "block DataPts starts beyond the end of the file");
}

TEST(CSorFileRW, AFileThatCannotBeOpenedChangesNothing)
{
    test::TempDir dir;
    SorBuilder b;
    b.gen.cableId = "kept";
    auto sor = Read(b.Bytes());
    // Both failures replace the error text but leave the fields from the earlier successful read
    // in place.
    EXPECT_EQ(sor->ReadFile(dir.File("missing.sor")), -1);
    EXPECT_EQ(sor->ReadError(), "No such file or directory");
    EXPECT_EQ(sor->ReadFile(dir.Folder()), -1);
    EXPECT_EQ(sor->ReadError(), "is a folder");
    EXPECT_EQ(sor->m_GenParams.m_strCableId, "kept");
}

TEST(CSorFileRW, AFileTooLargeForATraceIsRefusedUnread)
{
    test::TempDir dir;
    const std::string path = dir.File("huge.sor");
    SorBuilder b;
    ASSERT_TRUE(b.Write(path));
    // A sparse file: no disk space is used.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(SorMaxFileBytes) + 1), 0);
    CSorFileRW sor;
    EXPECT_EQ(sor.ReadFile(path), -1);
    EXPECT_EQ(sor.ReadError(), "is larger than the 64 MiB a SOR file may take");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(b.Bytes().size())), 0);
    EXPECT_EQ(sor.ReadFile(path), 0);
    EXPECT_EQ(sor.ReadError(), "");
}

TEST(CSorFileRW, ReadFxdParamsOnlyAndCountKeyEvents)
{
    test::TempDir dir;
    SorBuilder b;
    b.fxd.dateTime = 1234567;
    b.gen.cableId = "not read";
    // The first event lies at time 0, the start of the fiber, and CountKeyEvents leaves it out: 2
    // of 3 are counted. In the second file the first event is at 50 and all 3 count.
    b.Events({test::MakeEvent(1, 0), test::MakeEvent(2, 100), test::MakeEvent(3, 200)});
    const std::string withStart = dir.File("a.sor");
    ASSERT_TRUE(b.Write(withStart));
    b.Events({test::MakeEvent(1, 50), test::MakeEvent(2, 100), test::MakeEvent(3, 200)});
    const std::string withoutStart = dir.File("b.sor");
    ASSERT_TRUE(b.Write(withoutStart));
    SorBuilder plain;
    const std::string noEvents = dir.File("c.sor");
    ASSERT_TRUE(plain.Write(noEvents));
    SorBuilder noFxd;
    noFxd.Omit("FxdParams");
    const std::string withoutFxd = dir.File("d.sor");
    ASSERT_TRUE(noFxd.Write(withoutFxd));

    CSorFileRW sor;
    ASSERT_EQ(sor.ReadFxdParamsOnly(withStart), 0);
    EXPECT_EQ(sor.m_FxdParams.m_nDateTime, 1234567u);
    // GenParams is skipped, so the cable ID in the file does not reach the object.
    EXPECT_EQ(sor.m_GenParams.m_strCableId, "");
    EXPECT_EQ(sor.ReadFxdParamsOnly(withoutFxd), -1);
    EXPECT_EQ(sor.ReadFxdParamsOnly(dir.File("none.sor")), -1);

    EXPECT_EQ(sor.CountKeyEvents(withStart), 2);
    EXPECT_EQ(sor.CountKeyEvents(withoutStart), 3);
    // No KeyEvents block means 0 events, while -1 is kept for a file that cannot be read.
    EXPECT_EQ(sor.CountKeyEvents(noEvents), 0);
    EXPECT_EQ(sor.CountKeyEvents(dir.File("none.sor")), -1);
}

TEST(CSorFileRW, ComputedBlockSizesAreTheWrittenSizes)
{
    CSorFileRW sor;
    std::vector<std::uint16_t> samples(TraceLength, 30000);
    sor.SetDataPoints(samples);
    sor.m_KeyEvents.m_bPresent = 1;
    // The count has to be set before AllocKeyEvents, which sizes the event list from it; indexing
    // m_Events[1] before that would be out of range.
    sor.m_KeyEvents.m_nEventCount = 3;
    sor.AllocKeyEvents();
    sor.m_KeyEvents.m_Events[1].m_strComment = "a comment";
    // Two Cyrillic letters, which are not one byte each in UTF-8, so the computed size has to
    // follow the bytes written and not the number of letters.
    sor.m_GenParams.m_strOperator = "Ан";
    sor.m_Spcl.m_bPresent = 1;
    sor.ComputeBlockSizes();
    // The copy is taken before WriteBuffer runs, so the comparison uses the sizes from
    // ComputeBlockSizes even if writing updates those in sor.
    auto computed = std::make_unique<CSorFileRW>(sor);
    const std::vector<std::uint8_t> bytes = sor.WriteBuffer();
    auto read = Read(bytes);
    EXPECT_EQ(computed->m_Map.m_nMapSize, read->m_Map.m_nMapSize);
    EXPECT_EQ(computed->m_GenParams.m_nBlockSize, read->m_GenParams.m_nBlockSize);
    EXPECT_EQ(computed->m_SupParams.m_nBlockSize, read->m_SupParams.m_nBlockSize);
    EXPECT_EQ(computed->m_FxdParams.m_nBlockSize, read->m_FxdParams.m_nBlockSize);
    EXPECT_EQ(computed->m_KeyEvents.m_nBlockSize, read->m_KeyEvents.m_nBlockSize);
    EXPECT_EQ(computed->m_DataPts.m_nBlockSize, read->m_DataPts.m_nBlockSize);
    // The name and its NUL take 8 bytes, the total point count 4 and the segment count 2, together
    // 14; the one segment adds a point count of 4 and a scale of 2, then two bytes a point.
    EXPECT_EQ(computed->m_DataPts.m_nBlockSize, 7u + 7u + 6u + 2u * TraceLength);
    EXPECT_EQ(computed->m_Spcl.m_nBlockSize, read->m_Spcl.m_nBlockSize);
    EXPECT_EQ(computed->m_Cksum.m_nBlockSize, read->m_Cksum.m_nBlockSize);
    // The Map, GenParams, SupParams, FxdParams, KeyEvents, DataPts, SpclProprietary and Cksum;
    // LnkParams is not present and is not listed.
    EXPECT_EQ(read->m_Map.m_nBlockCount, 8);
    EXPECT_EQ(read->BlockOffset(read->m_Map.m_nBlockCount - 1), bytes.size());
    // SetDataPoints stores samples upside down, as 65535 less the value: 30000 becomes 35535.
    EXPECT_EQ(read->m_DataPts.m_Segments[0].m_nPoints[5], 65535 - 30000);
}

TEST(CSorFileRW, TheDirectoryAlwaysMatchesTheWrittenBytes)
{
    // The defaults count one pulse width without holding one, and a read file may list more
    // blocks than are written: the Map states what follows it.
    CSorFileRW sor;
    auto read = Read(sor.WriteBuffer());
    EXPECT_EQ(read->m_FxdParams.m_nPulseWidthCount, 1);
    EXPECT_EQ(read->m_FxdParams.m_nPulseWidths, std::vector<std::uint16_t>{0});
    // The default count of 9 is not written. With no events, landmarks, points or proprietary
    // data, the Map, GenParams, SupParams, FxdParams and Cksum are left.
    EXPECT_EQ(read->m_Map.m_nBlockCount, 5);

    SorBuilder b;
    b.Raw("Vendor", Bytes("Vendor\0xyz"s));
    auto foreign = Read(b.Bytes());
    EXPECT_EQ(foreign->m_Map.m_nBlockCount, 7);
    auto rewritten = Read(foreign->WriteBuffer());
    EXPECT_EQ(rewritten->m_Map.m_nBlockCount, 6);
    EXPECT_EQ(rewritten->FindBlock("Vendor"), -1);
    // The directory shrinks from 7 to 6 blocks, yet no difference is reported: a dropped foreign
    // entry does not count as a change of fields.
    EXPECT_TRUE(test::SorDifferences(*foreign, *rewritten).empty());
}

TEST(CSorFileRW, AFailedWriteReturnsAnErrorAndLeavesTheOldFile)
{
    test::TempDir dir;
    const std::string target = dir.File("route.sor");
    ASSERT_TRUE(test::WriteFileBytes(target, "old content"));
    CSorFileRW sor;
    sor.SetDataPoints(std::vector<std::uint16_t>(TraceLength, 20000));
    // Wraps the writer that WriteFile uses in one that fails, so the error arises during writing
    // and not when the file is opened.
    const ByteWriterFilter fails = [](ByteWriter& file) { return std::make_unique<test::FailingFile>(file, 100); };
    EXPECT_EQ(sor.WriteFile(target, fails), -1);
    EXPECT_EQ(test::ReadFileBytes(target), "old content");
    // One entry in the folder, the old file itself: the failed write has left no partial or
    // temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    EXPECT_EQ(sor.WriteFile(dir.File("no-folder/route.sor")), -1);
    // The same object can be written after two failures, this time over the existing file.
    EXPECT_EQ(sor.WriteFile(target), 0);
    EXPECT_EQ(Read(sor.WriteBuffer())->m_DataPts.m_nPointCount, 16384u);
}

}  // namespace
}  // namespace otdr
