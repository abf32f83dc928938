#include "app/CVelkrinDlg.h"

#include "analysis/AnalyseCurrentWave.h"
#include "analysis/CAnalyse.h"
#include "app/CBatPrint.h"
#include "app/CEventOperate.h"
#include "app/CFiberInformation_Set.h"
#include "app/CPreParent.h"
#include "app/CSorFormatConversion.h"
#include "app/CThresholdSet.h"
#include "app/PlotArea.h"
#include "app/ReportPrinting.h"
#include "app/SplitterBand.h"
#include "app/ToolbarIcons.h"
#include "app/WindowSettings.h"
#include "platform/qt/QPainterSurface.h"
#include "platform/qt/QtMessageSink.h"
#include "report/BuildReportJob.h"
#include "report/PrintList.h"
#include "report/ReportJob.h"
#include "sor/LoadTraceFile.h"
#include "sor/SaveWaves.h"
#include "view/AnalyseAllWaves.h"
#include "view/EventEditing.h"
#include "view/EventTable.h"
#include "view/MainWindowLayout.h"
#include "view/MarkCommands.h"
#include "view/PanelTexts.h"
#include "view/TracePlot.h"
#include "view/ViewCommands.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <tuple>

namespace otdr {

namespace {

QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text)
{
    return text.toStdString();
}

QRect ToQRect(const Rect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// The toolbar in strip order: command number and tool tip.
struct ToolbarEntry
{
    int id;
    const char* tip;
};

constexpr ToolbarEntry Toolbar[ToolbarButtonCount] = {
    {IdOpenFileButton, "Open File"},
    {IdSaveFileButton, "Save File"},
    {IdHorizontalExpandButton, "Horizon Zoom out"},
    {IdHorizontalCompressButton, "Horizon Zoom in"},
    {IdVerticalExpandButton, "Vertical Zoom out"},
    {IdVerticalCompressButton, "Vertical Zoom in"},
    {IdInitButton, "Init"},
    {IdMoveLeftButton, "Move Left"},
    {IdMoveRightButton, "Move Right"},
    {IdMoveUpButton, "Move Up"},
    {IdMoveDownButton, "Move Down"},
    {IdChangeAbButton, "Change AB"},
    {IdAnalyseButton, "Analyse"},
    {IdAddEventButton, "Add Event Point"},
    {IdDeleteEventButton, "Delete Event Point"},
    {IdChangeEventButton, "Change Event Point"},
};

// Menu items that need a loaded trace.
constexpr int TraceMenuCommands[] = {IdSaveFile,
                                     IdHorizontalCompress,
                                     IdHorizontalExpand,
                                     IdVerticalCompress,
                                     IdVerticalExpand,
                                     IdChangeWave,
                                     IdMoveLeft,
                                     IdMoveRight,
                                     IdMoveUp,
                                     IdMoveDown,
                                     IdPreview,
                                     IdPrint,
                                     IdAnalyse,
                                     IdAnalyseAllWaves,
                                     IdAddEvent,
                                     IdDeleteEvent,
                                     IdChangeEvent,
                                     IdFiberInformation,
                                     IdThreshold};

// Keys of the trace commands.
struct KeyEntry
{
    int key;
    int id;
};

constexpr KeyEntry Keys[] = {
    {Qt::Key_I, IdInitButton},
    {Qt::Key_D, IdHorizontalExpandButton},
    {Qt::Key_A, IdHorizontalCompressButton},
    {Qt::Key_W, IdVerticalExpandButton},
    {Qt::Key_S, IdVerticalCompressButton},
    {Qt::Key_Up, IdMoveUpButton},
    {Qt::Key_Down, IdMoveDownButton},
    {Qt::Key_C, IdChangeCurveButton},
    {Qt::Key_Left, IdMoveLeftButton},
    {Qt::Key_Right, IdMoveRightButton},
    {Qt::Key_P, IdChangeAbButton},
    {Qt::Key_K, IdAnalyseButton},
};

// Names on Linux are case-sensitive: the open dialogs show every spelling of the extension
// that the instruments write, where Windows matched "*.sor" in any case.
const QString TraceFileFilter = QStringLiteral("SOR File (*.sor *.SOR *.Sor)");

// Between the open file's name and the program's name in the window title.
const QString TitleSeparator = QStringLiteral(" \u2013 ");

// Collects what a paint wants to tell the user, so that no message box opens inside a paint.
class DeferredMessages : public MessageSink
{
public:
    void Show(std::string_view text, std::string_view caption, MessageIcon icon) override
    {
        m_Messages.push_back({std::string(text), {}, std::string(caption), icon});
    }

    std::vector<ShownMessage> m_Messages;
};

void SetupList(QTableWidget* list)
{
    list->setShowGrid(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setSectionsMovable(true);
    list->horizontalHeader()->setHighlightSections(false);
    list->setWordWrap(false);
}

}  // namespace

CVelkrinDlg::CVelkrinDlg(QWidget* parent, QSettings* settings)
    : QMainWindow(parent)
    , m_pStore(std::make_unique<WaveStore>())
    , m_pFiles(std::make_unique<TraceFileState>())
    , m_pView(std::make_unique<ViewState>())
    , m_pAnalyse(CAnalyse::Create())
    , m_pOwnSink(std::make_unique<QtMessageSink>(this))
{
    m_pSink = m_pOwnSink.get();
    m_pSettings = settings;
    setObjectName(QStringLiteral("CVelkrinDlg"));
    setWindowIcon(QIcon(ToolbarIcon(12)));

    resize(InitialWidth, InitialHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(InitialWidth / 2, InitialHeight / 2));
    // Kept bytes that do not restore, or restore to a window too small to use (bytes cut short
    // read as a size of nothing), leave the opening size and place.
    if (m_pSettings != nullptr) {
        const QRect opening = geometry();
        if (!restoreGeometry(WindowSettings::Geometry(*m_pSettings)) || width() < InitialWidth / 4
            || height() < InitialHeight / 4)
            setGeometry(opening);
    }
    if (m_pSettings != nullptr) {
        m_RecentFiles = WindowSettings::RecentFiles(*m_pSettings);
        if (const int height = WindowSettings::EventListHeight(*m_pSettings); height > 0)
            m_nEventListHeight = height;
    }
    m_ChooseSavePath = [this](const QString& suggestion) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("SOR File (*.sor)"));
        dialog.setDefaultSuffix(QStringLiteral("sor"));
        // The dialog knows one name, the save may write several: SaveAs asks about them all.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        StartInLastFolder(dialog, QStringLiteral("save"));
        if (!suggestion.isEmpty()) {
            dialog.setDirectory(QFileInfo(suggestion).absolutePath());
            dialog.selectFile(QFileInfo(suggestion).fileName());
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        KeepFolder(dialog, QStringLiteral("save"));
        return dialog.selectedFiles().front();
    };

    CreateControls();
    // Below this the toolbar would reach into the panels and the plot would lose its curves.
    m_pClient->setMinimumSize(MinClientWidth, MinClientHeight);
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    CreateMenus();
    CreateCommandTable();
    SetTexts();
    setWindowTitle(Q(Title));

    ResetWaveStore(*m_pStore, m_pView->m_nMarkSample);
    // The unit of the last run until a file brings its own: a file's distances are in its unit.
    if (m_pSettings != nullptr) {
        m_pStore->m_nLengthUnit = static_cast<std::uint16_t>(WindowSettings::LengthUnit(*m_pSettings));
        SetEventListTitles();
    }
    m_pStore->m_dSampleSpacing = SampleSpacingFromRange(*m_pStore);
    FillPanels();
    EnableTraceCommands(false);
    ApplyLayout();

    setAcceptDrops(true);
    qApp->installEventFilter(this);
}

CVelkrinDlg::~CVelkrinDlg() = default;

CVelkrinDlg::PanelField CVelkrinDlg::MakeField(const char* label)
{
    PanelField f;
    f.label = new QLabel(Q(label), m_pClient);
    f.value = new QLabel(m_pClient);
    f.value->setObjectName(QStringLiteral("value:") + Q(label));
    return f;
}

void CVelkrinDlg::CreateControls()
{
    m_pClient = new QWidget(this);
    m_pClient->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_pClient);
    m_pClient->installEventFilter(this);

