/*
 * Turns the words of a command line into one command run and an exit status. RunCli handles the
 * global options first, then looks the first word up in a constant table and passes the remaining
 * words to the function in the matching row. The same table supplies the rows of the general help,
 * so a new row is both runnable and listed. Build macros decide whether drawing commands run in
 * this process, run in a separate program, or are absent.
 */
#include "cli/Cli.h"

#include "cli/AnalyseCommand.h"
#include "cli/ConvertCommand.h"
#include "cli/ExportCommand.h"
#include "cli/InfoCommand.h"
#include "cli/LoadCommand.h"
#include "cli/PlotCommand.h"
#include "cli/ReportCommand.h"

#include <ostream>
#include <string_view>

#ifdef VELKRIN_CLI_DRAW_HELPER
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unistd.h>
#endif

namespace otdr::cli {

namespace {

struct Command
{
    std::string_view name;
    std::string_view summary;
    // Receives the words after the command name, without the name itself; its return value becomes
    // RunCli's result unchanged.
    int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
    // Null means that this process has no usage text for the command, so RunCli passes the help
    // options on to run.
    void (*usage)(std::ostream& out);
};

// Declared ahead of the table because the table's help row points to it, while its body loops over
// the table.
void PrintUsage(std::ostream& out);

#ifdef VELKRIN_CLI_DRAW_HELPER
// plot and report draw through Qt. They run in the helper program beside this one, which
// replaces this process, so that the other commands never load the GUI libraries.
int RunInDrawHelper(const char* command, const std::vector<std::string>& args, std::ostream& err)
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string helper = (self.parent_path() / VELKRIN_CLI_DRAW_HELPER).string();
    std::vector<std::string> words{helper, command};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers refer to the strings inside words, so words must not grow or change from here
    // until execv.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    // execv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    // A successful execv discards this process's memory, and any text still buffered in the
    // streams with it.
    std::cout.flush();
    std::cerr.flush();
    ::execv(helper.c_str(), argv.data());
    // Reached only if execv failed, since on success it does not return.
    err << "velkrin-cli: cannot start " << helper << ": " << std::strerror(errno) << '\n';
    return ExitFailed;
}

int RunPlotInHelper(const std::vector<std::string>& args, std::ostream&, std::ostream& err)
{
    return RunInDrawHelper("plot", args, err);
}

int RunReportInHelper(const std::vector<std::string>& args, std::ostream&, std::ostream& err)
{
    return RunInDrawHelper("report", args, err);
}
#endif

int RunHelp(const std::vector<std::string>&, std::ostream& out, std::ostream&)
{
    PrintUsage(out);
    return ExitOk;
}

constexpr Command Commands[] = {
    {"help", "print this text", &RunHelp, &PrintUsage},
    {"info", "print the blocks and fields of SOR files as JSON", &RunInfo, &PrintInfoUsage},
    {"load", "load a trace file and its siblings; print the waves as JSON", &RunLoad, &PrintLoadUsage},
    {"convert", "convert the instrument's .otdr files into SOR files", &RunConvert, &PrintConvertUsage},
    {"analyse", "analyse the waves of a trace file and print their event tables", &RunAnalyse, &PrintAnalyseUsage},
    {"export", "write a file's traces as distance and level columns (CSV or JSON)", &RunExport, &PrintExportUsage},
#ifdef VELKRIN_CLI_PLOT
    {"plot", "draw the trace plot of a file into a PNG image", &RunPlot, &PrintPlotUsage},
#endif
#ifdef VELKRIN_CLI_REPORT
    {"report", "print test reports of trace files into an A4 PDF", &RunReport, &PrintReportUsage},
#endif
#ifdef VELKRIN_CLI_DRAW_HELPER
    // Their usage comes from the helper too: it answers --help itself.
    {"plot", "draw the trace plot of a file into a PNG image", &RunPlotInHelper, nullptr},
    {"report", "print test reports of trace files into an A4 PDF", &RunReportInHelper, nullptr},
#endif
};

void PrintUsage(std::ostream& out)
{
    out << "Usage: velkrin-cli COMMAND [ARGUMENTS...]\n"
           "\n"
           "Works on OTDR trace files (SOR files and the instrument's own files) without a window.\n"
           "\n"
           "Commands:\n";
    // The padding puts the summaries in one column: "analyse" has 7 letters and gets 5 spaces. A
    // name may have at most 12 letters; a longer one would make the unsigned subtraction wrap
    // round to a huge count.
    for (const Command& c : Commands)
        out << "  " << c.name << std::string(12 - c.name.size(), ' ') << c.summary << '\n';
    out << "\n"
           "Options:\n"
           "  -h, --help  print this text\n"
           "  --version   print the version\n"
           "\n"
           "Exit status: 0 success, 1 a file failed, 2 bad arguments.\n";
}

}  // namespace

// Prints the complaint, a blank line and then the usage, all to err. It calls usage unchecked, so
// the pointer must not be null.
int RefuseArguments(std::ostream& err, const char* command, const std::string& complaint, void (*usage)(std::ostream&))
{
    err << "velkrin-cli " << command << ": " << complaint << "\n\n";
    usage(err);
    return ExitBadArguments;
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        // With no words at all the usage counts as an error message: it goes to err with a failing
        // status, whereas --help prints it to out and succeeds.
        PrintUsage(err);
        return ExitBadArguments;
    }
    const std::string& name = args.front();
    if (name == "-h" || name == "--help")
        return RunHelp({}, out, err);
    if (name == "--version") {
        out << "velkrin-cli " << VELKRIN_VERSION << '\n';
        return ExitOk;
    }
    for (const Command& c : Commands) {
        if (c.name != name)
            continue;
        // args is not empty here, so begin() + 1 is valid; for a command without arguments rest is
        // simply empty.
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        // Every command answers -h and --help with its usage, wherever they stand.
        for (const std::string& a : rest) {
            // A help option wins over everything else in rest, even bad arguments, because run is
            // not called.
            if ((a == "-h" || a == "--help") && c.usage != nullptr) {
                c.usage(out);
                return ExitOk;
            }
        }
        return c.run(rest, out, err);
    }
    err << "velkrin-cli: unknown command '" << name << "'; see 'velkrin-cli --help'\n";
    return ExitBadArguments;
}

}  // namespace otdr::cli
