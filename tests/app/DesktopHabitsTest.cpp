/*
 * Checks the main window's everyday desktop behaviour by sending it real key, wheel and mouse
 * events: menu shortcuts, the recent files list, settings kept between runs, and zooming and
 * panning in the plot. The plot tests read the view state before and after an event and compare
 * the two through samples per column, start sample, level offset and marks. Where a zoom key does
 * the same job, the expected state comes from running its view command on a copy of the view.
 * Settings tests use an INI file in a temporary folder and hand it to the window's constructor.
 */
#include "app/CVelkrinDlg.h"
#include "app/WindowSettings.h"
#include "platform/MessageSink.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "view/ViewCommands.h"
#include "view/ViewState.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <filesystem>

using namespace otdr;

namespace {

const char* const Sample = "diolan12__yokogawa.sor";

// copy_file throws when the target exists, so a name can be used once in each temporary folder.
std::string CopySample(const test::TempDir& dir, const std::string& as)
{
    const std::string target = dir.File(as);
    std::filesystem::copy_file(test::SorSamplePath(Sample), target);
    return target;
}

// Menu items are found by object name, "menu" followed by the command id; the result is null when
// there is no such item.
QAction* MenuAction(CVelkrinDlg& dlg, int id)
{
    return dlg.findChild<QAction*>(QStringLiteral("menu%1").arg(id));
}

// Takes the paths from the actions' data, in menu order, so the result does not depend on how the
// menu text is shortened or numbered.
QStringList RecentMenuPaths(CVelkrinDlg& dlg)
{
    QStringList paths;
    for (QAction* a : dlg.findChild<QMenu*>(QStringLiteral("recentFiles"))->actions())
        paths.append(a->data().toString());
    return paths;
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// One notch is 120 units of angle delta, Qt's measure for a standard wheel step; positive turns
// away from the user. The pixel delta stays empty. sendEvent delivers at once, so the view can be
// read on the next line.
void Wheel(QWidget* plot, QPoint pos, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent event(pos,
                      plot->mapToGlobal(pos),
                      QPoint(),
                      QPoint(0, 120 * notches),
                      Qt::NoButton,
                      modifiers,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(plot, &event);
}

// A window with a trace open at a size that gives the plot several hundred columns.
struct OpenWindow
{
    OpenWindow()
    {
        path = CopySample(dir, "route.sor");
        dlg.SetMessageSink(&sink);
        dlg.resize(1214, 800);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.OpenTraceFile(path, dir.Folder()));
        plot = dlg.findChild<QWidget*>(QStringLiteral("plotArea"));
        QCoreApplication::processEvents();
    }

    // The plot-widget point over column c, halfway down.
    QPoint AtColumn(int c) const { return QPoint(c + 13 - plot->x(), plot->height() / 2); }

    // Members are destroyed in reverse order: the window goes first, while the sink it points to
    // and the folder with its trace still exist.
    test::TempDir dir;
    std::string path;
    RecordingMessageSink sink;
    CVelkrinDlg dlg;
    QWidget* plot = nullptr;
};

// Widened to 64 bits before multiplying, so a large column times a large step cannot overflow.
// With start 1000 and 8 samples per column, column 300 is sample 3400.
std::int64_t SampleAtColumn(const ViewState& v, int c)
{
    return v.m_nStartSample + std::int64_t{c} * v.m_nSamplesPerColumn;
}

}  // namespace

class DesktopHabitsTest : public QObject
{
    Q_OBJECT

private slots:

    void standardKeysSitOnTheirMenuItems_data()
    {
        // The ids are cast to int below because Qt Test wants the type of each value to match its
        // column exactly.
        QTest::addColumn<int>("id");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("Open File") << int(IdOpenFile) << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::newRow("Save File") << int(IdSaveFile) << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("Print") << int(IdPrint) << QKeySequence(Qt::CTRL | Qt::Key_P);
        QTest::newRow("Exit") << int(IdExit) << QKeySequence(Qt::CTRL | Qt::Key_Q);
    }

