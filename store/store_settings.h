// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// How long the record store may keep a command waiting, and how a line rides out a store that is
// away: the bounds of connecting and of every statement, and the serial numbers a station takes
// ahead. Read from the environment, else from the configuration file, else the defaults.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "store_location.h"

namespace tavox::store {

struct StoreSettings {
    // Connecting to a PostgreSQL server, all of it (TCP, TLS, log-in).
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(5);
    // One statement, a commit included; for SQLite also the wait for a file another process
    // writes (its busy bound).
    std::chrono::milliseconds statementTimeout = std::chrono::seconds(10);
    // Numbers a line takes from its series ahead of need, so a short outage does not stop it;
    // 0 takes each number when a board needs it.
    std::size_t serialLease = 0;
    // A report names a socket whose last this many boards all failed.
    std::size_t failingSocketBoards = 3;
};

// Environment TAVOX_CONNECT_TIMEOUT, TAVOX_STATEMENT_TIMEOUT (seconds, a fraction allowed) and
// TAVOX_SERIAL_LEASE (numbers), TAVOX_FAILING_SOCKET_BOARDS (1 to 1000), else the keys
// connect_timeout, statement_timeout, serial_lease and failing_socket_boards of the
// configuration file. A value that is no number in range is a StoreRefusal
// that names where it came from.
StoreSettings ReadStoreSettings(const EnvironmentLookup& env = ProcessEnvironment);

// "10 s", "0.5 s": a bound as messages give it.
std::string DescribeBound(std::chrono::milliseconds bound);

}  // namespace tavox::store
