// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "kit/tick/smart_timer.h"
#include "kit/tick/system_timer.h"

namespace tavox::kit {
namespace {

// Drives a TSmartTimer with ticks made by hand and checks which events come, on which tick and
// with what count. run() raises the fixture's tick number and calls service.tick(); a due timer
// emits TimerEvent inside that call, and the handler connected in SetUp() appends to events.
// Nothing waits for real time, so the expected tick numbers are exact: 50 ms is 1 tick, 111 ms is
// 2 and 300 ms is 5. The last test leaves this scheme and builds a SystemTimer on a bare thread.
struct Event {
    int tick;
    int cycles;
    bool blinkHigh;
};

// A timer on its own tick service, recording every event with the tick it came on.
class SmartTimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Cycles() is read while the signal is delivered, so the record holds the count as a
        // handler sees it, not the one left after the timer has stopped.
        QObject::connect(&timer, &TSmartTimer::TimerEvent, [this](TSmartTimer* sender, bool high) {
            events.push_back({ticks, sender->Cycles(), high});
        });
    }
    void run(int count) {
        for (int i = 0; i < count; ++i) {
            // Raised before the tick, so that an event in the first tick carries number 1.
            ++ticks;
            service.tick();
        }
    }
    std::vector<int> eventTicks() const {
        std::vector<int> out;
        for (const Event& e : events) {
            out.push_back(e.tick);
        }
        return out;
    }

    // Must stand before timer: members are destroyed in reverse order, and the timer takes its
    // client out of the service on destruction.
    TickService service;
    TSmartTimer timer{nullptr, service};
    std::vector<Event> events;
    int ticks = 0;
};

TEST_F(SmartTimerTest, StartsStoppedWithTime50AndOneCycle) {
    EXPECT_EQ(timer.TimerMode(), TSmartTimer::tmStopped);
    EXPECT_EQ(timer.Time(), 50);
    EXPECT_EQ(timer.Cycles(), 1);
    EXPECT_EQ(timer.clientId(), -1);
    run(20);
    EXPECT_TRUE(events.empty());
}

TEST_F(SmartTimerTest, TimeBelow50IsRaisedTo50) {
    timer.setTime(30);
    EXPECT_EQ(timer.Time(), 50);
    timer.setTime(300);
    EXPECT_EQ(timer.Time(), 300);
}

TEST_F(SmartTimerTest, TickingFiresEveryPeriodAndFollowsANewTime) {
    timer.setTime(300);
    timer.setTimerMode(TSmartTimer::tmTicking);
    run(10);
    EXPECT_EQ(eventTicks(), (std::vector<int>{5, 10}));
    timer.setTime(111);  // 2 ticks, effective at once while ticking
    run(4);
    // The new period counts from the change at tick 10, giving 12 and 14.
    EXPECT_EQ(eventTicks(), (std::vector<int>{5, 10, 12, 14}));
}

TEST_F(SmartTimerTest, NewTimeWaitsForTheNextModeChangeWhenNotTicking) {
    timer.setCycles(10);
    timer.setTime(300);
    timer.setTimerMode(TSmartTimer::tmIterate);
    // Had the 2-tick period applied at once, events would come at 2, 4, 6, 8 and 10.
    timer.setTime(111);
    run(10);
    EXPECT_EQ(eventTicks(), (std::vector<int>{5, 10}));
}

TEST_F(SmartTimerTest, StoppedKeepsItsClientButFiresNoMore) {
    timer.setTimerMode(TSmartTimer::tmTicking);
    const int id = timer.clientId();
    run(2);
    timer.setTimerMode(TSmartTimer::tmStopped);
    run(10);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(timer.clientId(), id);
    EXPECT_EQ(service.clientCount(), 1u);
}

TEST_F(SmartTimerTest, IterateCountsDownThenStops) {
    struct Case {
        int cycles;
        std::vector<int> seen;
    };
    // The count drops before the event is sent, and the run ends once it is zero or less. 3
    // reports 2, 1, 0; 0 still fires once and reports -1.
    for (const Case& c : {Case{3, {2, 1, 0}}, Case{0, {-1}}, Case{1, {0}}}) {
        events.clear();
        timer.setTimerMode(TSmartTimer::tmStopped);
        timer.setCycles(c.cycles);
        timer.setTimerMode(TSmartTimer::tmIterate);
        run(20);
        std::vector<int> seen;
        for (const Event& e : events) {
            seen.push_back(e.cycles);
        }
        EXPECT_EQ(seen, c.seen) << "Cycles " << c.cycles;
        // Zero even after the run that reported -1, so stopping clears the count.
        EXPECT_EQ(timer.Cycles(), 0);
        EXPECT_EQ(timer.TimerMode(), TSmartTimer::tmStopped);
    }
}

