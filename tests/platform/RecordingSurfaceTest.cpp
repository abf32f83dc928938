/*
 * Verifies that the surface keeps a list of drawing calls, each stored with the pen, brush, font
 * and text settings in force when it was made. Tests can then examine a drawing without looking at
 * pixels.
 */
#include "platform/RecordingSurface.h"

#include <gtest/gtest.h>

namespace otdr {
namespace {

TEST(RecordingSurface, RecordsEachOperationWithTheStateItWasDrawnIn)
{
    RecordingSurface s(1214, 750, 96, 96);
    EXPECT_EQ(s.Width(), 1214);
    EXPECT_EQ(s.Height(), 750);

    s.SetPen(Pen{PenStyle::Dot, 1, Rgb{0, 128, 0}});
    s.DrawLine({1, 2}, {3, 4});
    // The pen changes after the line was drawn. The first operation must still report the dotted
    // pen, so the state has to be copied per operation.
    s.SetPen(Pen{PenStyle::Solid, 2, Rgb{255, 0, 0}});
    s.SetBrush(Brush::Solid(Rgb{150, 10, 15}));
    s.DrawTriangle({10, 10}, {5, 20}, {15, 20});
    s.SetFont(Font{"Arial", 14, 550});
    s.SetTextColor(Rgb{0, 0, 255});
    s.SetTransparentText(true);
    s.DrawTextInBox(Rect{0, 0, 100, 20}, "1", TextAlign::CentredBottom);
    s.FillRect(Rect{0, 0, 10, 10}, White);

    // The setters add no entries: line, triangle, text and filled rectangle make four. ASSERT
    // stops here because the indexing below relies on that count.
    ASSERT_EQ(s.Ops().size(), 4u);
    const DrawOp& line = s.Ops()[0];
    EXPECT_EQ(line.kind, DrawOp::Line);
    EXPECT_EQ(line.points, (std::vector<Point>{{1, 2}, {3, 4}}));
    EXPECT_EQ(line.pen.style, PenStyle::Dot);

    const DrawOp& tri = s.Ops()[1];
    EXPECT_EQ(tri.kind, DrawOp::Triangle);
    EXPECT_EQ(tri.pen, (Pen{PenStyle::Solid, 2, Rgb{255, 0, 0}}));
    EXPECT_EQ(tri.brush, Brush::Solid(Rgb{150, 10, 15}));

    const DrawOp& text = s.Ops()[2];
    EXPECT_EQ(text.text, "1");
    EXPECT_EQ(text.align, TextAlign::CentredBottom);
    EXPECT_EQ(text.font, (Font{"Arial", 14, 550}));
    EXPECT_EQ(text.textColor, (Rgb{0, 0, 255}));
    EXPECT_TRUE(text.transparentText);

    EXPECT_EQ(s.OpsOfKind(DrawOp::FilledRect).size(), 1u);
    EXPECT_EQ(s.Texts(), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace otdr
