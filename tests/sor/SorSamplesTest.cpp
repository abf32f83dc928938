#include "sor/CSorFileRW.h"
#include "sor/SorChecksum.h"
#include "store/ByteOrder.h"
#include "support/Samples.h"
#include "support/SorCompare.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace otdr {
namespace {

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    const std::string s = test::ReadFileBytes(path);
    return {s.begin(), s.end()};
}

std::vector<std::string> Issue2Samples()
{
    return test::SorIssue2SampleNames();
}

std::vector<std::string> Issue1Samples()
{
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
    for (const SorScaleSegment& s : sor->m_DataPts.m_Segments) {
        EXPECT_EQ(s.m_nPoints.size(), s.m_nPointCount);
        points += s.m_nPoints.size();
    }
    EXPECT_EQ(points, sor->m_DataPts.m_nPointCount);
    // Every block the directory lists lies inside the file.
    const auto size = FileBytes(Path()).size();
    EXPECT_EQ(sor->BlockOffset(sor->m_Map.m_nBlockCount - 1), size);
}

TEST_P(SorSample, WrittenAndReadAgainKeepsEveryFieldOfTheWrittenBlocks)
{
    auto first = std::make_unique<CSorFileRW>();
    ASSERT_EQ(first->ReadFile(Path()), 0);
    auto copy = std::make_unique<CSorFileRW>(*first);
    const std::vector<std::uint8_t> written = copy->WriteBuffer();

    auto second = std::make_unique<CSorFileRW>();
    ASSERT_EQ(second->ReadBuffer(written), 0);
    const auto differences = test::SorDifferences(*first, *second);
    EXPECT_TRUE(differences.empty()) << test::JoinLines(differences);
    EXPECT_EQ(second->Codec().Name(), first->Codec().Name());
    // The written checksum is the one SR-4731 files carry.
    EXPECT_EQ(second->m_Cksum.m_nValue, second->m_Cksum.m_nComputed);
}

TEST_P(SorSample, WritingAnUnchangedFileReproducesTheBytesOfEveryBlockItWrites)
{
    const std::vector<std::uint8_t> original = FileBytes(Path());
    auto sor = std::make_unique<CSorFileRW>();
    ASSERT_EQ(sor->ReadBuffer(original), 0);
    auto read = std::make_unique<CSorFileRW>(*sor);
    const std::vector<std::uint8_t> written = sor->WriteBuffer();

    int compared = 0;
    for (std::string_view name : SorBlockNames) {
        if (read->FindBlock(name) < 0)
            continue;
        std::vector<std::uint8_t> before = BlockBytes(*read, original, name);
        std::vector<std::uint8_t> after = BlockBytes(*sor, written, name);
        if (name == "Cksum") {
            // The value is computed anew; the block's id and length stay.
            ASSERT_EQ(before.size(), after.size());
            before.resize(before.size() - 2);
            after.resize(after.size() - 2);
        }
        EXPECT_EQ(before, after) << name;
        ++compared;
    }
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

INSTANTIATE_TEST_SUITE_P(Issue2, SorSample, testing::ValuesIn(Issue2Samples()), [](const auto& sample) {
    return test::TestName(sample.param);
});

TEST(SorSamples, AllIssue2SamplesAreThere)
{
    EXPECT_EQ(Issue2Samples().size(), 30u);
    EXPECT_EQ(Issue1Samples().size(), 2u);
}

TEST(SorSamples, Issue1FilesAreRefusedWithoutHarm)
{
    for (const std::string& name : Issue1Samples()) {
        auto sor = std::make_unique<CSorFileRW>();
        EXPECT_EQ(sor->ReadFile(test::SorSamplePath(name)), -1) << name;
        EXPECT_EQ(sor->ReadFxdParamsOnly(test::SorSamplePath(name)), -1) << name;
        EXPECT_EQ(sor->CountKeyEvents(test::SorSamplePath(name)), -1) << name;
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
    const auto cksumAt = static_cast<std::size_t>(sor->BlockOffset(sor->FindBlock("Cksum")));
    EXPECT_EQ(SorChecksum(std::span(opwill).first(cksumAt)), sor->m_Cksum.m_nValue);

    const auto anritsu = FileBytes(test::SorSamplePath("JamesHarrison__example3-anritsu-accessmastermt9085.sor"));
    ASSERT_EQ(sor->ReadBuffer(anritsu), 0);
    EXPECT_EQ(SorChecksumUpdate(0, std::span(anritsu).first(anritsu.size() - 2)), sor->m_Cksum.m_nValue);

    const auto anritsu2 = FileBytes(test::SorSamplePath("groupfusion__test.sor"));
    ASSERT_EQ(sor->ReadBuffer(anritsu2), 0);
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
    EXPECT_NE(utf8, raw);
    EXPECT_EQ(sor->Encode(utf8), raw);
}

}  // namespace
}  // namespace otdr
