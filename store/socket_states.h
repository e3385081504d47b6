// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The live state of every socket of a line (a station's programmer and channel): one row each,
// rewritten on every change and as a heartbeat, so a dashboard sees what each socket does now
// and a station that stopped writing shows as silent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql_connection.h"

namespace tavox::store {

struct SocketState {
    std::string station;
    std::string programmer;
    int channel = 0;
    // "armed", "programming" (with `phase`), "passed" or "failed" (the board waits to be taken
    // out), "lost" (the programmer is gone) or "idle".
    std::string state = "idle";
    std::string phase;
    std::string text;  // why the last board failed, or what was lost
    std::string project;
    std::string fingerprint;
    std::string unit;
    std::optional<std::uint64_t> serial;
    std::int64_t passed = 0;  // boards since the host started (its shift)
    std::int64_t failed = 0;
    bool simulated = false;
    std::string since;      // when the socket came into this state (UTC, the store's form)
    std::string updatedAt;  // the heartbeat: when the host last wrote the row
};

// The states a host may publish.
bool IsSocketStateName(std::string_view state);

// The schema step that adds the table.
void AddSocketStates(SqlConnection& connection);

// Opens the store at `location` (as OpenStore does) and brings its schema up to date.
std::unique_ptr<SqlConnection> ConnectToStore(std::string_view location);

// Writes `states` in one transaction (a row each, `since` kept while the state stays the same);
// on PostgreSQL it also sends a NOTIFY on the channel kSocketChannel.
void WriteSocketStates(SqlConnection& connection, const std::vector<SocketState>& states);
inline constexpr const char* kSocketChannel = "tavox_sockets";

// Every row, by station, programmer and channel.
std::vector<SocketState> ReadSocketStates(SqlConnection& connection);

}  // namespace tavox::store
