#include "platform/MessageSink.h"
#include "sor/LoadTraceFile.h"
#include "sor/SaveWaves.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "view/EventEditing.h"
#include "view/FiberInfoRules.h"
#include "view/ThresholdRules.h"
#include "view/ViewState.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using namespace otdr;

namespace {

// The store, the files and the view of one main window.
struct Window
{
    Window() { ResetWaveStore(*store, view->m_nMarkSample); }

    bool Load(const std::string& path, const std::string& folder)
    {
        if (!LoadTraceFile(path, folder, *files, *store, sink))
            return false;
        ApplyLoadedParams(*files, *store, view->m_nMarkSample);
        return true;
    }

    std::unique_ptr<WaveStore> store = std::make_unique<WaveStore>();
    std::unique_ptr<TraceFileState> files = std::make_unique<TraceFileState>();
    std::unique_ptr<ViewState> view = std::make_unique<ViewState>();
    RecordingMessageSink sink;
};

// Edits every kind of value of the current wave as a user would through the three dialogs.
void EditAsTheUser(Window& win)
{
    WaveStore& s = *win.store;
    ASSERT_GE(s.m_nEventCount[0], 3);

    // Delete the second event.
    ASSERT_TRUE(DeleteEventCommand(*win.view, s, 2, win.sink));

    // Change the (new) second event: kind, distance halfway to the next, values.
    EventOperateValues change;
    ASSERT_TRUE(BeginChangeEvent(*win.view, s, win.files->m_TestHeader, win.files->m_nFileKind, 2, win.sink, change));
    const double halfway = (s.m_fEventDistance[0][0] + s.m_fEventDistance[0][1]) / 2;
    EventOperateInput in{1, std::to_string(halfway - change.m_dOriginKm), "0.333", "0.456", "-47.5"};
    ASSERT_EQ(CheckEventOperate(s, in, change), "");
    EndChangeEvent(*win.view, s, change);

    // Add an event halfway between the last two.
    const int n = s.m_nEventCount[0];
    EventOperateValues add;
    add.m_nUnit = s.m_nLengthUnit;
    add.m_dOriginKm = s.m_dLaunchFiberKm;
    const double between = (s.m_fEventDistance[0][n - 2] + s.m_fEventDistance[0][n - 1]) / 2;
    EventOperateInput addIn{0, std::to_string(between - add.m_dOriginKm), "0.21", "0.07", "0"};
    ASSERT_EQ(CheckEventOperate(s, addIn, add), "");
    EndAddEvent(*win.view, s, add);

    // Fibre information and thresholds.
    FiberInformation f = FiberInformationOf(s);
    f.m_strCableId = "Cable 7";
    f.m_strFiberId = "Fibre 12";
    f.m_strCableCode = "K-12";
    f.m_strOrigLocation = "Exchange";
    f.m_strTermLocation = "Cabinet";
    f.m_strOperator = "Ana";
    f.m_strComment = "spliced again";
    f.m_nDataFlagIndex = 1;
    f.m_nFiberTypeIndex = 3;
    f.m_strLaunchFiber = "0.0500";
    f.m_tTestTime = 1700000000;
    ApplyFiberInformation(s, f);
    ASSERT_EQ(ApplyThresholds(s, {"0.25", "55", "12.5"}), "");
}

struct RoundTripCase
{
    const char* sample;
    bool own;  // saved as the program's own file, which carries the receive fibre
};

class EditRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(EditRoundTrip, SavedEditsOpenAgainAsEdited)
{
    const RoundTripCase c = GetParam();
    test::TempDir dir;
    const std::string source = dir.File("trace.sor");
    std::filesystem::copy_file(test::SorSamplePath(c.sample), source);
    Window edited;
    ASSERT_TRUE(edited.Load(source, dir.Folder()));
    if (c.own)
        edited.store->m_strSupplier = "MIRDAX";
    EditAsTheUser(edited);
    if (HasFatalFailure())
        return;
    if (c.own) {
        FiberInformation f = FiberInformationOf(*edited.store);
        f.m_strReceiveFiber = "0.0800";
        ApplyFiberInformation(*edited.store, f);
    }
    const std::string saved = dir.File("edited.sor");
    ASSERT_EQ(SaveWaves(saved, *edited.files, *edited.store, edited.view->m_nMarkSample), SaveOk);

