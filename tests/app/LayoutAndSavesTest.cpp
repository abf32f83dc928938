// The main window's layout at its extremes, the splitter above the event table, the questions
// before a save replaces files or an open throws an analysis away, and analysing every wave.
#include "app/CBatPrint.h"
#include "app/CSorFormatConversion.h"
#include "app/CVelkrinDlg.h"
#include "app/WindowSettings.h"
#include "platform/MessageSink.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "view/MainWindowLayout.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>

using namespace otdr;

namespace {

const char* const Jdsu1550 = "moosler__JDSU_MTS6000_1550_G.sor";
const char* const Jdsu1310 = "moosler__JDSU_MTS6000_1310_G.sor";
const char* const OneWave = "diolan12__yokogawa.sor";

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string CopySample(const test::TempDir& dir, const std::string& sample, const std::string& as)
{
    const std::string target = dir.File(as);
    std::filesystem::copy_file(test::SorSamplePath(sample), target);
    return target;
}

// Two waves of one measurement, as the instrument names its sibling files.
std::string CopyRoute(const test::TempDir& dir, const std::string& stem = "route")
{
    CopySample(dir, Jdsu1310, stem + "-1310.sor");
    return CopySample(dir, Jdsu1550, stem + "-1550.sor");
}

QString ValueText(CVelkrinDlg& dlg, const char* label)
{
    auto* value = dlg.findChild<QLabel*>(QStringLiteral("value:") + QString::fromUtf8(label));
    return value != nullptr ? value->text() : QStringLiteral("<missing>");
}

QString NameOf(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return QStringLiteral("label \"%1\"").arg(label->text());
    if (const auto* group = qobject_cast<const QGroupBox*>(w))
        return QStringLiteral("group \"%1\"").arg(group->title());
    return QString::fromLatin1(w->metaObject()->className());
}

// The strip holds the buttons and each group box its labels: those may lie wholly inside them.
bool IsContainer(const QWidget* w)
{
    return qobject_cast<const QGroupBox*>(w) != nullptr || w->objectName() == QStringLiteral("toolbarStrip");
}

// Every pair of shown controls of the client area that overlap, other than a control wholly
// inside a container; and every text that its control cuts off.
QStringList LayoutFaults(CVelkrinDlg& dlg)
{
    QWidget* client = dlg.centralWidget();
    QList<QWidget*> shown;
    for (QObject* o : client->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w != nullptr && w->isVisibleTo(client) && !w->isWindow())
            shown << w;
    }
    QStringList faults;
    for (int i = 0; i < shown.size(); ++i) {
        const QRect a = shown[i]->geometry();
        if (!client->rect().contains(a))
            faults << NameOf(shown[i]) + QStringLiteral(" leaves the window");
        for (int j = i + 1; j < shown.size(); ++j) {
            const QRect b = shown[j]->geometry();
            if (!a.intersects(b))
                continue;
            if ((IsContainer(shown[i]) && !IsContainer(shown[j]) && a.contains(b))
                || (IsContainer(shown[j]) && !IsContainer(shown[i]) && b.contains(a)))
                continue;
            faults << NameOf(shown[i]) + QStringLiteral(" overlaps ") + NameOf(shown[j]);
        }
        const QFontMetrics fm(shown[i]->font());
        if (const auto* label = qobject_cast<const QLabel*>(shown[i]); label != nullptr && !label->text().isEmpty()) {
            if (fm.horizontalAdvance(label->text()) > label->contentsRect().width()
                || fm.height() > label->contentsRect().height())
                faults << NameOf(label) + QStringLiteral(" cuts off \"%1\"").arg(label->text());
        }
        if (const auto* group = qobject_cast<const QGroupBox*>(shown[i])) {
            if (fm.horizontalAdvance(group->title()) + 20 > group->width())
                faults << NameOf(group) + QStringLiteral(" cuts off its title");
        }
        if (const auto* button = qobject_cast<const QPushButton*>(shown[i])) {
            const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            if (fm.horizontalAdvance(button->text()) + 2 * margin > button->width())
                faults << NameOf(button) + QStringLiteral(" cuts off \"%1\"").arg(button->text());
        }
        if (const auto* table = qobject_cast<const QTableWidget*>(shown[i])) {
            const QHeaderView* header = table->horizontalHeader();
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const QFontMetrics hfm(header->font());
            for (int c = 0; c < table->columnCount(); ++c) {
                const QString title = table->horizontalHeaderItem(c)->text();
                if (hfm.horizontalAdvance(title) + 2 * margin > header->sectionSize(c))
                    faults << NameOf(table) + QStringLiteral(" cuts off the title \"%1\"").arg(title);
            }
        }
    }
    return faults;
}

