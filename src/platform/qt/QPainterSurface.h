#pragma once

#include "platform/Surface.h"

class QPainter;

namespace otdr {

/// A surface that draws through a QPainter: a window image, a printer page, a PDF or PNG file.
/// Draws without antialiasing, so lines land on the pixels a plot computes.
class QPainterSurface : public Surface
{
public:
    /// painter must be active on a device of width × height pixels at dpiX × dpiY.
    QPainterSurface(QPainter& painter, int width, int height, int dpiX, int dpiY);

    int Width() const override { return m_nWidth; }

    int Height() const override { return m_nHeight; }

    int DpiX() const override { return m_nDpiX; }

    int DpiY() const override { return m_nDpiY; }

    void SetPen(const Pen& pen) override;
    void SetBrush(const Brush& brush) override;
    void SetFont(const Font& font) override;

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

private:
    void DrawText(const Rect& box, std::string_view text, int qtFlags);

    QPainter& m_Painter;
    int m_nWidth;
    int m_nHeight;
    int m_nDpiX;
    int m_nDpiY;
    Pen m_Pen;
    Rgb m_TextColor = Black;
    bool m_bTransparentText = false;
};

}  // namespace otdr
