// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "record_spool.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "sql_record_store.h"
#include "sqlite_connection.h"
#include "store_error.h"

namespace tavox::store {
namespace {

using Json = nlohmann::json;

// Keeps store calls that could not be delivered as rows of a local SQLite file. Put writes an
// entry as a kind name and a JSON payload; Oldest reads one location's rows back in id order and
// rebuilds the entries. A row waits while its `held` column is NULL; Remove deletes it, and Hold
// fills the column with a reason, which takes it out of Oldest and Waiting but leaves it in the
// file. The methods share one connection, opened by the first call that needs it.
const char* KindName(SpoolEntry::Kind kind) {
    switch (kind) {
        case SpoolEntry::Kind::record:
            return "record";
        case SpoolEntry::Kind::goneTime:
            return "gone_time";
        case SpoolEntry::Kind::settlement:
            return "settlement";
    }
    return "record";
}

// Tests whether the optional is set, not its number: a serial of 0 is written as 0, an empty one
// as null.
Json OptionalJson(const auto& value) {
    return value ? Json(*value) : Json(nullptr);
}

// The keys are the format on disk and must match RecordFrom. Renaming one that is read there with
// at() would make rows already waiting unreadable.
Json RecordJson(const ProductionRecord& r) {
    return {{"id", r.id},
            {"started", r.started},
            {"ended", r.ended},
            {"station", r.station},
            {"operator", r.operatorLogin},
            {"version", r.version},
            {"programmer", r.programmer},
            {"channel", r.channel},
            {"action", r.action},
            {"project", r.project},
            {"series", r.series},
            {"serial", OptionalJson(r.serial)},
            {"phases", r.phases},
            {"result", r.result},
            {"code", r.code},
            {"text", r.text},
            {"passed", r.passed},
            {"duration_ms", r.durationMs},
            {"data", r.data},
            {"present_to_done_ms", OptionalJson(r.presentToDoneMs)},
            {"done_to_gone_ms", OptionalJson(r.doneToGoneMs)},
            {"simulated", r.simulated},
            {"unit", r.unit},
            {"rework", r.rework},
            {"fingerprint", r.fingerprint}};
}

// A missing key and a null both give an empty optional; a text where a number belongs still
// throws.
template <typename T>
std::optional<T> OptionalField(const Json& j, const char* key) {
    if (!j.contains(key) || j.at(key).is_null())
        return std::nullopt;
    return j.at(key).get<T>();
}

ProductionRecord RecordFrom(const Json& j) {
    ProductionRecord r;
    r.id = j.at("id").get<std::string>();
    r.started = j.at("started").get<std::string>();
    r.ended = j.at("ended").get<std::string>();
    r.station = j.at("station").get<std::string>();
    r.operatorLogin = j.at("operator").get<std::string>();
    r.version = j.at("version").get<std::string>();
    r.programmer = j.at("programmer").get<std::string>();
    r.channel = j.at("channel").get<int>();
    r.action = j.at("action").get<std::string>();
    r.project = j.at("project").get<std::string>();
    r.series = j.at("series").get<std::string>();
    r.serial = OptionalField<std::uint64_t>(j, "serial");
    r.phases = j.at("phases").get<std::string>();
    r.result = j.at("result").get<std::string>();
    r.code = j.at("code").get<int>();
    r.text = j.at("text").get<std::string>();
    r.passed = j.at("passed").get<bool>();
    r.durationMs = j.at("duration_ms").get<std::int64_t>();
    r.data = j.at("data").get<std::string>();
    r.presentToDoneMs = OptionalField<std::int64_t>(j, "present_to_done_ms");
    r.doneToGoneMs = OptionalField<std::int64_t>(j, "done_to_gone_ms");
    // From here on a missing key takes the default, whereas a missing key read with at() throws. A
    // field added later needs the same treatment if rows already in the file are to stay readable.
    r.simulated = j.value("simulated", false);
    r.unit = j.value("unit", std::string());
    r.rework = j.value("rework", false);
    r.fingerprint = j.value("fingerprint", std::string());
    return r;
}

std::string Payload(const SpoolEntry& e) {
    Json j;
    if (e.kind == SpoolEntry::Kind::settlement) {
        j = {{"series", e.series},
             {"number", e.settlement.number},
             {"fate", e.settlement.fate == NumberFate::used ? "used" : "returned"}};
    } else {
        // A gone time carries the whole record too, as AddDoneToGone takes both. Its time stands
        // beside `record`, apart from the optional field of the same name inside it.
        j = {{"record", RecordJson(e.record)}};
        if (e.kind == SpoolEntry::Kind::goneTime)
            j["done_to_gone_ms"] = e.doneToGoneMs;
    }
    // Texts from devices may hold bytes that are no UTF-8: they are kept as the store keeps them.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Reverses Payload. Malformed JSON or a missing required key leaves as a Json::exception, which
// Oldest catches.
SpoolEntry EntryFrom(std::int64_t id, const std::string& kind, const std::string& payload) {
    const Json j = Json::parse(payload);
    SpoolEntry e;
    e.id = id;
    if (kind == "settlement") {
        e.kind = SpoolEntry::Kind::settlement;
        e.series = j.at("series").get<std::string>();
        e.settlement.number = j.at("number").get<std::uint64_t>();
        e.settlement.fate =
            j.at("fate").get<std::string>() == "used" ? NumberFate::used : NumberFate::returned;
        // A settlement's payload has no `record` key, so reading on would throw.
        return e;
    }
    e.kind = kind == "gone_time" ? SpoolEntry::Kind::goneTime : SpoolEntry::Kind::record;
    e.record = RecordFrom(j.at("record"));
    if (e.kind == SpoolEntry::Kind::goneTime)
        e.doneToGoneMs = j.at("done_to_gone_ms").get<std::int64_t>();
    return e;
}

}  // namespace

RecordSpool::RecordSpool(std::filesystem::path file) : file_(std::move(file)) {}

RecordSpool::~RecordSpool() = default;

// With `create` false, a missing file gives null, which callers take as an empty spool; with
// `create` true the result is not null. Once a connection is open, `create` no longer matters.
SqlConnection* RecordSpool::Open(bool create) {
    if (connection_)
        return connection_.get();
    // With an error code exists() does not throw: a path that cannot be examined counts as
    // missing.
    std::error_code ec;
    if (!create && !std::filesystem::exists(file_, ec))
        return nullptr;
    // A local file: the same busy bound as the store's own SQLite files.
    connection_ = std::make_unique<SqliteConnection>(file_, std::chrono::seconds(10));
    // SQLite numbers the rows itself, normally one above the highest id present: after 4 and 5
    // comes 6, but an emptied table starts again at 1. Ids thus give the order of waiting rows but
    // are no lasting names.
    connection_->Exec(
        "CREATE TABLE IF NOT EXISTS spool (id INTEGER PRIMARY KEY, location TEXT NOT NULL, "
        "kind TEXT NOT NULL, payload TEXT NOT NULL, queued_at TEXT NOT NULL, held TEXT)");
    return connection_.get();
}

void RecordSpool::Put(const std::string& location, const SpoolEntry& entry) {
    // `held` is left out and so starts as NULL, which makes the entry a waiting one.
    Open(true)->Exec(
        "INSERT INTO spool (location, kind, payload, queued_at) VALUES ($1, $2, $3, $4)",
        {location, std::string(KindName(entry.kind)), Payload(entry), UtcNow()});
}

// Unreadable rows use up part of `count`, so the result can be short while more wait. With a count
// of 2 and rows 7 (unreadable), 8 and 9, it returns 8 alone and holds 7; the next call can reach
// 9.
std::vector<SpoolEntry> RecordSpool::Oldest(const std::string& location, std::size_t count) {
    std::vector<SpoolEntry> entries;
    SqlConnection* c = Open(false);
    if (c == nullptr)
        return entries;
    for (const SqlRow& row :
         c->Query("SELECT id, kind, payload FROM spool WHERE location = $1 AND held IS NULL "
                  "ORDER BY id LIMIT $2",
                  {location, static_cast<std::int64_t>(count)})) {
        const std::int64_t id = std::stoll(row[0].value_or("0"));
        // Holding a bad row keeps it from blocking those behind it. The query's rows are already
        // in a vector, so the update does not disturb a running SELECT.
        try {
            entries.push_back(EntryFrom(id, row[1].value_or(""), row[2].value_or("")));
        } catch (const Json::exception& e) {
            Hold(id, fmt::format("unreadable entry: {}", e.what()));
        }
    }
    return entries;
}

void RecordSpool::Remove(std::int64_t id) {
    if (SqlConnection* c = Open(false))
        c->Exec("DELETE FROM spool WHERE id = $1", {id});
}

void RecordSpool::Hold(std::int64_t id, const std::string& why) {
    if (SqlConnection* c = Open(false))
        c->Exec("UPDATE spool SET held = $2 WHERE id = $1", {id, why});
}

std::size_t RecordSpool::Waiting(const std::string& location) {
    SqlConnection* c = Open(false);
    if (c == nullptr)
        return 0;
    const auto rows =
        c->Query("SELECT count(*) FROM spool WHERE location = $1 AND held IS NULL", {location});
    return rows.empty() ? 0 : std::stoull(rows.front().front().value_or("0"));
}

// Complements Waiting: of five rows for a location with two held, this gives 2 and Waiting gives
// 3.
std::size_t RecordSpool::Held(const std::string& location) {
    SqlConnection* c = Open(false);
    if (c == nullptr)
        return 0;
    const auto rows =
        c->Query("SELECT count(*) FROM spool WHERE location = $1 AND held IS NOT NULL", {location});
    return rows.empty() ? 0 : std::stoull(rows.front().front().value_or("0"));
}

// A relative XDG_STATE_HOME is ignored like an unset one, so the place does not depend on the
// working directory. With HOME=/home/line alone, the file is
// /home/line/.local/state/tavox/spool.db.
std::filesystem::path DefaultSpoolFile(const EnvironmentLookup& env) {
    std::string state = env("XDG_STATE_HOME");
    if (state.empty() || state.front() != '/') {
        const std::string home = env("HOME");
        if (home.empty())
            throw StoreRefusal(
                "neither XDG_STATE_HOME nor HOME is set: there is no place for "
                "the record spool");
        state = home + "/.local/state";
    }
    return std::filesystem::path(state) / "tavox" / "spool.db";
}

}  // namespace tavox::store
