// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The sockets' live states: the table in a real SQLite store, and the publisher's promises to a
// host (never waits for the store, counts boards, latest state wins while the store is out).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "socket_states.h"
#include "sockets/socket_publisher.h"

namespace {

using namespace std::chrono_literals;
using tavox::line::SocketPublisher;
using tavox::store::SocketState;

// Leaves `since` and `updatedAt` empty. Tests that write straight to the table fill them in
// themselves; those that go through the publisher rely on it to stamp them.
SocketState Socket(int channel, std::string state) {
    SocketState s;
    s.station = "line-1";
    s.programmer = "TX1";
    s.channel = channel;
    s.state = std::move(state);
    return s;
}

// Removes an old database of this name, so that rows of an earlier run do not count; the file
// comes back when the store is opened.
std::string TestStore(const char* name) {
    const auto file = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::remove(file);
    return "sqlite:" + file.string();
}

TEST(SocketStates, OneRowPerSocketKeepsSinceWhileTheStateStays) {
    auto connection = tavox::store::ConnectToStore(TestStore("rows.db"));
    SocketState s = Socket(1, "programming");
    s.phase = "erase";
    // Markup must come back exactly as written: the table does not escape, so whoever shows the
    // text has to.
    s.project = "<img src=x onerror=alert(1)>";
    s.serial = 42;
    s.simulated = true;
    s.since = "2027-01-03T00:00:00.000Z";
    s.updatedAt = s.since;
    tavox::store::WriteSocketStates(*connection, {s, Socket(2, "idle")});
    s.phase = "verify";  // same state: since stays
    s.since = s.updatedAt = "2027-01-03T00:00:05.000Z";
    tavox::store::WriteSocketStates(*connection, {s});
    auto rows = tavox::store::ReadSocketStates(*connection);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].phase, "verify");
    EXPECT_EQ(rows[0].since, "2027-01-03T00:00:00.000Z");
    EXPECT_EQ(rows[0].updatedAt, "2027-01-03T00:00:05.000Z");
    EXPECT_EQ(rows[0].project, "<img src=x onerror=alert(1)>");
    EXPECT_EQ(rows[0].serial, 42u);
    EXPECT_TRUE(rows[0].simulated);
    // A socket written without a serial must read back without one.
    EXPECT_FALSE(rows[1].serial);

    s.state = "failed";  // a new state: since moves
    s.since = s.updatedAt = "2027-01-03T00:00:09.000Z";
    tavox::store::WriteSocketStates(*connection, {s});
    rows = tavox::store::ReadSocketStates(*connection);
    EXPECT_EQ(rows[0].since, "2027-01-03T00:00:09.000Z");
}

// The list of names in the code and the table's own check must agree: a state added to one alone
// would be refused by the other. The kind of exception is left open.
TEST(SocketStates, AStateNotOfTheListIsRefusedByTheTable) {
    auto connection = tavox::store::ConnectToStore(TestStore("refused.db"));
    SocketState s = Socket(1, "exploded");
    s.since = s.updatedAt = "2027-01-03T00:00:00.000Z";
    EXPECT_ANY_THROW(tavox::store::WriteSocketStates(*connection, {s}));
    EXPECT_FALSE(tavox::store::IsSocketStateName("exploded"));
    EXPECT_TRUE(tavox::store::IsSocketStateName("lost"));
}

// A writer the test controls: it can be out, and it can hold the publisher's thread.
struct FakeStore {
    // Guards `batches`, which the publisher's thread fills while the test reads it. The two flags
    // are atomic because the writer checks them without this lock.
    std::mutex mutex;
    std::vector<std::vector<SocketState>> batches;
    std::atomic<bool> out{false};
    std::atomic<bool> slow{false};

