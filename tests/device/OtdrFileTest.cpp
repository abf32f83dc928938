/*
 * Exercises the reader of the text trace format: which values it loads, which it refuses and which
 * it replaces by a default. A test starts from a default OtdrDesc, changes a few fields and lets
 * BuildOtdrText turn it into text. That text either goes through a file in a temporary folder to
 * ReadOtdrFile or straight to ParseOtdrText. Both fill the fixture's OtdrData, which later reads
 * in the same test use again. ReadOtdrTestDate is checked apart, because it reports a refusal as
 * an empty string instead of false.
 */
#include "device/OtdrFile.h"

#include "support/DeviceFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>

namespace otdr {
namespace {

using test::OtdrDesc;

class OtdrFileTest : public testing::Test
{
protected:
    // Writes the description to a file and returns the reader's verdict. The write is checked with
    // EXPECT_TRUE because ASSERT_TRUE only compiles in functions returning void; after a failed
    // write the read still runs.
    bool Read(const OtdrDesc& desc, const std::string& name = "trace.otdr")
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(test::WriteFileBytes(path, test::BuildOtdrText(desc)));
        return ReadOtdrFile(path, *data);
    }

    test::TempDir dir;
    std::unique_ptr<OtdrData> data = std::make_unique<OtdrData>();
};

TEST_F(OtdrFileTest, ReadsEveryField)
{
    OtdrDesc desc;
    desc.levels = {30.5, 30.25, -1.125};
    // Each event lists position, type, reflectance, loss, attenuation and total loss in that
    // order. The two events differ in these fields, so a mixed-up index or column shows in the
    // checks below.
    desc.events = {{10, 2, -55.5, 0.25, 0.21, 1.5}, {2000, 1, -14.0, 0.5, 0.19, 2.0}};
    ASSERT_TRUE(Read(desc));
    EXPECT_EQ(data->m_nPointCount, 3);
    EXPECT_DOUBLE_EQ(data->m_dLevel[1], 30.25);
    EXPECT_DOUBLE_EQ(data->m_dLevel[2], -1.125);
    // Range, pulse width, wavelength and the other values not set above come from the defaults of
    // the test support, so changing those defaults changes what is expected here.
    EXPECT_EQ(data->m_nRange, 8000);
    EXPECT_EQ(data->m_nPulseWidth, 100);
    EXPECT_EQ(data->m_nWavelength, 1550);
    EXPECT_FLOAT_EQ(data->m_fGroupIndex, 1.4685f);
    EXPECT_FLOAT_EQ(data->m_fAverageTime, 15.0f);
    EXPECT_EQ(data->m_nTestKindB, 1);
    EXPECT_EQ(data->m_nYear, 2024);
    EXPECT_EQ(data->m_nSecond, 9);
    EXPECT_EQ(data->m_nEventCount, 2);
    EXPECT_EQ(data->m_nEventPosition[1], 2000);
    EXPECT_EQ(data->m_nEventType[0], 2);
    EXPECT_FLOAT_EQ(data->m_fEventReflectance[0], -55.5f);
    EXPECT_FLOAT_EQ(data->m_fEventLoss[1], 0.5f);
    EXPECT_FLOAT_EQ(data->m_fEventAttenuation[1], 0.19f);
    EXPECT_FLOAT_EQ(data->m_fEventTotalLoss[1], 2.0f);
    EXPECT_FLOAT_EQ(data->m_fSamplingRate, 25e6f);
}

TEST_F(OtdrFileTest, RefusesAndReplacesValues)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough as long as the lambdas capture nothing; a capturing
        // lambda would not convert to it.
        void (*change)(OtdrDesc&);
        bool accepted;
    };

    // Limits are tested from both sides where possible: 100 events pass and 101 fail, 1700 nm
    // passes and 1701 fails, 32768 points pass and 32769 fail.
    const Case cases[] = {
        {"100 events",
         [](OtdrDesc& s) {
             // The events are identical copies, so this row also shows that repeated positions are
             // accepted.
             s.events.assign(100, {5, 2, -50, 0.1, 0.2, 1});
         },
         true},
        {"101 events",
         [](OtdrDesc& s) {
             s.events.assign(101, {5, 2, -50, 0.1, 0.2, 1});
         },
         false},
        {"wavelength 1700", [](OtdrDesc& s) { s.wavelength = 1700; }, true},
        {"wavelength 1701", [](OtdrDesc& s) { s.wavelength = 1701; }, false},
        {"wavelength 799", [](OtdrDesc& s) { s.wavelength = 799; }, false},
        {"range 399", [](OtdrDesc& s) { s.range = 399; }, false},
        {"range 500000", [](OtdrDesc& s) { s.range = 500000; }, true},
        {"range 500001", [](OtdrDesc& s) { s.range = 500001; }, false},
        {"pulse 0", [](OtdrDesc& s) { s.pulseWidth = 0; }, false},
        {"pulse 50001", [](OtdrDesc& s) { s.pulseWidth = 50001; }, false},
        {"32768 points", [](OtdrDesc& s) { s.levels.assign(32768, 10.0); }, true},
        {"32769 points announced", [](OtdrDesc& s) { s.pointCountOverride = 32769; }, false},
        {"negative point count", [](OtdrDesc& s) { s.pointCountOverride = -5; }, false},
        {"fewer levels than announced", [](OtdrDesc& s) { s.pointCountOverride = 16385; }, false},
        {"ends before the sampling rate", [](OtdrDesc& s) { s.stopBeforeSamplingRate = true; }, false},
    };
    for (const Case& c : cases) {
        // A new description per case keeps one row's change out of the next, so a refusal has a
        // single cause.
        OtdrDesc desc;
        c.change(desc);
        EXPECT_EQ(Read(desc), c.accepted) << c.what;
    }
}

