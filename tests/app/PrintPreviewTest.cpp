/*
 * Drives the print preview window, its go-to dialog and the main window's print and preview
 * commands, and checks page navigation, scrolling and PDF output. Helpers build a one-trace job by
 * hand or a batch job over SOR files in a temporary folder; the preview tests then trigger actions
 * found by object name and compare the navigation state and enable flags. Batch jobs go through
 * the shared print list, so it is reset after each test together with the print dialog runner.
 * Modal windows are answered by zero-delay timers, which have to be queued before the call that
 * opens the window.
 */
#include "app/CPreGoto.h"
#include "app/CPreParent.h"
#include "app/CVelkrinDlg.h"
#include "app/ReportPrinting.h"
#include "platform/MessageSink.h"
#include "report/BuildReportJob.h"
#include "report/PrintList.h"
#include "report/ReportJob.h"
#include "store/Units.h"
#include "store/WaveStore.h"
#include "support/Samples.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <filesystem>
#include <memory>

using namespace otdr;

namespace {

// A single-trace job of n events, three pages for 27.
std::unique_ptr<ReportJob> SingleTraceJob(int events)
{
    auto job = std::make_unique<ReportJob>();
    job->m_nMode = 0;
    job->m_nFileCount = 1;
    job->m_nGroup = 1;
    job->m_nPage = 1;
    job->m_nWaveCount = 1;
    job->m_nWavelength[0] = 1550;
    job->m_dSpacing = 1.0;
    job->m_nEventCount = static_cast<std::uint16_t>(events);
    for (int i = 0; i < events; ++i) {
        // Index and distance describe the same spot: the first event lies at sample 400 and 0.4,
        // the 27th at sample 10800 and 10.8. The product fits 16 bits up to 163 events.
        job->m_nEventSample[i] = static_cast<std::uint16_t>(400 * (i + 1));
        job->m_fEventDistance[i] = 0.4f * static_cast<float>(i + 1);
    }
    // The fill has to come first, as it would overwrite the real page count of the only file in
    // entry 0.
    job->m_nPageCount.fill(1);
    job->m_nPageCount[0] = ReportPageCount(events);
    return job;
}

std::vector<test::SorEventDesc> EventsEveryKm(int n)
{
    // Events are numbered from 1 and lie at 1 km, 2 km and so on; the builder takes the position
    // as a time, hence the conversion.
    std::vector<test::SorEventDesc> events;
    for (int i = 0; i < n; ++i)
        events.push_back(test::MakeEvent(static_cast<std::uint16_t>(i + 1), KmToTime(i + 1.0, 1.468), 100));
    return events;
}

// The print list over count files written into dir (events each), and the batch job over it.
std::unique_ptr<ReportJob> ListJob(const test::TempDir& dir, int count, int layout, int events)
{
    // The list and its layout are shared state that BuildListReportJob reads without getting them
    // as arguments, so both must be set before it runs.
    PrintList().g_PrintFiles.RemoveAll();
    PrintList().g_nPrintLayout = layout;
    for (int i = 1; i <= count; ++i) {
        const std::string name = "f" + std::to_string(i) + ".sor";
        test::SorBuilder builder;
        if (events > 0)
            builder.Events(EventsEveryKm(events));
        builder.Write(dir.File(name));
        CFileInformation entry;
        entry.m_strFileName = name;
        entry.m_strFolder = dir.Folder();
        PrintList().g_PrintFiles.Add(entry);
    }
    // The store is released on return while the job lives on, so the job must not depend on
    // pointers into it.
    auto store = std::make_unique<WaveStore>();
    auto job = std::make_unique<ReportJob>();
    BuildListReportJob(*job, *store);
    return job;
}

QAction* Button(CPreParent& preview, const char* name)
{
    // Gives null for an unknown name, and the callers use the result unchecked, so each name must
    // match an action's object name exactly.
    return preview.findChild<QAction*>(QString::fromUtf8(name));
}

// The enable state of First, Previous page, Next page, Last.
QString States(CPreParent& preview)
{
    // "0010" means that only Next page is enabled.
    QString s;
    for (const char* name : {"First", "PreviousPage", "NextPage", "Last"})
        s += Button(preview, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// Answers the next go-to dialog with text, pressing OK.
void AnswerGoto(const QString& text)
{
    // The timer fires inside the dialog's own event loop, while the triggering call is still
    // blocked. The text is captured by value because this function has returned by then. A failed
    // QVERIFY here leaves only the lambda, not the calling test.
    QTimer::singleShot(0, [text] {
        auto* dialog = qobject_cast<CPreGoto*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Number"));
        edit->setText(text);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
    });
}

}  // namespace

class PrintPreviewTest : public QObject
{
    Q_OBJECT

private slots:

    // Qt Test calls this after every test function, failed ones included, so no list entry, layout
    // or dialog runner reaches the next test.
    void cleanup()
    {
        PrintList().g_PrintFiles.RemoveAll();
        PrintList().g_nPrintLayout = OneWave;
        SetPrintDialogRunner({});
    }

    void threePagesOfOneTraceStepWithNextAndPreviousOnly()
    {
        auto job = SingleTraceJob(27);
        RecordingMessageSink sink;
        CPreParent preview(*job, OneWave, sink);
        preview.show();
        QCOMPARE(preview.windowTitle(), QStringLiteral("Print Preview"));
        QVERIFY(preview.windowState() & Qt::WindowMaximized);
        QCOMPARE(States(preview), QStringLiteral("0010"));

        // First, Last and Go to change nothing visible.
        Button(preview, "First")->trigger();
        // One file makes one group, so the first group, the last group and number 1 are all the
        // one already shown.
        Button(preview, "Last")->trigger();
        AnswerGoto(QStringLiteral("1"));
        Button(preview, "Goto")->trigger();
        QCOMPARE(preview.Navigation().m_nPage, 1);
        QCOMPARE(preview.Navigation().m_nGroup, 1);

        Button(preview, "NextPage")->trigger();
        QCOMPARE(preview.Navigation().m_nPage, 2);
        // First and Last move between groups, so they stay disabled on the middle page of a single
        // group.
        QCOMPARE(States(preview), QStringLiteral("0110"));
        Button(preview, "NextPage")->trigger();
        QCOMPARE(preview.Navigation().m_nPage, 3);
        QCOMPARE(States(preview), QStringLiteral("0100"));
        Button(preview, "PreviousPage")->trigger();
        QCOMPARE(preview.Navigation().m_nPage, 2);
    }

    void sevenFilesOfSixMakeTwoGroups()
    {
        test::TempDir dir;
        auto job = ListJob(dir, 7, SixWaves, 2);
        RecordingMessageSink sink;
        CPreParent preview(*job, SixWaves, sink);
        preview.show();
        QCOMPARE(States(preview), QStringLiteral("0011"));

        Button(preview, "NextPage")->trigger();  // the last page of group 1
        // m_nGroup is the number of the group's first file, not a running count: six files to a
        // group put the starts at 1 and 7.
        QCOMPARE(preview.Navigation().m_nGroup, 7);
        QCOMPARE(preview.Navigation().m_nPage, 1);
        QCOMPARE(States(preview), QStringLiteral("1100"));

        Button(preview, "First")->trigger();
        QCOMPARE(preview.Navigation().m_nGroup, 1);
        Button(preview, "Last")->trigger();
        QCOMPARE(preview.Navigation().m_nGroup, 7);
        Button(preview, "PreviousPage")->trigger();
        QCOMPARE(preview.Navigation().m_nGroup, 1);

        // The page shown is the group's: a whole page is drawn for it.
        const QImage page = preview.PageView()->RenderPage();
        QCOMPARE(page.width(), preview.PageView()->PageWidth());
        // Only every second pixel in each direction is tested, so 1000 hits stand for roughly 4000
        // coloured pixels, far more than a blank page or a lone line of text would give.
        int drawn = 0;
        for (int y = 0; y < page.height(); y += 2) {
            for (int x = 0; x < page.width(); x += 2)
                drawn += page.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
        }
        QVERIFY(drawn > 1000);
        QVERIFY(sink.m_Messages.empty());
    }

    void previousOnPageOneGoesToPageOneOfThePreviousGroup()
    {
        test::TempDir dir;
        auto job = ListJob(dir, 3, OneWave, 8);  // two pages a file
        QCOMPARE(job->m_nPageCount[1], 2);
        RecordingMessageSink sink;
        CPreParent preview(*job, OneWave, sink);
        preview.show();
        // Three steps run from group 1 page 1 through group 1 page 2 and group 2 page 1 to group 2
        // page 2.
        Button(preview, "NextPage")->trigger();
        Button(preview, "NextPage")->trigger();
        Button(preview, "NextPage")->trigger();
        QCOMPARE(preview.Navigation().m_nGroup, 2);
        QCOMPARE(preview.Navigation().m_nPage, 2);
        Button(preview, "PreviousPage")->trigger();
        QCOMPARE(preview.Navigation().m_nPage, 1);
        // Going back is not the mirror of going forward: Next reached group 2 from page 2 of group
        // 1, but Previous lands on its page 1.
        Button(preview, "PreviousPage")->trigger();
        QCOMPARE(preview.Navigation().m_nGroup, 1);
        QCOMPARE(preview.Navigation().m_nPage, 1);
        QCOMPARE(States(preview), QStringLiteral("0011"));
    }

    void goToBeyondTheTotalShowsTheLastGroup()
    {
        test::TempDir dir;
        auto job = ListJob(dir, 7, SixWaves, 0);
        RecordingMessageSink sink;
        CPreParent preview(*job, SixWaves, sink);
        preview.show();
        // 50 is above both the seven files and the two groups, so it is out of range whichever of
        // them is counted.
        AnswerGoto(QStringLiteral("50"));
        Button(preview, "Goto")->trigger();
        QCOMPARE(preview.Navigation().m_nGroup, 7);
        QCOMPARE(States(preview), QStringLiteral("1100"));
    }

    void goToStepsAndClampsItsNumber()
    {
        // Opens at 2 with an upper limit of 3, so the first click on Up gives 3 and the second
        // changes nothing. Down likewise stops at 1.
        CPreGoto dialog(2, 3);
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Number"));
        QCOMPARE(edit->text(), QStringLiteral("2"));
        QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("Up")), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("Up")), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("3"));
        edit->setText(QStringLiteral("1"));
        QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("Down")), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("1"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("File page"));
        QCOMPARE(dialog.size(), QSize(244, 160));
    }

    void theWheelAndResizingScrollThePage()
    {
        auto job = SingleTraceJob(3);
        RecordingMessageSink sink;
        CPreParent preview(*job, OneWave, sink);
        preview.resize(800, 600);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        CPreView* view = preview.PageView();
        QScrollBar* bar = view->verticalScrollBar();
        // The range follows from the viewport height, which is why the window must be exposed
        // first. A page 1000 high in a viewport of 600 would give 1000 + 46 - 600 + 1 = 447.
        QCOMPARE(bar->maximum(), view->PageHeight() + 46 - view->viewport()->height() + 1);
        // The step depends on the desktop setting, so the expected value is computed from it: 3
        // lines give a scroll position of 45.
        const int lines = QApplication::wheelScrollLines();
        QVERIFY(lines > 0);
        // One notch down steps as many lines as the system's setting.
        QWheelEvent down(QPointF(10, 10),
                         view->mapToGlobal(QPointF(10, 10)),
                         QPoint(),
                         QPoint(0, -120),
                         Qt::NoButton,
                         Qt::NoModifier,
                         Qt::NoScrollPhase,
                         false);
        // An angle delta of 120 is one wheel notch, negative towards the user. sendEvent delivers
        // at once, so the bar can be read on the next line.
        QApplication::sendEvent(view->viewport(), &down);
        QCOMPARE(bar->value(), 15 * lines);
        // A change of size puts the scroll position back to the top.
        view->resize(view->width() - 10, view->height() - 10);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 0);
    }

    void printFromTheMainWindowWritesEveryPage()
    {
        test::TempDir dir;
        const std::string path = dir.File("trace.sor");
        // The copy is alone in its folder, so the load cannot bring in a sibling file of another
        // wavelength and alter the page count.
        std::filesystem::copy_file(test::SorSamplePath("moosler__JDSU_MTS6000_1310_G.sor"), path);
        CVelkrinDlg dlg;
        RecordingMessageSink sink;
        dlg.SetMessageSink(&sink);
        QVERIFY(dlg.OpenTraceFile(path, dir.Folder()));

        const QString pdf = QString::fromStdString(dir.File("report.pdf"));
        int asked = 0;
        // Takes the place of the print dialog: returning true accepts it, and the printer is
        // pointed at a PDF file. It refers to locals of this test, so it must not be called after
        // the test ends.
        SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        QVERIFY(dlg.RunCommand(IdPrint));
        QCOMPARE(asked, 1);
        QVERIFY(sink.m_Messages.empty());
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        // The character after "/Page" is part of the search so that the "/Type /Pages" tree node
        // is not counted as a page.
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);

        // A printer that takes no document: one message, nothing written.
        const QString unwritable = QString::fromStdString(dir.File("no/such/folder/report.pdf"));
        SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(unwritable);
            return true;
        });
        // Must be registered before printing; Qt Test also fails the test if the warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        QVERIFY(dlg.RunCommand(IdPrint));
        QCOMPARE(sink.m_Messages.size(), std::size_t{1});
        QCOMPARE(sink.m_Messages[0].text, std::string("Connection to Printer is failed!"));
        QCOMPARE(sink.m_Messages[0].caption, std::string("Error"));
        QVERIFY(!QFile::exists(unwritable));

        // Cancelling the dialog prints nothing.
        QFile::remove(pdf);
        SetPrintDialogRunner([](QPrinter&, QWidget*) { return false; });
        // RunCommand returns true for a finished, a failed and a cancelled print alike, so only
        // the file and the messages tell them apart. The earlier PDF was removed so that it cannot
        // be mistaken for new output.
        QVERIFY(dlg.RunCommand(IdPrint));
        QVERIFY(!QFile::exists(pdf));
    }

    void previewFromTheMainWindowOpensModally()
    {
        test::TempDir dir;
        const std::string path = dir.File("trace.sor");
        std::filesystem::copy_file(test::SorSamplePath("moosler__JDSU_MTS6000_1310_G.sor"), path);
        CVelkrinDlg dlg;
        RecordingMessageSink sink;
        dlg.SetMessageSink(&sink);
        QVERIFY(dlg.OpenTraceFile(path, dir.Folder()));
        bool seen = false;
        // Runs within the modal loop of the preview and closes it, which lets RunCommand return.
        // The flag proves that the lambda got past the null check.
        QTimer::singleShot(0, [&] {
            auto* preview = qobject_cast<CPreParent*>(QApplication::activeModalWidget());
            QVERIFY(preview != nullptr);
            seen = true;
            QCOMPARE(preview->Navigation().m_nPagesOfGroup, 2);
            QCOMPARE(States(*preview), QStringLiteral("0010"));
            Button(*preview, "Close")->trigger();
        });
        QVERIFY(dlg.RunCommand(IdPreview));
        QVERIFY(seen);
    }
};

// Supplies the QApplication that widgets need. The moc include after it is required because a
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(PrintPreviewTest)
#include "PrintPreviewTest.moc"
