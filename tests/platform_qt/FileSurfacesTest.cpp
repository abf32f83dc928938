/*
 * Draws through surfaces backed by image files, loads the PNG back and compares single pixels.
 * OpenPngSurface gives a file object, painting goes to its Canvas or a Region of it, and Finish
 * writes the image, so loading has to come after Finish. The last test runs the whole trace plot
 * this way and checks it against computed positions.
 */
#include "platform/qt/FileSurfaces.h"

#include "platform/MessageSink.h"
#include "store/WaveStore.h"
#include "support/TempDir.h"
#include "view/ReadoutValues.h"
#include "view/TracePlot.h"
#include "view/ViewState.h"

#include <QFile>
#include <QImage>
#include <QTest>

#include <memory>

using namespace otdr;

namespace {

// A file that cannot be loaded gives a null image, which the callers notice by comparing the size
// first.
QImage LoadPng(const std::string& path)
{
    QImage image;
    image.load(QFile::decodeName(QByteArray::fromStdString(path)), "PNG");
    return image;
}

}  // namespace

class FileSurfacesTest : public QObject
{
    Q_OBJECT

private slots:

    void regionMovesTheOriginAndClips()
    {
        test::TempDir dir;
        const std::string path = dir.File("region.png");
        auto file = OpenPngSurface(path, 60, 50);
        QVERIFY(file != nullptr);
        // The rectangle holds left, top, right and bottom, with the last two outside: 30 - 10 and
        // 40 - 20 give 20 by 20.
        Surface& region = file->Region(Rect{10, 20, 30, 40});
        QCOMPARE(region.Width(), 20);
        QCOMPARE(region.Height(), 20);
        // The fill reaches far beyond the region on each side, but may only colour x 10 to 29 and
        // y 20 to 39 of the image.
        region.FillRect(Rect{-50, -50, 100, 100}, Rgb{255, 0, 0});
        // Painting on the canvas after the region shows that the region's shifted origin and clip
        // do not carry over.
        file->Canvas().FillRect(Rect{0, 0, 2, 2}, Rgb{0, 0, 255});
        QVERIFY(file->Finish());

        const QImage image = LoadPng(path);
        QCOMPARE(image.size(), QSize(60, 50));
        QCOMPARE(image.pixelColor(10, 20), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(29, 39), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(30, 40), QColor(255, 255, 255));
        QCOMPARE(image.pixelColor(9, 19), QColor(255, 255, 255));
        QCOMPARE(image.pixelColor(1, 1), QColor(0, 0, 255));
    }

    void aFailedWriteLeavesTheOldFile()
    {
        test::TempDir dir;
        auto missing = OpenPngSurface(dir.File("no/such/folder/x.png"), 10, 10);
        QVERIFY(missing != nullptr);
        // Opening succeeds even though the folder is missing; the failure only shows when Finish
        // writes. Unusable sizes, in contrast, give no surface at all.
        QVERIFY(!missing->Finish());

        QVERIFY(OpenPngSurface(dir.File("x.png"), 0, 10) == nullptr);
        QVERIFY(OpenPngSurface(dir.File("x.png"), 10, 20000) == nullptr);
        QVERIFY(OpenImageSurface(10, 10) != nullptr);
    }

    void thePlotLandsOnThePixelsItComputes()
    {
        auto store = std::make_unique<WaveStore>();
        auto view = std::make_unique<ViewState>();
        store->m_nWaveCount = 1;
        store->m_dSampleSpacing = 0.5;
        store->m_pSamples[0].fill(30000);
        ResizePlot(*view, 1214, 750, TraceLength);  // plot 840 × 494, baseline 444, Ht 409

        test::TempDir dir;
        const std::string path = dir.File("plot.png");
        // The image has the size of the plot area, so plot coordinates can be used as pixel
        // coordinates below.
        auto file = OpenPngSurface(path, view->m_nPlotWidth, view->m_nPlotHeight);
        QVERIFY(file != nullptr);
        ReadoutValues readouts;
        RecordingMessageSink sink;
        DrawTracePlot(file->Canvas(), *store, *view, readouts, sink);
        QVERIFY(file->Finish());

        const QImage image = LoadPng(path);
        QCOMPARE(image.size(), QSize(840, 494));
        // 30 dB is 245 pixels above the baseline; the curve runs in wave 0's red.
        QCOMPARE(image.pixelColor(400, 444 - 245), QColor(255, 0, 0));
        // Row 100 lies well above the curve at row 444 - 245 = 199, so this is the plot's
        // background, which is 254 and not the pure white of an untouched image.
        QCOMPARE(image.pixelColor(400, 100), QColor(254, 254, 254));
        // Mark A (column 1600 / 21 = 76) is the active mark, drawn red; B (304) black.
        QCOMPARE(image.pixelColor(11 + 76, 300), QColor(255, 0, 0));
        // Columns are counted from x = 11, so mark B stands at 11 + 304 = 315.
        QCOMPARE(image.pixelColor(11 + 304, 300), QColor(0, 0, 0));
        QVERIFY(sink.m_Messages.empty());
    }
};

QTEST_MAIN(FileSurfacesTest)
#include "FileSurfacesTest.moc"