TEST_F(SmartTimerTest, SettingIterateAgainWhileItRunsChangesNothing) {
    timer.setCycles(3);
    timer.setTimerMode(TSmartTimer::tmIterate);
    run(1);
    timer.setTimerMode(TSmartTimer::tmIterate);
    run(10);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(SmartTimerTest, FinishedIterationRunsAgainWithTheCyclesItIsGiven) {
    timer.setCycles(2);
    timer.setTimerMode(TSmartTimer::tmIterate);
    run(5);
    ASSERT_EQ(events.size(), 2u);
    // The finished run left Cycles at 0, which would give a single event, so the count is set
    // again before the mode.
    timer.setCycles(2);
    timer.setTimerMode(TSmartTimer::tmIterate);
    run(5);
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(SmartTimerTest, BlinkingFiresEverySevenTicksWithAlternatingPhase) {
    // 50 ms would be 1 tick and 21 events; blinking ignores the time and follows the service's
    // seven slots.
    timer.setTime(50);
    timer.setTimerMode(TSmartTimer::tmBlinking);
    run(21);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].tick - events[0].tick, 7);
    EXPECT_EQ(events[2].tick - events[1].tick, 7);
    EXPECT_NE(events[0].blinkHigh, events[1].blinkHigh);
    EXPECT_NE(events[1].blinkHigh, events[2].blinkHigh);
}

TEST_F(SmartTimerTest, TwoBlinkingTimersMadeOneAfterTheOtherFireOneTickApart) {
    TSmartTimer second(nullptr, service);
    std::vector<int> secondTicks;
    QObject::connect(&second, &TSmartTimer::TimerEvent,
                     [&](TSmartTimer*, bool) { secondTicks.push_back(ticks); });
    timer.setTimerMode(TSmartTimer::tmBlinking);
    second.setTimerMode(TSmartTimer::tmBlinking);
    run(14);
    ASSERT_EQ(events.size(), 2u);
    ASSERT_EQ(secondTicks.size(), 2u);
    // Slot 0 has its turn at ticks 7 and 14, slot 1 at 1 and 8, so the second timer's second event
    // is compared with the first timer's first.
    EXPECT_EQ(secondTicks[1] - events[0].tick, 1);  // slots 0 and 1
}

TEST_F(SmartTimerTest, ModeChangesReplaceTheClientAndDestructionRemovesIt) {
    timer.setTimerMode(TSmartTimer::tmTicking);
    timer.setTimerMode(TSmartTimer::tmBlinking);
    timer.setTimerMode(TSmartTimer::tmIterate);
    EXPECT_EQ(service.clientCount(), 1u);
    {
        TSmartTimer other(nullptr, service);
        other.setTimerMode(TSmartTimer::tmTicking);
        EXPECT_EQ(service.clientCount(), 2u);
    }
    EXPECT_EQ(service.clientCount(), 1u);
}

TEST_F(SmartTimerTest, HandlerMayChangeTheModeOrDeleteTheTimer) {
    auto doomed = std::make_unique<TSmartTimer>(nullptr, service);
    int doomedEvents = 0;
    QObject::connect(doomed.get(), &TSmartTimer::TimerEvent, [&](TSmartTimer*, bool) {
        ++doomedEvents;
        // Destroys the sender in the middle of its own signal; the tick must still go on to the
        // next client.
        doomed.reset();
    });
    doomed->setTimerMode(TSmartTimer::tmTicking);

    QObject::connect(&timer, &TSmartTimer::TimerEvent, [this](TSmartTimer* sender, bool) {
        // The condition makes the switch happen once; later events come in blinking mode and leave
        // it alone.
        if (sender->TimerMode() == TSmartTimer::tmTicking) {
            sender->setTimerMode(TSmartTimer::tmBlinking);
        }
    });
    timer.setTimerMode(TSmartTimer::tmTicking);
    run(15);
    EXPECT_EQ(doomedEvents, 1);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(timer.TimerMode(), TSmartTimer::tmBlinking);
    EXPECT_GE(events.size(), 2u) << "one ticking event, then blinking ones";
    EXPECT_EQ(service.clientCount(), 1u);
}

TEST(SystemTimer, ThreadWithoutEventLoopGetsNoMoreTimers) {
    TickService service;
    std::string message;
    std::thread worker([&] {
        // An exception that leaves a thread's function ends the process, so it is caught here and
        // its text is read after join().
        try {
            SystemTimer timer(service);
        } catch (const OutOfResources& error) {
            message = error.what();
        }
    });
    worker.join();
    EXPECT_EQ(message, "no more timers");
}

}  // namespace
}  // namespace tavox::kit
