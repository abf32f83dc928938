#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace otdr::cli {

/// Exit statuses of velkrin-cli.
enum ExitStatus : int
{
    ExitOk = 0,
    ExitFailed = 1,  // the command ran and something it worked on failed
    ExitBadArguments = 2,
};

/// Runs velkrin-cli with its arguments (without the program name), writing results to out and
/// diagnostics to err. Returns the exit status.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace otdr::cli
