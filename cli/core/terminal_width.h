// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Lines redrawn in place on a terminal must never wrap: a wrapped line takes two rows, and the
// cursor moves up by lines, not rows, so every redraw would leave a stale copy behind.
#pragma once

#include <string>

namespace tavox::cli {

// The line cut to `columns` characters (UTF-8 counted by characters), so that a redraw in place
// never meets a line the terminal has wrapped. 0: as it is.
std::string FitToColumns(std::string line, int columns);

// The width of the terminal on stderr now, 0 when it cannot be told.
int StderrColumns();

}  // namespace tavox::cli
