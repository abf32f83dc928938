#include "app/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace otdr {

namespace {

// One palette for every button: dark outlines, a blue accent, a red accent for marks and events.
const QColor Ink(40, 48, 60);
const QColor Blue(30, 110, 200);
const QColor Red(200, 40, 40);
const QColor Green(40, 150, 70);
const QColor Paper(250, 250, 246);

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color)
{
    p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    if (len <= 0)
        return;
    const QPointF u(d.x() / len, d.y() / len);
    const QPointF n(-u.y(), u.x());
    QPolygonF head;
    head << to + u * 2.0 << to - u * 5.0 + n * 4.0 << to - u * 5.0 - n * 4.0;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(head);
    p.setBrush(Qt::NoBrush);
}

// A small trace: backscatter falling to the right with one reflection.
void Trace(QPainter& p, QRectF r, const QColor& color)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top() + r.height() * 0.2);
    path.lineTo(r.left() + r.width() * 0.45, r.top() + r.height() * 0.45);
    path.lineTo(r.left() + r.width() * 0.5, r.top() + r.height() * 0.1);
    path.lineTo(r.left() + r.width() * 0.55, r.top() + r.height() * 0.55);
    path.lineTo(r.left() + r.width() * 0.85, r.top() + r.height() * 0.7);
    path.lineTo(r.left() + r.width() * 0.88, r.bottom());
    path.lineTo(r.right(), r.bottom());
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void Magnifier(QPainter& p, QPointF centre, bool plus)
{
    p.setPen(QPen(Ink, 2));
    p.setBrush(Paper);
    p.drawEllipse(centre, 7, 7);
    p.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(5, 5), centre + QPointF(10, 10));
    p.setPen(QPen(Blue, 2));
    p.drawLine(centre + QPointF(-4, 0), centre + QPointF(4, 0));
    if (plus)
        p.drawLine(centre + QPointF(0, -4), centre + QPointF(0, 4));
    p.setBrush(Qt::NoBrush);
}

void EventTriangle(QPainter& p, QPointF tip)
{
    QPolygonF t;
    t << tip << tip + QPointF(-6, 10) << tip + QPointF(6, 10);
    p.setPen(QPen(Red, 1));
    p.setBrush(Red);
    p.drawPolygon(t);
    p.setBrush(Qt::NoBrush);
}

void Letter(QPainter& p, QRectF box, const QString& text, const QColor& color, int pixels)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(true);
    p.setFont(f);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

QPixmap ToolbarIcon(int index)
{
    const int width = index <= 1 ? 32 : 30;
    QPixmap pixmap(width, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = width / 2.0;

    switch (index) {
    case 0: {  // Open File: a folder
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(QColor(240, 200, 90));
        QPolygonF folder;
        folder << QPointF(3, 9) << QPointF(12, 9) << QPointF(15, 12) << QPointF(29, 12) << QPointF(29, 27)
               << QPointF(3, 27);
        p.drawPolygon(folder);
        p.setBrush(QColor(250, 220, 120));
        QPolygonF flap;
        flap << QPointF(3, 27) << QPointF(7, 16) << QPointF(31, 16) << QPointF(29, 27);
        p.drawPolygon(flap);
        break;
    }
    case 1: {  // Save File: a disk
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(Blue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Paper);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(QColor(220, 225, 235));
        p.drawRect(QRectF(8, 18, 16, 10));
        break;
    }
    case 2:  // Horizon Zoom out: more detail across
        Magnifier(p, QPointF(cx - 2, 14), true);
        Arrow(p, QPointF(cx - 4, 28), QPointF(2, 28), Green);
        Arrow(p, QPointF(cx + 4, 28), QPointF(width - 2, 28), Green);
        break;
    case 3:  // Horizon Zoom in: less detail across
        Magnifier(p, QPointF(cx - 2, 14), false);
        Arrow(p, QPointF(2, 28), QPointF(cx - 4, 28), Green);
        Arrow(p, QPointF(width - 2, 28), QPointF(cx + 4, 28), Green);
        break;
    case 4:  // Vertical Zoom out: more detail up and down
        Magnifier(p, QPointF(cx + 2, 13), true);
        Arrow(p, QPointF(5, 15), QPointF(5, 2), Green);
        Arrow(p, QPointF(5, 17), QPointF(5, 30), Green);
        break;
    case 5:  // Vertical Zoom in
        Magnifier(p, QPointF(cx + 2, 13), false);
        Arrow(p, QPointF(5, 2), QPointF(5, 13), Green);
        Arrow(p, QPointF(5, 30), QPointF(5, 19), Green);
        break;
    case 6:  // Init: the whole trace in a frame
        p.setPen(QPen(Ink, 1.5));
        p.drawRect(QRectF(3, 5, width - 6, 22));
        Trace(p, QRectF(5, 8, width - 10, 16), Blue);
        break;
    case 7:  // Move Left
        p.setPen(QPen(Red, 2));
        p.drawLine(QPointF(cx + 6, 4), QPointF(cx + 6, 28));
        Arrow(p, QPointF(cx + 2, 16), QPointF(4, 16), Ink);
        break;
    case 8:  // Move Right
        p.setPen(QPen(Red, 2));
        p.drawLine(QPointF(cx - 6, 4), QPointF(cx - 6, 28));
        Arrow(p, QPointF(cx - 2, 16), QPointF(width - 4, 16), Ink);
        break;
    case 9:  // Move Up
        Trace(p, QRectF(3, 16, width - 6, 12), Blue);
        Arrow(p, QPointF(cx, 16), QPointF(cx, 3), Ink);
        break;
    case 10:  // Move Down
        Trace(p, QRectF(3, 4, width - 6, 12), Blue);
        Arrow(p, QPointF(cx, 15), QPointF(cx, 29), Ink);
        break;
    case 11:  // Change AB
        Letter(p, QRectF(0, 1, width / 2.0, 16), QStringLiteral("A"), Red, 13);
        Letter(p, QRectF(width / 2.0, 1, width / 2.0, 16), QStringLiteral("B"), Ink, 13);
        Arrow(p, QPointF(6, 23), QPointF(width - 5, 23), Ink);
        Arrow(p, QPointF(width - 6, 28), QPointF(5, 28), Red);
        break;
    case 12:  // Analyse: a trace under a magnifier
        Trace(p, QRectF(2, 4, width - 4, 22), Blue);
        Magnifier(p, QPointF(cx + 2, 17), false);
        break;
    case 13:  // Add Event Point
        Trace(p, QRectF(2, 3, width - 4, 12), Blue);
        EventTriangle(p, QPointF(10, 18));
        Letter(p, QRectF(15, 14, 15, 18), QStringLiteral("+"), Green, 18);
        break;
    case 14:  // Delete Event Point
        Trace(p, QRectF(2, 3, width - 4, 12), Blue);
        EventTriangle(p, QPointF(10, 18));
        Letter(p, QRectF(15, 14, 15, 18), QStringLiteral("\u2212"), Red, 18);
        break;
    case 15: {  // Change Event Point
        Trace(p, QRectF(2, 3, width - 4, 12), Blue);
        EventTriangle(p, QPointF(9, 18));
        p.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(18, 29), QPointF(27, 18));
        p.setPen(QPen(Red, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(26, 19), QPointF(28, 17));
        break;
    }
    default:  // Change Curve: two curves and a switch arrow
        Trace(p, QRectF(2, 3, width - 4, 11), Red);
        Trace(p, QRectF(2, 17, width - 4, 11), Blue);
        break;
    }
    p.end();
    return pixmap;
}

}  // namespace otdr
