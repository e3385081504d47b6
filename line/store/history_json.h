// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Every attempt on one board as a JSON document, written one way for every host: `tavox history
// --json`, the C interface and the Python module give the same.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "record_store.h"

namespace tavox::line {

// One stored record: {"started", "ended", "station", "programmer", "channel", "operator",
// "project", "fingerprint" (null: not known), "action", "unit" (null: none), "rework",
// "series" (null without a number), "serial", "phases" (the status texts, in order), "result",
// "code", "text", "passed", "duration_ms", "present_to_done_ms", "done_to_gone_ms", "simulated"}.
nlohmann::ordered_json StoredRecordJson(const store::ProductionRecord& record);

// {"store", "unit_or_serial", "attempts": [StoredRecordJson ...]}, the oldest attempt first.
nlohmann::ordered_json HistoryJson(store::RecordStore& store, std::string_view unitOrSerial);

}  // namespace tavox::line