    // The returned function keeps a pointer to this store, so the store must outlive the
    // publisher; the tests declare it first for that reason. The wait on `slow` comes before the
    // lock, so a test can look at `batches` while the writer is held. A batch refused by `out` is
    // not kept.
    SocketPublisher::Writer Writer() {
        return [this](const std::vector<SocketState>& batch) {
            while (slow)
                std::this_thread::sleep_for(1ms);
            if (out)
                throw std::runtime_error("store out");
            std::lock_guard lock(mutex);
            batches.push_back(batch);
        };
    }
    // The last state written of a channel, waiting up to 2 s for `wanted`.
    bool Sees(int channel, const std::string& wanted, SocketState* found = nullptr) {
        for (int i = 0; i < 2000; ++i) {
            {
                // Held for one look and released before the sleep, or the writer could not add the
                // batch being waited for.
                std::lock_guard lock(mutex);
                // Goes from the newest batch to the oldest and stops at the first that names the
                // channel. With "failed" written and then "armed", a wait for "failed" goes on,
                // since the older batch no longer counts.
                for (auto b = batches.rbegin(); b != batches.rend(); ++b) {
                    bool seen = false;
                    for (const SocketState& s : *b) {
                        if (s.channel == channel) {
                            if (s.state == wanted && found)
                                *found = s;
                            if (s.state == wanted)
                                return true;
                            seen = true;
                        }
                    }
                    if (seen)
                        break;
                }
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
};

TEST(SocketPublisherTest, CountsBoardsOnEachComingIntoPassedOrFailed) {
    FakeStore store;
    SocketPublisher publisher(store.Writer(), 10s);
    // Traced: the first "passed" makes 1, its repeat adds nothing, "failed" makes 1 failure, and
    // the last "passed" makes 2. The counts are the publisher's, as Socket() sets none.
    for (const char* state : {"armed", "programming", "passed", "passed", "armed", "programming",
                              "failed", "armed", "programming", "passed"})
        publisher.Publish(Socket(1, state));
    SocketState last;
    ASSERT_TRUE(store.Sees(1, "passed", &last));
    EXPECT_EQ(last.passed, 2);  // "passed" twice in a row is one board
    EXPECT_EQ(last.failed, 1);
}

TEST(SocketPublisherTest, PublishNeverWaitsForAStoreThatHangs) {
    FakeStore store;
    store.slow = true;
    SocketPublisher publisher(store.Writer(), 10s);
    publisher.Publish(Socket(1, "armed"));
    std::this_thread::sleep_for(20ms);  // the thread is inside the writer now
    // Channels go round 1 to 4, and odd steps publish "programming". The last step, 999, has
    // remainder 3 and is odd, so channel 4 ends in "programming", the state awaited below.
    for (int i = 0; i < 1000; ++i)
        publisher.Publish(Socket(1 + i % 4, i % 2 ? "programming" : "armed"));
    {
        // Every call came back while the writer was still held.
        std::lock_guard lock(store.mutex);
        EXPECT_TRUE(store.batches.empty());
    }
    // Lets the held call return. It must happen before the publisher goes out of scope, as its
    // thread would otherwise stay in the writer's loop.
    store.slow = false;
    EXPECT_TRUE(store.Sees(4, "programming"));
}

TEST(SocketPublisherTest, WhileTheStoreIsOutTheLatestStateWaitsAndIsWrittenOnTheHeartbeat) {
    FakeStore store;
    store.out = true;
    SocketPublisher publisher(store.Writer(), 50ms);
    publisher.Publish(Socket(1, "programming"));
    publisher.Publish(Socket(1, "failed"));
    publisher.Publish(Socket(2, "armed"));
    // Longer than two heartbeats of 50 ms, so writes are tried and fail before the store returns.
    std::this_thread::sleep_for(120ms);
    EXPECT_GT(publisher.Failures(), 0);
    store.out = false;
    SocketState last;
    ASSERT_TRUE(store.Sees(1, "failed", &last));
    // The board was counted when it was published, although no write had succeeded by then.
    EXPECT_EQ(last.failed, 1);
    EXPECT_TRUE(store.Sees(2, "armed"));
    // The heartbeat is still adding batches. Declared after the publisher, the lock is released
    // before the publisher's destructor runs.
    std::lock_guard lock(store.mutex);
    for (const auto& batch : store.batches) {
        for (const SocketState& s : batch)
            EXPECT_NE(s.state, "programming") << "a superseded state was written";
    }
}

TEST(SocketPublisherTest, HeartbeatRewritesAnUnchangedSocketWithANewTime) {
    FakeStore store;
    SocketPublisher publisher(store.Writer(), 30ms);
    publisher.Publish(Socket(1, "armed"));
    SocketState first;
    ASSERT_TRUE(store.Sees(1, "armed", &first));
    std::this_thread::sleep_for(100ms);
    SocketState later;
    // About three heartbeats have passed, and the search begins at the newest batch, so this is a
    // later row than `first`. The times are text of fixed width, so comparing them as strings
    // compares them as times.
    ASSERT_TRUE(store.Sees(1, "armed", &later));
    EXPECT_EQ(later.since, first.since);
    EXPECT_GT(later.updatedAt, first.updatedAt);
}

TEST(SocketPublisherTest, IntoARealStore) {
    const std::string location = TestStore("publisher.db");
    {
        // With a heartbeat of 10 s, the row cannot owe its place in the store to a later rewrite.
        SocketPublisher publisher(SocketPublisher::StoreWriter(location), 10s);
        publisher.Publish(Socket(3, "lost"));
    }  // the destructor writes what waits
    auto connection = tavox::store::ConnectToStore(location);
    const auto rows = tavox::store::ReadSocketStates(*connection);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, "lost");
}

}  // namespace
