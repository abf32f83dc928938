#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace otdr {

/// The trace plot's place in the main window. Its owner draws the plot onto an image of the
/// widget's size; the widget shows the image and passes left clicks on, in client coordinates
/// of the main window.
class PlotArea : public QWidget
{
    Q_OBJECT

public:
    using PaintFunction = std::function<void(QImage& image)>;
    using ClickFunction = std::function<void(QPoint clientPos)>;

    PlotArea(QWidget* parent, PaintFunction paint, ClickFunction click);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    PaintFunction m_Paint;
    ClickFunction m_Click;
    QImage m_Image;  // the kept plot surface, redrawn whole on each paint
};

}  // namespace otdr
