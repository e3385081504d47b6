// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The parts of `tavox report` that say what went wrong: the failing sockets (at the top), the
// groups asked for, failure reasons, times, first-pass yield by unit and the releases, as tables
// for a terminal or as CSV (each table after a blank line, with its own header).
#pragma once

#include <ostream>
#include <string>

#include "record_store.h"

namespace tavox::cli {

// "socket st1/00000003 ch 2: its last 3 boards failed (VerifyErr: ...)", one line each.
void PrintFailingSockets(const store::GroupedReport& report, std::ostream& out);

// The tables after the counts of the report.
void PrintGroupedTables(const store::GroupedReport& report, std::ostream& out);
void PrintGroupedCsv(const store::GroupedReport& report, std::ostream& out);

// A release as the report shows it: its first 12 digits, or "-" when not known.
std::string ShortFingerprint(const std::string& fingerprint);

}  // namespace tavox::cli
