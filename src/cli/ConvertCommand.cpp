#include "cli/ConvertCommand.h"

#include "cli/Cli.h"
#include "convert/SorConversion.h"
#include "platform/FileNames.h"
#include "view/FileList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>

namespace otdr::cli {

namespace {

// The ".otdr" files of a folder, by name.
std::vector<ConversionFile> FolderFiles(const std::filesystem::path& folder)
{
    std::vector<ConversionFile> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.' || !EndsWithIgnoringCase(name, ".otdr") || !entry.is_regular_file(ec))
            continue;
        files.push_back({folder.string(), name});
    }
    std::sort(files.begin(), files.end(), [](const ConversionFile& a, const ConversionFile& b) {
        return a.m_strFileName < b.m_strFileName;
    });
    return files;
}

}  // namespace

void PrintConvertUsage(std::ostream& s)
{
    s << "Usage: velkrin-cli convert PATH...\n"
         "\n"
         "Converts the instrument's .otdr text files into SOR files, each written next to its\n"
         "source with the extension .sor (an existing file of that name is replaced). A PATH is\n"
         "an .otdr file or a folder, whose .otdr files are converted (names starting with \".\"\n"
         "are skipped).\n"
         "\n"
         "Exit status: 0 all converted, 1 some failed, 2 bad arguments.\n";
}

int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        PrintConvertUsage(err);
        return ExitBadArguments;
    }
    std::vector<ConversionFile> files;
    for (const std::string& arg : args) {
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            const auto inFolder = FolderFiles(arg);
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else if (std::filesystem::is_regular_file(arg, ec) && EndsWithIgnoringCase(arg, ".otdr")) {
            files.push_back({FolderOf(arg), FileNameOf(arg)});
        } else {
            err << "velkrin-cli convert: '" << arg << "' is neither an .otdr file nor a folder\n";
            return ExitBadArguments;
        }
    }
    if (files.empty()) {
        err << "velkrin-cli convert: no .otdr files to convert\n";
        return ExitBadArguments;
    }

    // The SupParams texts of a conversion come from the store; the command line has none open.
    const auto store = std::make_unique<WaveStore>();
    const ConversionProgress result = ConvertOtdrFiles(files, *store, [&](const ConversionProgress& p) {
        if (p.m_nDone == 0)
            return;
        out << p.m_strStatus << '\n';
        if (!p.m_strFailure.empty())
            out << "failed: " << p.m_strSourcePath << ": " << p.m_strFailure << '\n';
    });
    return result.m_nFailed == 0 ? ExitOk : ExitFailed;
}

}  // namespace otdr::cli
