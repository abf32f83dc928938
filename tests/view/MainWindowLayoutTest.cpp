/*
 * Checks how the main window divides its client area and how the file list keeps and names trace
 * files. ComputeMainWindowLayout turns a client width, a height and an optional table height into
 * plain rectangles, so no window is needed. Some tests compare exact coordinates; others sweep
 * many sizes and let Shown and FirstFault search for misplaced controls. The layout rests on two
 * spacings, h across and m down, and on the height left above the event table, which is also what
 * ResizePlot gets.
 */
#include "view/MainWindowLayout.h"

#include "view/FileList.h"
#include "view/ViewState.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace otdr {
namespace {

// Expectations are written as position and size, while Rect holds edges: At(736, 8, 354, 194) ends
// at x = 1090 and y = 202.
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

    // The values of m fit (height − 592) / 10 in whole numbers, held between −3 and 6: 601 gives
    // 0, 602 gives 1, 700 would give 10 and becomes 6, 400 would give −19 and becomes −3. The
    // values of h stay between 0 and 8 and leave 0 at width 960.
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
        // The sums noted beside the cases are height − 10m − 583, the room left for the file list:
        // 57 is too little, 157 is enough.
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
    // The strip ends at 728 and the groups begin h = 8 pixels further right, at 736.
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
    // Panel rows: m/2 + 34, 3m/2 + 70, ... with integer division. A label ends where its value
    // begins; a value reaches to 5 pixels before the next label or to its group's edge.
    EXPECT_EQ(l.wave.label, At(751, 37, 65, 20));
    // 816 + 120 = 936, which is 5 short of the mode label at 941.
    EXPECT_EQ(l.wave.value, At(816, 37, 120, 20));
    EXPECT_EQ(l.mode.value, At(991, 37, 99, 20));
    EXPECT_EQ(l.average.label, At(941, 79, 95, 20));
    EXPECT_EQ(l.mode.label, At(941, 37, 50, 20));
    EXPECT_EQ(l.average.value, At(1036, 79, 54, 20));
    EXPECT_EQ(l.ior.value, At(996, 121, 94, 20));
    EXPECT_EQ(l.lengthUnit.value, At(1021, 163, 69, 20));
    EXPECT_EQ(l.cableNo.label, At(751, 251, 70, 20));
    EXPECT_EQ(l.cableNo.value, At(821, 251, 115, 20));
    EXPECT_EQ(l.operatorName.value, At(1011, 289, 79, 20));
    EXPECT_EQ(l.fileName.value, At(821, 371, 269, 20));
    EXPECT_EQ(l.fileDate.value, At(821, 409, 269, 20));
}

TEST(MainWindowLayout, NegativeSpacingRoundsTowardZero)
{
    // 565 is 27 less than 592, and C++ division drops the fraction: −2, where rounding down would
    // give −3. As −2 is even, the halves taken for the rows below are exact.
    const MainWindowLayout l = ComputeMainWindowLayout(940, 565);  // m = −2 (−27 / 10)
    EXPECT_EQ(l.m, -2);
    EXPECT_EQ(l.wave.label.top, 33);       // −2/2 + 34
    EXPECT_EQ(l.range.label.top, 67);      // −6/2 + 70
    EXPECT_EQ(l.helix.label.top, 135);     // −14/2 + 142
    EXPECT_EQ(l.fileDate.label.top, 333);  // −38/2 + 352
}

// Both limits are inclusive, and missing either one hides the plot, however large the other
// dimension is.
TEST(MainWindowLayout, PlotOnlyFromNineHundredByFiveHundred)
{
    EXPECT_FALSE(ComputeMainWindowLayout(899, 700).plotVisible);
    EXPECT_FALSE(ComputeMainWindowLayout(1000, 499).plotVisible);
    EXPECT_TRUE(ComputeMainWindowLayout(900, 500).plotVisible);
}

// Every rectangle of the layout that is shown, with what it may lie inside.
struct Placed
{
    const char* name;
    Rect rect;
    int container;  // index of the container it must lie within, −1 for none
};