// A left-button drag on w from its middle by dy pixels, as the pointer would make it. The band
// follows the pointer, so the screen positions are taken before it moves.
void DragVertically(QWidget* w, int dy)
{
    const QPoint from = w->rect().center();
    const QPoint to = from + QPoint(0, dy);
    const QPoint globalFrom = w->mapToGlobal(from);
    const QPoint globalTo = globalFrom + QPoint(0, dy);
    QMouseEvent press(QEvent::MouseButtonPress, from, globalFrom, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent move(QEvent::MouseMove, to, globalTo, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, globalTo, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    QCoreApplication::processEvents();
}

// Keys go where the user's keys go: to the widget with the focus, else to the window.
void PressKey(CVelkrinDlg& dlg, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : &dlg, key, modifiers);
}

}  // namespace

class LayoutAndSavesTest : public QObject
{
    Q_OBJECT

private slots:

    // ---- Layout -----------------------------------------------------------------------------

    void nothingOverlapsOrIsCutOff_data()
    {
        QTest::addColumn<QSize>("windowSize");
        // Asking for less than the minimum gives the minimum.
        QTest::newRow("minimum") << QSize(300, 200);
        QTest::newRow("800x560") << QSize(800, 560);
        QTest::newRow("opening size") << QSize(CVelkrinDlg::InitialWidth, CVelkrinDlg::InitialHeight);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }

