// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The station's record writer on the throw-away PostgreSQL server of pg_virtualenv, stopped and
// frozen while cycles end: every record is written (stored or spooled) without holding the
// window, and arrives in the store once when the server is back. Short bounds keep it quick.
#include <gmock/gmock.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include <QCoreApplication>
#include <QStringList>

#include "logic/record_writer.h"
#include "postgres_server.h"
#include "record_store.h"
#include "store_backend.h"

namespace tavox::station::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

store::ProductionRecord Cycle(int channel) {
    store::ProductionRecord r;
    r.started = "2026-12-14T16:05:05.123Z";
    r.ended = "2026-12-14T16:05:09.000Z";
    r.station = "st1";
    r.programmer = "5A170001";
    r.channel = channel;
    r.action = "program";
    r.result = "progDone";
    r.passed = true;
    return r;
}

TEST(RecordWriterOnPostgres, RecordsOfCyclesThatEndWhileTheServerIsOutArriveOnceWhenItIsBack) {
    const std::unique_ptr<store::test::StoreBackend> backend = store::test::MakePostgresBackend();
    if (!backend)
        GTEST_SKIP() << "no PostgreSQL server: run under pg_virtualenv";
    const store::test::Server server;
    ::setenv("TAVOX_CONNECT_TIMEOUT", "2", 1);
    ::setenv("TAVOX_STATEMENT_TIMEOUT", "1", 1);
    const fs::path folder = fs::path(testing::TempDir()) / "writer-on-postgres";
    fs::create_directories(folder);
    const std::string location = backend->Location();
    QStringList states;
    {
        RecordWriter writer([location] { return store::OpenStore(location); },
                            [&states](const QString& text) { states << text; },
                            folder / "spool.db");
        writer.Add(Cycle(0));
        ASSERT_TRUE(writer.WaitIdle(10s));

        server.Stop();
        const auto stopped = std::chrono::steady_clock::now();
        for (int ch = 1; ch <= 3; ++ch)
            writer.Add(Cycle(ch));
        // Kept in the spool, which counts as written, within one connect bound.
        EXPECT_TRUE(writer.WaitIdle(5s));
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, 4s);
        QCoreApplication::processEvents();  // the window's thread takes the state
        server.Start();

        std::this_thread::sleep_for(2s);  // the writer's pause before it asks again
        writer.Add(Cycle(4));             // delivers the spool first, then itself
        ASSERT_TRUE(writer.WaitIdle(10s));

        server.Freeze();
        const auto frozen = std::chrono::steady_clock::now();
        writer.Add(Cycle(5));  // the open connection's statement runs out of time
        writer.Add(Cycle(6));
        EXPECT_TRUE(writer.WaitIdle(5s));
        EXPECT_LT(std::chrono::steady_clock::now() - frozen, 4s);
        server.Thaw();
        std::this_thread::sleep_for(2s);
        writer.Add(Cycle(7));
        ASSERT_TRUE(writer.WaitIdle(10s));
        QCoreApplication::processEvents();
    }
    ::unsetenv("TAVOX_CONNECT_TIMEOUT");
    ::unsetenv("TAVOX_STATEMENT_TIMEOUT");

    const std::vector<store::ProductionRecord> stored = store::OpenStore(location)->Records({});
    std::multiset<int> channels;
    for (const store::ProductionRecord& r : stored)
        channels.insert(r.channel);
    EXPECT_EQ(channels, (std::multiset<int>{0, 1, 2, 3, 4, 5, 6, 7})) << "each record once";
    EXPECT_THAT(states, testing::Contains(testing::Truly([](const QString& s) {
                    return s.startsWith(QStringLiteral("Records: store out ("));
                })));
    ASSERT_FALSE(states.isEmpty());
    EXPECT_TRUE(states.back().startsWith(QStringLiteral("Records: store back, ")))
        << states.back().toStdString();
}

}  // namespace
}  // namespace tavox::station::test
