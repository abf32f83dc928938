/*
 * Drives the main window through Qt Test as a user or a shell would: it opens, drops, analyses and
 * saves trace files, then checks the labels, tables, marks, plot pixels and messages that result.
 * Samples are copied into a temporary folder under chosen names, because the extension decides
 * whether a file is taken and the name decides which files are opened together. Where a test sets
 * a recording sink, failures arrive there as headline and detail instead of in a modal box that
 * would block the run. Widgets are looked up by object name, so renaming one in the window breaks
 * the lookups here. The tests share no fixture: each builds its own window, and a sink is declared
 * before the window using it so that it outlives it.
 */
#include "app/CVelkrinDlg.h"
#include "platform/MessageSink.h"
#include "sor/LoadTraceFile.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "view/MainWindowLayout.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

using namespace otdr;

namespace {

// A sample with an event table of its own, copied where the test may write.
const char* const SampleWithEvents = "diolan12__yokogawa.sor";

// Returns the full path of the copy. copy_file without options throws when the target exists, so a
// name can be used once per temporary folder. The new name matters as much as the content:
// "route-1550.sor" and "route-1310.sor" are opened as one measurement.
std::string CopySample(const test::TempDir& dir, const std::string& sample, const std::string& as)
{
    const std::string target = dir.File(as);
    std::filesystem::copy_file(test::SorSamplePath(sample), target);
    return target;
}

// Finds the label by its object name, "value:" followed by the caption including its colon, for
// example "value:Wave:".
QString ValueText(CVelkrinDlg& dlg, const char* label)
{
    // A label that isn't found yields a text no test expects, so the comparison fails with a
    // readable message instead of dereferencing null.
    auto* value = dlg.findChild<QLabel*>(QStringLiteral("value:") + QString::fromUtf8(label));
    return value != nullptr ? value->text() : QStringLiteral("<missing>");
}

// Keys go where the user's keys go: to the widget with the focus, else to the window.
void PressKey(CVelkrinDlg& dlg, Qt::Key key)
{
    // The focus widget is application-wide and is null while no window of the program has the
    // focus. The fallback keeps the key tests working on platforms that don't activate the window.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : &dlg, key);
}

// Sizes the central widget rather than the window, since the layout formulas work on the client
// area.
void ResizeClient(CVelkrinDlg& dlg, int width, int height)
{
    QWidget* client = dlg.centralWidget();
    // Adds the missing client pixels to the present window size, so whatever surrounds the central
    // widget keeps its share. With a client 600 high in a window 650 high, asking for 700 gives a
    // window of 750.
    dlg.resize(dlg.width() + width - client->width(), dlg.height() + height - client->height());
    QCoreApplication::processEvents();
}

// Passes width and height, not right and bottom: QRect counts its right and bottom edges as
// inside, so building it from two corners would come out one pixel too large.
QRect ToQRect(const Rect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// Makes folder the current one for as long as it lives, as a user's shell would be.
class CurrentFolder
{
public:
    // The current folder belongs to the whole process, so it is saved before the change and put
    // back in the destructor, even when a failing check leaves the test early.
    explicit CurrentFolder(const std::string& folder)
        : m_strOld(QDir::currentPath())
    {
        QDir::setCurrent(QString::fromStdString(folder));
    }

    ~CurrentFolder() { QDir::setCurrent(m_strOld); }

private:
    QString m_strOld;
};

}  // namespace

// Qt Test runs the private slots one by one as tests. A slot whose name ends in "_data" is not a
// test itself but fills the rows for the slot of the same name. A failing QVERIFY or QCOMPARE
// returns from the slot at once, so cleanup has to sit in destructors.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:

