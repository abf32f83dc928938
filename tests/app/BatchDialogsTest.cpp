/*
 * Drives the batch print dialog, the SOR conversion dialog and the main window's entries for both
 * as real widgets, through clicks, keys and the dialogs' own methods. Each test builds its input
 * in a temporary folder, points a dialog at it, moves files from the folder list to the chosen
 * list, runs the action and compares list cells, status text, the shared print list or the files
 * written. Modal windows block their caller, so a zero timer is queued first and closes them from
 * inside their own event loop. Conversions go on after the call that starts them and are awaited
 * through a signal spy.
 */
#include "app/CBatPrint.h"
#include "app/CPreParent.h"
#include "app/CSorFormatConversion.h"
#include "app/CVelkrinDlg.h"
#include "app/CommandIds.h"
#include "app/ReportPrinting.h"
#include "controls/CQuickList.h"
#include "convert/SorConversion.h"
#include "platform/MessageSink.h"
#include "report/PrintList.h"
#include "report/ReportJob.h"
#include "sor/CSorFileRW.h"
#include "store/WaveStore.h"
#include "support/DeviceFiles.h"
#include "support/Samples.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPrinter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

using namespace otdr;
namespace fs = std::filesystem;

namespace {

// The old selection is dropped first, then the rows are added one by one: Select without a clear
// flag keeps the rows picked before, and Rows widens each pick from column 0 to the full row.
void SelectRows(CQuickList* list, std::initializer_list<int> rows)
{
    list->clearSelection();
    for (int r : rows)
        list->selectionModel()->select(list->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// visualRect answers in viewport coordinates, so the click must go to the viewport and not to the
// list widget, whose origin differs by the frame and header.
void ClickRow(CQuickList* list, int row)
{
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

// Reads the text through the model, so a row scrolled out of sight can be checked too.
QString Cell(CQuickList* list, int row, int column)
{
    return list->model()->index(row, column).data().toString();
}

QStringList Column(CQuickList* list, int column)
{
    QStringList texts;
    for (int r = 0; r < list->ItemCount(); ++r)
        texts << Cell(list, r, column);
    return texts;
}

// n copies of a SOR sample, f1.sor .. fn.sor, one of them in capitals.
void FillSorFolder(const test::TempDir& dir, int n)
{
    for (int i = 1; i <= n; ++i) {
        const std::string name = i == 2 ? "F2.SOR" : "f" + std::to_string(i) + ".sor";
        fs::copy_file(test::SorSamplePath("moosler__JDSU_MTS6000_1310_G.sor"), dir.File(name));
    }
}

// Returns void because QVERIFY leaves the function with a plain return when it fails.
void WriteOtdr(const std::string& path, const test::OtdrDesc& desc)
{
    QVERIFY(test::WriteFileBytes(path, test::BuildOtdrText(desc)));
}

// Directory iteration has no defined order, so the names are sorted to make results repeatable.
// Dot files are included, which lets a caller notice stray leftovers.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

class BatchDialogsTest : public QObject
{
    Q_OBJECT

private slots:

    // Qt Test calls this before each test function. A runner set by an earlier test captures that
    // test's locals by reference, so it must be gone before the next test can print.
    void init() { SetPrintDialogRunner({}); }

    // Follows twelve files through add, select all, delete and double click. In byte order
    // capitals come first, so the folder rows are F2.SOR, f1.sor, f10.sor, f11.sor, f12.sor,
    // f3.sor, f4.sor, f5.sor and so on; rows 1, 4 and 7 are therefore f1, f12 and f5.
    void printListIsBuiltFromTheFolderLists()
    {
        test::TempDir dir;
        FillSorFolder(dir, 12);
        fs::copy_file(dir.File("f1.sor"), dir.File(".f0.sor"));
        WaveStore store;
        RecordingMessageSink sink;
        CBatPrint dialog(store, sink);
        dialog.show();
        dialog.SetFolder(QString::fromStdString(dir.File("")));
        CQuickList* folder = dialog.FolderList();
        CQuickList* chosen = dialog.ChosenList();
        // Capitals listed, the dot-entry not; name order.
        QCOMPARE(folder->ItemCount(), 12);
        QCOMPARE(Cell(folder, 0, 1), QStringLiteral("F2.SOR"));
        // Row numbers are padded on the left, to six characters here and to four in the chosen
        // list.
        QCOMPARE(Cell(folder, 0, 0), QStringLiteral("     1"));
        QVERIFY(!Cell(folder, 0, 2).isEmpty());

        // The same selection twice, then Select All over three listed files.
        SelectRows(folder, {1, 4, 7});
        dialog.OnAdd();
        dialog.OnAdd();
        QCOMPARE(chosen->ItemCount(), 3);
        QCOMPARE(Cell(chosen, 2, 0), QStringLiteral("   3"));
        dialog.OnSelectAll();
        // The three files already chosen are not added again: 3 plus the 9 others makes 12, and
        // the three keep their places at the top.
        QCOMPARE(chosen->ItemCount(), 12);
        const QStringList names = Column(chosen, 1);
        QCOMPARE(names.mid(0, 4),
                 (QStringList{QStringLiteral("f1.sor"),
                              QStringLiteral("f12.sor"),
                              QStringLiteral("f5.sor"),
                              QStringLiteral("F2.SOR")}));

        // Rows 2 and 5 go, the others keep their order; a double click adds like "Add".
        SelectRows(chosen, {1, 4});
        dialog.OnDelete();
        QStringList expected = names;
        // The higher index goes first; removing row 1 before row 4 would shift the later rows up
        // and take out the wrong name.
        expected.removeAt(4);
        expected.removeAt(1);
        QCOMPARE(Column(chosen, 1), expected);
        // A real double click: press and release, then the double click.
        const QPoint row4 = folder->visualRect(folder->model()->index(4, 1)).center();
        QTest::mouseClick(folder->viewport(), Qt::LeftButton, {}, row4);
        QTest::mouseDClick(folder->viewport(), Qt::LeftButton, {}, row4);
        // Twelve less two deleted plus one added is 11. Folder row 4 is f12.sor, which was chosen
        // row 1 and has just been deleted, so it is no longer a duplicate and lands at the end, in
        // row 10.
        QCOMPARE(chosen->ItemCount(), 11);
        QCOMPARE(Cell(chosen, 10, 1), QStringLiteral("f12.sor"));

        // Enter in a list does not close the dialog.
        QTest::keyClick(chosen, Qt::Key_Return);
        // QDialog turns a Return that its child leaves unhandled into a click on the default
        // button, which could end the dialog.
        QVERIFY(dialog.isVisible());

        // A clicked ".SOR" file is previewed; Clear empties the list.
        ClickRow(folder, 0);
        QVERIFY(dialog.Preview().m_bLoaded);
        QCOMPARE(dialog.Preview().m_nWaveCount, 1);
        dialog.OnClear();
        QCOMPARE(chosen->ItemCount(), 0);
        // Adding the same selection twice must be silent as well, so the sink is checked after all
        // the steps.
        QVERIFY(sink.m_Messages.empty());
    }

    // Seven files at six a page need two page groups, one with six files and one with a single
    // file. The print list is reached through PrintList() and outlives the dialog, so the test
    // puts it into a known state before checking that nothing is written to it.
    void previewOfSevenFilesSixPerPageHasTwoPageGroups()
    {
        test::TempDir dir;
        FillSorFolder(dir, 7);
        WaveStore store;
        RecordingMessageSink sink;
        CBatPrint dialog(store, sink);
        dialog.show();
        QCOMPARE(dialog.Layout(), static_cast<int>(TwoWaves));

        // Nothing chosen: nothing happens, the print list is left as it was.
        PrintList().g_PrintFiles.RemoveAll();
        // OneWave differs from the dialog's own TwoWaves, so a layout written despite the empty
        // selection would show.
        PrintList().g_nPrintLayout = OneWave;
        dialog.OnPreview();
        dialog.OnPrint();
        QCOMPARE(PrintList().g_PrintFiles.GetSize(), 0);
        QCOMPARE(PrintList().g_nPrintLayout, static_cast<int>(OneWave));

        dialog.SetFolder(QString::fromStdString(dir.File("")));
        dialog.OnSelectAll();
        dialog.SetLayout(SixWaves);
        int groups = 0;
        int pages = 0;
        // Queued before OnPreview, which does not return while the preview is open. The timer
        // fires in the preview's event loop, and reject() there lets OnPreview return.
        QTimer::singleShot(0, [&] {
            auto* preview = qobject_cast<CPreParent*>(QApplication::activeModalWidget());
            QVERIFY(preview != nullptr);
            groups = GroupCount(preview->Navigation());
            // Holds 1 when the current page renders to a non-null image and 0 otherwise; it is not
            // a number of pages.
            pages = !preview->PageView()->RenderPage().isNull();
            preview->reject();
        });
        dialog.OnPreview();
        QCOMPARE(groups, 2);
        QCOMPARE(pages, 1);
        QCOMPARE(PrintList().g_PrintFiles.GetSize(), 7);
        QCOMPARE(PrintList().g_nPrintLayout, static_cast<int>(SixWaves));
        QCOMPARE(PrintList().g_PrintFiles[0].m_strFileName, std::string("F2.SOR"));

        // Print goes through the print dialog to the chosen printer.
        const QString pdf = QString::fromStdString(dir.File("batch.pdf"));
        int asked = 0;
        // Stands in for the print dialog: it sends the output to a PDF file, so no printer is
        // needed, and returns true as an accepted dialog would.
        SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        dialog.OnPrint();
        QCOMPARE(asked, 1);
        QVERIFY(fs::file_size(dir.File("batch.pdf")) > 1000);
        QVERIFY(sink.m_Messages.empty());
    }

    // Converts a good file, one with too many points and one with a shorter range, then holds the
    // dialog's output against a direct call of ConvertOtdrFiles on identical input.
    void conversionReportsCountsAndReasonsAndWritesReadableFiles()
    {
        test::TempDir dir;
        test::TempDir reference;
        test::OtdrDesc plain;
        plain.events = {{2000, 2, -45.0, 0.3, 0.2, 0.7}, {9000, 1, -20.0, 0.1, 0.2, 1.5}};
        test::OtdrDesc noisy;
        noisy.range = 5000;
        noisy.levels = std::vector<double>(19594, 25.0);
        test::OtdrDesc bad;
        bad.levels = std::vector<double>(20000, 25.0);  // 8000 m takes 16384 points only
        // Both folders get the same three inputs, so the two conversions can write the same output
        // names without overwriting each other.
        for (const std::string& folder : {dir.File(""), reference.File("")}) {
            WriteOtdr(folder + "/a.otdr", plain);
            WriteOtdr(folder + "/b.otdr", bad);
            WriteOtdr(folder + "/c.otdr", noisy);
        }
        WaveStore store;
        CSorFormatConversion dialog(store);
        dialog.show();
        dialog.SetFolder(QString::fromStdString(dir.File("")));
        QCOMPARE(dialog.FolderList()->ItemCount(), 3);
        QCOMPARE(Cell(dialog.FolderList(), 0, 2), QStringLiteral("2024.03.05  07:08:09"));

        // With nothing chosen the button only clears the status line.
        dialog.OnFormatConversion();
        QVERIFY(!dialog.IsRunning());
        QCOMPARE(dialog.StatusText(), QString());

        dialog.OnSelectAll();
        QSignalSpy finished(&dialog, &CSorFormatConversion::ConversionFinished);
        dialog.OnFormatConversion();
        // wait() sees just the signals that arrive after it starts, so a conversion that finished
        // earlier would time out; the count covers that case.
        QVERIFY(finished.wait(60000) || finished.count() == 1);
        QCOMPARE(dialog.StatusText(),
                 QStringLiteral("Sor Format Conversion : 3 / 3, sucessed num : 2, failed num : 1"));
        const QStringList failures = dialog.FailureTexts();
        QCOMPARE(failures.size(), 1);
        // The prefix "b.otdr: " is 8 characters long, so a length above 10 asks for a reason of at
        // least 3 characters.
        QVERIFY2(failures[0].startsWith(QStringLiteral("b.otdr: ")) && failures[0].size() > 10,
                 qPrintable(failures[0]));

        // The same files as the command-line conversion writes, and every one reads back.
        const ConversionProgress direct = ConvertOtdrFiles(
            {{reference.File(""), "a.otdr"}, {reference.File(""), "b.otdr"}, {reference.File(""), "c.otdr"}}, store);
        QCOMPARE(direct.m_nConverted, 2);
        QVERIFY(!fs::exists(dir.File("b.sor")));
        for (const char* name : {"a.sor", "c.sor"}) {
            // Equal byte for byte, so the output must not depend on the folder it is written to.
            QCOMPARE(test::ReadFileBytes(dir.File(name)), test::ReadFileBytes(reference.File(name)));
            CSorFileRW sor;
            QCOMPARE(sor.ReadFile(dir.File(name)), 0);
            // Also holds for c.otdr, which went in with 19594 levels.
            QCOMPARE(sor.m_FxdParams.m_nDataPointCount.at(0), 16384u);
        }
        CSorFileRW withEvents;
        QCOMPARE(withEvents.ReadFile(dir.File("a.sor")), 0);
        // The two events given to the plain trace must survive; further ones are allowed.
        QVERIFY(withEvents.m_KeyEvents.m_nEventCount >= 2);
    }

    // Runs the same batch twice in one dialog: first cancelled from the FileDone signal, then to
    // its end with a timer watching the event loop.
    void conversionOfManyFilesKeepsTheWindowAnsweringAndCancelsBetweenFiles()
    {
        test::TempDir dir;
        test::OtdrDesc desc;
        const std::string text = test::BuildOtdrText(desc);
        // Numbers from 1000 to 1199 have equal length, so name order is also number order.
        for (int i = 0; i < 200; ++i)
            QVERIFY(test::WriteFileBytes(dir.File("trace" + std::to_string(1000 + i) + ".otdr"), text));
        WaveStore store;
        CSorFormatConversion dialog(store);
        dialog.show();
        dialog.SetFolder(QString::fromStdString(dir.File("")));
        dialog.OnSelectAll();
        QCOMPARE(dialog.ChosenFiles().GetSize(), 200);

        // Cancel after the first file: the batch stops between two files.
        connect(&dialog, &CSorFormatConversion::FileDone, &dialog, [&](int done) {
            if (done == 1)
                dialog.OnCancel();
        });
        QSignalSpy finished(&dialog, &CSorFormatConversion::ConversionFinished);
        dialog.OnFormatConversion();
        QVERIFY(dialog.IsRunning());
        QVERIFY(finished.wait(120000));
        const ConversionProgress stopped = dialog.Progress();
        // More files may be done before the cancel takes effect, so a range is checked and not
        // exactly one.
        QVERIFY2(stopped.m_nDone >= 1 && stopped.m_nDone < 200, qPrintable(QString::number(stopped.m_nDone)));
        QVERIFY(dialog.StatusText().endsWith(QStringLiteral("(cancelled)")));
        int written = 0;
        for (const std::string& name : FolderNames(dir.File(""))) {
            if (name.ends_with(".otdr"))
                continue;
            QVERIFY2(name.ends_with(".sor"), name.c_str());  // no half-written leftovers
            CSorFileRW sor;
            QCOMPARE(sor.ReadFile(dir.File(name)), 0);
            ++written;
        }
        // The reported count must agree with the readable files on disk.
        QCOMPARE(written, stopped.m_nConverted);
        // Without this the handler would cancel the second run after its first file as well.
        disconnect(&dialog, &CSorFormatConversion::FileDone, &dialog, nullptr);

        // The whole batch: a timer keeps firing while the files are converted.
        int ticksWhileRunning = 0;
        // Ticks count while the conversion runs, and they can arrive then only if the event loop
        // gets its turn.
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            if (dialog.IsRunning())
                ++ticksWhileRunning;
        });
        timer.start(5);
        dialog.OnFormatConversion();
        QVERIFY(finished.wait(300000));
        timer.stop();
        QVERIFY(ticksWhileRunning > 0);
        QCOMPARE(dialog.StatusText(),
                 QStringLiteral("Sor Format Conversion : 200 / 200, sucessed num : 200, failed num : 0"));
        // 200 inputs and 200 outputs: files left by the cancelled run are written again under the
        // same names.
        QCOMPARE(FolderNames(dir.File("")).size(), 400u);
    }

    // Reaches one dialog through its menu item and the other through RunCommand, and tells them
    // apart by the window title noted just before each is closed.
    void mainWindowOpensBothDialogs()
    {
        CVelkrinDlg dlg;
        RecordingMessageSink sink;
        dlg.SetMessageSink(&sink);
        QAction* conversion = dlg.findChild<QAction*>(QStringLiteral("menu%1").arg(IdSorConversion));
        QVERIFY(conversion != nullptr);
        QCOMPARE(conversion->text(), QStringLiteral("Format Conversion"));
        QString seen;
        auto closeModal = [&] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal != nullptr);
            seen = modal->windowTitle();
            qobject_cast<QDialog*>(modal)->reject();
        };
        QTimer::singleShot(0, closeModal);
        conversion->trigger();
        QCOMPARE(seen, QStringLiteral("Sor Format Conversion"));
        QTimer::singleShot(0, closeModal);
        QVERIFY(dlg.RunCommand(IdBatPrint));
        QCOMPARE(seen, QStringLiteral("Bat Print"));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a source file and
// not in a header.
QTEST_MAIN(BatchDialogsTest)
#include "BatchDialogsTest.moc"
