#include "view/MainWindowLayout.h"

#include "view/FileList.h"

#include <gtest/gtest.h>

namespace otdr {
namespace {

Rect At(int x, int y, int w, int h)
{
    return Rect{x, y, x + w, y + h};
}

TEST(MainWindowLayout, SpacingFollowsTheClientSize)
{
    struct Case
    {
        int w, hgt;
        int h, m;
        bool fileList;
    };

    const Case cases[] = {
        {940, 592, 0, 0, false},
        {940, 650, 0, 5, false},   // 650 − 50 − 583 = 17
        {1100, 700, 8, 6, false},  // m limited to 6; 700 − 60 − 583 = 57
        {1100, 800, 8, 6, true},   // 800 − 60 − 583 = 157
        {800, 400, 0, -3, false},
        {2000, 1200, 8, 6, true},
        {959, 601, 0, 0, false},
        {960, 602, 1, 1, false},
    };
    for (const Case& c : cases) {
        const MainWindowLayout l = ComputeMainWindowLayout(c.w, c.hgt);
        EXPECT_EQ(l.h, c.h) << c.w << "x" << c.hgt;
        EXPECT_EQ(l.m, c.m) << c.w << "x" << c.hgt;
        EXPECT_EQ(l.fileListVisible, c.fileList) << c.w << "x" << c.hgt;
    }
}

TEST(MainWindowLayout, ControlsAt1100x800)
{
    const MainWindowLayout l = ComputeMainWindowLayout(1100, 800);  // h = 8, m = 6
    EXPECT_EQ(l.buttons[0], At(6, 7, 32, 32));
    EXPECT_EQ(l.buttons[1], At(48, 7, 32, 32));
    EXPECT_EQ(l.buttons[2], At(16 + 76, 7, 30, 32));     // "Horizon Zoom out"
    EXPECT_EQ(l.buttons[15], At(120 + 495, 7, 30, 32));  // "Change Event Point"
    EXPECT_EQ(l.toolbarStrip, At(0, 0, 728, 44));
    EXPECT_EQ(l.testConditionGroup, At(736, 8, 354, 194));
    EXPECT_EQ(l.fiberGroup, At(736, 222, 354, 102));
    EXPECT_EQ(l.fileGroup, At(736, 342, 354, 103));
    EXPECT_EQ(l.eventList, At(2, 600, 1096, 198));
    EXPECT_EQ(l.fileListLabel, At(738, 464, 100, 20));
    EXPECT_EQ(l.addButton, At(932, 462, 70, 28));
    EXPECT_EQ(l.clearButton, At(1018, 462, 70, 28));
    EXPECT_EQ(l.fileList, At(736, 496, 354, 94));
    EXPECT_EQ(l.plot, At(2, 47, 726, 544));
    EXPECT_TRUE(l.plotVisible);
    // Panel rows: m/2 + 34, 3m/2 + 70, ... with integer division.
    EXPECT_EQ(l.wave.label, At(751, 37, 70, 20));
    EXPECT_EQ(l.wave.value, At(816, 37, 70, 20));
    EXPECT_EQ(l.mode.value, At(991, 37, 90, 20));
    EXPECT_EQ(l.average.label, At(941, 79, 100, 20));
    EXPECT_EQ(l.average.value, At(1036, 79, 52, 20));
    EXPECT_EQ(l.ior.value, At(996, 121, 70, 20));
    EXPECT_EQ(l.lengthUnit.value, At(1021, 163, 70, 20));
    EXPECT_EQ(l.cableNo.value, At(821, 251, 70, 20));
    EXPECT_EQ(l.operatorName.value, At(1011, 289, 70, 20));
    EXPECT_EQ(l.fileName.value, At(821, 371, 260, 20));
    EXPECT_EQ(l.fileDate.value, At(821, 409, 260, 20));
}

TEST(MainWindowLayout, NegativeSpacingRoundsTowardZero)
{
    const MainWindowLayout l = ComputeMainWindowLayout(940, 565);  // m = −2 (−27 / 10)
    EXPECT_EQ(l.m, -2);
    EXPECT_EQ(l.wave.label.top, 33);       // −2/2 + 34
    EXPECT_EQ(l.range.label.top, 67);      // −6/2 + 70
    EXPECT_EQ(l.helix.label.top, 135);     // −14/2 + 142
    EXPECT_EQ(l.fileDate.label.top, 333);  // −38/2 + 352
}

TEST(MainWindowLayout, PlotOnlyFromNineHundredByFiveHundred)
{
    EXPECT_FALSE(ComputeMainWindowLayout(899, 700).plotVisible);
    EXPECT_FALSE(ComputeMainWindowLayout(1000, 499).plotVisible);
    EXPECT_TRUE(ComputeMainWindowLayout(900, 500).plotVisible);
}

TEST(MainWindowLayout, EventListColumnWidths)
{
    EXPECT_EQ(EventListColumnWidths(934), (std::array<int, 7>{52, 100, 120, 178, 152, 152, 152}));
    EXPECT_EQ(EventListColumnWidths(1100), (std::array<int, 7>{52, 120, 140, 198, 172, 172, 172}));
}

TEST(FileList, AddsEachPathOnceUpToAThousand)
{
    FileList list;
    EXPECT_TRUE(list.Add("/data/a-1550.sor"));
    EXPECT_FALSE(list.Add("/data/a-1550.sor"));
    EXPECT_TRUE(list.Add("/data/A-1550.sor"));  // case matters
    for (int i = 2; i < FileList::MaxFiles; ++i)
        ASSERT_TRUE(list.Add("/data/f" + std::to_string(i) + ".sor"));
    EXPECT_EQ(list.Count(), 1000);
    EXPECT_FALSE(list.Add("/data/the-1001st.sor"));
    EXPECT_EQ(list.Count(), 1000);
    EXPECT_EQ(list.NumberText(0), "1");
    EXPECT_EQ(list.FileText(0), "a-1550.sor");
    EXPECT_EQ(list.NumberText(999), "1000");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(FileList, PathParts)
{
    EXPECT_EQ(FileNameOf("/data/route-1310.sor"), "route-1310.sor");
    EXPECT_EQ(FileNameOf("C:\\traces\\a.sor"), "a.sor");
    EXPECT_EQ(FileNameOf("a.sor"), "a.sor");
    EXPECT_EQ(FolderOf("/data/route-1310.sor"), "/data/");
    EXPECT_EQ(FolderOf("C:\\traces\\a.sor"), "C:\\traces\\");
    EXPECT_EQ(FolderOf("a.sor"), "");
}

TEST(FileList, DroppedNamesAcceptOnlyThreeSpellings)
{
    EXPECT_TRUE(IsDroppableTraceName("/x/TRACE.SOR"));
    EXPECT_TRUE(IsDroppableTraceName("/x/trace.sor"));
    EXPECT_TRUE(IsDroppableTraceName("/x/trace.Sor"));
    EXPECT_FALSE(IsDroppableTraceName("/x/trace.sOr"));
    EXPECT_FALSE(IsDroppableTraceName("/x/trace.SOr"));
    EXPECT_FALSE(IsDroppableTraceName("/x/trace.otdr"));
    EXPECT_FALSE(IsDroppableTraceName("sor"));
}

}  // namespace
}  // namespace otdr
