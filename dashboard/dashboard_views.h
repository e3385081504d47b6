// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The dashboard's views as JSON documents, the same the page draws and a script reads: the live
// sockets of every station, the alarms, the series and their numbers left. The report and a
// board's history are the line layer's own documents (tavox report --json, tavox history).
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "record_store.h"
#include "socket_states.h"

namespace tavox::dashboard {

struct AlarmSettings {
    // A station whose heartbeat is older is silent.
    std::chrono::seconds silentAfter{15};
    // A socket whose latest boards all failed, as many as this.
    int failingBoards = 3;
    // A series with an end and no more numbers left than this is near its end.
    std::uint64_t seriesLeft = 100;
};

// Milliseconds since the epoch of a time in the store's form; nullopt for another text.
std::optional<std::int64_t> StoreTimeMs(const std::string& time);

// {"now", "stations": [{"station", "silent", "updated_at", "sockets": [...]}]}.
nlohmann::ordered_json LiveJson(const std::vector<store::SocketState>& sockets,
                                std::chrono::system_clock::time_point now,
                                const AlarmSettings& settings);

// Numbers a series has left to issue (new ones and returned ones); nullopt without an end.
std::optional<std::uint64_t> NumbersLeft(const store::Series& series);

// {"series": [{"name", ..., "left"}]}.
nlohmann::ordered_json SeriesListJson(const std::vector<store::Series>& series);

// {"alarms": [{"kind", "since", "station", "programmer", "channel", "series", "text"}]}:
// a socket whose latest boards failed, a station gone silent while it worked, a series near
// its end.
nlohmann::ordered_json AlarmsJson(store::RecordStore& records,
                                  const std::vector<store::SocketState>& sockets,
                                  const std::vector<store::Series>& series,
                                  std::chrono::system_clock::time_point now,
                                  const AlarmSettings& settings);

}  // namespace tavox::dashboard
