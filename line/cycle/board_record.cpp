// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "cycle/board_record.h"

#include <nlohmann/json.hpp>

#include "record_time.h"

namespace tavox::line {
namespace {

// Turns a finished board record into the forms it leaves the cycle in: a JSON object, a JSON array
// as text, or a row for the production store. The object and the row both merge the record's note
// into the caller's step data through the same helper, but empty data is left out of the object
// and stored as "{}" in the row. Nothing is kept between calls.
nlohmann::ordered_json DataOf(const BoardRecord& r, nlohmann::ordered_json data) {
    // A null or an array gives way to an empty object, losing its contents; indexing an array by
    // "note" would throw. A note already in the data is overwritten by the record's.
    if (!data.is_object())
        data = nlohmann::ordered_json::object();
    if (r.note)
        data["note"] = *r.note;
    return data;
}

nlohmann::ordered_json TextOrNull(const std::string& text) {
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace

nlohmann::ordered_json BoardRecordFields(const BoardRecord& r, nlohmann::ordered_json data) {
    // The ordered type keeps keys as inserted, so the order here is the order in the output.
    nlohmann::ordered_json j = {
        {"time", store::IsoTime(r.time)},
        {"programmer", r.programmer},
        {"channel", r.channel},
        {"action", r.action},
        {"project", r.project},
        {"serial", r.serial ? nlohmann::ordered_json(*r.serial) : nlohmann::ordered_json(nullptr)},
        {"phases", r.phases},
        {"result", TPrgResultName(r.outcome.code)},
        {"code", r.outcome.code},
        {"text", r.outcome.text},
        {"passed", r.passed},
        {"duration_ms", r.duration.count()},
        {"simulated", tavoxlink::UsesVirtualProgrammers()},
        {"unit", TextOrNull(r.unit)},
        {"rework", r.rework},
        {"fingerprint", TextOrNull(r.fingerprint)},
    };
    if (nlohmann::ordered_json all = DataOf(r, std::move(data)); !all.empty())
        j["data"] = std::move(all);
    return j;
}

std::string BoardRecordsJson(const std::vector<BoardRecord>& records) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const BoardRecord& r : records)
        all.push_back(BoardRecordFields(r));
    // The default error handler throws on invalid UTF-8, so one bad device text would cost the
    // whole array.
    return all.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

store::ProductionRecord ToProductionRecord(const BoardRecord& r, const RecordAuthor& author,
                                           const std::string& series, nlohmann::ordered_json data) {
    store::ProductionRecord p;
    p.started = store::IsoTime(r.time);
    // The end is derived: a start at 10:00:00 with 95000 ms gives 10:01:35.
    p.ended = store::IsoTime(r.time + r.duration);
    p.station = author.station;
    p.operatorLogin = author.operatorLogin;
    p.version = author.version;
    p.programmer = r.programmer;
    p.channel = r.channel;
    p.action = r.action;
    p.project = r.project;
    p.series = r.serial ? series : "";
    p.serial = r.serial;
    // Joined with no trailing separator: "a" and "b" become "a;b", and no phases leave it empty.
    for (const std::string& phase : r.phases)
        p.phases += (p.phases.empty() ? "" : ";") + phase;
    p.result = TPrgResultName(r.outcome.code);
    p.code = r.outcome.code;
    p.text = r.outcome.text;
    p.passed = r.passed;
    p.durationMs = r.duration.count();
    p.data =
        DataOf(r, std::move(data)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Asked at conversion, not when the cycle ran.
    p.simulated = tavoxlink::UsesVirtualProgrammers();
    p.unit = r.unit;
    p.rework = r.rework;
    p.fingerprint = r.fingerprint;
    return p;
}

}  // namespace tavox::line