    // "Arial", a cell height of 16 pixels, weight 550: Arial has no face between regular and bold,
    // and 550 shows in the regular one; the characters of a 16-pixel cell are 12 pixels high.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    m_pClient->setFont(font);

    m_pToolbarStrip = new QLabel(m_pClient);
    m_pToolbarStrip->setObjectName(QStringLiteral("toolbarStrip"));
    m_pToolbarStrip->setAutoFillBackground(true);
    m_pToolbarStrip->setFrameShape(QFrame::Panel);
    m_pToolbarStrip->setFrameShadow(QFrame::Raised);

    for (int i = 0; i < ToolbarButtonCount; ++i) {
        auto* button = new QToolButton(m_pClient);
        button->setObjectName(QStringLiteral("button%1").arg(Toolbar[i].id));
        button->setIcon(QIcon(ToolbarIcon(i)));
        button->setIconSize(i <= 1 ? QSize(32, 32) : QSize(30, 32));
        button->setAutoRaise(true);
        button->setToolTip(Q(Toolbar[i].tip));
        button->setFocusPolicy(Qt::NoFocus);
        const int id = Toolbar[i].id;
        connect(button, &QToolButton::clicked, this, [this, id]() { RunCommand(id); });
        m_pButtons[i] = button;
    }
    m_pChangeCurveButton = new QToolButton(m_pClient);
    m_pChangeCurveButton->setObjectName(QStringLiteral("button%1").arg(IdChangeCurveButton));
    m_pChangeCurveButton->setIcon(QIcon(ToolbarIcon(16)));
    m_pChangeCurveButton->setToolTip(QStringLiteral("Change Curve"));
    m_pChangeCurveButton->hide();
    connect(m_pChangeCurveButton, &QToolButton::clicked, this, [this]() { RunCommand(IdChangeCurveButton); });

    m_pPlot = new PlotArea(
        m_pClient, [this](QImage& image) { PaintPlot(image); }, [this](QPoint p) { OnPlotClick(p); });
    m_pSplitter = new SplitterBand(
        m_pClient,
        {[this]() { m_nDragStartHeight = ClampEventListHeight(m_nEventListHeight, m_pClient->height()); },
         [this](int dy) { DragSplitter(m_nDragStartHeight, dy); },
         [this]() { KeepEventListHeight(); }});
    m_pPlot->SetMouseFunctions({[this](QPoint p, int steps, bool vertical) { OnPlotWheel(p, steps, vertical); },
                                [this](int dx, int dy) { OnPlotPan(dx, dy); },
                                [this](QPoint from, QPoint to) { OnPlotBand(from, to); }});

    m_pTestConditionGroup = new QGroupBox(m_pClient);
    m_pFiberGroup = new QGroupBox(m_pClient);
    m_pFileGroup = new QGroupBox(m_pClient);

    m_Wave = MakeField("Wave:");
    m_Mode = MakeField("Mode:");
    m_Range = MakeField("Range:");
    m_Average = MakeField("Avearage Time:");
    m_Pulse = MakeField("Pulse:");
    m_Ior = MakeField("Ior:");
    m_Helix = MakeField("Helix:");
    m_LengthUnit = MakeField("Length Unit:");
    m_Resolution = MakeField("Resolution Mode:");
    m_CableNo = MakeField("Cable No:");
    m_FiberType = MakeField("Fiber Type:");
    m_FiberNo = MakeField("Fiber No:");
    m_Operator = MakeField("Operator:");
    m_FileName = MakeField("File Name:");
    m_FileDate = MakeField("File Date:");
    // The resolution mode is never shown.
    m_Resolution.label->hide();
    m_Resolution.value->hide();

    m_pEventList = new QTableWidget(0, EventTableColumns, m_pClient);
    m_pEventList->setObjectName(QStringLiteral("eventList"));
    SetupList(m_pEventList);
    connect(m_pEventList, &QTableWidget::cellClicked, this, [this](int row, int) { OnEventListClick(row); });

