// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// tavox: the production command line for gang programming with Tavox programmers.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>

#include "app.h"
#include "serve_command.h"
#include "tavoxlink.hpp"

int main(int argc, char** argv) {
    // A file that grows past the size limit fails its write like a full disk, which tavox
    // reports, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // A reader that closes its end of the pipe (tavox ... | head -1) fails the writes to stdout,
    // which tavox reports with exit status 1 after every record is stored, instead of ending the
    // process halfway.
    std::signal(SIGPIPE, SIG_IGN);
    if (const std::string notice = tavoxlink::VirtualProgrammersNotice("tavox"); !notice.empty())
        std::cerr << notice << '\n';
    if (argc > 1 && std::string(argv[1]) == "serve")
        return tavox::dashboard::RunServe(argc - 1, argv + 1, std::cout, std::cerr);
    // Progress goes to stderr, so its bars follow whether stderr is a terminal.
    return tavox::cli::RunApp(argc, argv, std::cout, std::cerr, std::cin,
                              ::isatty(STDERR_FILENO) != 0);
}
