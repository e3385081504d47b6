// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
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
            // Counted before the tick is delivered, so a callback that reads ticks sees the number
            // of the tick it runs in, starting at 1.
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
    // The counts are rounded to the nearest tick but never fall below one. 83 / 55.5 is 1.495 and
    // gives 1, 84 / 55.5 is 1.51 and gives 2, while 10 ms would round to 0 and still gives 1.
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

    t.service.SetTickerTime(id, 300);
    // 300 ms are 5 ticks, counted from tick 20 where the time was set. The calls come at 25 and
    // 30, and the run stops at 31.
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
    // A zero period doesn't start the ticker, so the 30 ticks below pass without a call.
    t.service.SetTickerTime(id, 0);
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
    service.RemoveTicker(1);
    // A new id is one above the largest still registered. The gap at 1 isn't filled because 2 is
    // in use, but once 3 is removed the largest is 2 and 3 is given out again.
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
    // There are seven slots, one for each tick of a half-period, so the eighth client has to share
    // slot 0.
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
    // The phase steps on before clients are called, so slot 1 is reached at tick 1 and slot 0 only
    // at tick 7. In 22 ticks slot 0 comes three times, and slot 1 four times, at 1, 8, 15 and 22.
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
    // Tick 1 lies before the first inversion at tick 7, tick 8 after it.
    EXPECT_FALSE(second[0].high);
    EXPECT_TRUE(second[1].high);
}

TEST(TickService, StoppedBlinkClientIsNotCalled) {
    Ticker t;
    int calls = 0;
    const int id = t.service.RegisterBlinker([&] { ++calls; });
    t.service.StopTicker(id);
    // The slot comes round twice in 14 ticks, so a client that was still active would be called.
    t.run(14);
    EXPECT_EQ(calls, 0);
}

// A callback that runs a message loop of its own lets further ticks arrive inside it.
TEST(TickService, IntervalClientBusyWhenDueIsCalledOnTheNextTick) {
    Ticker t;
    std::vector<int> calls;
    const int id = t.service.RegisterTicker([&] {
        calls.push_back(t.ticks);
        // Only the first call nests further ticks; the later calls return at once and show the
        // normal rhythm.
        if (calls.size() == 1) {
            t.run(2);  // its period of 2 ticks ends while it still runs
        }
    });
    t.service.SetTickerTime(id, 111);  // 2 ticks
    t.run(2);
    ASSERT_EQ(calls, (std::vector<int>{2}));
    // Two ticks from the outer run and two from inside the callback. The client was due at tick 4
    // but still running.
    EXPECT_EQ(t.ticks, 4);
    t.run(1);
    EXPECT_EQ(calls, (std::vector<int>{2, 5})) << "the missed call comes on the next tick";
    t.run(2);
    EXPECT_EQ(calls, (std::vector<int>{2, 5, 7})) << "then the period runs as before";
}

TEST(TickService, BlinkClientBusyAtItsSlotMissesThatTurn) {
    Ticker t;
    std::vector<int> calls;
    t.service.RegisterBlinker([&] {
        calls.push_back(t.ticks);
        if (calls.size() == 1) {
            // These are ticks 8 to 14, so the slot at tick 14 falls inside the running callback.
            t.run(7);  // its slot comes round again inside
        }
    });
    t.run(7);
    EXPECT_EQ(calls, (std::vector<int>{7}));
    t.run(7);
    // The turn at 14 isn't made up for, unlike that of an interval client. A late call would draw
    // outside the slot, so the client waits for tick 21.
    EXPECT_EQ(calls, (std::vector<int>{7, 21}));
}

TEST(TickService, ClientsRemovedOrAddedByACallbackAreSafe) {
    Ticker t;
    int laterCalls = 0;
    int addedCalls = 0;
    int selfCalls = 0;
    // The callback holds both ids by reference, because they are known only after the
    // registrations return.
    int selfId = -1;
    int laterId = -1;
    selfId = t.service.RegisterTicker([&] {
        ++selfCalls;
        t.service.RemoveTicker(laterId);
        // The callback goes on using its captures after removing itself, so the service must keep
        // the running callback alive until it returns.
        t.service.RemoveTicker(selfId);
        const int added = t.service.RegisterTicker([&] { ++addedCalls; });
        t.service.SetTickerTime(added, 50);
    });
    laterId = t.service.RegisterTicker([&] { ++laterCalls; });
    t.service.SetTickerTime(selfId, 50);
    t.service.SetTickerTime(laterId, 50);

    // 50 ms are one tick, so both clients are due in this same tick and the first removes the
    // second just before its turn.
    t.run(1);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 0) << "removed before its turn in the same tick";
    EXPECT_EQ(addedCalls, 0) << "a client added during a tick joins on the next one";
    EXPECT_EQ(t.service.clientCount(), 1u);
    t.run(1);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(addedCalls, 1);
}