    m_pFileListLabel = new QLabel(m_pClient);
    m_pAddButton = new QPushButton(m_pClient);
    m_pAddButton->setObjectName(QStringLiteral("addButton"));
    m_pClearButton = new QPushButton(m_pClient);
    m_pClearButton->setObjectName(QStringLiteral("clearButton"));
    m_pFileList = new QTableWidget(0, 2, m_pClient);
    m_pFileList->setObjectName(QStringLiteral("fileList"));
    SetupList(m_pFileList);
    m_pFileList->setColumnWidth(0, 60);
    m_pFileList->setColumnWidth(1, 270);
    connect(m_pFileList, &QTableWidget::cellClicked, this, [this](int row, int) { OnFileListClick(row); });
    connect(m_pAddButton, &QPushButton::clicked, this, [this]() { OnFileListAdd(); });
    connect(m_pClearButton, &QPushButton::clicked, this, [this]() { OnFileListClear(); });

    // Labels and values sit on top of their group boxes.
    for (PanelField* f : {&m_Wave,
                          &m_Mode,
                          &m_Range,
                          &m_Average,
                          &m_Pulse,
                          &m_Ior,
                          &m_Helix,
                          &m_LengthUnit,
                          &m_Resolution,
                          &m_CableNo,
                          &m_FiberType,
                          &m_FiberNo,
                          &m_Operator,
                          &m_FileName,
                          &m_FileDate}) {
        f->label->raise();
        f->value->raise();
    }
}

void CVelkrinDlg::CreateMenus()
{
    auto add = [this](QMenu* menu, const char* text, int id) {
        QAction* action = menu->addAction(Q(text));
        action->setObjectName(QStringLiteral("menu%1").arg(id));
        connect(action, &QAction::triggered, this, [this, id]() { RunCommand(id); });
        m_MenuActions[id] = action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    add(file, "Open File", IdOpenFile);
    add(file, "Save File", IdSaveFile);
    add(file, "Preview", IdPreview);
    add(file, "Print", IdPrint);
    add(file, "BatPrint", IdBatPrint);
    // The batch conversion had no menu entry of its own: it sits by the other batch command.
    add(file, "Format Conversion", IdSorConversion);
    m_pRecentMenu = file->addMenu(QStringLiteral("Recent Files"));
    m_pRecentMenu->setObjectName(QStringLiteral("recentFiles"));
    RefreshRecentMenu();
    add(file, "Exit", IdExit);
    // The desktop's standard keys, shown in the menu; where the platform has none (Quit on some
    // keyboard schemes) the common Ctrl key stands in. The view keys stay single letters.
    for (auto [id, standard, fallback] : {std::tuple{IdOpenFile, QKeySequence::Open, Qt::Key_O},
                                          std::tuple{IdSaveFile, QKeySequence::Save, Qt::Key_S},
                                          std::tuple{IdPrint, QKeySequence::Print, Qt::Key_P},
                                          std::tuple{IdExit, QKeySequence::Quit, Qt::Key_Q}}) {
        QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
        if (keys.isEmpty())
            keys.append(QKeySequence(Qt::CTRL | fallback));
        m_MenuActions[id]->setShortcuts(keys);
    }
    QMenu* wave = menuBar()->addMenu(QStringLiteral("Wave Operator"));
    add(wave, "Horizon Zoom out", IdHorizontalExpand);
    add(wave, "Horizon Zoom in", IdHorizontalCompress);
    add(wave, "Vertical Zoom out", IdVerticalExpand);
    add(wave, "Vertical Zoom in", IdVerticalCompress);
    add(wave, "Move Up", IdMoveUp);
    add(wave, "Move Down", IdMoveDown);
    add(wave, "Change Wave", IdChangeWave);
    QMenu* mark = menuBar()->addMenu(QStringLiteral("Mark-Line Operator"));
    add(mark, "Move Left", IdMoveLeft);
    add(mark, "Move Right", IdMoveRight);
    QMenu* events = menuBar()->addMenu(QStringLiteral("Event Analyse Operator"));
    add(events, "Threshold", IdThreshold);
    add(events, "Analyse", IdAnalyse);
    add(events, "Analyse All Waves", IdAnalyseAllWaves);
    m_MenuActions[IdAnalyseAllWaves]->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_K));
    add(events, "Add Event Point", IdAddEvent);
    add(events, "Delete Event Point", IdDeleteEvent);
    add(events, "Change Event Point", IdChangeEvent);
    // Two commands sit on the menu bar itself.
    for (auto [text, id] : {std::pair{"Fiber Information", IdFiberInformation}, std::pair{"About", IdAbout}}) {
        QAction* action = menuBar()->addAction(Q(text));
        action->setObjectName(QStringLiteral("menu%1").arg(id));
        const int command = id;
        connect(action, &QAction::triggered, this, [this, command]() { RunCommand(command); });
        m_MenuActions[id] = action;
    }
}

