#include "platform/RecordingSurface.h"

namespace otdr {

RecordingSurface::RecordingSurface(int width, int height, int dpiX, int dpiY)
    : m_nWidth(width)
    , m_nHeight(height)
    , m_nDpiX(dpiX)
    , m_nDpiY(dpiY)
{}

DrawOp& RecordingSurface::Add(DrawOp::Kind kind)
{
    DrawOp& op = m_Ops.emplace_back();
    op.kind = kind;
    op.pen = m_Pen;
    op.brush = m_Brush;
    op.font = m_Font;
    op.textColor = m_TextColor;
    op.transparentText = m_bTransparentText;
    return op;
}

void RecordingSurface::DrawLine(Point a, Point b)
{
    Add(DrawOp::Line).points = {a, b};
}

void RecordingSurface::DrawPolyline(std::span<const Point> points)
{
    Add(DrawOp::Polyline).points.assign(points.begin(), points.end());
}

void RecordingSurface::DrawRectangle(const Rect& rect)
{
    Add(DrawOp::Rectangle).rect = rect;
}

void RecordingSurface::FillRect(const Rect& rect, Rgb color)
{
    DrawOp& op = Add(DrawOp::FilledRect);
    op.rect = rect;
    op.fill = color;
}

void RecordingSurface::DrawTriangle(Point a, Point b, Point c)
{
    Add(DrawOp::Triangle).points = {a, b, c};
}

void RecordingSurface::DrawTextAt(Point p, std::string_view text)
{
    DrawOp& op = Add(DrawOp::Text);
    op.points = {p};
    op.text = text;
}

void RecordingSurface::DrawTextClipped(Point p, const Rect& clip, std::string_view text)
{
    DrawOp& op = Add(DrawOp::ClippedText);
    op.points = {p};
    op.rect = clip;
    op.text = text;
}

void RecordingSurface::DrawTextInBox(const Rect& box, std::string_view text, unsigned align)
{
    DrawOp& op = Add(DrawOp::BoxText);
    op.rect = box;
    op.text = text;
    op.align = align;
}

std::vector<DrawOp> RecordingSurface::OpsOfKind(DrawOp::Kind kind) const
{
    std::vector<DrawOp> ops;
    for (const DrawOp& op : m_Ops) {
        if (op.kind == kind)
            ops.push_back(op);
    }
    return ops;
}

std::vector<std::string> RecordingSurface::Texts() const
{
    std::vector<std::string> texts;
    for (const DrawOp& op : m_Ops) {
        if (op.kind == DrawOp::Text || op.kind == DrawOp::ClippedText || op.kind == DrawOp::BoxText)
            texts.push_back(op.text);
    }
    return texts;
}

}  // namespace otdr
