#include "cli/Cli.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Nothing here writes through C stdio: unsynchronised streams buffer their own output
    // instead of handing every small write of the JSON on to stdio.
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    return otdr::cli::RunCli(args, std::cout, std::cerr);
}