void CVelkrinDlg::CreateCommandTable()
{
    auto bind = [this](std::initializer_list<int> ids, std::function<void()> handler) {
        for (int id : ids)
            m_Commands[id] = handler;
    };
    auto member = [this](void (CVelkrinDlg::*handler)()) { return [this, handler] { (this->*handler)(); }; };
    // A view or mark command changes the view state and says whether the plot shows it.
    auto view = [this](std::function<bool()> command) {
        return [this, command] {
            if (command())
                RepaintPlot();
        };
    };
    bind({IdOpenFileButton, IdOpenFile}, member(&CVelkrinDlg::OnOpenFile));
    bind({IdSaveFileButton, IdSaveFile}, member(&CVelkrinDlg::OnSaveFile));
    bind({IdExit}, [this] { close(); });
    bind({IdAbout}, member(&CVelkrinDlg::OnAbout));
    bind({IdInitButton}, view([this] { return InitView(*m_pView, *m_pStore); }));
    bind({IdHorizontalExpandButton, IdHorizontalExpand},
         view([this] { return ExpandHorizontally(*m_pView, *m_pStore, *m_pSink); }));
    bind({IdHorizontalCompressButton, IdHorizontalCompress},
         view([this] { return CompressHorizontally(*m_pView, *m_pStore, *m_pSink); }));
    bind({IdVerticalExpandButton, IdVerticalExpand},
         view([this] { return ExpandVertically(*m_pView, *m_pStore, *m_pSink); }));
    bind({IdVerticalCompressButton, IdVerticalCompress},
         view([this] { return CompressVertically(*m_pView, *m_pStore, *m_pSink); }));
    bind({IdMoveUpButton, IdMoveUp}, view([this] { return MoveTraceUp(*m_pView); }));
    bind({IdMoveDownButton, IdMoveDown}, view([this] { return MoveTraceDown(*m_pView); }));
    bind({IdMoveLeftButton, IdMoveLeft}, view([this] { return MoveMarkLeft(*m_pView); }));
    bind({IdMoveRightButton, IdMoveRight}, view([this] { return MoveMarkRight(*m_pView, *m_pStore); }));
    bind({IdChangeAbButton}, view([this] { return ChangeActiveMark(*m_pView, *m_pStore); }));
    bind({IdChangeCurveButton, IdChangeWave}, member(&CVelkrinDlg::OnChangeWave));
    bind({IdAnalyseButton, IdAnalyse}, member(&CVelkrinDlg::OnAnalyse));
    bind({IdAnalyseAllWaves}, member(&CVelkrinDlg::OnAnalyseAllWaves));
    bind({IdPreview}, member(&CVelkrinDlg::OnReportPreview));
    bind({IdPrint}, member(&CVelkrinDlg::OnReportPrint));
    bind({IdAddEventButton, IdAddEvent}, member(&CVelkrinDlg::OnAddEvent));
    bind({IdDeleteEventButton, IdDeleteEvent}, member(&CVelkrinDlg::OnDeleteEvent));
    bind({IdChangeEventButton, IdChangeEvent}, member(&CVelkrinDlg::OnChangeEvent));
    bind({IdFiberInformation}, member(&CVelkrinDlg::OnFiberInformation));
    bind({IdThreshold}, member(&CVelkrinDlg::OnThreshold));
    bind({IdBatPrint}, member(&CVelkrinDlg::OnBatPrint));
    bind({IdSorConversion}, member(&CVelkrinDlg::OnSorConversion));
}

void CVelkrinDlg::SetTexts()
{
    m_pTestConditionGroup->setTitle(QStringLiteral("Test Condition"));
    m_pFiberGroup->setTitle(QStringLiteral("Fiber Information"));
    m_pFileGroup->setTitle(QStringLiteral("File"));
    m_pFileListLabel->setText(QStringLiteral("File List:"));
    m_pAddButton->setText(QStringLiteral("Add"));
    m_pClearButton->setText(QStringLiteral("Clear"));
    m_pFileList->setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("File")});
    SetEventListTitles();
}

void CVelkrinDlg::SetEventListTitles()
{
    // The titles name the unit of the loaded trace, so that a trace measured in miles is not
    // shown under kilometre titles.
    QStringList titles;
    for (const std::string& title : EventTableTitles(m_pStore->m_nLengthUnit))
        titles << Q(title);
    m_pEventList->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < EventTableColumns; ++c)
        m_pEventList->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignCenter);
}

void CVelkrinDlg::ApplyLayout()
{
    const int w = m_pClient->width();
    const int h = m_pClient->height();
    const MainWindowLayout l = ComputeMainWindowLayout(w, h, m_nEventListHeight);
    for (int i = 0; i < ToolbarButtonCount; ++i)
        m_pButtons[i]->setGeometry(ToQRect(l.buttons[i]));
    m_pToolbarStrip->setGeometry(ToQRect(l.toolbarStrip));
    m_pToolbarStrip->lower();
    m_pTestConditionGroup->setGeometry(ToQRect(l.testConditionGroup));
    m_pFiberGroup->setGeometry(ToQRect(l.fiberGroup));
    m_pFileGroup->setGeometry(ToQRect(l.fileGroup));
    m_pEventList->setGeometry(ToQRect(l.eventList));
    m_pSplitter->setGeometry(ToQRect(l.splitter));
    m_pFileListLabel->setGeometry(ToQRect(l.fileListLabel));
    m_pAddButton->setGeometry(ToQRect(l.addButton));
    m_pClearButton->setGeometry(ToQRect(l.clearButton));
    m_pFileList->setGeometry(ToQRect(l.fileList));
    for (QWidget* widget : {static_cast<QWidget*>(m_pFileListLabel),
                            static_cast<QWidget*>(m_pAddButton),
                            static_cast<QWidget*>(m_pClearButton),
                            static_cast<QWidget*>(m_pFileList)})
        widget->setVisible(l.fileListVisible);

    const std::pair<PanelField*, const MainWindowLayout::Field*> fields[] = {
        {&m_Wave, &l.wave},
        {&m_Mode, &l.mode},
        {&m_Range, &l.range},
        {&m_Average, &l.average},
        {&m_Pulse, &l.pulse},
        {&m_Ior, &l.ior},
        {&m_Helix, &l.helix},
        {&m_LengthUnit, &l.lengthUnit},
        {&m_CableNo, &l.cableNo},
        {&m_FiberType, &l.fiberType},
        {&m_FiberNo, &l.fiberNo},
        {&m_Operator, &l.operatorName},
        {&m_FileName, &l.fileName},
        {&m_FileDate, &l.fileDate},
    };
    for (const auto& [field, rects] : fields) {
        field->label->setGeometry(ToQRect(rects->label));
        field->value->setGeometry(ToQRect(rects->value));
    }

    const std::array<int, 7> widths = EventListColumnWidths(w);
    for (int c = 0; c < EventTableColumns; ++c)
        m_pEventList->setColumnWidth(c, widths[c]);

    ResizePlot(*m_pView, w, l.height, ViewPointCount(*m_pStore));
    m_pPlot->setGeometry(ToQRect(l.plot));
    m_pPlot->setVisible(l.plotVisible);
    m_pClient->update();
}

void CVelkrinDlg::DragSplitter(int startHeight, int dy)
{
    const int height = ClampEventListHeight(startHeight - dy, m_pClient->height());
    if (height == ClampEventListHeight(m_nEventListHeight, m_pClient->height()))
        return;
    m_nEventListHeight = height;
    ApplyLayout();
}

void CVelkrinDlg::KeepEventListHeight()
{
    if (m_pSettings != nullptr)
        WindowSettings::SetEventListHeight(*m_pSettings, m_nEventListHeight);
}

