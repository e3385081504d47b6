// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <vector>

#include "kit/tick/tick_service.h"

namespace tavox::kit {
namespace {

// Runs `count` ticks and returns the 1-based tick numbers at which `calls` grew.
struct Ticker {
    TickService service;
    int ticks = 0;
    void run(int count) {
        for (int i = 0; i < count; ++i) {
            // A callback may call run() itself; the nested ticks move the same number on.
            ++ticks;
            service.tick();
        }
    }
};

TEST(TickService, PeriodConvertsAt55Point5MsATick) {
    struct Case {
        std::uint16_t ms;
        int ticks;
    };
    // The results are rounded to the nearest tick but not below 1: 83 / 55.5 is 1.495 and gives 1,
    // 84 / 55.5 is 1.51 and gives 2, and 10 ms, which would round to 0, gives 1. 65535 is the
    // largest 16-bit value.
    for (const Case c : {Case{10, 1}, Case{50, 1}, Case{83, 1}, Case{84, 2}, Case{300, 5},
                         Case{1000, 18}, Case{65535, 1181}}) {
        EXPECT_EQ(TickService::ticksFor(c.ms), c.ticks) << c.ms << " ms";
    }
}

TEST(TickService, IntervalClientRunsEveryReloadTicksOnceStarted) {
    Ticker t;
    std::vector<int> calls;
    const int id = t.service.RegisterTicker([&] { calls.push_back(t.ticks); });
    t.run(20);
    EXPECT_TRUE(calls.empty()) << "a new ticker is inactive";

    // Setting a time is what starts the client. Five ticks counted from tick 20 give 25 and 30;
    // the run ends at 31.
    t.service.SetTickerTime(id, 300);
    t.run(11);
    EXPECT_EQ(calls, (std::vector<int>{25, 30}));

    t.service.StopTicker(id);
    t.run(10);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(t.service.clientCount(), 1u) << "a stopped client stays registered";
}

TEST(TickService, ZeroPeriodAndUnknownIdsChangeNothing) {
    Ticker t;
    int calls = 0;
    const int id = t.service.RegisterTicker([&] { ++calls; });
    t.service.SetTickerTime(id, 0);
    // id + 7 is not registered; these calls must leave the one real client registered and
    // inactive.
    t.service.SetTickerTime(id + 7, 100);
    t.service.StopTicker(id + 7);
    t.service.RemoveTicker(id + 7);
    t.run(30);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(t.service.clientCount(), 1u);
}

TEST(TickService, IdsFollowTheLargestRegistered) {
    TickService service;
    EXPECT_EQ(service.RegisterTicker({}), 0);
    EXPECT_EQ(service.RegisterBlinker({}), 1);
    EXPECT_EQ(service.RegisterTicker({}), 2);
    // The gap is not filled: with 0 and 2 left, the next id is 3. Removing the largest does free
    // its number, so an id kept after RemoveTicker may later name another client.
    service.RemoveTicker(1);
    EXPECT_EQ(service.RegisterTicker({}), 3);
    service.RemoveTicker(3);
    EXPECT_EQ(service.RegisterTicker({}), 3);
}

TEST(TickService, BlinkClientsTakeConsecutiveSlotsAndTheEighthWrapsToZero) {
    TickService service;
    std::vector<int> slots;
    for (int i = 0; i < 8; ++i) {
        slots.push_back(service.slotOf(service.RegisterBlinker([] {})));
    }
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 0}));
}

