#include "app/PlotArea.h"

#include <QMouseEvent>
#include <QPainter>

namespace otdr {

PlotArea::PlotArea(QWidget* parent, PaintFunction paint, ClickFunction click)
    : QWidget(parent)
    , m_Paint(std::move(paint))
    , m_Click(std::move(click))
{
    setObjectName(QStringLiteral("plotArea"));
    // Every pixel is painted from the image: no background erase, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlotArea::paintEvent(QPaintEvent*)
{
    if (m_Image.size() != size())
        m_Image = QImage(size(), QImage::Format_RGB32);
    if (m_Image.isNull())
        return;
    m_Paint(m_Image);
    QPainter painter(this);
    painter.drawImage(0, 0, m_Image);
}

void PlotArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_Click(mapToParent(event->position().toPoint()));
    QWidget::mousePressEvent(event);
}

}  // namespace otdr