    void nothingOverlapsOrIsCutOff()
    {
        QFETCH(QSize, windowSize);
        test::TempDir dir;
        const std::string path = CopyRoute(dir);
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // With a trace open every panel shows a value as long as a trace gives it.
        QVERIFY(dlg.OpenTraceFile(path, dir.Folder()));
        dlg.resize(windowSize);
        QCoreApplication::processEvents();
        const QSize client = dlg.centralWidget()->size();
        QVERIFY2(client.width() >= MinClientWidth && client.height() >= MinClientHeight,
                 qPrintable(QStringLiteral("%1x%2").arg(client.width()).arg(client.height())));
        if (windowSize.width() < MinClientWidth)
            QCOMPARE(client, QSize(MinClientWidth, MinClientHeight));
        QVERIFY(dlg.findChild<QWidget*>(QStringLiteral("plotArea"))->isVisible());
        // The plot draws its curves: a plot too narrow for them says so in a message.
        QTest::qWait(50);
        QVERIFY2(sink.m_Messages.empty(), sink.m_Messages.empty() ? "" : sink.m_Messages.front().text.c_str());
        const QStringList faults = LayoutFaults(dlg);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    void theSplitterMovesAndIsRemembered()
    {
        test::TempDir dir;
        const QString file = Q(dir.File("velkrin.conf"));
        int movedHeight = 0;
        {
            QSettings settings(file, QSettings::IniFormat);
            CVelkrinDlg dlg(nullptr, &settings);
            dlg.resize(1100, 800);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QCoreApplication::processEvents();
            auto* eventList = dlg.findChild<QTableWidget*>(QStringLiteral("eventList"));
            auto* plot = dlg.findChild<QWidget*>(QStringLiteral("plotArea"));
            auto* splitter = dlg.findChild<QWidget*>(QStringLiteral("splitter"));
            QVERIFY(splitter != nullptr && splitter->isVisible());
            const QRect listBefore = eventList->geometry();
            const QRect plotBefore = plot->geometry();
            const int viewHeightBefore = dlg.View().m_nPlotHeight;
            QCOMPARE(listBefore.height(), DefaultEventListHeight);

            // Up by 120: the table gains what the plot loses, and its bottom stays put.
            DragVertically(splitter, -120);
            QCOMPARE(eventList->height(), listBefore.height() + 120);
            QCOMPARE(eventList->geometry().bottom(), listBefore.bottom());
            QCOMPARE(plot->height(), plotBefore.height() - 120);
            // The plot's drawing follows its widget.
            QCOMPARE(dlg.View().m_nPlotHeight, viewHeightBefore - 120);
            QVERIFY2(LayoutFaults(dlg).isEmpty(), qPrintable(LayoutFaults(dlg).join(QStringLiteral("; "))));
            movedHeight = eventList->height();
            QCOMPARE(dlg.EventListHeight(), movedHeight);

            // Far down: the table keeps its header and a few rows.
            DragVertically(splitter, 2000);
            QCOMPARE(eventList->height(), MinEventListHeight);
            // Far up: the part above keeps the room the minimum window gives it.
            DragVertically(splitter, -2000);
            QCOMPARE(eventList->height(), dlg.centralWidget()->height() - MinClientHeight + DefaultEventListHeight);
            QVERIFY2(LayoutFaults(dlg).isEmpty(), qPrintable(LayoutFaults(dlg).join(QStringLiteral("; "))));

            DragVertically(splitter, 2000);
            DragVertically(splitter, -(movedHeight - MinEventListHeight));
            QCOMPARE(eventList->height(), movedHeight);
            dlg.close();
        }
        QSettings settings(file, QSettings::IniFormat);
        QCOMPARE(WindowSettings::EventListHeight(settings), movedHeight);
        CVelkrinDlg dlg(nullptr, &settings);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCoreApplication::processEvents();
        QCOMPARE(dlg.findChild<QTableWidget*>(QStringLiteral("eventList"))->height(), movedHeight);
    }

    // ---- Saves ------------------------------------------------------------------------------

    void theSaveDialogSuggestsTheOpenFile()
    {
        test::TempDir dir;
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        QVERIFY(dlg.SaveSuggestion().isEmpty());
        QVERIFY(dlg.OpenTraceFile(CopySample(dir, OneWave, "yokogawa.sor"), dir.Folder()));
        QCOMPARE(dlg.SaveSuggestion(), Q(dir.File("yokogawa.sor")));

        // Two waves: the name their siblings share, so that the save writes them again.
        QVERIFY(dlg.OpenTraceFile(CopyRoute(dir), dir.Folder()));
        QCOMPARE(dlg.SaveSuggestion(), Q(dir.File("route.sor")));

        // "Save File" hands the suggestion to the dialog and saves where the dialog says.
        QString offered;
        dlg.SetSavePathChooser([&](const QString& suggestion) {
            offered = suggestion;
            return Q(dir.File("copy.sor"));
        });
        QVERIFY(dlg.RunCommand(IdSaveFile));
        QCOMPARE(offered, Q(dir.File("route.sor")));
        QVERIFY(std::filesystem::exists(dir.File("copy-1310.sor")));
        QVERIFY(std::filesystem::exists(dir.File("copy-1550.sor")));
        QVERIFY(sink.m_Questions.empty());
        // The window now shows the file the displayed wave was saved to, and suggests it next.
        QCOMPARE(ValueText(dlg, "File Name:"), QStringLiteral("copy-1550.sor"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("copy-1550.sor – OTDR Analyse SoftWare"));
        QCOMPARE(dlg.SaveSuggestion(), Q(dir.File("copy.sor")));
        QVERIFY(sink.m_Messages.empty());
    }

    void aSaveOverExistingFilesAsksOnce_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("No") << Answer::No;
        QTest::newRow("Yes") << Answer::Yes;
    }

    void aSaveOverExistingFilesAsksOnce()
    {
        QFETCH(Answer, answer);
        test::TempDir dir;
        const std::string path = CopyRoute(dir);
        const std::string before1310 = test::ReadFileBytes(dir.File("route-1310.sor"));
        const std::string before1550 = test::ReadFileBytes(dir.File("route-1550.sor"));
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        QVERIFY(dlg.OpenTraceFile(path, dir.Folder()));
        dlg.RunCommand(IdAnalyse);
        QVERIFY(dlg.Modified());

        sink.m_Answers = {answer};
        QCOMPARE(dlg.SaveAs(dir.File("route.sor")), answer == Answer::Yes);
        QCOMPARE(sink.m_Questions.size(), std::size_t{1});
        const QString question = Q(sink.m_Questions.front());
        QVERIFY2(question.contains(QStringLiteral("route-1310.sor"))
                     && question.contains(QStringLiteral("route-1550.sor")),
                 qPrintable(question));
        QVERIFY(!std::filesystem::exists(dir.File("route.sor")));
        if (answer == Answer::No) {
            QCOMPARE(test::ReadFileBytes(dir.File("route-1310.sor")), before1310);
            QCOMPARE(test::ReadFileBytes(dir.File("route-1550.sor")), before1550);
            QVERIFY(dlg.Modified());
        } else {
            QVERIFY(test::ReadFileBytes(dir.File("route-1310.sor")) != before1310);
            QVERIFY(test::ReadFileBytes(dir.File("route-1550.sor")) != before1550);
            QVERIFY(!dlg.Modified());
        }
        // Only the existing files are named: one of two present gives a question about one.
        std::filesystem::remove(dir.File("route-1310.sor"));
        sink.m_Questions.clear();
        sink.m_Answers = {Answer::No};
        QVERIFY(!dlg.SaveAs(dir.File("route.sor")));
        QCOMPARE(sink.m_Questions.size(), std::size_t{1});
        QVERIFY(!Q(sink.m_Questions.front()).contains(QStringLiteral("route-1310.sor")));
        QVERIFY(!std::filesystem::exists(dir.File("route-1310.sor")));
        QVERIFY(sink.m_Messages.empty());
    }

    // ---- Unsaved analysis ----------------------------------------------------------------------

    void anUnsavedAnalysisAsksBeforeAnotherOpen_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Cancel keeps the analysis") << Answer::Cancel << false;
        QTest::newRow("Discard opens") << Answer::Discard << true;
        QTest::newRow("Save saves, then opens") << Answer::Save << true;
    }