// The first four entries must keep their order, because the container numbers 0 to 3 used further
// down are their indices in this vector. The plot and the file list controls join only when
// visible; otherwise FirstFault would hold hidden controls to the same rules.
std::vector<Placed> Shown(const MainWindowLayout& l)
{
    std::vector<Placed> p = {{"toolbar strip", l.toolbarStrip, -1},
                             {"Test Condition", l.testConditionGroup, -1},
                             {"Fiber Information", l.fiberGroup, -1},
                             {"File", l.fileGroup, -1},
                             {"event list", l.eventList, -1},
                             {"splitter", l.splitter, -1}};
    if (l.plotVisible)
        p.push_back({"plot", l.plot, -1});
    if (l.fileListVisible) {
        p.push_back({"File List:", l.fileListLabel, -1});
        p.push_back({"Add", l.addButton, -1});
        p.push_back({"Clear", l.clearButton, -1});
        p.push_back({"file list", l.fileList, -1});
    }
    for (const Rect& b : l.buttons)
        p.push_back({"button", b, 0});
    const std::pair<const MainWindowLayout::Field*, int> fields[] = {
        {&l.wave, 1},
        {&l.mode, 1},
        {&l.range, 1},
        {&l.average, 1},
        {&l.pulse, 1},
        {&l.ior, 1},
        {&l.helix, 1},
        {&l.lengthUnit, 1},
        {&l.cableNo, 2},
        {&l.fiberType, 2},
        {&l.fiberNo, 2},
        {&l.operatorName, 2},
        {&l.fileName, 3},
        {&l.fileDate, 3},
    };
    for (const auto& [f, group] : fields) {
        p.push_back({"label", f->label, group});
        p.push_back({"value", f->value, group});
    }
    return p;
}

