#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace otdr::cli {

/// velkrin-cli info [--pretty] FILE...: prints, for each SOR file, one JSON object with its Map
/// and every field of every block the reader knows (data points counted, not listed) and its
/// checksum, stored and computed. A file that cannot be read gives an object with "error" and
/// exit status 1; the other files are still printed.
/// The command's usage text.
void PrintInfoUsage(std::ostream& s);

int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace otdr::cli
