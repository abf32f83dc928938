#include "platform/qt/QPainterSurface.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace otdr {

namespace {

QColor ToQColor(Rgb c)
{
    return QColor(c.r, c.g, c.b);
}

QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QPainterSurface::QPainterSurface(QPainter& painter, int width, int height, int dpiX, int dpiY)
    : m_Painter(painter)
    , m_nWidth(width)
    , m_nHeight(height)
    , m_nDpiX(dpiX)
    , m_nDpiY(dpiY)
{
    m_Painter.setRenderHint(QPainter::Antialiasing, false);
    m_Painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_Painter.setClipRect(QRect(0, 0, width, height));
    SetPen(Pen{});
    SetBrush(Brush::Solid(White));
}

void QPainterSurface::SetPen(const Pen& pen)
{
    m_Pen = pen;
    Qt::PenStyle style = Qt::SolidLine;
    if (pen.style == PenStyle::Dash)
        style = Qt::DashLine;
    else if (pen.style == PenStyle::Dot)
        style = Qt::DotLine;
    QPen qpen(ToQColor(pen.color));
    qpen.setStyle(style);
    qpen.setWidth(pen.width);
    qpen.setCapStyle(Qt::FlatCap);
    qpen.setJoinStyle(Qt::MiterJoin);
    m_Painter.setPen(qpen);
}

void QPainterSurface::SetBrush(const Brush& brush)
{
    if (brush.hollow)
        m_Painter.setBrush(Qt::NoBrush);
    else
        m_Painter.setBrush(ToQColor(brush.color));
}

void QPainterSurface::SetFont(const Font& font)
{
    QFont qfont(ToQString(font.face));
    // A negative height is the character height; a positive one the whole cell, of which the
    // character takes about seven eighths.
    const int pixels = font.height < 0 ? -font.height : (font.height * 7 + 4) / 8;
    qfont.setPixelSize(std::max(1, pixels));
    qfont.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    m_Painter.setFont(qfont);
}

void QPainterSurface::DrawLine(Point a, Point b)
{
    // A line leaves out its end point, as the plot's geometry expects. Qt's flat cap leaves out
    // whichever end lies further right (or down, for steep lines), so a line that ends on the
    // near side is drawn with both ends up to one step before its end instead.
    if (a == b)
        return;
    const int dx = b.x - a.x;
    const int dy = b.y - a.y;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    const bool endIsFar = std::abs(dx) >= std::abs(dy) ? dx > 0 : dy > 0;
    if (endIsFar) {
        m_Painter.drawLine(a.x, a.y, b.x, b.y);
        return;
    }
    const Point last{b.x - static_cast<int>(std::lround(static_cast<double>(dx) / steps)),
                     b.y - static_cast<int>(std::lround(static_cast<double>(dy) / steps))};
    QPen pen = m_Painter.pen();
    pen.setCapStyle(Qt::SquareCap);
    m_Painter.save();
    m_Painter.setPen(pen);
    if (last == a)
        m_Painter.drawPoint(a.x, a.y);
    else
        m_Painter.drawLine(a.x, a.y, last.x, last.y);
    m_Painter.restore();
}

void QPainterSurface::DrawPolyline(std::span<const Point> points)
{
    if (points.size() < 2)
        return;
    QPolygon polygon(static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        polygon.setPoint(static_cast<int>(i), points[i].x, points[i].y);
    m_Painter.drawPolyline(polygon);
}

void QPainterSurface::DrawRectangle(const Rect& rect)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    // The outline covers left..right-1 and top..bottom-1.
    m_Painter.drawRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));
}

void QPainterSurface::FillRect(const Rect& rect, Rgb color)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    m_Painter.fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), ToQColor(color));
}

void QPainterSurface::DrawTriangle(Point a, Point b, Point c)
{
    const QPoint corners[3] = {QPoint(a.x, a.y), QPoint(b.x, b.y), QPoint(c.x, c.y)};
    m_Painter.drawPolygon(corners, 3);
}

void QPainterSurface::DrawText(const Rect& box, std::string_view text, int qtFlags)
{
    m_Painter.save();
    m_Painter.setPen(ToQColor(m_TextColor));
    m_Painter.setBackgroundMode(m_bTransparentText ? Qt::TransparentMode : Qt::OpaqueMode);
    m_Painter.setBackground(QColor(255, 255, 255));
    m_Painter.drawText(
        QRect(box.left, box.top, box.Width(), box.Height()), qtFlags | Qt::TextSingleLine, ToQString(text));
    m_Painter.restore();
}

void QPainterSurface::DrawTextAt(Point p, std::string_view text)
{
    DrawText(Rect{p.x, p.y, m_nWidth + 4096, m_nHeight + 4096}, text, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip);
}

void QPainterSurface::DrawTextClipped(Point p, const Rect& clip, std::string_view text)
{
    m_Painter.save();
    m_Painter.setClipRect(QRect(clip.left, clip.top, clip.Width(), clip.Height()), Qt::IntersectClip);
    DrawText(Rect{p.x, p.y, m_nWidth + 4096, m_nHeight + 4096}, text, Qt::AlignLeft | Qt::AlignTop);
    m_Painter.restore();
}

void QPainterSurface::DrawTextInBox(const Rect& box, std::string_view text, unsigned align)
{
    int flags = 0;
    switch (align & TextAlign::HorizontalMask) {
    case TextAlign::HCenter:
        flags |= Qt::AlignHCenter;
        break;
    case TextAlign::Right:
        flags |= Qt::AlignRight;
        break;
    default:
        flags |= Qt::AlignLeft;
        break;
    }
    switch (align & TextAlign::VerticalMask) {
    case TextAlign::VCenter:
        flags |= Qt::AlignVCenter;
        break;
    case TextAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    default:
        flags |= Qt::AlignTop;
        break;
    }
    DrawText(box, text, flags);
}

}  // namespace otdr
