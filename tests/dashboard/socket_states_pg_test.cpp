// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The sockets' live states on PostgreSQL (under pg_virtualenv): the same rows as on SQLite, and
// a NOTIFY that a dashboard may LISTEN for with every write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <httplib.h>
#include <chrono>

#include <pqxx/pqxx>
#include <thread>

#include "dashboard_server.h"
#include "socket_states.h"

namespace {

TEST(SocketStatesOnPostgres, TwoStationsUpsertTheirRowsAndEveryWriteNotifies) {
    // The process number keeps this run's rows apart from those that other runs left in the same
    // database.
    const std::string station = "pg-station-" + std::to_string(::getpid());
    std::unique_ptr<tavox::store::SqlConnection> first;
    try {
        // An address without a host makes libpq take the server from its environment variables,
        // which pg_virtualenv sets. Just this first connection may skip the test; a failure of the
        // later ones is a real one.
        first = tavox::store::ConnectToStore("postgresql://");
    } catch (const std::exception& e) {
        GTEST_SKIP() << "no PostgreSQL server (run under pg_virtualenv): " << e.what();
    }
    auto second = tavox::store::ConnectToStore("postgresql://");
    pqxx::connection listener("postgresql://");
    // PostgreSQL delivers a notification only to sessions already listening when it is sent, so
    // this comes before the first write. Outside a transaction it takes effect at once.
    pqxx::nontransaction(listener).exec0(std::string("LISTEN ") + tavox::store::kSocketChannel);
    int heard = 0;
    struct Counter : pqxx::notification_receiver {
        Counter(pqxx::connection& c, int& n)
            : pqxx::notification_receiver(c, tavox::store::kSocketChannel), count(n) {}
        // Called on the test's own thread while it uses the connection, so a plain int is enough.
        void operator()(const std::string&, int) override { ++count; }
        int& count;
    } counter(listener, heard);

    const auto state = [&](const std::string& s, int channel, const char* at) {
        tavox::store::SocketState row;
        // Channel 9 stands for the second station. Its name keeps the common beginning, by which
        // the rows are picked out below.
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
    // The second write of channel 0 updates its row: three writes leave two rows but send three
    // notifications.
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
    // Waits at most 50 times 100000 µs, 5 s in all, and stops as soon as three are heard.
    for (int i = 0; i < 50 && heard < 3; ++i)
        listener.await_notification(0, 100000);
    EXPECT_EQ(heard, 3);
}

}  // namespace

namespace {

// With a period far longer than the client waits, only the LISTEN can bring the change in time.
TEST(DashboardOnPostgres, TheLiveFeedHearsAStationsWriteBeforeItsNextRead) {
    std::unique_ptr<tavox::store::SqlConnection> writer;
    try {
        writer = tavox::store::ConnectToStore("postgresql://");
    } catch (const std::exception& e) {
        GTEST_SKIP() << "no PostgreSQL server (run under pg_virtualenv): " << e.what();
    }
    tavox::dashboard::ServeSettings settings;
    settings.port = 0;
    settings.storeLocation = "postgresql://";
    settings.poll = std::chrono::seconds(3);
    tavox::dashboard::DashboardServer server(settings);
    const int port = server.Bind();
    std::thread serving([&] { server.Run(); });
    const std::string station = "pg-feed-" + std::to_string(::getpid());
    std::string received;
    std::thread reader([&] {
        httplib::Client c("127.0.0.1", port);
        // The write comes about 0.3 s after the start, so the next timed read is some 2.7 s away,
        // and this client gives up after 2 s of silence.
        c.set_read_timeout(std::chrono::seconds(2));
        c.Get("/api/events", [&](const char* data, std::size_t size) {
            received.append(data, size);
            // Returning false once the station's name has arrived ends the otherwise open request.
            return received.find(station) == std::string::npos;
        });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the first read is done
    tavox::store::SocketState s;
    s.station = station;
    s.programmer = "TX1";
    s.state = "armed";
    s.since = s.updatedAt = "2027-01-03T00:00:00.000Z";
    tavox::store::WriteSocketStates(*writer, {s});
    // The reader ends first, so `received` is complete and unshared when checked. Stop then lets
    // Run return, without which the second join would wait forever.
    reader.join();
    server.Stop();
    serving.join();
    EXPECT_NE(received.find(station), std::string::npos);
}

}  // namespace
