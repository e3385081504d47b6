// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The sockets' live states on PostgreSQL (under pg_virtualenv): the same rows as on SQLite, and
// a NOTIFY that a dashboard may LISTEN for with every write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <pqxx/pqxx>

#include "socket_states.h"

namespace {

TEST(SocketStatesOnPostgres, TwoStationsUpsertTheirRowsAndEveryWriteNotifies) {
    const std::string station = "pg-station-" + std::to_string(::getpid());
    std::unique_ptr<tavox::store::SqlConnection> first;
    try {
        first = tavox::store::ConnectToStore("postgresql://");
    } catch (const std::exception& e) {
        GTEST_SKIP() << "no PostgreSQL server (run under pg_virtualenv): " << e.what();
    }
    auto second = tavox::store::ConnectToStore("postgresql://");
    pqxx::connection listener("postgresql://");
    pqxx::nontransaction(listener).exec0(std::string("LISTEN ") + tavox::store::kSocketChannel);
    int heard = 0;
    struct Counter : pqxx::notification_receiver {
        Counter(pqxx::connection& c, int& n)
            : pqxx::notification_receiver(c, tavox::store::kSocketChannel), count(n) {}
        void operator()(const std::string&, int) override { ++count; }
        int& count;
    } counter(listener, heard);

    const auto state = [&](const std::string& s, int channel, const char* at) {
        tavox::store::SocketState row;
        row.station = station + (channel == 9 ? "-b" : "");
        row.programmer = "TX1";
        row.channel = channel;
        row.state = s;
        row.serial = 7;
        row.since = row.updatedAt = at;
        return row;
    };
    tavox::store::WriteSocketStates(*first, {state("armed", 0, "2027-01-03T00:00:00.000Z")});
    tavox::store::WriteSocketStates(*second, {state("armed", 9, "2027-01-03T00:00:00.000Z")});
    tavox::store::WriteSocketStates(*first, {state("armed", 0, "2027-01-03T00:00:03.000Z")});
    std::vector<tavox::store::SocketState> mine;
    for (const auto& row : tavox::store::ReadSocketStates(*second)) {
        if (row.station.rfind(station, 0) == 0)
            mine.push_back(row);
    }
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].since, "2027-01-03T00:00:00.000Z");  // same state: since kept
    EXPECT_EQ(mine[0].updatedAt, "2027-01-03T00:00:03.000Z");
    EXPECT_EQ(mine[0].serial, 7u);
    for (int i = 0; i < 50 && heard < 3; ++i)
        listener.await_notification(0, 100000);
    EXPECT_EQ(heard, 3);
}

}  // namespace
