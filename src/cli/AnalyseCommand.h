#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace otdr::cli {

/// velkrin-cli analyse FILE [--wave N | --all] [--format text|json|csv] [--launch KM]
/// [--receive KM] [--save OUT.sor]: loads FILE with the files of its other wavelengths, runs the
/// automatic analysis on the chosen waves (all by default) and prints each wave's new event
/// table; --save writes the analysed waves as SOR files. The analysis's messages go to standard
/// error (and into the text output). Exit status 0, 1 when the load or the save failed, 2 for
/// bad arguments.
/// The command's usage text.
void PrintAnalyseUsage(std::ostream& s);

int RunAnalyse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace otdr::cli
