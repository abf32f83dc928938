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

/// Refuses a command's arguments: "velkrin-cli COMMAND: COMPLAINT", a blank line and the
/// command's usage on err. Returns ExitBadArguments.
int RefuseArguments(std::ostream& err, const char* command, const std::string& complaint, void (*usage)(std::ostream&));

/// Runs velkrin-cli with its arguments (without the program name), writing results to out and
/// diagnostics to err. Returns the exit status.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace otdr::cli
