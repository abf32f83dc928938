#pragma once

#include "app/CommandIds.h"
#include "sor/TraceFileState.h"
#include "store/WaveStore.h"
#include "view/FileList.h"
#include "view/MainWindowLayout.h"
#include "view/ReadoutValues.h"
#include "view/TracePlot.h"
#include "view/ViewState.h"

#include <QImage>
#include <QMainWindow>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QFileDialog;
class QMenu;
class QSettings;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace otdr {

class CAnalyse;
class CBatchFileDialog;
class MessageSink;
class PlotArea;
class SplitterBand;
struct ReportJob;

/// The main window: trace plot, event table, panels and file list, with the menus, toolbar and
/// keys that drive them. It owns the one wave store of the program and everything that goes
/// with it (the files behind the store, the view state and the read-outs); handlers read the
/// widgets, call the core and show the result.
class CVelkrinDlg : public QMainWindow
{
    Q_OBJECT

public:
    /// The window's title.
    static constexpr const char* Title = "OTDR Analyse SoftWare";
    /// Size of the window when it opens.
    static constexpr int InitialWidth = 940;
    static constexpr int InitialHeight = 650;

    /// settings: where the window keeps its folders, geometry, length unit and recent files
    /// between runs; without them it starts from the defaults and keeps nothing.
    explicit CVelkrinDlg(QWidget* parent = nullptr, QSettings* settings = nullptr);
    ~CVelkrinDlg() override;

    WaveStore& Store() { return *m_pStore; }

    const ViewState& View() const { return *m_pView; }

    const TraceFileState& TraceFiles() const { return *m_pFiles; }

    const FileList& Files() const { return m_FileList; }

    bool TraceOpen() const { return m_pView->m_bTraceOpen; }

    /// Routes a command number to its handler, as a button, a menu item or a key does.
    /// Returns false for a number the table lacks.
    bool RunCommand(int id);

    /// Whether the command table routes this number.
    bool HasCommand(int id) const { return m_Commands.count(id) != 0; }

    /// Where messages go: message boxes over this window, unless a test puts a recorder here.
    void SetMessageSink(MessageSink* sink);

    /// Loads a trace file and refreshes the window; on failure the window stays as it was.
    bool OpenTraceFile(const std::string& path, const std::string& folder);
    /// Saves every loaded wave to path (several waves: one file per wavelength) and tells
    /// the user when that fails.
    int SaveTraceFile(const std::string& path);
    /// What "Save File" does once its dialog has given path: asks once before replacing any of
    /// the files it would write, saves, and shows the saved name. True when saved.
    bool SaveAs(const std::string& path);
    /// The full path the save dialog starts with: the open file's name in its folder (for
    /// several waves the name their sibling files share); empty when no trace is open.
    QString SaveSuggestion() const;
    /// Who picks the path to save to, given the suggestion; an empty answer cancels. The save
    /// dialog unless a test puts its own chooser here.
    using SavePathChooser = std::function<QString(const QString& suggestion)>;
    void SetSavePathChooser(SavePathChooser chooser);

    /// Whether the events hold an analysis or an edit that no save has written yet.
    bool Modified() const { return m_bModified; }

    /// Before something replaces the loaded trace or ends the program: when an analysis or an
    /// edit is not saved, asks Save / Discard / Cancel. True when the caller may go on.
    bool MayDiscardChanges();

    /// Height of the event table as the splitter above it has set it.
    int EventListHeight() const { return m_nEventListHeight; }

    /// What a drop of these paths does: the first trace file among them is opened, all of
    /// them are added to the file list.
    void OnDropFiles(const QStringList& paths);
    /// Opens the trace files named on the program's command line (the arguments after the
    /// program's name) as a drop of them would, once the event loop runs, so that any message
    /// appears over the shown window. Arguments starting with "-" are options, not files;
    /// relative paths count from the current folder.
    void OpenCommandLineFiles(const QStringList& arguments);
    /// A click on row i of the file list.
    void OnFileListClick(int row);
    /// "Clear" under the file list.
    void OnFileListClear();
    /// Adds paths to the file list, as "Add" does after its dialog.
    void AddFilesToList(const QStringList& paths);

    /// The files opened last, newest first, as "Recent Files" lists them.
    const QStringList& RecentFiles() const { return m_RecentFiles; }

