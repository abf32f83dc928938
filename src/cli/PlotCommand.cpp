/*
 * Draws the trace plot of one or more files into PNG images. ParsePlotArgs turns the arguments
 * into a PlotOptions, RunPlot expands the paths and decides whether the output is one file or a
 * folder, and PlotFile does the work for a single trace. Each PlotFile call creates its own store,
 * view and file state and takes them through a fixed order: size the plot, open the file, fill the
 * panels, change the wave, analyse, draw. The options are not changed after parsing, so the same
 * choices apply to each file.
 */
#include "cli/PlotCommand.h"

#include "analysis/AnalyseCurrentWave.h"
#include "analysis/CAnalyse.h"
#include "cli/Cli.h"
#include "cli/CliTrace.h"
#include "cli/StreamMessageSink.h"
#include "platform/qt/FileSurfaces.h"
#include "sor/LoadTraceFile.h"
#include "store/WaveStore.h"
#include "view/EventTable.h"
#include "view/FileList.h"
#include "view/PanelTexts.h"
#include "view/ReadoutValues.h"
#include "view/TracePlot.h"
#include "view/ViewCommands.h"
#include "view/ViewState.h"

#include <charconv>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

namespace otdr::cli {

namespace {

// The window's client area is limited so that the image stays a sensible size; past 3414
// pixels across the plot itself refuses to draw curves ("error pixel 2!").
constexpr int MaxClientSide = 4000;

// The parsed command line. m_Files holds the paths as given, folders included, until TraceFilesOf
// expands them. After a successful ParsePlotArgs neither m_Files nor m_strOutput is empty, and
// RunPlot depends on that when it looks at the last character of the output.
struct PlotOptions
{
    std::vector<std::string> m_Files;
    std::string m_strOutput;
    int m_nWave = 0;  // 1-based as the plot numbers the waves; 0: the wave a load shows
    bool m_bAnalyse = false;
    int m_nWidth = 1214;
    int m_nHeight = 750;
};

std::optional<int> ParseInt(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "12px" parses as 12 but stops at the p and is refused. Empty
    // text and numbers beyond int fail through ec. A minus sign is accepted, so negative values
    // are left to the range checks.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Fills options from the arguments; an empty result when they are all understood, else the
// complaint.
std::string ParsePlotArgs(const std::vector<std::string>& args, PlotOptions& options)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not see it again; null
        // when the option is the last argument. The value is taken whatever it looks like: in
        // "--wave -1" the -1 reaches ParseInt and is not treated as an option.
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (a == "--analyse") {
            options.m_bAnalyse = true;
        } else if (a == "--wave" || a == "--width" || a == "--height") {
            const std::string* v = value();
            const std::optional<int> n = v != nullptr ? ParseInt(*v) : std::nullopt;
            if (!n)
                return a + " needs a whole number";
            if (a == "--wave")
                options.m_nWave = *n;
            else if (a == "--width")
                options.m_nWidth = *n;
            else
                options.m_nHeight = *n;
        } else if (a == "-o" || a == "--output") {
            const std::string* v = value();
            if (v == nullptr || v->empty())
                return a + " needs a file name";
            options.m_strOutput = *v;
        } else if (!a.empty() && a[0] == '-') {
            // A lone "-" ends up here as well, unlike in the load command, which keeps it as a
            // path.
            return "unknown option " + a;
        } else {
            options.m_Files.push_back(a);
        }
    }
    // These checks wait until all arguments are read, so their order does not matter; of a
    // repeated option the last value counts.
    if (options.m_Files.empty())
        return "no trace file given";
    if (options.m_strOutput.empty())
        return "no output given (-o OUT.png)";
    // Checks against the most waves a store can hold. Whether the file has that wave is known
    // after loading, so PlotFile checks again.
    if (options.m_nWave < 0 || options.m_nWave > MaxWaves)
        return "--wave takes 1 to 4";
    if (options.m_nWidth < MinPlotClientWidth || options.m_nHeight < MinPlotClientHeight
        || options.m_nWidth > MaxClientSide || options.m_nHeight > MaxClientSide)
        return "the client area must be 900 x 500 up to 4000 x 4000 pixels; a smaller window shows no plot";
    return {};
}

// Draws one trace file as the window shows it after opening it and writes the picture.
int PlotFile(const std::string& path, const std::string& output, const PlotOptions& options, std::ostream& err)
{
    StreamMessageSink sink(err);
    auto store = std::make_unique<WaveStore>();
    auto view = std::make_unique<ViewState>();
    auto files = std::make_unique<TraceFileState>();
    // The client size goes in here, and the plot's own size comes back in m_nPlotWidth and
    // m_nPlotHeight, which later give the size of the image. The store is still new, so its
    // initial point count is used.
    ResizePlot(*view, options.m_nWidth, options.m_nHeight, store->m_nPointCount);

    // The steps of opening a file in the main window, in its order.
    if (!OpenTrace(path, *files, *store, view->m_nMarkSample, sink))
        return ExitFailed;
    view->m_bTraceOpen = true;
    FillTestConditionPanel(*store);
    InitView(*view, *store);
    FillEventTable(*view, *store);

    if (options.m_nWave > 0) {
        // With two waves loaded, --wave 3 is refused here. For a single output the caller gets
        // ExitBadArguments; when writing to a folder, RunPlot counts it as one failed file and
        // goes on.
        if (options.m_nWave > store->m_nWaveCount) {
            err << "velkrin-cli plot: " << path << " has " << store->m_nWaveCount << " wave(s), not " << options.m_nWave
                << '\n';
            return ExitBadArguments;
        }
        // As the "Change Wave" command steps there: marks on each new wave's events, panels refilled.
        for (int step = 0; step < MaxWaves && store->m_nCurWave + 1 != options.m_nWave; ++step) {
            if (!ChangeWave(*view, *store, files->m_TestHeader))
                break;
            FillTestConditionPanel(*store);
        }
    }

    if (options.m_bAnalyse) {
        // As the window's "Analyse": the shown wave's new table, with the marks on its events.
        const auto analyse = CAnalyse::Create();
        // Comes after the wave change because it works on the current wave. The callback selects
        // the first row and refills the table from the store, so the drawing below shows the new
        // events. It holds references to locals of this function and must not be kept beyond the
        // call.
        AnalyseCurrentWave(*store, files->m_TestHeader, files->m_nFileKind, *analyse, sink, [&view, &store] {
            view->m_nSelectedRow = 0;
            FillEventTable(*view, *store);
        });
    }

    auto image = OpenPngSurface(output, view->m_nPlotWidth, view->m_nPlotHeight);
    if (!image) {
        err << "velkrin-cli plot: cannot make an image of " << view->m_nPlotWidth << " x " << view->m_nPlotHeight
            << " pixels\n";
        return ExitFailed;
    }
    // Required by DrawTracePlot; the values are not used afterwards.
    ReadoutValues readouts;
    DrawTracePlot(image->Canvas(), *store, *view, readouts, sink);
    // Success depends on this result, not on the drawing: a picture that cannot be written is
    // reported here.
    if (!image->Finish()) {
        err << "velkrin-cli plot: cannot write " << output << '\n';
        return ExitFailed;
    }
    return ExitOk;
}

// The picture of a trace file in the output folder: its name with ".png" for ".sor".
std::string PictureIn(const std::string& folder, const std::string& path)
{
    // The folder of the trace is dropped and just the last extension replaced: a/route.1550.sor
    // with folder out gives out/route.1550.png. Files from different folders can thus get the same
    // picture name, which RunPlot checks for.
    return (std::filesystem::path(folder) / std::filesystem::path(path).filename().replace_extension(".png")).string();
}

}  // namespace