void CVelkrinDlg::EnableTraceCommands(bool enable)
{
    for (int i = 1; i < ToolbarButtonCount; ++i)
        m_pButtons[i]->setEnabled(enable);
    m_pChangeCurveButton->setEnabled(enable);
    for (int id : TraceMenuCommands)
        m_MenuActions.at(id)->setEnabled(enable);
}

void CVelkrinDlg::SetMessageSink(MessageSink* sink)
{
    m_pSink = sink != nullptr ? sink : m_pOwnSink.get();
}

bool CVelkrinDlg::RunCommand(int id)
{
    const auto it = m_Commands.find(id);
    if (it == m_Commands.end())
        return false;
    it->second();
    return true;
}

// ---- Loading, saving and the file list ----------------------------------------------------

bool CVelkrinDlg::OpenTraceFile(const std::string& path, const std::string& folder)
{
    const LoadResult loaded = LoadTraceFile(path, folder, *m_pFiles, *m_pStore, *m_pSink);
    if (!loaded) {
        m_pSink->ShowWithDetail(OpeningDataFileFailedText, OpenFailedDetail(path, loaded));
        return false;
    }
    m_pView->m_bTraceOpen = true;
    EnableTraceCommands(true);
    ApplyLoadedParams(*m_pFiles, *m_pStore, m_pView->m_nMarkSample);
    FillPanels();
    InitView(*m_pView, *m_pStore);
    FillEventList();
    RepaintPlot();
    setWindowTitle(Q(FileNameOf(path)) + TitleSeparator + Q(Title));
    m_bModified = false;
    RememberRecentFile(QFileInfo(Q(path)).absoluteFilePath());
    return true;
}

void CVelkrinDlg::RememberRecentFile(const QString& path)
{
    m_RecentFiles = WindowSettings::WithRecentFile(m_RecentFiles, path);
    if (m_pSettings != nullptr)
        WindowSettings::SetRecentFiles(*m_pSettings, m_RecentFiles);
    RefreshRecentMenu();
}

void CVelkrinDlg::RefreshRecentMenu()
{
    m_pRecentMenu->clear();
    for (int i = 0; i < m_RecentFiles.size(); ++i) {
        const QString path = m_RecentFiles[i];
        // "&1" .. "&9" and "1&0": a digit key picks the entry while the menu is open.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QAction* action = m_pRecentMenu->addAction(number + QLatin1Char(' ') + path);
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path]() { OpenRecentFile(path); });
    }
    m_pRecentMenu->setEnabled(!m_RecentFiles.isEmpty());
}

void CVelkrinDlg::OpenRecentFile(const QString& path)
{
    const std::string p = S(path);
    if (!MayDiscardChanges())
        return;
    if (!OpenTraceFile(p, FolderOf(p))) {
        // A file that no longer opens leaves the list; the message has told the user why.
        m_RecentFiles.removeAll(path);
        if (m_pSettings != nullptr)
            WindowSettings::SetRecentFiles(*m_pSettings, m_RecentFiles);
        RefreshRecentMenu();
        return;
    }
    m_FileList.Add(p);
    RefreshFileList();
}

void CVelkrinDlg::StartInLastFolder(QFileDialog& dialog, const QString& name) const
{
    if (m_pSettings == nullptr)
        return;
    const QString folder = WindowSettings::LastFolder(*m_pSettings, name);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
}

void CVelkrinDlg::KeepFolder(const QFileDialog& dialog, const QString& name)
{
    if (m_pSettings != nullptr)
        WindowSettings::SetLastFolder(*m_pSettings, name, dialog.directory().absolutePath());
}

int CVelkrinDlg::SaveTraceFile(const std::string& path)
{
    const int result = SaveWaves(path, *m_pFiles, *m_pStore, m_pView->m_nMarkSample);
    if (result == SaveNoData)
        m_pSink->Show(SaveNoDataText);
    else if (result != SaveOk)
        m_pSink->Show(SaveFailedText);
    return result;
}

