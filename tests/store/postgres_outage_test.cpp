// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The throw-away server of pg_virtualenv frozen (SIGSTOP on all its processes) and stopped under
// a store: every wait ends within its bound, and a line's store reconnects and delivers its
// spool once when the server is back. Short bounds keep it quick.
#include <gmock/gmock.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pqxx/pqxx>
#include <set>
#include <thread>

#include "line_store.h"
#include "postgres_server.h"
#include "store_backend.h"
#include "store_error.h"

namespace tavox::store::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class PostgresOutage : public testing::Test {
  protected:
    void SetUp() override {
        backend_ = MakePostgresBackend();
        if (!backend_)
            GTEST_SKIP() << "no PostgreSQL server: run under pg_virtualenv";
        settings_.connectTimeout = 2s;
        settings_.statementTimeout = 1s;
        folder_ = fs::path(testing::TempDir()) /
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        if (!backend_)
            return;
        server_.Thaw();
        server_.Start();
    }
    static ProductionRecord Board(int channel) {
        ProductionRecord r;
        r.started = "2026-12-14T16:05:05.123Z";
        r.ended = "2026-12-14T16:05:09.000Z";
        r.station = "st1";
        r.programmer = "00000001";
        r.channel = channel;
        r.action = "program";
        r.result = "progDone";
        r.passed = true;
        return r;
    }
    static double Seconds(Clock::time_point since) {
        return std::chrono::duration<double>(Clock::now() - since).count();
    }

    std::unique_ptr<StoreBackend> backend_;
    StoreSettings settings_;
    fs::path folder_;
    Server server_;
};

TEST_F(PostgresOutage, AFrozenServerFailsAStatementWithinItsBoundAndAConnectionWithinItsOwn) {
    const std::unique_ptr<RecordStore> store = OpenStore(backend_->Location(), settings_);
    store->Add(Board(0));
    ProductionRecord second = Board(1);
    second.id = NewRecordId();
    server_.Freeze();
    const Clock::time_point statement = Clock::now();
    EXPECT_THROW(store->Add(second), StoreError);
    const double statementTook = Seconds(statement);
    // The connection was cut: it says so at once from now on.
    EXPECT_THROW(store->Add(Board(2)), StoreError);
    const Clock::time_point connect = Clock::now();
    EXPECT_THROW(OpenStore(backend_->Location(), settings_), StoreError);
    const double connectTook = Seconds(connect);
    server_.Thaw();
    EXPECT_LT(statementTook, 1.9);
    EXPECT_GE(statementTook, 0.9);
    EXPECT_LT(connectTook, 2 * 2 + 0.9);  // each address of the host once
    // The statement may have reached the server before it froze and run when it thawed: its
    // answer was lost, not the record. Delivered again, as the spool does, it is kept once.
    const std::unique_ptr<RecordStore> again = OpenStore(backend_->Location(), settings_);
    again->Add(second);
    EXPECT_EQ(again->Records({}).size(), 2u);
}

TEST_F(PostgresOutage, RecordsOfAStoppedServerReachItOnceWhenItIsBack) {
    const std::string location = backend_->Location();
    LineStore line([&] { return OpenStore(location, settings_); }, location,
                   std::make_unique<RecordSpool>(folder_ / "spool.db"), settings_);
    line.OpenSeries({"s", 100, 1, std::nullopt});
    line.Add(Board(0));
    server_.Stop();
    const Clock::time_point outage = Clock::now();
    for (int ch = 1; ch <= 3; ++ch)
        line.Add(Board(ch));
    EXPECT_THROW(line.Issue("s", {{"00000001", 1, "st1", "P"}}), StoreError);
    EXPECT_LT(Seconds(outage), 2 * 2 + 0.9);  // one connect bound, then the pause
    EXPECT_EQ(line.State().waiting, 3u);
    server_.Start();
    std::this_thread::sleep_for(settings_.connectTimeout);
    EXPECT_TRUE(line.Deliver());
    EXPECT_EQ(line.Issue("s", {{"00000001", 1, "st1", "P"}}), std::vector<std::uint64_t>{100});

    const std::vector<ProductionRecord> stored = OpenStore(location, settings_)->Records({});
    ASSERT_EQ(stored.size(), 4u);
    std::set<int> channels;
    for (const ProductionRecord& r : stored)
        channels.insert(r.channel);
    EXPECT_EQ(channels, (std::set<int>{0, 1, 2, 3}));
    // A second delivery of the same entries (a process that died before it emptied the spool)
    // adds nothing.
    EXPECT_TRUE(LineStore([&] { return OpenStore(location, settings_); }, location,
                          std::make_unique<RecordSpool>(folder_ / "spool.db"), settings_)
                    .Deliver());
    EXPECT_EQ(OpenStore(location, settings_)->Records({}).size(), 4u);
}

}  // namespace
}  // namespace tavox::store::test
