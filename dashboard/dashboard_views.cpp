// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "dashboard_views.h"

#include <fmt/format.h>

#include <cstdio>
#include <ctime>
#include <map>

#include "record_time.h"

namespace tavox::dashboard {
namespace {

using Json = nlohmann::ordered_json;

std::int64_t EpochMs(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// A time StoreTimeMs cannot read, an empty one included, counts as silent. The comparison is
// strict: with silentAfter at 15 s, a heartbeat 15000 ms old is still live and one 15001 ms old is
// silent.
bool Silent(const std::string& updatedAt, std::chrono::system_clock::time_point now,
            const AlarmSettings& settings) {
    const std::optional<std::int64_t> at = StoreTimeMs(updatedAt);
    return !at || EpochMs(now) - *at > std::chrono::milliseconds(settings.silentAfter).count();
}

Json SocketJson(const store::SocketState& s) {
    Json j;
    j["programmer"] = s.programmer;
    j["channel"] = s.channel;
    j["state"] = s.state;
    j["phase"] = s.phase;
    j["text"] = s.text;
    j["project"] = s.project;
    // A default-made Json is null, so an empty fingerprint or unit and an unset serial keep their
    // keys with a null value.
    j["fingerprint"] = s.fingerprint.empty() ? Json() : Json(s.fingerprint);
    j["unit"] = s.unit.empty() ? Json() : Json(s.unit);
    j["serial"] = s.serial ? Json(*s.serial) : Json();
    j["passed"] = s.passed;
    j["failed"] = s.failed;
    j["simulated"] = s.simulated;
    j["since"] = s.since;
    j["updated_at"] = s.updatedAt;
    return j;
}

}  // namespace

std::optional<std::int64_t> StoreTimeMs(const std::string& time) {
    // "2026-12-14T16:05:05.123Z"
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    char zone = 0;
    int used = 0;
    // sscanf does not count %n, so a full match returns 8. %n must then have reached 24, the end
    // of the text, which shows that the closing Z was matched there.
    if (time.size() != 24 ||
        std::sscanf(time.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c%n", &y, &mo, &d, &h, &mi, &s, &ms,
                    &zone, &used) != 8 ||
        zone != 'Z' || used != 24)
        return std::nullopt;
    std::tm tm{};
    // tm counts years from 1900 and months from 0. timegm reads the fields as UTC, so the host's
    // time zone does not shift the result: 1970-01-02T00:00:01.500Z gives 86401 * 1000 + 500 =
    // 86401500.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return static_cast<std::int64_t>(timegm(&tm)) * 1000 + ms;
}

Json LiveJson(const std::vector<store::SocketState>& sockets,
              std::chrono::system_clock::time_point now, const AlarmSettings& settings) {
    // The map sorts by station name, so the order of the stations does not depend on that of the
    // sockets. The pointers refer into the caller's vector, which stays unchanged here.
    std::map<std::string, std::vector<const store::SocketState*>> byStation;
    for (const store::SocketState& s : sockets)
        byStation[s.station].push_back(&s);
    Json stations = Json::array();
    for (const auto& [station, own] : byStation) {
        std::string latest;
        Json list = Json::array();
        for (const store::SocketState* s : own) {
            // Comparing as text finds the newest time, since the store's form has fixed-width
            // fields from year down to millisecond. One socket with a fresh heartbeat keeps its
            // station from being silent.
            latest = std::max(latest, s->updatedAt);
            list.push_back(SocketJson(*s));
        }
        Json j;
        j["station"] = station;
        j["silent"] = Silent(latest, now, settings);
        j["updated_at"] = latest;
        j["sockets"] = std::move(list);
        stations.push_back(std::move(j));
    }
    Json doc;
    doc["now"] = store::IsoTime(now);
    doc["silent_after_s"] = settings.silentAfter.count();
    doc["stations"] = std::move(stations);
    return doc;
}

std::optional<std::uint64_t> NumbersLeft(const store::Series& series) {
    if (!series.end)
        return std::nullopt;
    // The number in next is still to be issued, hence the + 1: next 10, end 19 and step 4 leave
    // 10, 14 and 18, (19 - 10) / 4 + 1 = 3. A next past the end is caught first, so the
    // subtraction cannot go below zero.
    const std::uint64_t fresh =
        series.next > *series.end ? 0 : (*series.end - series.next) / series.step + 1;
    return fresh + series.returned;
}

Json SeriesListJson(const std::vector<store::Series>& series) {
    Json list = Json::array();
    for (const store::Series& s : series) {
        Json j;
        j["name"] = s.name;
        j["start"] = s.start;
        j["step"] = s.step;
        j["end"] = s.end ? Json(*s.end) : Json();
        j["next"] = s.next;
        j["issued"] = s.issued;
        j["used"] = s.used;
        j["returned"] = s.returned;
        const std::optional<std::uint64_t> left = NumbersLeft(s);
        j["left"] = left ? Json(*left) : Json();
        list.push_back(std::move(j));
    }
    Json doc;
    doc["series"] = std::move(list);
    return doc;
}

Json AlarmsJson(store::RecordStore& records, const std::vector<store::SocketState>& sockets,
                const std::vector<store::Series>& series, std::chrono::system_clock::time_point now,
                const AlarmSettings& settings) {
    Json alarms = Json::array();
    const auto alarm = [&](const char* kind, const std::string& since, std::string text) {
        Json a;
        a["kind"] = kind;
        a["since"] = since;
        a["text"] = std::move(text);
        alarms.push_back(std::move(a));
        // Through the pointer the caller adds the keys of its kind of alarm. It must be used
        // before the next alarm is pushed, which may move the array's elements.
        return &alarms.back();
    };
    std::map<std::string, std::pair<std::string, bool>> stations;  // latest heartbeat, working
    for (const store::SocketState& s : sockets) {
        // This comes before the checks that skip a socket, so a station's heartbeat and working
        // state take in its passed sockets too.
        auto& [latest, working] = stations[s.station];
        latest = std::max(latest, s.updatedAt);
        working = working || s.state != "idle";
        if (s.state == "passed")
            continue;  // its latest board passed
        const std::vector<store::ProductionRecord> latestRecords =
            records.LatestRecords({s.station, s.programmer, s.channel}, settings.failingBoards);
        // A socket with fewer records than failingBoards gives no alarm yet. failingBoards must be
        // at least 1, as back() and front() below need a record; RunServe accepts 1 to 1000.
        if (static_cast<int>(latestRecords.size()) < settings.failingBoards)
            continue;
        bool allFailed = true;
        for (const store::ProductionRecord& r : latestRecords)
            allFailed = allFailed && !r.passed;
        if (!allFailed)
            continue;
        Json* a = alarm("failing socket", latestRecords.back().ended,
                        fmt::format("the last {} boards failed: {}", settings.failingBoards,
                                    latestRecords.front().text));
        (*a)["station"] = s.station;
        (*a)["programmer"] = s.programmer;
        (*a)["channel"] = s.channel;
    }
    for (const auto& [station, heartbeat] : stations) {
        // A station whose sockets are all idle may fall silent without an alarm; one socket in
        // another state is enough to raise it.
        if (!heartbeat.second || !Silent(heartbeat.first, now, settings))
            continue;
        Json* a =
            alarm("silent station", heartbeat.first,
                  fmt::format("no heartbeat for more than {} s", settings.silentAfter.count()));
        (*a)["station"] = station;
    }
    for (const store::Series& s : series) {
        const std::optional<std::uint64_t> left = NumbersLeft(s);
        // A series without an end gives no alarm. The limit itself does: with seriesLeft at 100,
        // 100 numbers left raise it and 101 do not.
        if (!left || *left > settings.seriesLeft)
            continue;
        Json* a = alarm("series near its end", "", fmt::format("{} numbers left", *left));
        (*a)["series"] = s.name;
    }
    Json doc;
    doc["alarms"] = std::move(alarms);
    return doc;
}

}  // namespace tavox::dashboard
