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
#include <memory>
#include <optional>
#include <ostream>

namespace otdr::cli {

namespace {

// The window's client area is limited so that the image stays a sensible size; past 3414
// pixels across the plot itself refuses to draw curves ("error pixel 2!").
constexpr int MaxClientSide = 4000;

struct PlotOptions
{
    std::string m_strFile;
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
            return "unknown option " + a;
        } else if (options.m_strFile.empty()) {
            options.m_strFile = a;
        } else {
            return "one trace file only";
        }
    }
    if (options.m_strFile.empty())
        return "no trace file given";
    if (options.m_strOutput.empty())
        return "no output given (-o OUT.png)";
    if (options.m_nWave < 0 || options.m_nWave > MaxWaves)
        return "--wave takes 1 to 4";
    if (options.m_nWidth < MinPlotClientWidth || options.m_nHeight < MinPlotClientHeight
        || options.m_nWidth > MaxClientSide || options.m_nHeight > MaxClientSide)
        return "the client area must be 900 x 500 up to 4000 x 4000 pixels; a smaller window shows no plot";
    return {};
}

}  // namespace

void PrintPlotUsage(std::ostream& s)
{
    s << "Usage: velkrin-cli plot FILE [--wave N] [--analyse] [--width W --height H] -o OUT.png\n"
         "\n"
         "Draws the trace plot of FILE (with the sibling files of its other wavelengths) as the\n"
         "main window shows it after opening the file, at a client area of W x H pixels\n"
         "(default 1214 x 750, at least 900 x 500), and writes it to OUT.png.\n"
         "\n"
         "  --wave N     show wave N (1..4, the number beside the colour swatch)\n"
         "  --analyse    analyse the shown wave first and show its new event table\n"
         "  -o OUT.png   the image to write\n";
}

int RunPlot(const std::vector<std::string>& args, std::ostream& /*out*/, std::ostream& err)
{
    PlotOptions options;
    if (const std::string complaint = ParsePlotArgs(args, options); !complaint.empty()) {
        err << "velkrin-cli plot: " << complaint << "\n\n";
        PrintPlotUsage(err);
        return ExitBadArguments;
    }

    StreamMessageSink sink(err);
    auto store = std::make_unique<WaveStore>();
    auto view = std::make_unique<ViewState>();
    auto files = std::make_unique<TraceFileState>();
    ResizePlot(*view, options.m_nWidth, options.m_nHeight, store->m_nPointCount);

    // The steps of opening a file in the main window, in its order.
    if (!OpenTrace(options.m_strFile, *files, *store, view->m_nMarkSample, sink))
        return ExitFailed;
    view->m_bTraceOpen = true;
    FillTestConditionPanel(*store);
    InitView(*view, *store);
    FillEventTable(*view, *store);

    if (options.m_nWave > 0) {
        if (options.m_nWave > store->m_nWaveCount) {
            err << "velkrin-cli plot: " << options.m_strFile << " has " << store->m_nWaveCount << " wave(s), not "
                << options.m_nWave << '\n';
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
        AnalyseCurrentWave(*store, files->m_TestHeader, files->m_nFileKind, *analyse, sink, [&view, &store] {
            view->m_nSelectedRow = 0;
            FillEventTable(*view, *store);
        });
    }

    auto image = OpenPngSurface(options.m_strOutput, view->m_nPlotWidth, view->m_nPlotHeight);
    if (!image) {
        err << "velkrin-cli plot: cannot make an image of " << view->m_nPlotWidth << " x " << view->m_nPlotHeight
            << " pixels\n";
        return ExitFailed;
    }
    ReadoutValues readouts;
    DrawTracePlot(image->Canvas(), *store, *view, readouts, sink);
    if (!image->Finish()) {
        err << "velkrin-cli plot: cannot write " << options.m_strOutput << '\n';
        return ExitFailed;
    }
    return ExitOk;
}

}  // namespace otdr::cli
