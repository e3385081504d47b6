// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The store's series and report as JSON documents, written one way for every host: `tavox
// series --json`, `tavox report --json`, the C interface and the Python module give the same.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "record_store.h"

namespace tavox::line {

// {"name", "start", "step", "end" (null without one), "next", "imported", "issued", "used",
// "returned"}
nlohmann::ordered_json SeriesJson(const store::Series& series);

// The report of `store` for `filter`: the store's location, the filter itself, the results by
// project, action and result, the programming yields and the series' numbers by state; then
// what went wrong: "failing_sockets" (whose last `failingBoards` boards failed), "by" and its
// "groups", "failures" (result code and text, the most frequent first), "times", the
// "first_pass" yield by unit or device, and "fingerprints".
nlohmann::ordered_json ReportJson(store::RecordStore& store, const store::ReportFilter& filter,
                                  const std::vector<store::Grouping>& by = {},
                                  int failingBoards = 3);

// The parts of a grouped report, as ReportJson gives them.
void AddGroupedReport(nlohmann::ordered_json& document, const store::GroupedReport& report);

// One line of JSON (no line end) fit for a file, a terminal or a pipe: texts that are not valid
// UTF-8 (device texts are 8-bit) become U+FFFD, every non-ASCII character is escaped, so no
// text can reach a terminal as a control sequence.
std::string JsonText(const nlohmann::ordered_json& document);

}  // namespace tavox::line
