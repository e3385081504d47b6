// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The tavox command line: parses it, finds the programmers, runs the gang and reports.
#pragma once

#include <iosfwd>

namespace tavox::cli {

enum ExitCode : int { kAllPassed = 0, kSomeFailed = 1, kUsage = 2, kNoProgrammer = 3 };

// `out` takes the results, `err` progress and messages; `in` answers the prompt between
// --repeat runs; `terminal` says whether `err` is a terminal.
int RunApp(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           std::istream& in, bool terminal);

}  // namespace tavox::cli
