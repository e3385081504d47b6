// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "store/history_json.h"

namespace tavox::line {

using Json = nlohmann::ordered_json;

namespace {

Json TextOrNull(const std::string& text) {
    return text.empty() ? Json(nullptr) : Json(text);
}

template <typename T>
Json ValueOrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Splits the stored phases text at each ';', so "a;b" becomes ["a", "b"].
Json Phases(const std::string& joined) {
    Json phases = Json::array();
    // Without this exit the loop would run once at 0 and give [""] for a record that has no
    // phases.
    if (joined.empty())
        return phases;
    // The bound is inclusive so that a closing ';' still gives its empty last entry: "a;" has size
    // 2, the second turn starts at 2 and adds "". When no ';' is left, end is the size and at
    // becomes size + 1, which stops the loop.
    for (std::size_t at = 0; at <= joined.size();) {
        const std::size_t end = std::min(joined.find(';', at), joined.size());
        phases.push_back(joined.substr(at, end - at));
        at = end + 1;
    }
    return phases;
}

}  // namespace

// Keys appear in the order written here, as ordered_json keeps it. The record's id, version and
// data are not part of this document.
Json StoredRecordJson(const store::ProductionRecord& r) {
    return {{"started", r.started},
            {"ended", r.ended},
            {"station", r.station},
            {"programmer", r.programmer},
            {"channel", r.channel},
            {"operator", r.operatorLogin},
            {"project", r.project},
            {"fingerprint", TextOrNull(r.fingerprint)},
            {"action", r.action},
            {"unit", TextOrNull(r.unit)},
            {"rework", r.rework},
            {"series", TextOrNull(r.series)},
            {"serial", ValueOrNull(r.serial)},
            {"phases", Phases(r.phases)},
            {"result", r.result},
            {"code", r.code},
            {"text", r.text},
            {"passed", r.passed},
            {"duration_ms", r.durationMs},
            {"present_to_done_ms", ValueOrNull(r.presentToDoneMs)},
            {"done_to_gone_ms", ValueOrNull(r.doneToGoneMs)},
            {"simulated", r.simulated}};
}

Json HistoryJson(store::RecordStore& store, std::string_view unitOrSerial) {
    // Starts as an array so that a board without attempts gives [] and not null.
    Json attempts = Json::array();
    for (const store::ProductionRecord& r : store.History(unitOrSerial))
        attempts.push_back(StoredRecordJson(r));
    return {{"store", store.Location()},
            {"unit_or_serial", std::string(unitOrSerial)},
            {"attempts", attempts}};
}

}  // namespace tavox::line