void PrintPlotUsage(std::ostream& s)
{
    s << "Usage: velkrin-cli plot FILE [--wave N] [--analyse] [--width W --height H] -o OUT.png\n"
         "       velkrin-cli plot PATH... [options above] -o FOLDER/\n"
         "\n"
         "Draws the trace plot of FILE (with the sibling files of its other wavelengths) as the\n"
         "main window shows it after opening the file, at a client area of W x H pixels\n"
         "(default 1214 x 750, at least 900 x 500), and writes it to OUT.png.\n"
         "\n"
         "A PATH is a trace file or a folder, which stands for its .sor files (by name; names\n"
         "starting with \".\" are skipped). With several files, a folder, or an output that is a\n"
         "folder or ends in \"/\", the output is a folder (made when missing) and the picture of\n"
         "each trace file is written into it under the file's name with \".png\" for \".sor\"\n"
         "(route-1550.sor gives FOLDER/route-1550.png); each picture's path is printed. Two\n"
         "trace files of the same name would share a picture and are refused. A file that does\n"
         "not open is reported on standard error, with the reason, and the others still drawn.\n"
         "\n"
         "  --wave N     show wave N (1..4, the number beside the colour swatch)\n"
         "  --analyse    analyse the shown wave first and show its new event table\n"
         "  -o OUT       the image to write, or the folder for the images\n"
         "\n"
         "Exit status: 0 all drawn, 1 some file failed, 2 bad arguments.\n";
}

