// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The runs of one tavox command line on its programmers: the record store, the log and the
// series opened and the programmers chosen before any device is touched, then one gang run (or,
// with --repeat, run after run) with each device's record stored, logged and shown.
#pragma once

#include <istream>
#include <ostream>
#include <vector>

#include "command_line.h"
#include "step.h"

namespace tavox::cli {

// Returns the exit status of app.h's ExitCode.
int RunSession(const Options& o, std::vector<Step> steps, std::ostream& out, std::ostream& err,
               std::istream& in, bool terminal);

}  // namespace tavox::cli
