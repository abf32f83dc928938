/*
 * Pins down which pixels the Qt-based surface touches for lines, rectangles, triangles and text.
 * Each test passes a paint function to Draw, which runs it on a small white image and returns the
 * result for inspection. The shared rule is that end points and right and bottom edges are left
 * out, so neighbouring shapes can meet without overlapping.
 */
#include "platform/qt/QPainterSurface.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <functional>

using namespace otdr;

namespace {

// Pixel checks on tiny images: the plot computes pixel positions and relies on the surface
// to put lines and fills exactly there.
QImage Draw(int w, int h, const std::function<void(Surface&)>& paint)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QPainterSurface surface(painter, w, h, 96, 96);
    paint(surface);
    // Painting has to be finished before the image is handed back, since a QPainter must not stay
    // active on a device that is being given away.
    painter.end();
    return image;
}

bool IsBlack(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) == QColor(0, 0, 0);
}

}  // namespace

class QPainterSurfaceTest : public QObject
{
    Q_OBJECT

private slots:

    void horizontalLineStopsBeforeItsEnd()
    {
        // No pen is set, so this also relies on a new surface drawing solid black lines one pixel
        // wide.
        const QImage image = Draw(10, 3, [](Surface& s) { s.DrawLine({1, 1}, {6, 1}); });
        for (int x = 1; x <= 5; ++x)
            QVERIFY2(IsBlack(image, x, 1), qPrintable(QString::number(x)));
        QVERIFY(!IsBlack(image, 0, 1));
        QVERIFY(!IsBlack(image, 6, 1));
    }

    void verticalLineStopsBeforeItsEnd()
    {
        // Drawn upwards from 8 to 2: the start row 8 is black and the end row 2 is not, so it is
        // the end that is left out, not the larger coordinate.
        const QImage image = Draw(3, 10, [](Surface& s) { s.DrawLine({1, 8}, {1, 2}); });
        for (int y = 3; y <= 8; ++y)
            QVERIFY2(IsBlack(image, 1, y), qPrintable(QString::number(y)));
        QVERIFY(!IsBlack(image, 1, 2));
    }

    void linesInEveryDirectionLeaveOutTheirEnd()
    {
        struct Case
        {
            Point a;
            Point b;
        };

        // Leftwards, downwards, both ways along a steep diagonal, and a shallow slope. Slanted
        // lines are included because their last pixel depends on rounding as well as on direction.
        const Case cases[] = {{{6, 1}, {1, 1}}, {{1, 1}, {1, 8}}, {{5, 9}, {1, 1}}, {{1, 1}, {5, 9}}, {{9, 4}, {1, 1}}};
        for (const Case& c : cases) {
            const QImage image = Draw(12, 12, [&](Surface& s) { s.DrawLine(c.a, c.b); });
            const QString what = QStringLiteral("(%1,%2)->(%3,%4)").arg(c.a.x).arg(c.a.y).arg(c.b.x).arg(c.b.y);
            QVERIFY2(IsBlack(image, c.a.x, c.a.y), qPrintable(what));
            QVERIFY2(!IsBlack(image, c.b.x, c.b.y), qPrintable(what));
        }
    }

    void fillRectCoversExactlyItsRectangle()
    {
        const QImage image = Draw(8, 8, [](Surface& s) { s.FillRect(Rect{2, 3, 5, 6}, Rgb{0, 0, 0}); });
        int black = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                black += IsBlack(image, x, y) ? 1 : 0;
        }
        // Columns 2 to 4 times rows 3 to 5 make 9 pixels. Counting over the whole image also
        // catches stray pixels outside the rectangle.
        QCOMPARE(black, 9);
        QVERIFY(IsBlack(image, 2, 3));
        QVERIFY(IsBlack(image, 4, 5));
        QVERIFY(!IsBlack(image, 5, 5));
    }

    void rectangleOutlineAndFill()
    {
        const QImage image = Draw(8, 8, [](Surface& s) {
            s.SetBrush(Brush::Solid(Rgb{255, 0, 0}));
            s.DrawRectangle(Rect{1, 1, 6, 6});
        });
        // The black outline lies inside the rectangle: its right and bottom sides run at 5, and 6
        // stays free.
        QVERIFY(IsBlack(image, 1, 1));
        QVERIFY(IsBlack(image, 5, 5));
        QVERIFY(!IsBlack(image, 6, 6));
        QCOMPARE(image.pixelColor(3, 3), QColor(255, 0, 0));
    }

    void triangleIsFilled()
    {
        const QImage image = Draw(20, 20, [](Surface& s) {
            s.SetPen(Pen{PenStyle::Solid, 1, Rgb{0, 0, 255}});
            s.SetBrush(Brush::Solid(Rgb{0, 0, 255}));
            // Pen and brush share one colour, so the check does not depend on where outline and
            // filling meet. The point (10, 12) is well inside, (2, 2) well outside.
            s.DrawTriangle({10, 2}, {2, 18}, {18, 18});
        });
        QCOMPARE(image.pixelColor(10, 12), QColor(0, 0, 255));
        QCOMPARE(image.pixelColor(2, 2), QColor(255, 255, 255));
    }

    void textIsDrawnInsideItsBox()
    {
        const QImage image = Draw(120, 40, [](Surface& s) {
            s.SetFont(Font{"DejaVu Sans", -20, 700});
            s.SetTransparentText(true);
            s.DrawTextInBox(Rect{60, 0, 120, 40}, "MM", TextAlign::Centred);
        });
        int left = 0;
        int right = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 120; ++x) {
                // Smoothed glyph edges are grey, so pixels count as text only when darker than
                // half lightness.
                if (image.pixelColor(x, y).lightness() < 128)
                    (x < 60 ? left : right) += 1;
            }
        }
        // The box begins at x = 60, so nothing may appear left of it. The count on the right is
        // only a low bound, since glyph shapes vary with the installed fonts.
        QCOMPARE(left, 0);
        QVERIFY(right > 20);
    }
};

// Supplies main and the application object that Qt needs for drawing text.
QTEST_MAIN(QPainterSurfaceTest)
#include "QPainterSurfaceTest.moc"
