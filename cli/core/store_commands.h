// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The subcommands that work on the record store alone, without programmers: series and report.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "record_store.h"

namespace tavox::cli {

enum class TableFormat { text, json, csv };

// `source` says why this store was chosen ("--db", "TAVOX_DB", the configuration file ...).
void ListSeries(store::RecordStore& store, const std::string& source, TableFormat format,
                std::ostream& out);
// UsageError for a series the store does not hold.
void ShowSeries(store::RecordStore& store, const std::string& source, const std::string& name,
                TableFormat format, std::ostream& out);
// Carries an old serial state file over into the series `name` (created with the file's start
// and step when new).
void ImportSeries(store::RecordStore& store, const std::string& file, const std::string& name,
                  std::ostream& out);

// `by` groups the records (none: no groups); a socket whose last `failingBoards` boards failed
// is named at the top.
void PrintReport(store::RecordStore& store, const std::string& source,
                 const store::ReportFilter& filter, const std::vector<store::Grouping>& by,
                 int failingBoards, TableFormat format, std::ostream& out);

// Every attempt on one board or serial number.
void PrintHistory(store::RecordStore& store, const std::string& source,
                  const std::string& unitOrSerial, TableFormat format, std::ostream& out);

}  // namespace tavox::cli