int RunPlot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    PlotOptions options;
    // Parsing fails before any file is touched, and the value of RefuseArguments becomes the exit
    // status.
    if (const std::string complaint = ParsePlotArgs(args, options); !complaint.empty())
        return RefuseArguments(err, "plot", complaint, PrintPlotUsage);
    bool folders = false;
    const std::vector<std::string> paths = TraceFilesOf(options.m_Files, &folders);
    std::error_code ec;
    // A folder among the inputs forces folder output even if it holds a single trace. The error
    // code overload makes a missing path count as "not a folder" instead of throwing, so one file
    // with "-o out" writes a file named out unless such a folder exists.
    const bool toFolder = folders || paths.size() > 1 || options.m_strOutput.back() == '/'
                          || std::filesystem::is_directory(options.m_strOutput, ec);
    // Reached with no folder named and at most one path; front() relies on TraceFilesOf keeping a
    // plainly named file in its list.
    if (!toFolder)
        return PlotFile(paths.front(), options.m_strOutput, options, err);

    if (paths.empty()) {
        err << "velkrin-cli plot: no trace files in the folders given\n";
        return ExitBadArguments;
    }
    // All names are compared before the folder is made or anything drawn, so a clash leaves no
    // partial set behind. a/x.sor and b/x.sor both map to x.png, and the second insert reports the
    // duplicate.
    std::set<std::string> names;
    for (const std::string& path : paths) {
        if (!names.insert(PictureIn(options.m_strOutput, path)).second) {
            err << "velkrin-cli plot: two trace files are named " << FileNameOf(path)
                << "; their pictures would share a name\n";
            return ExitBadArguments;
        }
    }
    // The error code is not looked at; the test that follows decides. It accepts a folder that was
    // there before and catches a plain file of the same name.
    std::filesystem::create_directories(options.m_strOutput, ec);
    if (!std::filesystem::is_directory(options.m_strOutput, ec)) {
        err << "velkrin-cli plot: cannot make the folder " << options.m_strOutput << '\n';
        return ExitFailed;
    }
    // One failure sets the final status for good, but the loop goes on. A path is printed to out
    // after its picture is written, so that list names finished pictures.
    int status = ExitOk;
    for (const std::string& path : paths) {
        const std::string picture = PictureIn(options.m_strOutput, path);
        const int result = PlotFile(path, picture, options, err);
        if (result == ExitOk)
            out << picture << '\n';
        else
            status = ExitFailed;
    }
    return status;
}

}  // namespace otdr::cli
