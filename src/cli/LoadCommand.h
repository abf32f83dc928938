#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace otdr::cli {

/// velkrin-cli load [--pretty] FILE: loads FILE (with the sibling files of its other
/// wavelengths) as the main window opens it and prints the wave store as JSON: the waves with
/// their files, wavelengths, spacings, fibre texts and event tables, the store-wide test
/// conditions and the thresholds. A failed load prints an object with "error", the messages on
/// standard error, and exits with 1.
/// The command's usage text.
void PrintLoadUsage(std::ostream& s);

int RunLoad(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace otdr::cli