// Strict comparisons let neighbours share an edge: at 1100 × 800 the wave label ends at 816 and
// its value begins there, which is no overlap.
bool Intersect(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Shared edges count as inside, so a value may reach right up to the edge of its group.
bool Inside(const Rect& inner, const Rect& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top
           && inner.bottom <= outer.bottom;
}

// Client sizes from the minimum up, pixel by pixel where the spacings h and m change (both
// are limited by 960 × 660), and table heights from the least to the most.
std::vector<int> Steps(int first, int dense, int last, int step)
{
    // Counts singly up to dense, then by step. The value last is included only if a step lands on
    // it: 960 + 8 × 130 = 2000 does, while heights from 660 by 60 stop at 1260, short of 1300.
    std::vector<int> v;
    for (int x = first; x <= dense; x += 1)
        v.push_back(x);
    for (int x = dense + step; x <= last; x += step)
        v.push_back(x);
    return v;
}

// The first fault of a layout: a control outside the client or its container, empty, or over
// another control; empty when there is none.
std::string FirstFault(const MainWindowLayout& l, int w, int h)
{
    const std::vector<Placed> p = Shown(l);
    // Shown leaves out a hidden plot, so its absence would go unnoticed by the checks below.
    if (!l.plotVisible)
        return "no plot";
    for (std::size_t i = 0; i < p.size(); ++i) {
        // The size has to be tested separately, since a rectangle of zero width can still lie
        // inside the client.
        if (!Inside(p[i].rect, Rect{0, 0, w, h}) || p[i].rect.Width() <= 0 || p[i].rect.Height() <= 0)
            return std::string(p[i].name) + " misplaced";
        if (p[i].container >= 0 && !Inside(p[i].rect, p[p[i].container].rect))
            return std::string(p[i].name) + " outside " + p[p[i].container].name;
        for (std::size_t j = i + 1; j < p.size(); ++j) {
            // A control overlaps its own container by design, so that pair is skipped. Looking at
            // the container of j alone is enough: containers come before their contents, and i is
            // below j.
            if (static_cast<int>(i) != p[j].container && Intersect(p[i].rect, p[j].rect))
                return std::string(p[i].name) + " overlaps " + p[j].name;
        }
    }
    return {};
}

TEST(MainWindowLayout, NothingOverlapsFromTheMinimumUp)
{
    for (int w : Steps(MinClientWidth, 960, 2000, 130)) {
        for (int h : Steps(MinClientHeight, 660, 1300, 60)) {
            // 5000 is more than these clients can give, so the layout cuts it back and the sweep
            // meets the tallest table at every size.
            for (int table : {MinEventListHeight, DefaultEventListHeight, 300, 5000})
                ASSERT_EQ(FirstFault(ComputeMainWindowLayout(w, h, table), w, h), "")
                    << w << "x" << h << " table " << table;
        }
    }
}

TEST(MainWindowLayout, TheMinimumLeavesThePlotRoomForItsCurves)
{
    // The plot refuses to draw curves on fewer than 512 trace columns.
    for (int table : {MinEventListHeight, DefaultEventListHeight}) {
        const MainWindowLayout l = ComputeMainWindowLayout(MinClientWidth, MinClientHeight, table);
        ViewState view;
        // The plot is sized from l.height, the height left above the table, and not from the
        // client height.
        ResizePlot(view, MinClientWidth, l.height, TraceLength);
        EXPECT_TRUE(view.m_bPlotVisible);
        EXPECT_GE(TraceWidth(view), 512);
        EXPECT_GT(LevelRangeHeight(view), 50);
    }
}

// Compared with the standard layout, the top of the table goes from 600 to 500 and its height from
// 198 to 298, so the bottom edge stays at 798.
TEST(MainWindowLayout, ATallerTableTakesItsRowsFromAbove)
{
    const MainWindowLayout standard = ComputeMainWindowLayout(1100, 800);
    const MainWindowLayout taller = ComputeMainWindowLayout(1100, 800, DefaultEventListHeight + 100);
    // The table grows upward; everything above is laid out as for a client 100 pixels shorter.
    EXPECT_EQ(taller.eventList, At(2, 500, 1096, 298));
    // The client height less what the table has beyond its default: 800 − 100.
    EXPECT_EQ(taller.height, 700);
    const MainWindowLayout shorter = ComputeMainWindowLayout(1100, 700);
    EXPECT_EQ(taller.plot, shorter.plot);
    EXPECT_EQ(taller.fileGroup, shorter.fileGroup);
    EXPECT_EQ(taller.fileListVisible, shorter.fileListVisible);
    // The splitter fills the gap between plot and table, so it moves with both; in the standard
    // layout that is 591 to 600.
    EXPECT_EQ(taller.splitter, (Rect{2, shorter.plot.bottom, 728, 500}));
    EXPECT_EQ(standard.splitter, (Rect{2, 591, 728, 600}));

    // The bounds: a header and three rows at least; never less than the minimum client above it.
    EXPECT_EQ(ClampEventListHeight(10, 800), MinEventListHeight);
    // Each pixel the client has beyond MinClientHeight may go to the table on top of its default
    // height, which is why the next check ends at exactly MinClientHeight.
    EXPECT_EQ(ClampEventListHeight(5000, 800), 800 - MinClientHeight + DefaultEventListHeight);
    EXPECT_EQ(ComputeMainWindowLayout(1100, 800, 5000).height, MinClientHeight);
    EXPECT_EQ(ClampEventListHeight(250, 800), 250);
}

TEST(MainWindowLayout, EventListColumnWidths)
{
    // From 934 to 1100 the first column stays at 52 and the other six gain 20 each; the sums, 906
    // and 1026, stay below the width passed in.
    EXPECT_EQ(EventListColumnWidths(934), (std::array<int, 7>{52, 100, 120, 178, 152, 152, 152}));
    EXPECT_EQ(EventListColumnWidths(1100), (std::array<int, 7>{52, 120, 140, 198, 172, 172, 172}));
}

TEST(FileList, AddsEachPathOnceUpToAThousand)
{
    FileList list;
    EXPECT_TRUE(list.Add("/data/a-1550.sor"));
    EXPECT_FALSE(list.Add("/data/a-1550.sor"));
    EXPECT_TRUE(list.Add("/data/A-1550.sor"));  // case matters
    // Two paths are in already, so running from 2 to 999 fills the list to exactly MaxFiles.
    for (int i = 2; i < FileList::MaxFiles; ++i)
        ASSERT_TRUE(list.Add("/data/f" + std::to_string(i) + ".sor"));
    EXPECT_EQ(list.Count(), 1000);
    // This path is new, so it is the limit that refuses it and not the check for duplicates.
    EXPECT_FALSE(list.Add("/data/the-1001st.sor"));
    EXPECT_EQ(list.Count(), 1000);
    EXPECT_EQ(list.NumberText(0), "1");
    EXPECT_EQ(list.FileText(0), "a-1550.sor");
    // Numbers shown count from 1, indices from 0, so the last index 999 reads "1000".
    EXPECT_EQ(list.NumberText(999), "1000");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(FileList, PathParts)
{
    EXPECT_EQ(FileNameOf("/data/route-1310.sor"), "route-1310.sor");
    EXPECT_EQ(FileNameOf("C:\\traces\\a.sor"), "a.sor");
    EXPECT_EQ(FileNameOf("a.sor"), "a.sor");
    // The folder keeps its closing separator, slash or backslash, so folder and name joined give
    // the path back; a bare name has an empty folder.
    EXPECT_EQ(FolderOf("/data/route-1310.sor"), "/data/");
    EXPECT_EQ(FolderOf("C:\\traces\\a.sor"), "C:\\traces\\");
    EXPECT_EQ(FolderOf("a.sor"), "");
}

// Ignoring case altogether would break this rule: "sOr" and "SOr" have to be refused. So does a
// name that is just the letters, without a dot.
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
