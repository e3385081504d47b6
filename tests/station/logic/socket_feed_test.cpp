// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the station publishes of its panels' sockets for the line's dashboard: Program All on
// virtual programmers, as the rows of the store's socket table show it.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "logic/record_writer.h"
#include "record_store.h"
#include "socket_states.h"
#include "sockets/socket_publisher.h"
#include "station_fixture.h"

namespace tavox::station::test {
namespace {

using namespace std::chrono_literals;
using Rows = std::vector<store::SocketState>;

class StationSockets : public StationTest {
  protected:
    // `count` programmers with one project (bench keys `extra` on programmer `faulty`); the logic
    // records into a SQLite file of the test and publishes its sockets into the same file.
    void StartGang(int count, int faulty = -1, const std::string& extra = {}) {
        const std::string alpha = Pack({.file = "Alpha.pack", .flash = 4000});
        std::string list;
        for (int i = 0; i < count; ++i) {
            list += (i == 0 ? "" : ",") + Programmer({alpha}, i == faulty ? extra : std::string());
        }
        Start("[" + list + "]");
        location_ = "sqlite:" + (dir_ / "line.db").string();
        writer_ = std::make_unique<RecordWriter>(
            [location = location_] { return store::OpenStore(location); }, [](const QString&) {});
        main_ = std::make_unique<TProgMain>(view_, executor_, library_, *settings_, stationClock_,
                                            writer_.get());
        ::setenv("TAVOX_SIM", "2", 1);  // the library says it plays the programmers
        main_->PublishSockets(line::SocketPublisher::StoreWriter(location_), kStation);
        ::unsetenv("TAVOX_SIM");
        main_->Start();
        Search();
    }
    void TearDown() override {
        main_.reset();
        writer_.reset();
    }
    void ProgramAll() {
        Run(main_->ProgramAll());
        PollUntilStopped();
    }

    // The socket table once `done` holds for it, within a few seconds of real time (the
    // publisher writes on its own thread); what it last held otherwise.
    Rows RowsWhen(const std::function<bool(const Rows&)>& done) {
        Rows rows;
        for (auto until = std::chrono::steady_clock::now() + 5s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(10ms)) {
            try {
                rows = store::ReadSocketStates(*store::ConnectToStore(location_));
            } catch (const std::exception&) {
                continue;  // not made yet
            }
            if (done(rows))
                break;
        }
        return rows;
    }
    static bool All(const Rows& rows, std::size_t count, const std::string& state) {
        return rows.size() == count && std::all_of(rows.begin(), rows.end(),
                                                   [&](const auto& r) { return r.state == state; });
    }

    static constexpr const char* kStation = "line 2, gang A";
    std::string location_;
    std::unique_ptr<RecordWriter> writer_;
};

TEST_F(StationSockets, ProgramAllLeavesOneRowPerPanelWithItsBoardAndCounts) {
    StartGang(3, 1, R"("faults":{"cycle_error":8})");
    const Rows idle = RowsWhen([](const Rows& rows) { return rows.size() == 3; });
    ASSERT_EQ(idle.size(), 3U) << "every panel the search found is there before any board";
    for (const auto& row : idle) {
        EXPECT_EQ(row.state, "idle") << row.channel;
    }

    ProgramAll();
    ProgramAll();
    const Rows rows = RowsWhen([](const Rows& r) {
        return r.size() == 3 && r[0].passed == 2 && r[1].failed == 2 && r[2].passed == 2;
    });
    ASSERT_EQ(rows.size(), 3U);
    for (int ch = 0; ch < 3; ++ch) {
        const store::SocketState& row = rows[ch];
        SCOPED_TRACE(ch);
        EXPECT_EQ(row.station, kStation);
        EXPECT_EQ(row.channel, ch);
        EXPECT_EQ(row.programmer, Panel(ch).ProgSerNum.toStdString());
        EXPECT_EQ(row.project, "Alpha.pack");
        EXPECT_TRUE(row.simulated);
        EXPECT_FALSE(row.updatedAt.empty());
        const bool failing = ch == 1;
        EXPECT_EQ(row.state, failing ? "failed" : "passed") << "the board waits to be taken out";
        EXPECT_EQ(row.passed, failing ? 0 : 2);
        EXPECT_EQ(row.failed, failing ? 2 : 0);
        EXPECT_EQ(row.text.empty(), !failing) << row.text;
    }
}

TEST_F(StationSockets, ProgrammingShowsWhileTheCycleRunsAndTheStationsEndLeavesThemIdle) {
    StartGang(2);
    Run(main_->ProgramAll());
    const Rows running = RowsWhen([](const Rows& rows) { return All(rows, 2, "programming"); });
    ASSERT_EQ(running.size(), 2U);
    for (const auto& row : running) {
        EXPECT_EQ(row.state, "programming");
        EXPECT_FALSE(row.phase.empty());
    }
    PollUntilStopped();
    RowsWhen([](const Rows& rows) { return All(rows, 2, "passed"); });

    main_.reset();  // the station closes
    const Rows closed = RowsWhen([](const Rows& rows) { return All(rows, 2, "idle"); });
    ASSERT_EQ(closed.size(), 2U);
    for (const auto& row : closed) {
        EXPECT_EQ(row.state, "idle");
        EXPECT_EQ(row.passed, 1) << "the counts stay with the socket";
    }
}

TEST_F(StationSockets, NothingIsPublishedWhileRecordsAreOff) {
    std::ofstream(settings_->Path().toStdString()) << "[Setup]\r\nRecords=0\r\n";
    StartGang(2);
    ProgramAll();
    main_.reset();
    writer_.reset();
    const auto connection = store::ConnectToStore(location_);
    EXPECT_TRUE(store::ReadSocketStates(*connection).empty());
}

}  // namespace
}  // namespace tavox::station::test
