#pragma once

#include <QWidget>

#include <functional>

namespace otdr {

/// The band between the plot and the event table: dragging it up gives the table more rows,
/// dragging it down gives them back to the plot. The owner lays out the window; the band only
/// reports how far the pointer has moved since the button went down.
class SplitterBand : public QWidget
{
    Q_OBJECT

public:
    /// What the owner hears of a drag: it began; the pointer is dy pixels below where it began;
    /// the button went up.
    struct DragFunctions
    {
        std::function<void()> started;
        std::function<void(int dy)> moved;
        std::function<void()> finished;
    };

    SplitterBand(QWidget* parent, DragFunctions drag);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DragFunctions m_Drag;
    bool m_bDragging = false;
    int m_nStartY = 0;  // global y where the drag began
};

}  // namespace otdr