void CVelkrinDlg::OnOpenFile()
{
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(TraceFileFilter);
    dialog.setDefaultSuffix(QStringLiteral("sor"));
    StartInLastFolder(dialog, QStringLiteral("open"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    KeepFolder(dialog, QStringLiteral("open"));
    const std::string path = S(dialog.selectedFiles().front());
    if (!MayDiscardChanges())
        return;
    OpenTraceFile(path, FolderOf(path));
    m_FileList.Add(path);
    RefreshFileList();
}

void CVelkrinDlg::OnSaveFile()
{
    const QString path = m_ChooseSavePath(SaveSuggestion());
    if (!path.isEmpty())
        SaveAs(S(path));
}

void CVelkrinDlg::SetSavePathChooser(SavePathChooser chooser)
{
    m_ChooseSavePath = std::move(chooser);
}

QString CVelkrinDlg::SaveSuggestion() const
{
    if (!TraceOpen())
        return {};
    const int cw = std::min<int>(m_pStore->m_nCurWave, MaxWaves - 1);
    const std::string& name = m_pStore->m_strFileName[cw];
    if (name.empty())
        return {};
    return Q(m_pStore->m_strFolder[cw] + SaveNameSuggestion(name, m_pStore->m_nWaveCount));
}

bool CVelkrinDlg::SaveAs(const std::string& path)
{
    // Without data nothing is written, so there is nothing to ask about either.
    if (!HasWaveData(*m_pStore))
        return SaveTraceFile(path) == SaveOk;
    const std::vector<std::string> targets = SaveWaveFileNames(path, *m_pFiles, *m_pStore);
    QStringList existing;
    for (const std::string& target : targets) {
        if (QFileInfo::exists(Q(target)))
            existing << Q(FileNameOf(target));
    }
    if (!existing.isEmpty()) {
        const QString text =
            existing.size() == 1
                ? QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(existing.front())
                : QStringLiteral("These files already exist:\n%1\nDo you want to replace them?")
                      .arg(existing.join(QLatin1Char('\n')));
        if (m_pSink->Ask(S(text), {Answer::Yes, Answer::No}, "Save File") != Answer::Yes)
            return false;
    }
    if (SaveTraceFile(path) != SaveOk)
        return false;
    // The waves are the saved files now: the File panel, the title and the next save say so.
    WavePaths paths{};
    for (std::size_t i = 0; i < targets.size() && i < paths.size(); ++i)
        paths[i] = targets[i];
    SetWaveFileNames(*m_pStore, paths, static_cast<int>(targets.size()), FolderOf(path));
    FillPanels();
    const int cw = std::min<int>(m_pStore->m_nCurWave, static_cast<int>(targets.size()) - 1);
    setWindowTitle(Q(FileNameOf(targets[cw])) + TitleSeparator + Q(Title));
    m_bModified = false;
    statusBar()->showMessage(QStringLiteral("Saved %1").arg(Q(FileNameOf(path))));
    return true;
}

bool CVelkrinDlg::MayDiscardChanges()
{
    if (!m_bModified)
        return true;
    const int cw = std::min<int>(m_pStore->m_nCurWave, MaxWaves - 1);
    const QString text = QStringLiteral("The analysis or the edits of %1 are not saved.\nDo you want to save them?")
                             .arg(Q(m_pStore->m_strFileName[cw]));
    switch (m_pSink->Ask(S(text), {Answer::Save, Answer::Discard, Answer::Cancel})) {
    case Answer::Save: {
        // A save the user cancels or that fails keeps the trace: nothing is lost unasked.
        const QString path = m_ChooseSavePath(SaveSuggestion());
        return !path.isEmpty() && SaveAs(S(path));
    }
    case Answer::Discard:
        return true;
    default:
        return false;
    }
}

void CVelkrinDlg::OnFileListAdd()
{
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(TraceFileFilter);
    dialog.setDefaultSuffix(QStringLiteral("SOR"));
    StartInLastFolder(dialog, QStringLiteral("add"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    KeepFolder(dialog, QStringLiteral("add"));
    AddFilesToList(dialog.selectedFiles());
}

void CVelkrinDlg::AddFilesToList(const QStringList& paths)
{
    for (const QString& path : paths)
        m_FileList.Add(S(path));
    RefreshFileList();
}

void CVelkrinDlg::OnDropFiles(const QStringList& paths)
{
    bool opened = false;
    for (const QString& item : paths) {
        if (QFileInfo(item).isDir())
            continue;
        const std::string path = S(item);
        if (!IsDroppableTraceName(path))
            continue;
        if (!opened) {
            opened = true;
            // Cancel keeps the trace; the dropped files still join the list.
            if (MayDiscardChanges())
                OpenTraceFile(path, FolderOf(path));
        }
        m_FileList.Add(path);
    }
    RefreshFileList();
}

void CVelkrinDlg::OpenCommandLineFiles(const QStringList& arguments)
{
    QStringList paths;
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(u'-'))
            continue;
        // Absolute now, while the current folder is the one the user started from: the
        // siblings are looked for beside the file, and the file list keeps whole paths.
        paths << QDir::cleanPath(QFileInfo(argument).absoluteFilePath());
    }
    if (paths.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, paths]() { OnDropFiles(paths); });
}

void CVelkrinDlg::OnFileListClick(int row)
{
    if (row < 0 || row >= m_FileList.Count())
        return;
    const std::string path = m_FileList.At(row);
    if (!MayDiscardChanges())
        return;
    OpenTraceFile(path, FolderOf(path));
}

void CVelkrinDlg::OnFileListClear()
{
    m_FileList.Clear();
    m_pFileList->setRowCount(0);
}

void CVelkrinDlg::RefreshFileList()
{
    m_pFileList->setRowCount(0);
    m_pFileList->setRowCount(m_FileList.Count());
    for (int i = 0; i < m_FileList.Count(); ++i) {
        m_pFileList->setItem(i, 0, new QTableWidgetItem(Q(m_FileList.NumberText(i))));
        m_pFileList->setItem(i, 1, new QTableWidgetItem(Q(m_FileList.FileText(i))));
    }
}

void CVelkrinDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CVelkrinDlg::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    OnDropFiles(paths);
}

// ---- Panels, event list and plot ----------------------------------------------------------

void CVelkrinDlg::FillPanels()
{
    const PanelTexts t = FillTestConditionPanel(*m_pStore);
    m_Wave.value->setText(Q(t.m_strWave));
    m_Mode.value->setText(Q(t.m_strMode));
    m_Range.value->setText(Q(t.m_strRange));
    m_Average.value->setText(Q(t.m_strAverageTime));
    m_Pulse.value->setText(Q(t.m_strPulse));
    m_Ior.value->setText(Q(t.m_strIor));
    m_Helix.value->setText(Q(t.m_strHelix));
    // The trace's own unit, so that the panel agrees with the distances it labels.
    m_LengthUnit.value->setText(Q(t.m_strLengthUnit));
    m_Resolution.value->setText(Q(t.m_strResolutionMode));
    m_CableNo.value->setText(Q(t.m_strCableNo));
    m_FiberNo.value->setText(Q(t.m_strFiberNo));
    m_FiberType.value->setText(Q(t.m_strFiberType));
    m_Operator.value->setText(Q(t.m_strOperator));
    m_FileName.value->setText(Q(t.m_strFileName));
    m_FileDate.value->setText(Q(t.m_strFileDate));
}

void CVelkrinDlg::FillEventList()
{
    SetEventListTitles();
    const std::vector<EventTableRow> rows = FillEventTable(*m_pView, *m_pStore);
    m_pEventList->setRowCount(0);
    m_pEventList->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < EventTableColumns; ++c) {
            auto* item = new QTableWidgetItem(Q(rows[r].m_strCells[c]));
            item->setTextAlignment(Qt::AlignCenter);
            m_pEventList->setItem(r, c, item);
        }
    }
    if (!rows.empty()) {
        m_pEventList->selectRow(0);
        m_pEventList->setCurrentCell(0, 0);
    }
    RepaintPlot();
}

void CVelkrinDlg::OnEventListClick(int row)
{
    if (ClickEventRow(*m_pView, *m_pStore, row))
        RepaintPlot();
}

void CVelkrinDlg::RepaintPlot()
{
    m_pPlot->update();
}

