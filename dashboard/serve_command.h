// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// `tavox serve`: the line's dashboard from the record store, until interrupted.
#pragma once

#include <ostream>

namespace tavox::dashboard {

// argv[0] is "serve". Exit status 0 after SIGINT/SIGTERM, 2 for a usage error, 1 when the
// store or the address cannot be had.
int RunServe(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace tavox::dashboard
