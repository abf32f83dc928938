#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace otdr::cli {

/// velkrin-cli convert PATH...: converts the instrument's ".otdr" files (each PATH a file, or a
/// folder whose ".otdr" files are taken) into SOR files next to their sources. Prints the status
/// line after each file and, for each failed file, its path and why. Exit 0 when every file was
/// converted, 1 when any failed, 2 for bad arguments.
/// The command's usage text.
void PrintConvertUsage(std::ostream& s);

int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace otdr::cli
