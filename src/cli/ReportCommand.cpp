#include "cli/ReportCommand.h"

#include "analysis/AnalyseCurrentWave.h"
#include "analysis/CAnalyse.h"
#include "cli/Cli.h"
#include "cli/CliTrace.h"
#include "cli/StreamMessageSink.h"
#include "platform/qt/PrintDevices.h"
#include "report/BuildReportJob.h"
#include "report/MultiTracePage.h"
#include "report/PrintList.h"
#include "report/PrintReport.h"
#include "report/ReportJob.h"
#include "sor/TraceFileState.h"
#include "store/WaveStore.h"
#include "view/EventTable.h"
#include "view/PanelTexts.h"
#include "view/ReadoutValues.h"
#include "view/TextFormat.h"
#include "view/ViewCommands.h"
#include "view/ViewState.h"

#include <array>
#include <memory>
#include <ostream>
#include <string_view>

namespace otdr::cli {

namespace {

// Printers of the instrument's own era print at 600 dpi; the PDF keeps its lines that fine.
constexpr int PdfDpi = 600;

constexpr std::array<std::string_view, 6> LayoutNames = {"one", "two", "four-h", "four-v", "six", "eight"};

struct ReportOptions
{
    std::vector<std::string> m_Files;
    std::string m_strOutput;
    int m_nLayout = OneWave;
    bool m_bAnalyse = false;
};

std::string ParseReportArgs(const std::vector<std::string>& args, ReportOptions& options)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (a == "--analyse") {
            options.m_bAnalyse = true;
        } else if (a == "--layout") {
            const std::string* v = value();
            int layout = -1;
            for (std::size_t k = 0; v != nullptr && k < LayoutNames.size(); ++k) {
                if (LayoutNames[k] == *v)
                    layout = static_cast<int>(k);
            }
            if (layout < 0)
                return "--layout takes one, two, four-h, four-v, six or eight";
            options.m_nLayout = layout;
        } else if (a == "-o" || a == "--output") {
            const std::string* v = value();
            if (v == nullptr || v->empty())
                return a + " needs a file name";
            options.m_strOutput = *v;
        } else if (!a.empty() && a[0] == '-') {
            return "unknown option " + a;
        } else {
            options.m_Files.push_back(a);
        }
    }
    if (options.m_Files.empty())
        return "no trace file given";
    if (options.m_strOutput.empty())
        return "no output given (-o OUT.pdf)";
    // The pages of several files show what the files hold; only the report of the window's
    // wave has an analysis to run.
    if (options.m_bAnalyse && (options.m_Files.size() > 1 || options.m_nLayout != OneWave))
        return "--analyse works on one file with --layout one";
    return {};
}

CFileInformation EntryOf(const std::string& path)
{
    CFileInformation entry;
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        entry.m_strFileName = path;
    } else {
        entry.m_strFolder = path.substr(0, slash + 1);
        entry.m_strFileName = path.substr(slash + 1);
    }
    return entry;
}

// The batch print's job over the files; false when a file cannot be printed (its page tells).
bool BuildFilesJob(const ReportOptions& options, ReportJob& job, std::ostream& err)
{
    PrintListState& list = PrintList();
    list.g_PrintFiles.RemoveAll();
    list.g_nPrintLayout = options.m_nLayout;
    for (const std::string& path : options.m_Files)
        list.g_PrintFiles.Add(EntryOf(path));
    const auto store = std::make_unique<WaveStore>();  // start-up thresholds for files without any
    BuildListReportJob(job, *store);
    job.m_ReportDate = ToReportTime(CurrentLocalTime());

    bool allRead = true;
    auto record = std::make_unique<ReportJob>();
    for (int i = 0; i < list.g_PrintFiles.GetSize(); ++i) {
        const std::string path = list.g_PrintFiles[i].Path();
        if (!ReadReportFile(path, *record, job)) {
            err << "velkrin-cli: " << StrPrintf(ReadingFileFailedText, path.c_str()) << '\n';
            allRead = false;
        }
    }
    return allRead;
}

// The window's report after opening the file; false when it cannot be opened.
bool BuildWindowJob(const ReportOptions& options, ReportJob& job, std::ostream& err)
{
    StreamMessageSink sink(err);
    auto store = std::make_unique<WaveStore>();
    auto view = std::make_unique<ViewState>();
    auto files = std::make_unique<TraceFileState>();
    ResizePlot(*view, 1214, 750, store->m_nPointCount);
    if (!OpenTrace(options.m_Files.front(), *files, *store, view->m_nMarkSample, sink))
        return false;
    view->m_bTraceOpen = true;
    FillTestConditionPanel(*store);
    InitView(*view, *store);
    FillEventTable(*view, *store);
    const auto analyse = CAnalyse::Create();
    if (options.m_bAnalyse) {
        AnalyseCurrentWave(*store, files->m_TestHeader, files->m_nFileKind, *analyse, sink, [&view, &store] {
            view->m_nSelectedRow = 0;
            FillEventTable(*view, *store);
        });
    }
    ReadoutValues readouts;
    ComputeReadoutValues(*store, *view, readouts);
    BuildWindowReportJob(job, *store, *files, *view, readouts, *analyse, sink);
    return true;
}

}  // namespace

void PrintReportUsage(std::ostream& s)
{
    s << "Usage: velkrin-cli report FILE... [--layout one|two|four-h|four-v|six|eight] [--analyse] -o OUT.pdf\n"
         "\n"
         "Prints OTDR test reports into an A4 PDF with searchable text.\n"
         "\n"
         "One FILE with --layout one (the default) gives the report the main window prints after\n"
         "opening FILE: the single-trace report of its shown wave, or one report per wavelength\n"
         "when FILE has sibling files of other wavelengths. Several files, or another layout, give\n"
         "the batch print's pages: one, two, four (across or down), six or eight traces a page.\n"
         "\n"
         "  --layout L   traces per page: one, two, four-h, four-v, six, eight\n"
         "  --analyse    analyse the shown wave first (one FILE, --layout one)\n"
         "  -o OUT.pdf   the PDF to write\n"
         "\n"
         "A file that cannot be read gets its failure text on its page, and the exit status is 1.\n";
}

int RunReport(const std::vector<std::string>& args, std::ostream& /*out*/, std::ostream& err)
{
    ReportOptions options;
    if (const std::string complaint = ParseReportArgs(args, options); !complaint.empty())
        return RefuseArguments(err, "report", complaint, PrintReportUsage);

    auto job = std::make_unique<ReportJob>();
    bool allRead = true;
    if (options.m_Files.size() == 1 && options.m_nLayout == OneWave)
        allRead = BuildWindowJob(options, *job, err);
    // A file the window cannot open still gets its page: the batch print's, with the failure.
    if (!allRead || options.m_Files.size() > 1 || options.m_nLayout != OneWave) {
        job = std::make_unique<ReportJob>();
        allRead = BuildFilesJob(options, *job, err) && allRead;
    }
    job->m_bToPrinter = 1;

    auto pdf = OpenPdfDevice(options.m_strOutput, PdfDpi);
    StreamMessageSink sink(err);
    if (pdf)
        PrintReport(*pdf, *job, sink);
    if (!pdf || !pdf->Written()) {
        err << "velkrin-cli report: cannot write " << options.m_strOutput << '\n';
        return ExitFailed;
    }
    return allRead ? ExitOk : ExitFailed;
}

}  // namespace otdr::cli
