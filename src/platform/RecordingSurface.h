#pragma once

#include "platform/Surface.h"

#include <vector>

namespace otdr {

/// One drawing operation with the state it was drawn in.
struct DrawOp
{
    enum Kind
    {
        Line,
        Polyline,
        Rectangle,
        FilledRect,
        Triangle,
        Text,
        ClippedText,
        BoxText,
    };

    Kind kind = Line;
    std::vector<Point> points;  // line ends, polyline points, triangle corners, text origin
    Rect rect;                  // rectangle, text box or clip
    std::string text;
    unsigned align = 0;
    Rgb fill;  // colour of FilledRect
    Pen pen;
    Brush brush;
    Font font;
    Rgb textColor;
    bool transparentText = false;
};

/// A surface that draws nothing and records every operation, so tests can check what a
/// plot or a page draws: coordinates, texts, pens and colours.
class RecordingSurface : public Surface
{
public:
    RecordingSurface(int width, int height, int dpiX = 96, int dpiY = 96);

    int Width() const override { return m_nWidth; }

    int Height() const override { return m_nHeight; }

    int DpiX() const override { return m_nDpiX; }

    int DpiY() const override { return m_nDpiY; }

    void SetPen(const Pen& pen) override { m_Pen = pen; }

    void SetBrush(const Brush& brush) override { m_Brush = brush; }

    void SetFont(const Font& font) override { m_Font = font; }

    void SetTextColor(Rgb color) override { m_TextColor = color; }

    void SetTransparentText(bool transparent) override { m_bTransparentText = transparent; }

    void DrawLine(Point a, Point b) override;
    void DrawPolyline(std::span<const Point> points) override;
    void DrawRectangle(const Rect& rect) override;
    void FillRect(const Rect& rect, Rgb color) override;
    void DrawTriangle(Point a, Point b, Point c) override;
    void DrawTextAt(Point p, std::string_view text) override;
    void DrawTextClipped(Point p, const Rect& clip, std::string_view text) override;
    void DrawTextInBox(const Rect& box, std::string_view text, unsigned align) override;

    /// Every operation in drawing order.
    const std::vector<DrawOp>& Ops() const { return m_Ops; }

    /// The operations of one kind, in drawing order.
    std::vector<DrawOp> OpsOfKind(DrawOp::Kind kind) const;
    /// The texts drawn, in drawing order, whatever the operation.
    std::vector<std::string> Texts() const;

    void Clear() { m_Ops.clear(); }

private:
    DrawOp& Add(DrawOp::Kind kind);

    int m_nWidth;
    int m_nHeight;
    int m_nDpiX;
    int m_nDpiY;
    Pen m_Pen;
    Brush m_Brush;
    Font m_Font;
    Rgb m_TextColor = Black;
    bool m_bTransparentText = false;
    std::vector<DrawOp> m_Ops;
};

}  // namespace otdr
