// SPDX-License-Identifier: GPL-3.0-or-later
// orvo: the command-line tagging tool that the front end's jobs run.
#include <iostream>

#include "tool/run.h"

int main(int argc, char* argv[]) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return orvo::RunOrvo(args, std::cout, std::cerr);
}