// The observer hears each change of need once; every way a client starts or stops counts.
TEST(TickService, NeedsTicksOnlyWhileAClientIsActive) {
    TickService service;
    std::vector<bool> heard;
    // Set before the first client is registered, so that the change caused by the new blinker is
    // heard too.
    service.setNeedObserver([&](bool needs) { heard.push_back(needs); });
    const int ticker = service.RegisterTicker([] {});
    const int blinker = service.RegisterBlinker([] {});
    struct Step {
        const char* what;
        std::function<void()> act;
        bool needs;
    };
    // The steps run in this order and build on each other's state; the first does nothing and only
    // checks what registering left.
    const Step steps[] = {
        {"a new blinker is active", [] {}, true},
        {"blinker stopped", [&] { service.StopTicker(blinker); }, false},
        {"ticker given a time", [&] { service.SetTickerTime(ticker, 300); }, true},
        {"blinker started again", [&] { service.StartBlinker(blinker); }, true},
        {"ticker stopped, blinker still active", [&] { service.StopTicker(ticker); }, true},
        {"active blinker removed", [&] { service.RemoveTicker(blinker); }, false},
        {"StartBlinker does not start a ticker", [&] { service.StartBlinker(ticker); }, false},
        {"an unknown id changes nothing", [&] { service.StartBlinker(ticker + 9); }, false},
    };
    std::vector<bool> expected{true};  // heard when the blinker was registered
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(service.needsTicks(), step.needs) << step.what;
        // Only a change of need is expected to be heard, so the eight steps come down to true,
        // false, true, false.
        if (expected.back() != step.needs) {
            expected.push_back(step.needs);
        }
    }
    EXPECT_EQ(heard, expected) << "the observer hears changes only";
}

TEST(TickService, AClientThatStopsOrGoesWithinATickLetsTheTickSleep) {
    TickService service;
    std::vector<bool> heard;
    service.setNeedObserver([&](bool needs) { heard.push_back(needs); });
    int stopper = -1;
    stopper = service.RegisterTicker([&] { service.StopTicker(stopper); });
    service.SetTickerTime(stopper, 50);
    int remover = -1;
    remover = service.RegisterTicker([&] { service.RemoveTicker(remover); });
    service.SetTickerTime(remover, 50);
    // Both clients are due in this tick and both go idle in it, yet the observer must hear false
    // just once.
    service.tick();
    EXPECT_FALSE(service.needsTicks());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

// Skipping ticks leaves the phase where running them would have: the tick count modulo the
// blink period of 14 ticks.
TEST(TickService, SkippedTicksMoveThePhaseAsRunningThemWould) {
    for (const std::int64_t skipped : {0LL, 1LL, 6LL, 7LL, 13LL, 14LL, 15LL, 100LL, 1000000003LL}) {
        // The starting points 3 and 9 lie in different halves of the 14-tick period, so the skip
        // is tried from both blink states.
        for (const int before : {0, 3, 9}) {
            TickService ran;
            TickService skipping;
            for (int i = 0; i < before; ++i) {
                ran.tick();
                skipping.tick();
            }
            // Running the remainder is enough, because whole periods change nothing. For
            // 1000000003 that is 9 ticks instead of a billion.
            for (std::int64_t i = 0; i < skipped % 14; ++i) {
                ran.tick();
            }
            skipping.skipTicks(skipped);
            EXPECT_EQ(skipping.phase(), ran.phase()) << before << " + " << skipped;
            EXPECT_EQ(skipping.blinkHigh(), ran.blinkHigh()) << before << " + " << skipped;
        }
    }
}

TEST(TickService, SkippingCallsNoClient) {
    TickService service;
    int calls = 0;
    service.RegisterBlinker([&] { ++calls; });
    // 70 ticks pass the client's slot ten times, so running them would have called it.
    service.skipTicks(70);
    EXPECT_EQ(calls, 0);
}

// A blink client stopped and started again keeps its slot: its drawing stays spread, and it
// sees the phase every other blinker sees.
TEST(TickService, RestartedBlinkerKeepsItsSlotAndTheSharedPhase) {
    Ticker t;
    std::vector<std::pair<int, bool>> calls;
    // Takes slot 0, so that the blinker under test gets slot 1 and a restart that reset the slot
    // would be noticed.
    t.service.RegisterBlinker([] {});
    const int id =
        t.service.RegisterBlinker([&] { calls.emplace_back(t.ticks, t.service.blinkHigh()); });
    t.service.StopTicker(id);
    // The stopped client misses its turns at ticks 1 and 8.
    t.run(10);
    t.service.StartBlinker(id);
    EXPECT_EQ(t.service.slotOf(id), 1);
    t.run(20);
    // The next turn after the restart is tick 15, as if the client had never stopped. By then the
    // phase has inverted at 7 and 14 and is low again; it is high at 22 and low at 29.
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{15, false}, {22, true}, {29, false}}));
}

}  // namespace
}  // namespace tavox::kit