    // The key is on the item, so the menu shows it, and pressing it triggers the item and not
    // the view command of the same letter (S compresses vertically, P switches the mark).
    void standardKeysSitOnTheirMenuItems()
    {
        QFETCH(int, id);
        QFETCH(QKeySequence, key);
        test::TempDir dir;
        const std::string path = CopySample(dir, "route.sor");
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        QVERIFY(dlg.OpenTraceFile(path, dir.Folder()));
        dlg.RunCommand(IdVerticalExpandButton);  // vz 1, so a stray S would show
        dlg.show();
        // Shortcuts fire in the active window, so being shown is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));

        QAction* action = MenuAction(dlg, id);
        QVERIFY(action->shortcuts().contains(key));
        // The handlers open modal dialogs; here only the routing of the key is under test.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        // Must come after the disconnect, which removes every receiver of the signal and would
        // silence the spy too.
        QSignalSpy triggered(action, &QAction::triggered);
        const ViewState before = dlg.View();
        // key[0] is the first key combination of the sequence, so the rows of the table must hold
        // single-combination shortcuts.
        QTest::keyClick(&dlg, Qt::Key(key[0].key()), key[0].keyboardModifiers());
        QCOMPARE(triggered.count(), 1);
        // A key that also reached the view would show here: S would take the zoom from 1 back to
        // 0, and P would change the active mark.
        QCOMPARE(dlg.View().m_nVerticalZoom, before.m_nVerticalZoom);
        QCOMPARE(dlg.View().m_nActiveMark, before.m_nActiveMark);
        QVERIFY(sink.m_Messages.empty());
    }

    // Here the Exit handler stays connected, so the key is followed through to its effect. The
    // closed window is hidden but the object is still alive, so its visibility can be read.
    void ctrlQClosesTheWindow()
    {
        CVelkrinDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QTest::keyClick(&dlg, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!dlg.isVisible());
    }

    // Opens twelve files against a limit of ten, then reopens one, opens one from the menu and
    // asks for one that has been deleted. The list and its menu are checked separately, since both
    // must follow each change.
    void recentFilesKeepTheLastTenNewestFirst()
    {
        test::TempDir dir;
        std::vector<std::string> paths;
        for (int i = 0; i < 12; ++i)
            paths.push_back(CopySample(dir, "trace" + std::to_string(i) + ".sor"));
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        QVERIFY(!dlg.findChild<QMenu*>(QStringLiteral("recentFiles"))->isEnabled());
        for (const std::string& p : paths)
            QVERIFY(dlg.OpenTraceFile(p, dir.Folder()));
        // Opening one again moves it to the top instead of listing it twice.
        QVERIFY(dlg.OpenTraceFile(paths[5], dir.Folder()));

        // After twelve opens the list runs from 11 down to 2, with 0 and 1 pushed out. Reopening 5
        // lifts it to the top and closes the gap between 6 and 4, so nothing else drops out.
        const QStringList expected{Q(paths[5]),
                                   Q(paths[11]),
                                   Q(paths[10]),
                                   Q(paths[9]),
                                   Q(paths[8]),
                                   Q(paths[7]),
                                   Q(paths[6]),
                                   Q(paths[4]),
                                   Q(paths[3]),
                                   Q(paths[2])};
        QCOMPARE(dlg.RecentFiles(), expected);
        QCOMPARE(RecentMenuPaths(dlg), expected);
        QVERIFY(dlg.findChild<QMenu*>(QStringLiteral("recentFiles"))->isEnabled());

        // An entry opens its file as "Open File" does, into the title and the file list.
        dlg.findChild<QMenu*>(QStringLiteral("recentFiles"))->actions()[3]->trigger();
        // The fourth entry, index 3, is trace9 in the order 5, 11, 10, 9.
        QCOMPARE(dlg.windowTitle(), QStringLiteral("trace9.sor – OTDR Analyse SoftWare"));
        QCOMPARE(dlg.RecentFiles().front(), Q(paths[9]));
        QVERIFY(sink.m_Messages.empty());

        // A file gone since leaves the list after its failure message.
        std::filesystem::remove(paths[8]);
        dlg.OpenRecentFile(Q(paths[8]));
        QVERIFY(!sink.m_Messages.empty());
        QCOMPARE(sink.m_Messages.back().text, std::string("Opening data file is failed！"));
        QVERIFY(!dlg.RecentFiles().contains(Q(paths[8])));
        QVERIFY(!RecentMenuPaths(dlg).contains(Q(paths[8])));
        // A failed open leaves the trace on show, and its title, as they were.
        QCOMPARE(dlg.windowTitle(), QStringLiteral("trace9.sor – OTDR Analyse SoftWare"));
    }

