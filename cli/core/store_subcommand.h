// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// series and report: the subcommands that work on the record store alone, without a programmer.
#pragma once

#include <ostream>

#include "command_line.h"

namespace tavox::cli {

// Runs the one of them that was given; returns the exit status.
int RunStoreCommand(const StoreSubcommands& s, const Options& o, std::ostream& out);

}  // namespace tavox::cli