    Window opened;
    ASSERT_TRUE(opened.Load(saved, dir.Folder()));
    const WaveStore& x = *edited.store;
    const WaveStore& y = *opened.store;
    // A table that does not begin at the front panel gains the start event the writer puts there.
    const int added = x.m_nEventIndex[0][0] != 0 && y.m_nEventIndex[0][0] == 0 ? 1 : 0;
    ASSERT_EQ(y.m_nEventCount[0], x.m_nEventCount[0] + added);
    const double spacingKm = x.m_dSampleSpacing / 1000;
    for (int i = 0; i < x.m_nEventCount[0]; ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const int j = i + added;
        EXPECT_EQ(y.m_nEventIndex[0][j], x.m_nEventIndex[0][i]);
        EXPECT_EQ(y.m_nEventType[0][j], x.m_nEventType[0][i]);
        // The file places events by their samples: an edited event, on its sample, comes back to
        // a tenth of a metre; one the file placed between samples, within its sample.
        const bool onSample = std::fabs(x.m_fEventDistance[0][i] - SampleToKm(x, x.m_nEventIndex[0][i])) < 0.00001;
        EXPECT_NEAR(y.m_fEventDistance[0][j], x.m_fEventDistance[0][i], onSample ? 0.0001 : spacingKm);
        // Values to the file's thousandths.
        EXPECT_NEAR(y.m_fEventAttenuation[0][j], x.m_fEventAttenuation[0][i], 0.0005);
        EXPECT_NEAR(y.m_fEventLoss[0][j], x.m_fEventLoss[0][i], 0.0005);
        EXPECT_NEAR(y.m_fEventReflectance[0][j], x.m_fEventReflectance[0][i], 0.0005);
    }
    EXPECT_EQ(y.m_strCableId[0], "Cable 7");
    EXPECT_EQ(y.m_strFiberId[0], "Fibre 12");
    EXPECT_EQ(y.m_strCableCode[0], "K-12");
    EXPECT_EQ(y.m_strOrigLocation[0], "Exchange");
    EXPECT_EQ(y.m_strTermLocation[0], "Cabinet");
    EXPECT_EQ(y.m_strOperator[0], "Ana");
    EXPECT_EQ(y.m_strComment[0], "spliced again");
    EXPECT_EQ(y.m_strDataFlag[0], "RC");
    EXPECT_EQ(y.m_nFiberType[0], 655);
    EXPECT_EQ(y.m_tTestTime[0], 1700000000);
    EXPECT_EQ(y.m_nLaunchFiberTime[0], x.m_nLaunchFiberTime[0]);
    EXPECT_EQ(FiberInformationOf(y).m_strLaunchFiber, "0.0500");
    // Every file keeps its thresholds; only the program's own files have room for the receive
    // fibre.
    EXPECT_FLOAT_EQ(y.m_fLossThreshold, 0.25f);
    EXPECT_FLOAT_EQ(y.m_fReflThreshold, -55.0f);
    EXPECT_FLOAT_EQ(y.m_fEndThreshold, 12.5f);
    if (c.own) {
        EXPECT_EQ(FiberInformationOf(y).m_strReceiveFiber, "0.0800");
    }
}

INSTANTIATE_TEST_SUITE_P(Samples,
                         EditRoundTrip,
                         testing::Values(RoundTripCase{"diolan12__yokogawa.sor", false},
                                         RoundTripCase{"diolan12__yokogawa.sor", true},
                                         RoundTripCase{"JamesHarrison__example2-exfo-maxtester730c.sor", false},
                                         RoundTripCase{"JamesHarrison__example2-exfo-maxtester730c.sor", true}),
                         [](const auto& param) {
                             return test::TestName(param.param.sample) + (param.param.own ? "_own" : "");
                         });

}  // namespace
