// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "store/record_json.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>

#include "record_time.h"
#include "store/report_time.h"
#include "tavoxlink.h"
#include "units/unit_text.h"

namespace tavox::line {
namespace {

using Json = nlohmann::json;

// The names RecordFromJson accepts. A field it learns to read must be added here too, or every
// record that carries it is refused.
constexpr std::array kFields = {"time",
                                "action",
                                "code",
                                "result",
                                "passed",
                                "programmer",
                                "project",
                                "text",
                                "channel",
                                "serial",
                                "series",
                                "phases",
                                "duration_ms",
                                "data",
                                "simulated",
                                "station",
                                "operator",
                                "version",
                                "present_to_done_ms",
                                "done_to_gone_ms",
                                "id",
                                "unit",
                                "rework",
                                "fingerprint"};

// RecordId and Fingerprint spell the limit 64 out in their messages; change both together.
constexpr std::size_t kLongestId = 64;
constexpr std::size_t kLongestFingerprint = 64;  // a SHA-256, whole
// A duration no cycle reaches (about 24 days): a larger one is a mistake of the host, and one
// that would carry the end time past what the store can write.
constexpr std::int64_t kLongestMs = std::int64_t{1} << 31;

// Being noreturn, it lets the callers use a value right after their check without an else branch.
[[noreturn]] void Refuse(std::string_view field, std::string_view what) {
    throw InvalidRecord(fmt::format("the record's \"{}\" {}", field, what));
}

// Gives nullptr only for a field that is left out. A field that holds JSON null gives a pointer to
// that null, so each caller decides whether null counts as left out. The pointer leads into
// `record` and lasts only as long as it does.
const Json* Field(const Json& record, const char* name) {
    const auto at = record.find(name);
    return at == record.end() ? nullptr : &*at;
}

// Only a missing field takes `otherwise`: an empty text stays empty, and null is refused as no
// text.
std::string Text(const Json& record, const char* name, const std::string& otherwise = "") {
    const Json* value = Field(record, name);
    if (value == nullptr)
        return otherwise;
    if (!value->is_string())
        Refuse(name, "must be a text");
    return value->get<std::string>();
}

// Needs a `high` that is not negative, since it is also compared as unsigned. A number written as
// 3.0 is a float to the parser and is refused.
std::int64_t Whole(const Json& record, const char* name, std::int64_t low, std::int64_t high) {
    const Json* value = Field(record, name);
    if (value == nullptr)
        Refuse(name, "is missing");
    // The parser keeps non-negative integers as unsigned 64-bit. They are compared as such first,
    // because one above the signed maximum, such as 18446744073709551615, would read as -1 through
    // the signed type.
    if (!value->is_number_integer() ||
        (value->is_number_unsigned() &&
         value->get<std::uint64_t>() > static_cast<std::uint64_t>(high)) ||
        value->get<std::int64_t>() < low || value->get<std::int64_t>() > high)
        Refuse(name, fmt::format("must be a whole number from {} to {}", low, high));
    return value->get<std::int64_t>();
}

// Here null means "not measured", the same as a missing field; `duration_ms` goes straight to
// Whole, which refuses null.
std::optional<std::int64_t> OptionalMs(const Json& record, const char* name) {
    const Json* value = Field(record, name);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    return Whole(record, name, 0, kLongestMs);
}

// An empty `otherwise` makes the field required: "passed" is read that way, while "simulated" and
// "rework" bring a default.
bool Flag(const Json& record, const char* name, std::optional<bool> otherwise) {
    const Json* value = Field(record, name);
    if (value == nullptr) {
        if (!otherwise)
            Refuse(name, "is missing");
        return *otherwise;
    }
    if (!value->is_boolean())
        Refuse(name, "must be true or false");
    return value->get<bool>();
}

std::chrono::system_clock::time_point StartTime(const Json& record) {
    const Json* value = Field(record, "time");
    if (value == nullptr)
        Refuse("time", "is missing");
    // The store compares its times as texts: only the one form, with its date and time, in UTC.
    const std::string text = value->is_string() ? value->get<std::string>() : std::string();
    // 20 characters are "2026-12-14T16:05:05Z", 24 have ".123" before the Z. The size is tested
    // first, so text[10] is read only where it exists. A value that is no text arrives here empty
    // and fails the same test.
    const bool shaped =
        (text.size() == 20 || text.size() == 24) && text[10] == 'T' && text.back() == 'Z';
    if (!shaped)
        Refuse("time", "must be a UTC time such as \"2026-12-14T16:05:05.123Z\"");
    // The shape test looks at length, 'T' and 'Z' only; digits, separators and the calendar are
    // checked by the parser. Its `now` may be empty because a text that ends in 'Z' is never taken
    // for a span.
    try {
        return ParseReportMoment("time", text, {});
    } catch (const InvalidReportTime&) {
        Refuse("time", "must be a UTC time such as \"2026-12-14T16:05:05.123Z\"");
    }
}

// Joins the list into the one text the record keeps, ["a", "b"] as "a;b", which HistoryJson splits
// again. A missing or empty list gives an empty text.
std::string Phases(const Json& record) {
    const Json* value = Field(record, "phases");
    if (value == nullptr)
        return "";
    if (!value->is_array())
        Refuse("phases", "must be a list of texts");
    std::string phases;
    for (const Json& phase : *value) {
        if (!phase.is_string())
            Refuse("phases", "must be a list of texts");
        phases += (phases.empty() ? "" : ";") + phase.get<std::string>();
    }
    return phases;
}

std::string RecordId(const Json& record) {
    const std::string id = Text(record, "id");
    // Tells a missing id, which is allowed and stays empty, from one given as "", which is refused
    // below. Text() has already refused an id that is no text.
    if (!Field(record, "id"))
        return id;
    const bool fits = !id.empty() && id.size() <= kLongestId &&
                      id.find_first_not_of(
                          "0123456789abcdefghijklmnopqrstuvwxyz"
                          "ABCDEFGHIJKLMNOPQRSTUVWXYZ-_") == std::string::npos;
    if (!fits)
        Refuse("id", "must be 1 to 64 letters, digits, '-' or '_'");
    return id;
}

std::string Unit(const Json& record) {
    const Json* value = Field(record, "unit");
    if (value == nullptr || value->is_null())
        return "";
    if (!value->is_string())
        Refuse("unit", "must be a text");
    // UnitProblem's answers begin with "must", so they complete the sentence that Refuse starts.
    // An explicit "" is refused here; a board without a label is given as null or left out.
    if (const std::optional<std::string> problem = UnitProblem(value->get<std::string>()))
        Refuse("unit", *problem);
    return value->get<std::string>();
}

std::string Fingerprint(const Json& record) {
    const Json* value = Field(record, "fingerprint");
    if (value == nullptr || value->is_null())
        return "";
    // A value of another kind becomes an empty text, so it is refused with the same message as a
    // wrong digit.
    const std::string text = value->is_string() ? value->get<std::string>() : std::string();
    const bool hex = !text.empty() && text.size() <= kLongestFingerprint &&
                     text.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!hex)
        Refuse("fingerprint", "must be 1 to 64 lower-case hexadecimal digits");
    return text;
}

}  // namespace