void CVelkrinDlg::PaintPlot(QImage& image)
{
    // The background (grid, axes, scale labels) is kept between paints and redrawn only when
    // what it shows changes; the curves, marks and triangles are drawn over a copy of it.
    const PlotBackgroundKey key = BackgroundKeyOf(*m_pStore, *m_pView);
    if (m_Background.size() != image.size() || !(key == m_BackgroundKey)) {
        m_Background = QImage(image.size(), QImage::Format_RGB32);
        m_Background.fill(QColor(254, 254, 254));
        QPainter painter(&m_Background);
        QPainterSurface surface(painter, image.width(), image.height(), logicalDpiX(), logicalDpiY());
        DrawPlotBackground(surface, *m_pStore, *m_pView);
        m_BackgroundKey = key;
    }
    DeferredMessages messages;
    {
        QPainter painter(&image);
        painter.drawImage(0, 0, m_Background);
        QPainterSurface surface(painter, image.width(), image.height(), logicalDpiX(), logicalDpiY());
        DrawPlotForeground(surface, *m_pStore, *m_pView, m_Readouts, messages);
    }
    // A message box must not open inside a paint; it follows right after.
    if (!messages.m_Messages.empty()) {
        QTimer::singleShot(0, this, [this, shown = std::move(messages.m_Messages)]() {
            for (const ShownMessage& m : shown)
                m_pSink->Show(m.text, m.caption, m.icon);
        });
    }
}

void CVelkrinDlg::OnPlotClick(QPoint clientPos)
{
    if (!m_pView->m_bTraceOpen)
        return;
    const PlotClick click = ClickPlot(*m_pView, *m_pStore, clientPos.x(), clientPos.y(), *m_pSink);
    if (click.m_bRepaint)
        RepaintPlot();
}

// The plot's column under client x: the one a left click there would place the mark on.
int CVelkrinDlg::PlotColumnAt(int x) const
{
    return x - 13;
}

void CVelkrinDlg::OnPlotWheel(QPoint clientPos, int steps, bool vertical)
{
    if (!m_pView->m_bTraceOpen)
        return;
    for (int i = 0; i < std::abs(steps); ++i) {
        if (vertical) {
            RunCommand(steps > 0 ? IdVerticalExpandButton : IdVerticalCompressButton);
        } else if (ZoomAcrossAt(*m_pView, *m_pStore, PlotColumnAt(clientPos.x()), steps > 0, *m_pSink)) {
            RepaintPlot();
        }
    }
}

void CVelkrinDlg::OnPlotPan(int dx, int dy)
{
    if (!m_pView->m_bTraceOpen)
        return;
    if (dx != 0 && PanAcross(*m_pView, *m_pStore, dx))
        RepaintPlot();
    // Up and down in whole dB, as Move Up and Move Down step; the rest waits for more movement.
    const double pixelsPerDb =
        std::max(1.0, std::ldexp(1.0, std::clamp(m_pView->m_nVerticalZoom, 0, 4)) * LevelRangeHeight(*m_pView) / 50.0);
    m_dPanPixels += dy;
    while (m_dPanPixels <= -pixelsPerDb) {
        RunCommand(IdMoveUpButton);
        m_dPanPixels += pixelsPerDb;
    }
    while (m_dPanPixels >= pixelsPerDb) {
        RunCommand(IdMoveDownButton);
        m_dPanPixels -= pixelsPerDb;
    }
}

void CVelkrinDlg::OnPlotBand(QPoint from, QPoint to)
{
    if (!m_pView->m_bTraceOpen)
        return;
    const QPoint plot = m_pPlot->pos();
    // Heights above the baseline of the plot surface, whose top is the plot widget's top.
    const int h0 = BaselineY(*m_pView) - (from.y() - plot.y());
    const int h1 = BaselineY(*m_pView) - (to.y() - plot.y());
    if (ZoomToRectangle(*m_pView,
                        *m_pStore,
                        PlotColumnAt(from.x()),
                        PlotColumnAt(to.x()),
                        HeightToLevel(*m_pView, h0),
                        HeightToLevel(*m_pView, h1)))
        RepaintPlot();
}

// ---- View and mark commands ---------------------------------------------------------------

void CVelkrinDlg::OnChangeWave()
{
    if (!ChangeWave(*m_pView, *m_pStore, m_pFiles->m_TestHeader))
        return;
    FillPanels();
    FillEventList();
}

void CVelkrinDlg::OnAnalyse()
{
    std::vector<int> analysed;
    AnalyseCurrentWave(
        *m_pStore, m_pFiles->m_TestHeader, m_pFiles->m_nFileKind, *m_pAnalyse, *m_pSink, [this, &analysed] {
            m_pView->m_nSelectedRow = 0;
            FillEventList();
            const int cw = std::min<int>(m_pStore->m_nCurWave, MaxWaves - 1);
            analysed.push_back(
                WavelengthNm[std::clamp<int>(m_pStore->m_nWaveWavelengthIndex[cw], 0, WavelengthCount - 1)]);
        });
    ShowAnalysed(analysed);
}

void CVelkrinDlg::OnAnalyseAllWaves()
{
    if (!TraceOpen())
        return;
    const std::vector<int> analysed =
        AnalyseAllWaves(*m_pStore, m_pFiles->m_TestHeader, m_pFiles->m_nFileKind, *m_pAnalyse, *m_pSink);
    if (!analysed.empty()) {
        m_pView->m_nSelectedRow = 0;
        FillEventList();
    }
    ShowAnalysed(analysed);
}

void CVelkrinDlg::ShowAnalysed(const std::vector<int>& wavelengthsNm)
{
    if (!wavelengthsNm.empty())
        m_bModified = true;
    statusBar()->showMessage(Q(AnalysedWavesText(wavelengthsNm)));
}

std::unique_ptr<ReportJob> CVelkrinDlg::BuildReportJob()
{
    auto job = std::make_unique<ReportJob>();
    const std::uint16_t eventsBefore = m_pStore->m_nEventCount[m_pStore->m_nCurWave];
    BuildWindowReportJob(*job, *m_pStore, *m_pFiles, *m_pView, m_Readouts, *m_pAnalyse, *m_pSink);
    // A wave without events was analysed for its report: the window shows the new table too.
    if (m_pStore->m_nEventCount[m_pStore->m_nCurWave] != eventsBefore) {
        m_pView->m_nSelectedRow = 0;
        m_bModified = true;
        FillEventList();
    }
    return job;
}