    // Geometry, length unit, recent files and dialog folders written by one run are read by
    // the next, through a settings file in a temporary folder.
    void settingsSurviveARestart()
    {
        test::TempDir dir;
        const std::string trace = CopySample(dir, "route.sor");
        const QString file = Q(dir.File("velkrin.conf"));
        QRect geometry;
        {
            // The inner scope ends the first run: the window goes first, then the settings object,
            // which writes pending changes to the file when destroyed, before the second run opens
            // it.
            QSettings settings(file, QSettings::IniFormat);
            CVelkrinDlg dlg(nullptr, &settings);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            dlg.setGeometry(40, 50, 1100, 760);
            QCoreApplication::processEvents();
            // Read back instead of reusing the numbers above, because the window system may adjust
            // the requested geometry.
            geometry = dlg.geometry();
            QVERIFY(dlg.OpenTraceFile(trace, dir.Folder()));
            // Set after the file is opened, so that loading the trace cannot replace it.
            dlg.Store().m_nLengthUnit = 2;  // as a file measured in miles leaves it
            WindowSettings::SetLastFolder(settings, QStringLiteral("open"), Q(dir.Path().string()));
            dlg.close();
        }
        QSettings settings(file, QSettings::IniFormat);
        CVelkrinDlg dlg(nullptr, &settings);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Just the size is compared; a window manager may shift the position.
        QCOMPARE(dlg.geometry().size(), geometry.size());
        QCOMPARE(dlg.Store().m_nLengthUnit, std::uint16_t(2));
        // The unit must reach the screen as well as the store: value 2 is shown as "mi".
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("value:Length Unit:"))->text(), QStringLiteral("mi"));
        QCOMPARE(dlg.RecentFiles(), QStringList{Q(trace)});
        QCOMPARE(RecentMenuPaths(dlg), QStringList{Q(trace)});
        QCOMPARE(WindowSettings::LastFolder(settings, QStringLiteral("open")), Q(dir.Path().string()));
    }

    // Each row is the whole content of a settings file that must do no more than leave the
    // defaults in place. An empty array means that no file is written.
    void brokenSettingsGiveTheDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        // The length is given because the bytes contain zeros; without it the array would end at
        // the first one, after two bytes.
        QTest::newRow("binary garbage") << QByteArray("\xff\xfe\x00\x01[[[\x80=\x81\n\x00", 12);
        QTest::newRow("values of the wrong kind") << QByteArray("[window]\n"
                                                                "geometry=not a geometry\n"
                                                                "lengthUnit=7\n"
                                                                "eventListHeight=tall\n"
                                                                "[folders]\n"
                                                                "open=/no/such/folder\n");
        QTest::newRow("negative unit, geometry bytes cut short")
            << QByteArray("[window]\ngeometry=@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3)\nlengthUnit=-1\n"
                          "eventListHeight=-40\n");
        QTest::newRow("an event table taller than any screen") << QByteArray("[window]\neventListHeight=99999999\n");
    }

    // A window built without settings gives the expected size and position, so no default geometry
    // is written down here. Neither window is shown, so both report what their constructors set.
    void brokenSettingsGiveTheDefaults()
    {
        QFETCH(QByteArray, content);
        test::TempDir dir;
        const QString file = Q(dir.File("velkrin.conf"));
        if (!content.isEmpty())
            QVERIFY(test::WriteFileBytes(file.toStdString(), content.toStdString()));
        CVelkrinDlg plain;
        QSettings settings(file, QSettings::IniFormat);
        CVelkrinDlg dlg(nullptr, &settings);
        QCOMPARE(dlg.size(), plain.size());
        QCOMPARE(dlg.pos(), plain.pos());
        QCOMPARE(dlg.Store().m_nLengthUnit, std::uint16_t(0));
        QCOMPARE(dlg.EventListHeight(), DefaultEventListHeight);
        QVERIFY(dlg.RecentFiles().isEmpty());
        // One row stores a folder that does not exist; it must read back as empty and not as the
        // stored text.
        for (const char* name : {"open", "save", "add", "batprint", "conversion"})
            QVERIFY(WindowSettings::LastFolder(settings, QString::fromLatin1(name)).isEmpty());
    }

    // The wheel steps through the zoom levels of D and A, keeping the sample under the pointer
    // where it is; Shift+wheel steps as W and S do.
    void wheelZoomsAroundThePointer()
    {
        OpenWindow w;
        const int c = 300;
        {
            // A copy of the view takes the key's command, and the wheel must bring the window to
            // the same values. That ties the wheel to the keys without fixed numbers.
            ViewState expected = w.dlg.View();
            RecordingMessageSink none;
            QVERIFY(ExpandVertically(expected, w.dlg.Store(), none));
            Wheel(w.plot, w.AtColumn(c), 1, Qt::ShiftModifier);
            QCOMPARE(w.dlg.View().m_nVerticalZoom, 1);
            QCOMPARE(w.dlg.View().m_nLevelOffset, expected.m_nLevelOffset);
            // Shift+wheel must leave the horizontal scale alone.
            QCOMPARE(w.dlg.View().m_nSamplesPerColumn, expected.m_nSamplesPerColumn);
            Wheel(w.plot, w.AtColumn(c), -1, Qt::ShiftModifier);
            QCOMPARE(w.dlg.View().m_nVerticalZoom, 0);
        }
        // Three steps in, then one out, so the step out starts from a view that has room to widen.
        for (int notches : {1, 1, 1, -1}) {
            ViewState expected = w.dlg.View();
            RecordingMessageSink none;
            if (notches > 0)
                ExpandHorizontally(expected, w.dlg.Store(), none);
            else
                CompressHorizontally(expected, w.dlg.Store(), none);
            // Noted before the wheel turns. For example, with start 0 and 64 samples per column,
            // column 300 shows sample 19200; at 32 per column the start must move to 9600 to keep
            // it there.
            const std::int64_t under = SampleAtColumn(w.dlg.View(), c);
            Wheel(w.plot, w.AtColumn(c), notches);
            const ViewState& v = w.dlg.View();
            QCOMPARE(v.m_nSamplesPerColumn, expected.m_nSamplesPerColumn);
            // Less than one column of drift is allowed for rounding. A start held at 0 is accepted
            // too, since the view cannot move further left to keep the sample in place.
            QVERIFY2(std::abs(SampleAtColumn(v, c) - under) < v.m_nSamplesPerColumn || v.m_nStartSample == 0,
                     qPrintable(QStringLiteral("%1 vs %2").arg(SampleAtColumn(v, c)).arg(under)));
            // Marks stay on their samples and get new columns. The division truncates toward zero
            // and may go negative: sample 5000 with start 9600 and 32 per column gives column
            // -143, left of the view.
            for (int m = 0; m < 2; ++m)
                QCOMPARE(v.m_nMarkColumn[m],
                         std::int32_t((std::int64_t(v.m_nMarkSample[m]) - v.m_nStartSample) / v.m_nSamplesPerColumn));
        }
        QVERIFY(w.dlg.View().m_nSamplesPerColumn < w.dlg.View().m_nFullSamplesPerColumn);

        QVERIFY(w.sink.m_Messages.empty());
    }

    // Both gestures must give the same pan, so one test body runs for each. Buttons and modifiers
    // travel as plain ints and are cast back at the event.
    void dragsPanAcrossAndInWholeDecibels_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("middle button") << int(Qt::MiddleButton) << int(Qt::NoModifier);
        QTest::newRow("Ctrl with the left") << int(Qt::LeftButton) << int(Qt::ControlModifier);
    }

    void dragsPanAcrossAndInWholeDecibels()
    {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        OpenWindow w;
        // Zooms in first, so that part of the trace lies outside the view for the drag to reach.
        for (int i = 0; i < 3; ++i)
            Wheel(w.plot, w.AtColumn(100), 1);
        // A copy, since the drag changes the window's own state.
        const ViewState before = w.dlg.View();
        const auto marks = before.m_nMarkSample;
        const int s = before.m_nSamplesPerColumn;
        // The level range spans 50 dB of height. A height of 510 pixels gives 10.2 pixels per dB,
        // so two dB need 20.4 pixels; rounding up to 21 keeps the drag from falling short of the
        // second whole decibel.
        const double pixelsPerDb = LevelRangeHeight(before) / 50.0;
        const QPoint from = w.AtColumn(400);
        const QPoint to = from + QPoint(-60, -int(std::ceil(2 * pixelsPerDb)));
        QTest::mousePress(w.plot, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), from);
        QTest::mouseMove(w.plot, to);
        QTest::mouseRelease(w.plot, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), to);
        const ViewState& v = w.dlg.View();
        // Dragging 60 pixels to the left brings in 60 columns from the right, so at 8 samples per
        // column the start grows by 480.
        QCOMPARE(v.m_nStartSample, before.m_nStartSample + 60 * s);
        QCOMPARE(v.m_nSamplesPerColumn, s);
        // Dragging up two dB is Move Up twice.
        QCOMPARE(v.m_nLevelOffset, before.m_nLevelOffset - 2000);
        // Panning moves the view and not the marks: their samples stay, and just their columns are
        // worked out again.
        QCOMPARE(v.m_nMarkSample, marks);
        QCOMPARE(v.m_nMarkColumn[0], std::int32_t((std::int64_t(marks[0]) - v.m_nStartSample) / s));
    }

    // A right-button band from column 100 to 300 shows at least those columns' samples, starting
    // at the first, at a zoom step the keys have; its levels fill the height at a vertical step.
    void rubberBandZoomsIntoTheBand()
    {
        OpenWindow w;
        const ViewState before = w.dlg.View();
        // Both ends are taken as samples before the drag, because the same columns show other
        // samples afterwards.
        const std::int64_t first = SampleAtColumn(before, 100);
        const std::int64_t last = SampleAtColumn(before, 300);
        // The band runs from 40 pixels above the middle to 40 below, so it has height as well as
        // width and must zoom both ways.
        const QPoint from = w.AtColumn(100) - QPoint(0, 40);
        const QPoint to = w.AtColumn(300) + QPoint(0, 40);
        QTest::mousePress(w.plot, Qt::RightButton, Qt::NoModifier, from);
        QTest::mouseMove(w.plot, to);
        QTest::mouseRelease(w.plot, Qt::RightButton, Qt::NoModifier, to);
        const ViewState& v = w.dlg.View();
        const int s = v.m_nSamplesPerColumn;
        QVERIFY(s < before.m_nSamplesPerColumn);
        // The first test is true for powers of two; the full view's step need not be one, so it is
        // allowed by name.
        QVERIFY((s & (s - 1)) == 0 || s == v.m_nFullSamplesPerColumn);
        QCOMPARE(v.m_nStartSample, std::int32_t(first));
        QVERIFY(SampleAtColumn(v, v.m_nColumnCount - 1) >= last);
        // The step must be the finest that still holds the band. With 1000 columns and a band of
        // 12800 samples, 16 per column shows 16000, while 8 would show just 8000. At a step of 1
        // there is nothing finer to rule out.
        QVERIFY(s == 1 || std::int64_t(s / 2) * v.m_nColumnCount < last - first);
        QVERIFY(v.m_nVerticalZoom > 0);
        // The right-button drag must not be taken for placing a mark.
        QCOMPARE(v.m_nMarkSample, before.m_nMarkSample);
        // A plain left click still places the active mark.
        QTest::mouseClick(w.plot, Qt::LeftButton, Qt::NoModifier, w.AtColumn(200));
        // The mark's column is counted in the zoomed view, so it equals the clicked column
        // whatever the new scale is.
        QCOMPARE(w.dlg.View().m_nMarkColumn[w.dlg.View().m_nActiveMark], 200);
    }
};

// QTEST_MAIN creates the QApplication before the test object, which the windows built in the tests
// rely on.
QTEST_MAIN(DesktopHabitsTest)
#include "DesktopHabitsTest.moc"