TEST(TickService, BlinkClientIsCalledEverySevenTicksAtItsSlotWithAlternatingPhase) {
    Ticker t;
    struct Call {
        int tick;
        bool high;
    };
    std::vector<Call> first;
    std::vector<Call> second;
    t.service.RegisterBlinker([&] { first.push_back({t.ticks, t.service.blinkHigh()}); });
    t.service.RegisterBlinker([&] { second.push_back({t.ticks, t.service.blinkHigh()}); });
    // The slot number rises by one a tick and wraps after 6, so slot 1 is reached at ticks 1, 8,
    // 15 and 22 and slot 0 at 7, 14 and 21. The phase starts low and turns high at tick 7, which
    // is why the call at 1 is low and the one at 8 high.
    t.run(22);

    // Slot 0 comes when the phase wraps, which is also when the phase inverts.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].tick, 7);
    EXPECT_EQ(first[1].tick, 14);
    EXPECT_EQ(first[2].tick, 21);
    EXPECT_TRUE(first[0].high);
    EXPECT_FALSE(first[1].high);
    EXPECT_TRUE(first[2].high);

    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[0].tick, 1);
    EXPECT_EQ(second[1].tick, 8);
    EXPECT_FALSE(second[0].high);
    EXPECT_TRUE(second[1].high);
}

TEST(TickService, StoppedBlinkClientIsNotCalled) {
    Ticker t;
    int calls = 0;
    const int id = t.service.RegisterBlinker([&] { ++calls; });
    // A blink client is active from its registration, without SetTickerTime; these 14 ticks would
    // hold two turns of its slot.
    t.service.StopTicker(id);
    t.run(14);
    EXPECT_EQ(calls, 0);
}

// A callback that runs a message loop of its own lets further ticks arrive inside it.
TEST(TickService, IntervalClientBusyWhenDueIsCalledOnTheNextTick) {
    Ticker t;
    std::vector<int> calls;
    const int id = t.service.RegisterTicker([&] {
        calls.push_back(t.ticks);
        if (calls.size() == 1) {
            t.run(2);  // its period of 2 ticks ends while it still runs
        }
    });
    t.service.SetTickerTime(id, 111);  // 2 ticks
    t.run(2);
    ASSERT_EQ(calls, (std::vector<int>{2}));
    // Two ticks from the outer run and two from the nested one; the call due at 4 was held back
    // because the client was still busy.
    EXPECT_EQ(t.ticks, 4);
    t.run(1);
    EXPECT_EQ(calls, (std::vector<int>{2, 5})) << "the missed call comes on the next tick";
    // The period counts from the late call at 5, so the next one comes at 7, not 6.
    t.run(2);
    EXPECT_EQ(calls, (std::vector<int>{2, 5, 7})) << "then the period runs as before";
}

TEST(TickService, BlinkClientBusyAtItsSlotMissesThatTurn) {
    Ticker t;
    std::vector<int> calls;
    t.service.RegisterBlinker([&] {
        calls.push_back(t.ticks);
        if (calls.size() == 1) {
            t.run(7);  // its slot comes round again inside
        }
    });
    t.run(7);
    EXPECT_EQ(calls, (std::vector<int>{7}));
    // The nested run covered ticks 8 to 14, and the turn at 14 was lost. Nothing is made up at 15,
    // unlike with an interval client; the next call waits for 21.
    t.run(7);
    EXPECT_EQ(calls, (std::vector<int>{7, 21}));
}

TEST(TickService, ClientsRemovedOrAddedByACallbackAreSafe) {
    Ticker t;
    int laterCalls = 0;
    int addedCalls = 0;
    int selfCalls = 0;
    int selfId = -1;
    int laterId = -1;
    selfId = t.service.RegisterTicker([&] {
        ++selfCalls;
        // laterId is captured by reference: it is still -1 when this callback is registered and
        // has its value by the first tick.
        t.service.RemoveTicker(laterId);
        // The callback goes on using its captures after its own client is removed, so the callable
        // has to stay alive until it returns.
        t.service.RemoveTicker(selfId);
        const int added = t.service.RegisterTicker([&] { ++addedCalls; });
        t.service.SetTickerTime(added, 50);
    });
    laterId = t.service.RegisterTicker([&] { ++laterCalls; });
    t.service.SetTickerTime(selfId, 50);
    t.service.SetTickerTime(laterId, 50);

    t.run(1);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 0) << "removed before its turn in the same tick";
    EXPECT_EQ(addedCalls, 0) << "a client added during a tick joins on the next one";
    EXPECT_EQ(t.service.clientCount(), 1u);
    t.run(1);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(addedCalls, 1);
}

}  // namespace
}  // namespace tavox::kit
