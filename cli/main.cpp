// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// tavox: the production command line for gang programming with Tavox programmers.
#include <unistd.h>

#include <iostream>

#include "app.h"

int main(int argc, char** argv) {
    return tavox::cli::RunApp(argc, argv, std::cout, std::cerr, std::cin,
                              ::isatty(STDOUT_FILENO) != 0);
}
