#include "app/SplitterBand.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace otdr {

SplitterBand::SplitterBand(QWidget* parent, DragFunctions drag)
    : QWidget(parent)
    , m_Drag(std::move(drag))
{
    setObjectName(QStringLiteral("splitter"));
    setCursor(Qt::SplitVCursor);
    setToolTip(QStringLiteral("Drag to give the event table more or fewer rows"));
}

void SplitterBand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // The style's own splitter grip; without State_Horizontal it is the grip of a band that
    // divides one thing above from another below.
    style()->drawControl(QStyle::CE_Splitter, &option, &painter, this);
}

void SplitterBand::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_bDragging = true;
    m_nStartY = qRound(event->globalPosition().y());
    m_Drag.started();
}

void SplitterBand::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragging)
        m_Drag.moved(qRound(event->globalPosition().y()) - m_nStartY);
}

void SplitterBand::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_bDragging || event->button() != Qt::LeftButton)
        return;
    m_bDragging = false;
    m_Drag.moved(qRound(event->globalPosition().y()) - m_nStartY);
    m_Drag.finished();
}

}  // namespace otdr