    void anUnsavedAnalysisAsksBeforeAnotherOpen()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, opens);
        test::TempDir dir;
        const std::string route = CopyRoute(dir);
        const std::string other = CopySample(dir, OneWave, "other.sor");
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        dlg.SetSavePathChooser([&](const QString&) { return Q(dir.File("kept.sor")); });
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.AddFilesToList({Q(route), Q(other)});

        // Opening, and opening another file, asks nothing while nothing is changed.
        dlg.OnFileListClick(0);
        dlg.OnFileListClick(1);
        dlg.OnFileListClick(0);
        QVERIFY(sink.m_Questions.empty());
        QVERIFY(!dlg.Modified());

        PressKey(dlg, Qt::Key_K);
        QVERIFY(dlg.Modified());
        const std::uint16_t events = dlg.Store().m_nEventCount[0];
        sink.m_Answers = {answer};
        dlg.OnFileListClick(1);
        QCOMPARE(sink.m_Questions.size(), std::size_t{1});
        QVERIFY2(Q(sink.m_Questions.front()).contains(QStringLiteral("route-1550.sor")),
                 qPrintable(Q(sink.m_Questions.front())));
        QCOMPARE(dlg.windowTitle().startsWith(QStringLiteral("other.sor")), opens);
        QCOMPARE(dlg.Modified(), !opens);
        if (!opens)
            QCOMPARE(dlg.Store().m_nEventCount[0], events);
        QCOMPARE(std::filesystem::exists(dir.File("kept-1550.sor")), answer == Answer::Save);
        QVERIFY(sink.m_Messages.empty());
    }

    void everyWayToReplaceTheTraceAsks()
    {
        test::TempDir dir;
        const std::string route = CopyRoute(dir);
        const std::string other = CopySample(dir, OneWave, "other.sor");
        RecordingMessageSink sink;
        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.OpenTraceFile(route, dir.Folder()));
        dlg.RunCommand(IdAnalyse);
        // Each is cancelled: the analysed trace stays, and each asked once.
        dlg.OnDropFiles({Q(other)});
        dlg.OpenRecentFile(Q(other));
        dlg.RunCommand(IdExit);
        QCOMPARE(sink.m_Questions.size(), std::size_t{3});
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.windowTitle().startsWith(QStringLiteral("route-1550.sor")));
        // The dropped file joined the list all the same.
        QCOMPARE(dlg.Files().Count(), 1);

        // Discard lets Exit close the window.
        sink.m_Answers = {Answer::Discard};
        dlg.RunCommand(IdExit);
        QCOMPARE(sink.m_Questions.size(), std::size_t{4});
        QVERIFY(!dlg.isVisible());
    }

    // ---- Analyse every wave --------------------------------------------------------------------

    void analyseAllWavesAnalysesEveryWave()
    {
        test::TempDir dir;
        const std::string path = CopyRoute(dir);
        RecordingMessageSink sink;

        // What K gives for each wave on its own.
        std::array<std::uint16_t, 2> alone{};
        std::array<std::int32_t, 2> lastEvent{};
        {
            CVelkrinDlg dlg;
            dlg.SetMessageSink(&sink);
            QVERIFY(dlg.OpenTraceFile(path, dir.Folder()));
            for (int w = 0; w < 2; ++w) {
                dlg.RunCommand(IdAnalyse);
                alone[w] = dlg.Store().m_nEventCount[w];
                lastEvent[w] = dlg.Store().m_nEventIndex[w][alone[w] - 1];
                dlg.RunCommand(IdChangeWave);
            }
        }

        CVelkrinDlg dlg;
        dlg.SetMessageSink(&sink);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* action = dlg.findChild<QAction*>(QStringLiteral("menu%1").arg(IdAnalyseAllWaves));
        QVERIFY(action != nullptr);
        QCOMPARE(action->text(), QStringLiteral("Analyse All Waves"));
        QCOMPARE(action->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_K));
        QVERIFY(!action->isEnabled());
        QVERIFY(dlg.OpenTraceFile(path, dir.Folder()));
        QVERIFY(action->isEnabled());
        // The tables the files brought, cut short, so that only an analysis refills them.
        dlg.Store().m_nEventCount[0] = 1;
        dlg.Store().m_nEventCount[1] = 1;

        // K analyses the displayed wave alone.
        PressKey(dlg, Qt::Key_K);
        QCOMPARE(dlg.Store().m_nEventCount[0], alone[0]);
        QCOMPARE(int(dlg.Store().m_nEventCount[1]), 1);
        QCOMPARE(dlg.statusBar()->currentMessage(), QStringLiteral("Analysed 1550 nm"));

        dlg.Store().m_nEventCount[0] = 1;
        PressKey(dlg, Qt::Key_K, Qt::ShiftModifier);
        QCOMPARE(int(dlg.Store().m_nCurWave), 0);
        QCOMPARE(ValueText(dlg, "Wave:"), QStringLiteral("1550 nm"));
        for (int w = 0; w < 2; ++w) {
            QCOMPARE(dlg.Store().m_nEventCount[w], alone[w]);
            QCOMPARE(dlg.Store().m_nEventIndex[w][alone[w] - 1], lastEvent[w]);
        }
        QCOMPARE(dlg.findChild<QTableWidget*>(QStringLiteral("eventList"))->rowCount(), 2 * alone[0] - 1);
        QCOMPARE(dlg.statusBar()->currentMessage(), QStringLiteral("Analysed 1550 nm, 1310 nm"));
        QVERIFY(dlg.Modified());
        QVERIFY(sink.m_Messages.empty());
    }

    // ---- Batch dialogs -----------------------------------------------------------------------

    void batchDialogsStartInTheirLastFolder_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("batch print") << int(IdBatPrint);
        QTest::newRow("format conversion") << int(IdSorConversion);
    }

    void batchDialogsStartInTheirLastFolder()
    {
        QFETCH(int, command);
        test::TempDir dir;
        std::filesystem::create_directories(dir.File("first"));
        const QString first = Q(dir.File("first"));
        const QString file = Q(dir.File("velkrin.conf"));
        QString seen;
        // Runs the command; while its dialog is up, notes its folder and moves it to folder.
        auto run = [&](CVelkrinDlg& dlg, const QString& folder) {
            QTimer::singleShot(0, &dlg, [&seen, folder] {
                auto* dialog = qobject_cast<CBatchFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog != nullptr);
                seen = dialog->Folder();
                if (!folder.isEmpty())
                    dialog->SetFolder(folder);
                dialog->reject();
            });
            QVERIFY(dlg.RunCommand(command));
        };
        {
            QSettings settings(file, QSettings::IniFormat);
            CVelkrinDlg dlg(nullptr, &settings);
            run(dlg, first);
            QCOMPARE(seen, QDir::homePath());
            run(dlg, QString());
            QCOMPARE(seen, first);
        }
        // A later run of the program starts there too; the other batch dialog keeps its own.
        QSettings settings(file, QSettings::IniFormat);
        CVelkrinDlg dlg(nullptr, &settings);
        run(dlg, QString());
        QCOMPARE(seen, first);
        const int other = command == IdBatPrint ? IdSorConversion : IdBatPrint;
        QTimer::singleShot(0, &dlg, [&seen] {
            auto* dialog = qobject_cast<CBatchFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            seen = dialog->Folder();
            dialog->reject();
        });
        QVERIFY(dlg.RunCommand(other));
        QCOMPARE(seen, QDir::homePath());
    }
};

QTEST_MAIN(LayoutAndSavesTest)
#include "LayoutAndSavesTest.moc"