void CVelkrinDlg::OnReportPreview()
{
    if (!TraceOpen())
        return;
    const std::unique_ptr<ReportJob> job = BuildReportJob();
    job->m_bToPrinter = 0;
    CPreParent preview(*job, PrintList().g_nPrintLayout, *m_pSink, this);
    preview.exec();
}

void CVelkrinDlg::OnReportPrint()
{
    if (!TraceOpen())
        return;
    const std::unique_ptr<ReportJob> job = BuildReportJob();
    job->m_bToPrinter = 1;
    PrintJobWithDialog(*job, this, *m_pSink);
}

void CVelkrinDlg::OnBatPrint()
{
    CBatPrint dialog(*m_pStore, *m_pSink, this);
    RunBatchDialog(dialog, QStringLiteral("batprint"));
}

void CVelkrinDlg::OnSorConversion()
{
    CSorFormatConversion dialog(*m_pStore, this);
    RunBatchDialog(dialog, QStringLiteral("conversion"));
}

void CVelkrinDlg::RunBatchDialog(CBatchFileDialog& dialog, const QString& name)
{
    if (m_pSettings != nullptr) {
        const QString folder = WindowSettings::LastFolder(*m_pSettings, name);
        if (!folder.isEmpty())
            dialog.SetFolder(folder);
    }
    dialog.exec();
    // The folder the user ended in, whichever button closed the dialog: the next run starts there.
    if (m_pSettings != nullptr && !dialog.Folder().isEmpty())
        WindowSettings::SetLastFolder(*m_pSettings, name, dialog.Folder());
}

// ---- Event editing, fibre information and thresholds -------------------------------------

int CVelkrinDlg::SelectedEventListRow() const
{
    const QList<QTableWidgetItem*> items = m_pEventList->selectedItems();
    return items.isEmpty() ? -1 : items.front()->row();
}

MessageSink* CVelkrinDlg::DialogSink() const
{
    // A test's recorder hears the dialogs too; otherwise each dialog shows its own boxes.
    return m_pSink == m_pOwnSink.get() ? nullptr : m_pSink;
}

void CVelkrinDlg::OnAddEvent()
{
    if (!m_pView->m_bTraceOpen)
        return;
    EventOperateValues values;
    if (!BeginAddEvent(
            *m_pView, *m_pStore, m_pFiles->m_TestHeader, m_pFiles->m_nFileKind, *m_pAnalyse, *m_pSink, values))
        return;
    CEventOperate dialog(*m_pStore, values, DialogSink(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    EndAddEvent(*m_pView, *m_pStore, dialog);
    m_bModified = true;
    FillEventList();
}

void CVelkrinDlg::OnDeleteEvent()
{
    if (!m_pView->m_bTraceOpen)
        return;
    if (DeleteEventCommand(*m_pView, *m_pStore, SelectedEventListRow(), *m_pSink)) {
        m_bModified = true;
        FillEventList();
    }
}

void CVelkrinDlg::OnChangeEvent()
{
    if (!m_pView->m_bTraceOpen)
        return;
    EventOperateValues values;
    if (!BeginChangeEvent(*m_pView,
                          *m_pStore,
                          m_pFiles->m_TestHeader,
                          m_pFiles->m_nFileKind,
                          SelectedEventListRow(),
                          *m_pSink,
                          values))
        return;
    CEventOperate dialog(*m_pStore, values, DialogSink(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    EndChangeEvent(*m_pView, *m_pStore, dialog);
    m_bModified = true;
    FillEventList();
}

void CVelkrinDlg::OnFiberInformation()
{
    if (!m_pView->m_bTraceOpen)
        return;
    CFiberInformation_Set dialog(*m_pStore, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The fibre texts and lengths are saved with the waves too.
    m_bModified = true;
    FillPanels();
    if (dialog.FiberLengthChanged())
        OnAnalyse();
}

void CVelkrinDlg::OnThreshold()
{
    if (!m_pView->m_bTraceOpen)
        return;
    CThresholdSet dialog(*m_pStore, DialogSink(), this);
    if (dialog.exec() == QDialog::Accepted)
        RunCommand(IdAnalyseButton);
}

void CVelkrinDlg::OnAbout()
{
    QMessageBox box(QMessageBox::NoIcon,
                    QStringLiteral("About SoftWare"),
                    QStringLiteral("OTDR Analyse SoftWare, Ver 7.24"),
                    QMessageBox::Ok,
                    this);
    box.exec();
}

// ---- Keys and window events ---------------------------------------------------------------

bool CVelkrinDlg::HandleKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
        return true;  // never close or reset anything
    if (!m_pView->m_bTraceOpen)
        return false;
    // Ctrl+S, Ctrl+P ... belong to the menus: a held Ctrl, Alt or Meta is never a view key.
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0)
        return false;
    // Shift+K is the menu's key for every wave; it reaches here only where the menu's shortcut
    // did not take it.
    if (key == Qt::Key_K && (modifiers & Qt::ShiftModifier) != 0) {
        RunCommand(IdAnalyseAllWaves);
        return true;
    }
    for (const KeyEntry& k : Keys) {
        if (k.key == key) {
            RunCommand(k.id);
            return key == Qt::Key_Up || key == Qt::Key_Down;
        }
    }
    return false;
}

bool CVelkrinDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pClient && event->type() == QEvent::Resize) {
        ApplyLayout();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != this)
            return false;
        // A key that a child ignores travels on to its parents; take it only where it starts.
        const QWidget* focus = QApplication::focusWidget();
        if (focus != nullptr && widget != focus && widget->isAncestorOf(focus))
            return false;
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        return HandleKey(keyEvent->key(), keyEvent->modifiers());
    }
    return QMainWindow::eventFilter(watched, event);
}

void CVelkrinDlg::closeEvent(QCloseEvent* event)
{
    if (!MayDiscardChanges()) {
        event->ignore();
        return;
    }
    if (m_pSettings != nullptr) {
        WindowSettings::SetGeometry(*m_pSettings, saveGeometry());
        WindowSettings::SetLengthUnit(*m_pSettings, m_pStore->m_nLengthUnit);
        WindowSettings::SetEventListHeight(*m_pSettings, m_nEventListHeight);
        m_pSettings->sync();
    }
    qApp->removeEventFilter(this);
    QMainWindow::closeEvent(event);
}

}  // namespace otdr