TEST_F(OtdrFileTest, ARefusalSaysWhichFieldAndValue)
{
    struct Case
    {
        void (*change)(OtdrDesc&);
        const char* reason;
    };

    // The messages are compared in full, including the limits they quote. Changing a limit or the
    // wording in the reader means changing these rows too.
    const Case cases[] = {
        {[](OtdrDesc& s) { s.wavelength = 1701; }, "wavelength 1701 outside 800..1700 nm"},
        {[](OtdrDesc& s) {
             s.events.assign(101, {5, 2, -50, 0.1, 0.2, 1});
         },
         "event count 101 outside 0..100"},
        {[](OtdrDesc& s) { s.stopBeforeSamplingRate = true; }, "file ends before the sampling rate"},
        {[](OtdrDesc& s) { s.pointCountOverride = 40000; }, "point count 40000 outside 0..32768"},
    };
    for (const Case& c : cases) {
        OtdrDesc desc;
        c.change(desc);
        std::string reason;
        EXPECT_FALSE(ParseOtdrText(test::BuildOtdrText(desc), *data, &reason));
        EXPECT_EQ(reason, c.reason);
    }
}

TEST_F(OtdrFileTest, GroupIndexAndAveragingTimeDefaults)
{
    OtdrDesc desc;
    // An odd group index or averaging time does not refuse the file, unlike an odd wavelength or
    // range: 1.9 becomes 1.4685 and 0.5 becomes 30.
    desc.groupIndex = 1.9;
    desc.averageTime = 0.5;
    ASSERT_TRUE(Read(desc));
    EXPECT_FLOAT_EQ(data->m_fGroupIndex, 1.4685f);
    EXPECT_FLOAT_EQ(data->m_fAverageTime, 30.0f);

    // The second read goes into the same data and must overwrite the defaults from the first. 1.2
    // is the lower limit itself and is kept.
    desc.groupIndex = 1.2;
    desc.averageTime = 1000;
    ASSERT_TRUE(Read(desc));
    EXPECT_FLOAT_EQ(data->m_fGroupIndex, 1.2f);
    EXPECT_FLOAT_EQ(data->m_fAverageTime, 1000.0f);
}

TEST_F(OtdrFileTest, ExtensionInAnyCase)
{
    OtdrDesc desc;
    EXPECT_TRUE(Read(desc, "TRACE.OTDR"));
    EXPECT_TRUE(Read(desc, "Trace.Otdr"));
    EXPECT_FALSE(Read(desc, "trace.txt"));
    EXPECT_FALSE(Read(desc, "trace.otd"));
    // The extension is right here, so the refusal comes from the absent file and not from the
    // name.
    EXPECT_FALSE(ReadOtdrFile(dir.File("missing.otdr"), *data));
}

TEST_F(OtdrFileTest, NumbersThatAreNotNumbersRefuseTheFile)
{
    // In turn: no input, no number, too few numbers, a letter among the numbers, and a
    // twenty-digit value that is too large even for 64 bits.
    for (const char* text : {"", "abc", "3 1 2", "3 1 2 x 8000", "99999999999999999999 1"}) {
        EXPECT_FALSE(ParseOtdrText(text, *data)) << text;
    }
}

TEST_F(OtdrFileTest, TestDateForTheFileLists)
{
    OtdrDesc desc;
    ASSERT_TRUE(test::WriteFileBytes(dir.File("a.otdr"), test::BuildOtdrText(desc)));
    EXPECT_EQ(ReadOtdrTestDate(dir.Path().string(), "a.otdr"), "2024.03.05  07:08:09");
    EXPECT_EQ(ReadOtdrTestDate(dir.Folder(), "a.otdr"), "2024.03.05  07:08:09");

    // No replacement of the group index here: outside 1.2..1.8 there is no date.
    desc.groupIndex = 1.9;
    ASSERT_TRUE(test::WriteFileBytes(dir.File("b.otdr"), test::BuildOtdrText(desc)));
    EXPECT_EQ(ReadOtdrTestDate(dir.Folder(), "b.otdr"), "");

    // Starting again from the defaults removes the group index of 1.9; otherwise the empty date
    // could not be put down to the missing levels.
    desc = OtdrDesc{};
    desc.levels.clear();
    ASSERT_TRUE(test::WriteFileBytes(dir.File("c.otdr"), test::BuildOtdrText(desc)));
    EXPECT_EQ(ReadOtdrTestDate(dir.Folder(), "c.otdr"), "");
    EXPECT_EQ(ReadOtdrTestDate(dir.Folder(), "missing.otdr"), "");
    ASSERT_TRUE(test::WriteFileBytes(dir.File("d.txt"), test::BuildOtdrText(OtdrDesc{})));
    EXPECT_EQ(ReadOtdrTestDate(dir.Folder(), "d.txt"), "");
}

}  // namespace
}  // namespace otdr
