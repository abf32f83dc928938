#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace otdr::cli {

/// velkrin-cli plot FILE [--wave N] [--analyse] [--width W --height H] -o OUT.png: draws the
/// trace plot of a file as the main window would at a client area of W × H (1214 × 750 unless
/// given) and writes it as a PNG of the plot's size.
/// The command's usage text.
void PrintPlotUsage(std::ostream& s);

int RunPlot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace otdr::cli
