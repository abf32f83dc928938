/*
 * Checks the rules behind the threshold and fibre information dialogs directly on a WaveStore,
 * with no window. Stored values become texts, a test edits them as a user would, and an Apply
 * function writes them back. ApplyThresholds answers with a message, empty when it accepted; in
 * these tests ApplyFiberInformation answers true where a fibre length changed. The numbers
 * expected after a round trip therefore include the rounding of the shown text.
 */
#include "store/Units.h"
#include "store/WaveStore.h"
#include "view/FiberInfoRules.h"
#include "view/LengthUnit.h"
#include "view/ThresholdRules.h"

#include <gtest/gtest.h>
#include <memory>

using namespace otdr;

namespace {

class DialogRulesTest : public testing::Test
{
protected:
    // Starts each test from a reset store holding one wave. The group index is fixed because the
    // expected fibre times follow from it.
    void SetUp() override
    {
        MarkSamples marks{};
        ResetWaveStore(S(), marks);
        S().m_nWaveCount = 1;
        S().m_fGroupIndex.fill(1.468f);
    }

    WaveStore& S() { return *m_pStore; }

    std::unique_ptr<WaveStore> m_pStore = std::make_unique<WaveStore>();
};

// Texts in the order loss, return loss, end, and the message they must produce; an empty message
// means they are accepted.
struct ThresholdCase
{
    const char* name;
    ThresholdTexts texts;
    const char* message;
};

class ThresholdTest : public DialogRulesTest, public testing::WithParamInterface<ThresholdCase>
{
};

TEST_P(ThresholdTest, InclusiveBoundsRefusalChangesNothing)
{
    const ThresholdCase c = GetParam();
    // These values differ from what the refused cases type, so storing even one field would show.
    // In EndTooLow the first two texts are valid, yet 0.5 and -45 must still stand: nothing may be
    // written before all three pass.
    S().m_fLossThreshold = 0.5f;
    S().m_fReflThreshold = -45.0f;
    S().m_fEndThreshold = 5.0f;
    EXPECT_EQ(ApplyThresholds(S(), c.texts), c.message);
    if (*c.message != '\0') {
        EXPECT_EQ(S().m_fLossThreshold, 0.5f);
        EXPECT_EQ(S().m_fReflThreshold, -45.0f);
        EXPECT_EQ(S().m_fEndThreshold, 5.0f);
    }
}

// The accepted ranges are 0.01 to 30, 10 to 80 and 1 to 30, both ends included. A return loss is
// typed without its sign, so -40 is refused.
INSTANTIATE_TEST_SUITE_P(
    Fields,
    ThresholdTest,
    testing::Values(ThresholdCase{"LowestBounds", {"0.01", "10", "1"}, ""},
                    ThresholdCase{"HighestBounds", {"30", "80", "30.00"}, ""},
                    ThresholdCase{"AnalyseTooLow", {"0.009", "40", "10"}, AnalyseThresholdRangeText},
                    ThresholdCase{"AnalyseTooHigh", {"30.01", "40", "10"}, AnalyseThresholdRangeText},
                    ThresholdCase{"NotANumberReadsAsZero", {"abc", "40", "10"}, AnalyseThresholdRangeText},
                    ThresholdCase{"ReturnLossTooLow", {"0.1", "9.99", "10"}, ReturnLossThresholdRangeText},
                    ThresholdCase{"ReturnLossTooHigh", {"0.1", "80.01", "10"}, ReturnLossThresholdRangeText},
                    ThresholdCase{"ReturnLossNegative", {"0.1", "-40", "10"}, ReturnLossThresholdRangeText},
                    ThresholdCase{"EndTooLow", {"0.1", "40", "0.99"}, EndThresholdRangeText},
                    ThresholdCase{"EndTooHigh", {"0.1", "40", "30.01"}, EndThresholdRangeText},
                    // The empty field is told before the values that are out of range.
                    ThresholdCase{"EmptyEndFirst", {"0", "0", ""}, ThresholdEmptyText},
                    ThresholdCase{"EmptyAnalyse", {"", "40", "10"}, ThresholdEmptyText}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(DialogRulesTest, ThresholdsShowAndStoreTheReturnLossAsAMagnitude)
{
    S().m_fReflThreshold = -45.5f;  // as a SOR load stores it
    ThresholdTexts t = ThresholdTextsOf(S());
    EXPECT_EQ(t.m_strLoss, "0.10");
    EXPECT_EQ(t.m_strRefl, "45.50");
    EXPECT_EQ(t.m_strEnd, "10.00");
    S().m_fReflThreshold = 40.0f;  // the start-up value
    EXPECT_EQ(ThresholdTextsOf(S()).m_strRefl, "40.00");
    // A file's "not set" shows as the value the analysis works with instead.
    S().m_fLossThreshold = 65.535f;
    S().m_fEndThreshold = 65.535f;
    EXPECT_EQ(ThresholdTextsOf(S()).m_strLoss, "0.10");
    EXPECT_EQ(ThresholdTextsOf(S()).m_strEnd, "10.00");

    // The typed 55 is stored as -55, while the display drops the sign, so a stored -45.5 and the
    // start-up 40 both show as positive.
    t = {"0.25", "55", "12.5"};
    ASSERT_EQ(ApplyThresholds(S(), t), "");
    EXPECT_EQ(S().m_fLossThreshold, 0.25f);
    EXPECT_EQ(S().m_fReflThreshold, -55.0f);
    EXPECT_EQ(S().m_fEndThreshold, 12.5f);
    // What it shows is accepted again unchanged.
    EXPECT_EQ(ApplyThresholds(S(), ThresholdTextsOf(S())), "");
}

TEST_F(DialogRulesTest, LaunchLengthInKiloFeet)
{
    S().m_nLengthUnit = Kft;
    FiberInformation f = FiberInformationOf(S());
    EXPECT_EQ(f.m_strUnit, "kft");
    f.m_strLaunchFiber = "32.8083";
    EXPECT_TRUE(ApplyFiberInformation(S(), f));
    EXPECT_DOUBLE_EQ(S().m_dLaunchFiberKm, 32.8083 / 3.28083);
    EXPECT_NEAR(S().m_dLaunchFiberKm, 10.0, 1e-12);
    // Distances are kept in steps of 0.1 m. The time is one way in steps of 0.1 ns: 10000 m ×
    // 1.468 / 299792458 m/s = 48967.2 ns.
    EXPECT_EQ(S().m_nLaunchFiberDist[0], 100000);
    EXPECT_EQ(S().m_nLaunchFiberTime[0], 489672);

    f.m_strLaunchFiber = "3.2808";
    ApplyFiberInformation(S(), f);
    EXPECT_NEAR(S().m_dLaunchFiberKm, 0.99999, 5e-6);
    // 3.2808 / 3.28083 is 0.999991 km, or 9999.9 steps, and the fraction is cut off.
    EXPECT_EQ(S().m_nLaunchFiberDist[0], 9999);
}

TEST_F(DialogRulesTest, AStoredTimeShownAndConfirmedChangesByRounding)
{
    // 1234567 steps of 0.1 ns are 25212.117 m, shown in km with four decimals. Reading the text
    // back loses 0.017 m, about 0.8 of a step, which gives 1234566. That value shows as 25.2121
    // again, so the second confirmation changes nothing.
    S().m_nLaunchFiberTime[0] = 1234567;
    S().m_nReceiveFiberTime[0] = 0;
    const FiberInformation f = FiberInformationOf(S());
    EXPECT_EQ(f.m_strLaunchFiber, "25.2121");
    EXPECT_EQ(f.m_strReceiveFiber, "0.0000");
    EXPECT_TRUE(ApplyFiberInformation(S(), f));
    EXPECT_EQ(S().m_nLaunchFiberTime[0], 1234566);
    // Confirmed once more, nothing changes and nothing is to be analysed.
    EXPECT_FALSE(ApplyFiberInformation(S(), FiberInformationOf(S())));
}

TEST_F(DialogRulesTest, LengthsInMilesAndTextsThatAreNoNumber)
{
    S().m_nLengthUnit = Mi;
    FiberInformation f = FiberInformationOf(S());
    f.m_strReceiveFiber = "1";
    f.m_strLaunchFiber = "none";
    ApplyFiberInformation(S(), f);
    EXPECT_DOUBLE_EQ(S().m_dReceiveFiberKm, 1.609344);
    // 1.609344 km is 16093.44 steps of 0.1 m, cut to a whole number.
    EXPECT_EQ(S().m_nReceiveFiberDist[0], 16093);
    EXPECT_EQ(S().m_dLaunchFiberKm, 0.0);
    EXPECT_EQ(FiberInformationOf(S()).m_strReceiveFiber, "1.0000");

    f.m_strLaunchFiber = "1e300";  // no fibre that long: held within what the time can carry
    ApplyFiberInformation(S(), f);
    EXPECT_GT(S().m_nLaunchFiberTime[0], 0);
}

TEST_F(DialogRulesTest, DataFlagAndFiberTypeListsMapBothWays)
{
    struct Case
    {
        const char* flag;
        int flagIndex;
        std::int16_t type;
        int typeIndex;
        const char* storedFlag;
        std::int16_t storedType;
    };

    // Flags match by exact case, so bc falls to the last entry and is stored back as OT. Type 0,
    // which is not in the list, is offered as 652. Confirming the dialog can thus change such
    // values without an edit.
    for (const Case& c : {Case{"BC", 0, 651, 0, "BC", 651},
                          Case{"RC", 1, 653, 2, "RC", 653},
                          Case{"bc", 2, 655, 3, "OT", 655},
                          Case{"", 2, 0, 1, "OT", 652},
                          Case{"OT", 2, 652, 1, "OT", 652}}) {
        S().m_strDataFlag[0] = c.flag;
        S().m_nFiberType[0] = c.type;
        const FiberInformation f = FiberInformationOf(S());
        EXPECT_EQ(f.m_nDataFlagIndex, c.flagIndex) << c.flag;
        EXPECT_EQ(f.m_nFiberTypeIndex, c.typeIndex) << c.type;
        ApplyFiberInformation(S(), f);
        EXPECT_EQ(S().m_strDataFlag[0], c.storedFlag);
        EXPECT_EQ(S().m_nFiberType[0], c.storedType);
    }
    FiberInformation none = FiberInformationOf(S());
    none.m_nFiberTypeIndex = -1;
    ApplyFiberInformation(S(), none);
    EXPECT_EQ(S().m_nFiberType[0], 652);
    EXPECT_STREQ(DataFlagTexts[2], "OT : other");
    EXPECT_STREQ(FiberTypeTexts[1], "652 : Convertional Singlemode Fiber");
}

TEST_F(DialogRulesTest, TextsAndTheTestTimeGoBackToTheCurrentWave)
{
    S().m_nWaveCount = 2;
    S().m_nCurWave = 1;
    S().m_strUser[1] = "hidden user";
    FiberInformation f = FiberInformationOf(S());
    EXPECT_EQ(f.m_strUser, "hidden user");
    f.m_strCableId = "Cable 7";
    f.m_strCableCode = "K-12";
    f.m_strFiberId = "Faser 3";
    f.m_strOrigLocation = "Nord";
    f.m_strTermLocation = "Süd";
    f.m_strOperator = "Ana";
    f.m_strMask = "M";
    f.m_strDeviceName = "OTDR-1";
    f.m_strComment = "after repair";
    f.m_tTestTime = 1700000000;
    // False, as the lengths go back just as they were shown; new texts and a new test time do not
    // ask for an analysis.
    EXPECT_FALSE(ApplyFiberInformation(S(), f));
    const FiberInformation back = FiberInformationOf(S());
    EXPECT_EQ(back.m_strCableId, "Cable 7");
    EXPECT_EQ(back.m_strCableCode, "K-12");
    EXPECT_EQ(back.m_strFiberId, "Faser 3");
    EXPECT_EQ(back.m_strOrigLocation, "Nord");
    EXPECT_EQ(back.m_strTermLocation, "Süd");
    EXPECT_EQ(back.m_strOperator, "Ana");
    EXPECT_EQ(back.m_strMask, "M");
    EXPECT_EQ(back.m_strDeviceName, "OTDR-1");
    EXPECT_EQ(back.m_strComment, "after repair");
    EXPECT_EQ(back.m_strUser, "hidden user");
    EXPECT_EQ(S().m_tTestTime[1], 1700000000);
    EXPECT_TRUE(S().m_strCableId[0].empty());
}

}  // namespace