    void opensWithTitleAndSize()
    {
        CVelkrinDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("OTDR Analyse SoftWare"));
        QCOMPARE(dlg.size(), QSize(940, 650));
        QCOMPARE(int(dlg.Store().m_nWaveCount), 0);
        QCOMPARE(ValueText(dlg, "Wave:"), QStringLiteral("1550 nm"));
        QCOMPARE(ValueText(dlg, "Range:"), QStringLiteral("4 km"));
        QVERIFY(!dlg.TraceOpen());
        // Only "Open File" works before a trace is open.
        QVERIFY(dlg.findChild<QToolButton*>(QStringLiteral("button1001"))->isEnabled());
        // The number in "button1003" or "menu32782" is the command number that the routing test at
        // the end also lists.
        QVERIFY(!dlg.findChild<QToolButton*>(QStringLiteral("button1003"))->isEnabled());
        QVERIFY(!dlg.findChild<QAction*>(QStringLiteral("menu32782"))->isEnabled());
        QVERIFY(dlg.findChild<QAction*>(QStringLiteral("menu32781"))->isEnabled());
    }

    // The last two rows differ in height alone, so they pin down that the file list appears
    // somewhere between 700 and 800 pixels of height at this width.
    void layoutFollowsTheClientSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("fileListShown");
        QTest::newRow("940x650") << 940 << 650 << false;
        QTest::newRow("1100x700") << 1100 << 700 << false;
        QTest::newRow("1100x800") << 1100 << 800 << true;
    }

    // Checks some rectangles against ComputeMainWindowLayout, which shows that the window applies
    // that layout, and others against plain formulas, which would catch a change in the
    // computation itself.
    void layoutFollowsTheClientSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, fileListShown);
        CVelkrinDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        ResizeClient(dlg, width, height);
        QCOMPARE(dlg.centralWidget()->size(), QSize(width, height));
        const MainWindowLayout l = ComputeMainWindowLayout(width, height);
        auto* eventList = dlg.findChild<QTableWidget*>(QStringLiteral("eventList"));
        auto* fileList = dlg.findChild<QTableWidget*>(QStringLiteral("fileList"));
        // The table keeps a fixed height at the bottom edge with a margin of 2 on the sides and
        // below. At 940x650 it is (2, 450, 936, 198), ending at 648.
        QCOMPARE(eventList->geometry(), QRect(2, height - 200, width - 4, 198));
        // isVisible is true only when the parents are visible too, which is why the window is
        // shown first.
        QCOMPARE(fileList->isVisible(), fileListShown);
        if (fileListShown)
            QCOMPARE(fileList->geometry(), ToQRect(l.fileList));
        QCOMPARE(dlg.findChild<QToolButton*>(QStringLiteral("button1043"))->geometry(), ToQRect(l.buttons[15]));
        // At 940x650 the plot is (2, 47, 566, 394). It ends at 441, 9 pixels above the event table
        // at 450; since both follow the height, that gap stays the same at other sizes.
        QCOMPARE(dlg.findChild<QWidget*>(QStringLiteral("plotArea"))->geometry(),
                 QRect(2, 47, width - 374, height - 256));
        // An eighth of the width beyond 934 goes to this column, rounded down: 940 gives 100 + 6 /
        // 8 = 100, and 1100 gives 100 + 166 / 8 = 120.
        QCOMPARE(eventList->columnWidth(1), 100 + (width - 934) / 8);
    }

    // Follows one file from opening to every place that shows it: buttons, labels, title, event
    // table, marks and plot. The window is never shown here, as the checks need neither visibility
    // nor focus.
    void openingASampleFillsTheWindow()
    {
        test::TempDir dir;
        const std::string path = CopySample(dir, SampleWithEvents, "yokogawa.sor");
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        QVERIFY(dlg.OpenTraceFile(path, dir.Folder()));
        QVERIFY(sink.m_Messages.empty());
        QVERIFY(dlg.TraceOpen());
        QVERIFY(dlg.findChild<QToolButton*>(QStringLiteral("button1003"))->isEnabled());
        QVERIFY(dlg.findChild<QAction*>(QStringLiteral("menu32788"))->isEnabled());
        QCOMPARE(ValueText(dlg, "File Name:"), QStringLiteral("yokogawa.sor"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("yokogawa.sor – OTDR Analyse SoftWare"));
        QVERIFY(ValueText(dlg, "Wave:").endsWith(QStringLiteral(" nm")));
        QVERIFY(ValueText(dlg, "Pulse:").endsWith(QStringLiteral(" ns")));

        const WaveStore& store = dlg.Store();
        const int n = store.m_nEventCount[0];
        QVERIFY(n > 1);
        auto* eventList = dlg.findChild<QTableWidget*>(QStringLiteral("eventList"));
        // Events and the sections between them alternate, so n events take n + (n - 1) rows. With
        // n = 3 there are 5 rows: events in 0, 2 and 4, sections in 1 and 3, and the last row, 2 *
        // 3 - 2 = 4, is the end.
        QCOMPARE(eventList->rowCount(), 2 * n - 1);
        QCOMPARE(eventList->item(1, 1)->text(), QStringLiteral("Section"));
        QCOMPARE(eventList->item(2 * n - 2, 1)->text(), QStringLiteral("End"));
        QCOMPARE(eventList->currentRow(), 0);
        // The marks sit on the first and the last event.
        QCOMPARE(dlg.View().m_nMarkSample[0], std::uint32_t(store.m_nEventIndex[0][0]));
        QCOMPARE(dlg.View().m_nMarkSample[1], std::uint32_t(store.m_nEventIndex[0][n - 1]));

        // The plot shows wave 0's red curve over the kept background, twice the same.
        dlg.resize(1214, 800);
        // Lets the pending resize and layout work finish, so that both grabs see the plot at its
        // final size.
        QCoreApplication::processEvents();
        auto* plot = dlg.findChild<QWidget*>(QStringLiteral("plotArea"));
        const QImage first = plot->grab().toImage();
        int red = 0;
        // Counts exact red only; pixels blended with the background do not count. The threshold of
        // 100 tells a drawn curve from a few stray pixels without fixing the curve's shape.
        for (int y = 0; y < first.height(); ++y) {
            for (int x = 0; x < first.width(); ++x)
                red += first.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
        }
        QVERIFY2(red > 100, qPrintable(QString::number(red)));
        // A second grab must match the first pixel for pixel, so painting may not leave anything
        // behind that alters the next paint.
        QCOMPARE(plot->grab().toImage(), first);

        // A click on a section row puts A and B on its two events.
        eventList->setCurrentCell(3, 0);
        // The signal is emitted by hand because no mouse event is sent; the current cell is moved
        // first, as a real click would do. Row 3 is the section between events 3 / 2 = 1 and 2, so
        // the sample needs at least three events.
        emit eventList->cellClicked(3, 0);
        QCOMPARE(dlg.View().m_nMarkSample[0], std::uint32_t(store.m_nEventIndex[0][1]));
        QCOMPARE(dlg.View().m_nMarkSample[1], std::uint32_t(store.m_nEventIndex[0][2]));
    }

    // The window's own sink: one real message box, the file and the reason under the headline.
    void aFailedOpenShowsOneBoxWithTheFileAndTheReason()
    {
        test::TempDir dir;
        CVelkrinDlg dlg;
        QStringList shown;
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, &dlg, [&shown] {
            // The timer keeps firing because the first tick may come before the box is up; a tick
            // without an active message box does nothing. Text and informative text are read
            // before the click, while the box still exists.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << box->text() + u'|' + box->informativeText();
                box->button(QMessageBox::Ok)->click();
            }
        });
        // Must run before the open, since the call below blocks until the timer has pressed OK.
        closer.start();
        QVERIFY(!dlg.OpenTraceFile(dir.File("missing.sor"), dir.Folder()));
        closer.stop();
        // Comparing the whole list also checks the number of boxes: a second one would add a
        // second entry.
        QCOMPARE(shown,
                 QStringList{QStringLiteral("Opening data file is failed！|")
                             + QString::fromStdString(dir.File("missing.sor"))
                             + QStringLiteral(": No such file or directory")});
    }

    // Opens a good file first and then fails twice, so that the rows, the file name and the title
    // have something to lose.
    void aFailedOpenChangesNothing()
    {
        test::TempDir dir;
        const std::string good = CopySample(dir, SampleWithEvents, "good.sor");
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        QVERIFY(dlg.OpenTraceFile(good, dir.Folder()));
        auto* eventList = dlg.findChild<QTableWidget*>(QStringLiteral("eventList"));
        const int rows = eventList->rowCount();
        const QString fileName = ValueText(dlg, "File Name:");

        // One message each: the program's headline, and the file with the reason below it.
        QVERIFY(test::WriteFileBytes(dir.File("notes.txt"), "Map"));
        QVERIFY(!dlg.OpenTraceFile(dir.File("notes.txt"), dir.Folder()));
        QCOMPARE(sink.m_Messages.size(), std::size_t{1});
        QCOMPARE(sink.m_Messages[0].text, std::string("Opening data file is failed！"));
        QCOMPARE(sink.m_Messages[0].detail, dir.File("notes.txt") + ": the name does not end in \".sor\"");
        // Cleared between the cases so that the count of one below belongs to the second failure
        // alone.
        sink.m_Messages.clear();
        QVERIFY(!dlg.OpenTraceFile(dir.File("missing.sor"), dir.Folder()));
        QCOMPARE(sink.m_Messages.size(), std::size_t{1});
        QCOMPARE(sink.m_Messages[0].text, std::string("Opening data file is failed！"));
        QCOMPARE(sink.m_Messages[0].detail, dir.File("missing.sor") + ": No such file or directory");
        QVERIFY(dlg.TraceOpen());
        QCOMPARE(eventList->rowCount(), rows);
        QCOMPARE(ValueText(dlg, "File Name:"), fileName);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("good.sor – OTDR Analyse SoftWare"));
    }

    // A stricter form of the test before: the store, the table and the plot image are recorded,
    // and a failed open has to leave all of them as they were, even when the failure is found late
    // in reading.
    void aFailedOpenKeepsShowingTheMeasurement()
    {
        // Two wavelengths of one measurement are open.
        test::TempDir dir;
        CopySample(dir, "moosler__JDSU_MTS6000_1310_G.sor", "route-1310.sor");
        const std::string route = CopySample(dir, "moosler__JDSU_MTS6000_1550_G.sor", "route-1550.sor");
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        dlg.resize(1214, 800);
        QVERIFY(dlg.OpenTraceFile(route, dir.Folder()));
        QCOMPARE(dlg.Store().m_nWaveCount, 2);
        auto* eventList = dlg.findChild<QTableWidget*>(QStringLiteral("eventList"));
        auto* plot = dlg.findChild<QWidget*>(QStringLiteral("plotArea"));
        QCoreApplication::processEvents();
        // The reference image is taken after the events are processed, otherwise a pending layout
        // could make the later grabs differ for a reason that has nothing to do with the failed
        // open.
        const QImage shown = plot->grab().toImage();
        const auto samples = dlg.Store().m_pSamples;
        const auto events = dlg.Store().m_nEventIndex;
        const int rows = eventList->rowCount();
        const QString firstRow = eventList->item(0, 2)->text();

        // The chosen file of another measurement ends in its trace; its sibling is fine.
        const std::string whole = test::ReadFileBytes(route);
        // Half a file keeps its beginning, so it still reads as a SOR file and fails only when its
        // trace data turns out to be cut off. The intact sibling must not make up for a broken
        // chosen file.
        QVERIFY(test::WriteFileBytes(dir.File("cut-1550.sor"), whole.substr(0, whole.size() / 2)));
        CopySample(dir, "moosler__JDSU_MTS6000_1310_G.sor", "cut-1310.sor");
        // A file of the instrument's own kind that is too short.
        QVERIFY(test::WriteFileBytes(dir.File("device.sor"), std::string(3000, '\x02')));
        const std::pair<const char*, const char*> cases[] = {
            {"cut-1550.sor", "block DataPts ends beyond the file"},
            {"device.sor",
             "does not start with a SOR Map, and its 3000 bytes are too few for a device trace file (at least 32914)"},
        };
        for (const auto& [name, reason] : cases) {
            sink.m_Messages.clear();
            QVERIFY(!dlg.OpenTraceFile(dir.File(name), dir.Folder()));
            QCOMPARE(sink.m_Messages.size(), std::size_t{1});
            QCOMPARE(sink.m_Messages[0].text, std::string("Opening data file is failed！"));
            QCOMPARE(sink.m_Messages[0].detail, dir.File(name) + ": " + reason);
            QVERIFY(dlg.TraceOpen());
            QCOMPARE(dlg.Store().m_nWaveCount, 2);
            QVERIFY(dlg.Store().m_pSamples == samples);
            QVERIFY(dlg.Store().m_nEventIndex == events);
            // The device file would be of another kind, so this catches a kind that is switched
            // before the load has succeeded.
            QCOMPARE(dlg.TraceFiles().m_nFileKind, SorFile);
            QCOMPARE(eventList->rowCount(), rows);
            QCOMPARE(eventList->item(0, 2)->text(), firstRow);
            QCOMPARE(dlg.windowTitle(), QStringLiteral("route-1550.sor – OTDR Analyse SoftWare"));
            QCoreApplication::processEvents();
            QCOMPARE(plot->grab().toImage(), shown);
        }

        // A sibling that ends in its trace is left out and named; the chosen file opens.
        CopySample(dir, "moosler__JDSU_MTS6000_1550_G.sor", "half-1550.sor");
        QVERIFY(test::WriteFileBytes(dir.File("half-1310.sor"),
                                     test::ReadFileBytes(dir.File("route-1310.sor")).substr(0, 5000)));
        sink.m_Messages.clear();
        // The open succeeds although a message is sent: a broken sibling costs its own wave, not
        // the chosen file.
        QVERIFY(dlg.OpenTraceFile(dir.File("half-1550.sor"), dir.Folder()));
        QCOMPARE(sink.Texts(), std::vector<std::string>{"Reading file：half-1310.sor is failed!"});
        QCOMPARE(sink.m_Messages[0].detail, dir.File("half-1310.sor") + ": block DataPts ends beyond the file");
        // The folder also holds the route and cut files by now. A count of 1 and a single message
        // show that their names keep them out of this measurement.
        QCOMPARE(dlg.Store().m_nWaveCount, 1);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("half-1550.sor – OTDR Analyse SoftWare"));
    }

    // The drop mixes a folder, a spelling of the extension that is refused, and three that are
    // accepted: ".SOR", ".sor" and ".Sor". The first accepted one opens, here the third item
    // dropped, and the list keeps the order of the drop.
    void dropOpensTheFirstTraceAndListsAll()
    {
        test::TempDir dir;
        const std::string a = CopySample(dir, SampleWithEvents, "a.sor");
        const std::string b = CopySample(dir, "diolan12__Core-1.SOR", "B.SOR");
        const std::string c = CopySample(dir, SampleWithEvents, "c.Sor");
        const std::string rejected = CopySample(dir, SampleWithEvents, "d.sOr");
        std::filesystem::create_directory(dir.File("folder.sor"));
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        dlg.OnDropFiles({QString::fromStdString(dir.File("folder.sor")),
                         QString::fromStdString(rejected),
                         QString::fromStdString(b),
                         QString::fromStdString(a),
                         QString::fromStdString(c)});
        QVERIFY(dlg.TraceOpen());
        QCOMPARE(QString::fromStdString(dlg.Store().m_strFileName[0]), QStringLiteral("B.SOR"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("B.SOR – OTDR Analyse SoftWare"));
        QCOMPARE(dlg.Files().Count(), 3);
        QCOMPARE(dlg.Files().At(0), b);
        QCOMPARE(dlg.Files().At(2), c);
        auto* fileList = dlg.findChild<QTableWidget*>(QStringLiteral("fileList"));
        QCOMPARE(fileList->rowCount(), 3);
        QCOMPARE(fileList->item(1, 1)->text(), QStringLiteral("a.sor"));
        // The first column counts from 1, so row 2 reads "3".
        QCOMPARE(fileList->item(2, 0)->text(), QStringLiteral("3"));

        // A click on a row opens that file; below the last row nothing happens.
        dlg.OnFileListClick(1);
        QCOMPARE(QString::fromStdString(dlg.Store().m_strFileName[0]), QStringLiteral("a.sor"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("a.sor – OTDR Analyse SoftWare"));
        // With rows 0 to 2, index 3 is the first one past the end and must leave the open trace
        // alone.
        dlg.OnFileListClick(3);
        QCOMPARE(QString::fromStdString(dlg.Store().m_strFileName[0]), QStringLiteral("a.sor"));
        // The refused folder and "d.sOr" are passed over without a message as well.
        QVERIFY(sink.m_Messages.empty());

        dlg.OnFileListClear();
        QCOMPARE(dlg.Files().Count(), 0);
        QCOMPARE(fileList->rowCount(), 0);
    }

    // Passes options, a relative name and an absolute path. Arguments beginning with a dash are
    // skipped, so four arguments give two listed files.
    void commandLineOpensTheFirstFileAndListsAll()
    {
        test::TempDir dir;
        CopySample(dir, "moosler__JDSU_MTS6000_1550_G.sor", "route-1550.sor");
        CopySample(dir, "moosler__JDSU_MTS6000_1310_G.sor", "route-1310.sor");
        const std::string other = CopySample(dir, SampleWithEvents, "other.SOR");
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        {
            // A relative name counts from the folder the program was started in.
            CurrentFolder current(dir.Folder());
            // The old folder is back as soon as this block ends, while the files open later from
            // the event loop. The relative name must therefore be resolved during this call, or it
            // would be looked up in the wrong folder.
            dlg.OpenCommandLineFiles({QStringLiteral("--verbose"),
                                      QStringLiteral("route-1550.sor"),
                                      QStringLiteral("-x"),
                                      QString::fromStdString(other)});
        }
        // Nothing happens before the event loop runs.
        QVERIFY(!dlg.TraceOpen());
        QCOMPARE(dlg.Files().Count(), 0);
        // Runs the event loop until the deferred open has happened, or fails after Qt's time
        // limit.
        QTRY_VERIFY(dlg.TraceOpen());

        QCOMPARE(dlg.windowTitle(), QStringLiteral("route-1550.sor – OTDR Analyse SoftWare"));
        // Opened with its sibling, found beside it although the name given had no folder.
        QCOMPARE(int(dlg.Store().m_nWaveCount), 2);
        QCOMPARE(ValueText(dlg, "Wave:"), QStringLiteral("1550 nm"));
        const int n = dlg.Store().m_nEventCount[0];
        QVERIFY(n >= 1);
        auto* eventList = dlg.findChild<QTableWidget*>(QStringLiteral("eventList"));
        QCOMPARE(eventList->rowCount(), n > 1 ? 2 * n - 1 : n);
        QCOMPARE(dlg.Files().Count(), 2);
        // Links in the temporary folder's path can make two spellings of one file differ, so the
        // expected path is resolved before it is compared. canonical throws for a file that does
        // not exist, and both files do exist.
        QCOMPARE(dlg.Files().At(0), std::filesystem::canonical(dir.File("route-1550.sor")).string());
        QCOMPARE(dlg.Files().At(1), std::filesystem::canonical(other).string());
        auto* fileList = dlg.findChild<QTableWidget*>(QStringLiteral("fileList"));
        QCOMPARE(fileList->rowCount(), 2);
        QCOMPARE(fileList->item(1, 1)->text(), QStringLiteral("other.SOR"));
        QVERIFY(sink.m_Messages.empty());
    }

    void aBadCommandLineFileLeavesTheEmptyWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");  // empty: the file does not exist
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QStringLiteral("missing.sor") << QByteArray()
                                 << QStringLiteral("No such file or directory");
        // The text is 12 bytes long, 11 characters and the line feed, which is the number quoted
        // in the expected reason.
        QTest::newRow("text") << QStringLiteral("x.sor") << QByteArray("route notes\n")
                              << QStringLiteral("does not start with a SOR Map, and its 12 bytes are too few for a "
                                                "device trace file (at least 32914)");
        // The length of 6 is given because the bytes contain zeros; without it the array would
        // stop after "Map". Since the file starts with "Map", it is read as SOR and the size limit
        // for device files does not apply.
        QTest::newRow("broken SOR") << QStringLiteral("cut.sor") << QByteArray("Map\0\xc8\0", 6)
                                    << QStringLiteral("the Map lists no FxdParams block");
    }

    void aBadCommandLineFileLeavesTheEmptyWindow()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        test::TempDir dir;
        const std::string path = dir.File(name.toStdString());
        // Empty bytes leave the file uncreated, which is how the "missing" row gets its missing
        // file.
        if (!bytes.isEmpty())
            QVERIFY(test::WriteFileBytes(path, bytes.toStdString()));
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.OpenCommandLineFiles({QString::fromStdString(path)});
        QVERIFY(sink.m_Messages.empty());  // not before the event loop runs
        QTRY_VERIFY(!sink.m_Messages.empty());

        // Waiting ends at the first message; this makes sure that it came alone.
        QCOMPARE(sink.m_Messages.size(), std::size_t{1});
        QCOMPARE(sink.m_Messages[0].text, std::string("Opening data file is failed！"));
        QCOMPARE(QString::fromStdString(sink.m_Messages[0].detail),
                 QString::fromStdString(path) + QStringLiteral(": ") + reason);
        QVERIFY(!dlg.TraceOpen());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("OTDR Analyse SoftWare"));
        QCOMPARE(dlg.findChild<QTableWidget*>(QStringLiteral("eventList"))->rowCount(), 0);
        QVERIFY(!dlg.findChild<QToolButton*>(QStringLiteral("button1003"))->isEnabled());
        // As after a drop, the failed file is still listed.
        QCOMPARE(dlg.Files().Count(), 1);
        QCOMPARE(dlg.Files().At(0), path);
    }

    // The 1001 distinct names run from f0 to f1000, so the last one finds the list full. The extra
    // f3 is both a duplicate and beyond the limit. Nothing is created under /traces: listing a
    // name does not need the file.
    void theFileListHoldsAThousandFiles()
    {
        CVelkrinDlg dlg;
        QStringList paths;
        for (int i = 0; i < 1001; ++i)
            paths << QStringLiteral("/traces/f%1.sor").arg(i);
        paths << QStringLiteral("/traces/f3.sor");
        dlg.AddFilesToList(paths);
        QCOMPARE(dlg.Files().Count(), 1000);
        QCOMPARE(dlg.Files().At(999), std::string("/traces/f999.sor"));
    }

    void keysActOnlyWhileATraceIsOpen()
    {
        test::TempDir dir;
        const std::string path = CopySample(dir, SampleWithEvents, "k.sor");
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Taken from the empty window and compared again after the open, so opening a trace has to
        // start at this same full view.
        const int fullS = dlg.View().m_nSamplesPerColumn;
        // One key from each group: horizontal zoom, vertical zoom, level, active mark and mark
        // movement. None of them may touch the view while no trace is open.
        for (Qt::Key key : {Qt::Key_D, Qt::Key_W, Qt::Key_Up, Qt::Key_P, Qt::Key_Right})
            PressKey(dlg, key);
        QCOMPARE(dlg.View().m_nSamplesPerColumn, fullS);
        QCOMPARE(dlg.View().m_nVerticalZoom, 0);
        QCOMPARE(dlg.View().m_nLevelOffset, 0);
        QCOMPARE(int(dlg.View().m_nActiveMark), 0);

        QVERIFY(dlg.OpenTraceFile(path, dir.Folder()));
        PressKey(dlg, Qt::Key_D);
        // D halves the samples drawn per column, and A doubles them again.
        QCOMPARE(dlg.View().m_nSamplesPerColumn, fullS / 2);
        PressKey(dlg, Qt::Key_A);
        QCOMPARE(dlg.View().m_nSamplesPerColumn, fullS);
        PressKey(dlg, Qt::Key_W);
        QCOMPARE(dlg.View().m_nVerticalZoom, 1);
        PressKey(dlg, Qt::Key_S);
        QCOMPARE(dlg.View().m_nVerticalZoom, 0);
        const int offset = dlg.View().m_nLevelOffset;
        PressKey(dlg, Qt::Key_Up);
        QVERIFY(dlg.View().m_nLevelOffset != offset);
        PressKey(dlg, Qt::Key_Down);
        QCOMPARE(dlg.View().m_nLevelOffset, offset);
        PressKey(dlg, Qt::Key_P);
        QCOMPARE(int(dlg.View().m_nActiveMark), 1);
        // Opening puts this mark on the last event, so it is moved left first and then back; both
        // steps must be equally long to return to the start.
        const auto markB = dlg.View().m_nMarkSample[1];
        PressKey(dlg, Qt::Key_Left);
        QVERIFY(dlg.View().m_nMarkSample[1] < markB);
        PressKey(dlg, Qt::Key_Right);
        QCOMPARE(dlg.View().m_nMarkSample[1], markB);
        PressKey(dlg, Qt::Key_I);
        QCOMPARE(dlg.View().m_nSamplesPerColumn, fullS);
        // One wave: C changes nothing.
        PressKey(dlg, Qt::Key_C);
        QCOMPARE(int(dlg.Store().m_nCurWave), 0);

        PressKey(dlg, Qt::Key_Escape);
        PressKey(dlg, Qt::Key_Return);
        PressKey(dlg, Qt::Key_Enter);
        // Escape and Enter close an ordinary dialog; here they must leave the window open.
        QVERIFY(dlg.isVisible());
        QVERIFY(sink.m_Messages.empty());
    }

    void analyseKeyRefillsTheTable()
    {
        test::TempDir dir;
        // Two waves of one measurement, found as siblings: wave 0 is the file opened.
        const std::string path = CopySample(dir, "moosler__JDSU_MTS6000_1550_G.sor", "jdsu-1550.sor");
        CopySample(dir, "moosler__JDSU_MTS6000_1310_G.sor", "jdsu-1310.sor");
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        PressKey(dlg, Qt::Key_K);  // nothing open: nothing happens
        QVERIFY(dlg.OpenTraceFile(path, dir.Folder()));
        QCOMPARE(int(dlg.Store().m_nWaveCount), 2);
        auto* eventList = dlg.findChild<QTableWidget*>(QStringLiteral("eventList"));
        // Change the table the file brought, so that the analysis has to refill it.
        dlg.Store().m_nEventCount[0] = 1;
        PressKey(dlg, Qt::Key_K);
        const int n = dlg.Store().m_nEventCount[0];
        QVERIFY2(n >= 2, qPrintable(QString::number(n)));
        QCOMPARE(eventList->rowCount(), 2 * n - 1);
        QCOMPARE(eventList->item(2 * n - 2, 1)->text(), QStringLiteral("End"));
        QCOMPARE(dlg.View().m_nMarkSample[1], std::uint32_t(dlg.Store().m_nEventIndex[0][n - 1]));
        QVERIFY(dlg.View().m_bShowEventMarks);

        // C shows the other wave with its own table; analysing it leaves wave 0's alone.
        PressKey(dlg, Qt::Key_C);
        QCOMPARE(int(dlg.Store().m_nCurWave), 1);
        QCOMPARE(ValueText(dlg, "Wave:"), QStringLiteral("1310 nm"));
        // Runs the analysis through its command number this time, on the wave now shown; the count
        // of wave 0 has to stay n.
        dlg.RunCommand(IdAnalyse);
        QCOMPARE(int(dlg.Store().m_nEventCount[0]), n);
        const int n1 = dlg.Store().m_nEventCount[1];
        // The second wave may have no events at all, and 2 * 0 - 1 would ask for -1 rows.
        QCOMPARE(eventList->rowCount(), n1 > 1 ? 2 * n1 - 1 : n1);
        QVERIFY(sink.m_Messages.empty());
    }

    // Saves from one window and loads into a second, fresh one, so nothing left in memory can hide
    // a value that was not written. Both windows report to the same sink.
    void savedFilesLoadBackEqual()
    {
        test::TempDir dir;
        const std::string path = CopySample(dir, SampleWithEvents, "in.sor");
        RecordingMessageSink sink;
        CVelkrinDlg first;
        first.SetMessageSink(&sink);
        QVERIFY(first.OpenTraceFile(path, dir.Folder()));
        QCOMPARE(first.SaveTraceFile(dir.File("out.sor")), 0);
        QVERIFY(sink.m_Messages.empty());

        CVelkrinDlg second;
        second.SetMessageSink(&sink);
        QVERIFY(second.OpenTraceFile(dir.File("out.sor"), dir.Folder()));
        const WaveStore& a = first.Store();
        const WaveStore& b = second.Store();
        QVERIFY(a.m_pSamples[0] == b.m_pSamples[0]);
        // This maker's table has no event at the trace start; the saved file gains one first.
        QVERIFY(a.m_nEventIndex[0][0] != 0);
        QCOMPARE(b.m_nEventCount[0], a.m_nEventCount[0] + 1);
        QCOMPARE(int(b.m_nEventIndex[0][0]), 0);
        // The added first event shifts the rest by one, so event i of the original is event i + 1
        // of the saved file.
        for (int i = 0; i < a.m_nEventCount[0]; ++i) {
            QCOMPARE(b.m_nEventIndex[0][i + 1], a.m_nEventIndex[0][i]);
            QCOMPARE(b.m_nEventType[0][i + 1], a.m_nEventType[0][i]);
            // Positions and types must match exactly, while loss and reflectance may differ by a
            // thousandth; the extra 0.0001 leaves room for float error.
            QVERIFY(std::abs(b.m_fEventLoss[0][i + 1] - a.m_fEventLoss[0][i]) <= 0.0011f);
            QVERIFY(std::abs(b.m_fEventReflectance[0][i + 1] - a.m_fEventReflectance[0][i]) <= 0.0011f);
        }
        QCOMPARE(b.m_strCableId[0], a.m_strCableId[0]);

        // A save into a folder that does not exist fails with its message.
        sink.m_Messages.clear();
        // The result is 0 for a save that worked, 5 here, and 1 when there is nothing to save, so
        // callers can tell the failures apart.
        QCOMPARE(first.SaveTraceFile(dir.File("no/such/folder/x.sor")), 5);
        QCOMPARE(sink.Texts(), std::vector<std::string>{"Save Failed！"});
    }

    // Sets the wave count by hand without loading anything. The save has to notice the empty data
    // before it creates the file, which is why the file's absence is checked too.
    void saveWithoutDataSaysSo()
    {
        test::TempDir dir;
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        dlg.Store().m_nWaveCount = 1;  // zeroed samples: nothing measured
        QCOMPARE(dlg.SaveTraceFile(dir.File("empty.sor")), 1);
        QCOMPARE(sink.Texts(), std::vector<std::string>{"Not have data wave, save failed！"});
        QVERIFY(!std::filesystem::exists(dir.File("empty.sor")));
    }

    // Asks only whether a number has a handler and does not run the known ones. The unknown number
    // must be denied by HasCommand and also refused by RunCommand with false.
    void everyCommandNumberIsRouted()
    {
        CVelkrinDlg dlg;
        for (int id : {1001,  1003,  1004,  1005,  1006,  1007,  1008,  1009,  1010,  1011,  1012,  1038,  1039,  1040,
                       1041,  1042,  1043,  32781, 32782, 32783, 32784, 32785, 32786, 32787, 32788, 32789, 32790, 32793,
                       32795, 32797, 32810, 32812, 32814, 32819, 32820, 32821, 32822, 32824, 32827, 32830})
            QVERIFY2(dlg.HasCommand(id), qPrintable(QString::number(id)));
        QVERIFY(!dlg.HasCommand(4242));
        QVERIFY(!dlg.RunCommand(4242));
    }
};

// Provides main with a QApplication, which the widgets need, and runs the class above. Because
// that class has Q_OBJECT inside a .cpp file, its moc output must be included here as well, or the
// program does not link.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