    /// An entry of "Recent Files": opens path as "Open File" would.
    void OpenRecentFile(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct PanelField
    {
        QLabel* label = nullptr;
        QLabel* value = nullptr;
    };

    void CreateControls();
    void CreateMenus();
    void CreateCommandTable();
    void SetTexts();
    void SetEventListTitles();
    void ApplyLayout();
    void EnableTraceCommands(bool enable);
    void RefreshFileList();
    void FillPanels();
    void FillEventList();
    void RepaintPlot();
    void PaintPlot(QImage& image);
    void OnPlotClick(QPoint clientPos);
    // The mouse in the plot: the wheel zooms, a drag pans, a right-button band zooms into it.
    void OnPlotWheel(QPoint clientPos, int steps, bool vertical);
    void OnPlotPan(int dx, int dy);
    void OnPlotBand(QPoint from, QPoint to);
    int PlotColumnAt(int x) const;
    void OnEventListClick(int row);
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    void RememberRecentFile(const QString& path);
    void RefreshRecentMenu();
    /// The folder a file dialog starts in, and keeping the one the user chose.
    void StartInLastFolder(QFileDialog& dialog, const QString& name) const;
    void KeepFolder(const QFileDialog& dialog, const QString& name);
    PanelField MakeField(const char* label);

    // Command handlers.
    void OnOpenFile();
    void OnSaveFile();
    void OnFileListAdd();
    void OnAbout();
    void OnChangeWave();
    void OnAnalyse();
    void OnAnalyseAllWaves();
    void ShowAnalysed(const std::vector<int>& wavelengthsNm);
    /// What a drag of the splitter by dy pixels (down positive) from height startHeight does.
    void DragSplitter(int startHeight, int dy);
    void KeepEventListHeight();
    void OnReportPreview();
    void OnReportPrint();
    void OnBatPrint();
    void OnSorConversion();
    /// Runs a batch dialog from the folder it was left in last time, and keeps the one it ends in.
    void RunBatchDialog(CBatchFileDialog& dialog, const QString& name);
    /// The report job of the window's "Preview" and "Print".
    std::unique_ptr<ReportJob> BuildReportJob();
    // Correcting the events by hand, the fibre information and the thresholds.
    void OnAddEvent();
    void OnDeleteEvent();
    void OnChangeEvent();
    void OnFiberInformation();
    void OnThreshold();
    int SelectedEventListRow() const;
    MessageSink* DialogSink() const;

    std::unique_ptr<WaveStore> m_pStore;
    std::unique_ptr<TraceFileState> m_pFiles;
    std::unique_ptr<ViewState> m_pView;
    std::unique_ptr<CAnalyse> m_pAnalyse;
    ReadoutValues m_Readouts;
    QImage m_Background;  // the kept plot background
    PlotBackgroundKey m_BackgroundKey;
    FileList m_FileList;

    std::unique_ptr<MessageSink> m_pOwnSink;
    MessageSink* m_pSink = nullptr;

    std::map<int, std::function<void()>> m_Commands;
    std::map<int, QAction*> m_MenuActions;
    QSettings* m_pSettings = nullptr;
    double m_dPanPixels = 0;  // vertical drag not yet a whole dB
    QStringList m_RecentFiles;
    SavePathChooser m_ChooseSavePath;
    bool m_bModified = false;
    int m_nEventListHeight = DefaultEventListHeight;
    int m_nDragStartHeight = DefaultEventListHeight;  // the table's height when a drag began
    QMenu* m_pRecentMenu = nullptr;

    QWidget* m_pClient = nullptr;
    QLabel* m_pToolbarStrip = nullptr;
    std::array<QToolButton*, 16> m_pButtons{};
    QToolButton* m_pChangeCurveButton = nullptr;
    PlotArea* m_pPlot = nullptr;
    SplitterBand* m_pSplitter = nullptr;
    QTableWidget* m_pEventList = nullptr;
    QGroupBox* m_pTestConditionGroup = nullptr;
    QGroupBox* m_pFiberGroup = nullptr;
    QGroupBox* m_pFileGroup = nullptr;
    QLabel* m_pFileListLabel = nullptr;
    QPushButton* m_pAddButton = nullptr;
    QPushButton* m_pClearButton = nullptr;
    QTableWidget* m_pFileList = nullptr;

    PanelField m_Wave, m_Mode, m_Range, m_Average, m_Pulse, m_Ior, m_Helix, m_LengthUnit, m_Resolution;
    PanelField m_CableNo, m_FiberType, m_FiberNo, m_Operator, m_FileName, m_FileDate;
};

}  // namespace otdr
