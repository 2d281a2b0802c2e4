/*
 * Hands the arguments and standard streams to RunCli and returns its status.
 */
#include "cli/Cli.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    return quillon::cli::RunCli(argc, argv, std::cout, std::cerr);
}