// The first problem found ends the reading with an InvalidRecord, so a caller gets a fully checked
// record or none.
store::ProductionRecord RecordFromJson(std::string_view text, const RecordMaker& maker) {
    Json record;
    try {
        record = Json::parse(text);
    } catch (const Json::exception& e) {
        throw InvalidRecord(fmt::format("the record is no JSON: {}", e.what()));
    }
    if (!record.is_object())
        throw InvalidRecord("the record must be a JSON object");
    // Refusing unknown names keeps a misspelt optional field from silently taking its default:
    // "reworks" would otherwise leave rework false.
    for (const auto& [name, value] : record.items()) {
        if (std::find(kFields.begin(), kFields.end(), name) == kFields.end())
            throw InvalidRecord(fmt::format("the record has no field \"{}\"", name));
    }

    store::ProductionRecord r;
    const auto started = StartTime(record);
    r.action = Text(record, "action");
    if (r.action.empty())
        Refuse("action", "is missing");
    r.code = static_cast<int>(Whole(record, "code", 0, TAVOX_RESULT_COUNT - 1));
    // The name stored is derived from the code; a "result" from the host is only compared with it.
    r.result = TPrgResultName(r.code);
    if (Field(record, "result") && Text(record, "result") != r.result)
        Refuse("result", fmt::format("must be \"{}\", the name of code {}", r.result, r.code));
    r.passed = Flag(record, "passed", std::nullopt);
    r.programmer = Text(record, "programmer");
    r.project = Text(record, "project");
    r.text = Text(record, "text");
    r.channel = Field(record, "channel")
                    ? static_cast<int>(Whole(record, "channel", 0, TAVOX_MAX_CHANNELS - 1))
                    : 0;
    // The series is read only along with a number; without one the record's series stays empty.
    // The upper limit is the signed 64-bit maximum because Whole returns a signed value, so the
    // cast to unsigned loses nothing.
    if (const Json* serial = Field(record, "serial"); serial != nullptr && !serial->is_null()) {
        r.serial = static_cast<std::uint64_t>(
            Whole(record, "serial", 0, std::numeric_limits<std::int64_t>::max()));
        r.series = Text(record, "series");
        if (r.series.empty())
            Refuse("series", "is needed with a serial number: the series it came from");
    }
    r.phases = Phases(record);
    r.durationMs = Field(record, "duration_ms") ? Whole(record, "duration_ms", 0, kLongestMs) : 0;
    // The object is kept as JSON text. A missing one becomes "{}", so the stored text is an object
    // in both cases.
    if (const Json* data = Field(record, "data"); data != nullptr) {
        if (!data->is_object())
            Refuse("data", "must be an object");
        r.data = data->dump();
    } else {
        r.data = "{}";
    }
    // The maker's values stand in for missing fields only; a station given as "" is kept empty.
    r.simulated = Flag(record, "simulated", maker.simulated);
    r.station = Text(record, "station", maker.station);
    r.operatorLogin = Text(record, "operator", maker.operatorLogin);
    r.version = Text(record, "version", maker.version);
    r.presentToDoneMs = OptionalMs(record, "present_to_done_ms");
    r.doneToGoneMs = OptionalMs(record, "done_to_gone_ms");
    r.id = RecordId(record);
    r.unit = Unit(record);
    r.rework = Flag(record, "rework", false);
    r.fingerprint = Fingerprint(record);
    r.started = store::IsoTime(started);
    // The end is derived, not read: a start at 16:05:05.123 with 2000 ms gives 16:05:07.123.
    // Without "duration_ms" it equals the start.
    r.ended = store::IsoTime(started + std::chrono::milliseconds(r.durationMs));
    return r;
}

}  // namespace tavox::line
