// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The system clock's scheduled actions on real time: each runs once, never before it is due, in
// the order they fall due whatever order they were scheduled in, and one that falls due before
// the action the timer thread sleeps for is not held back by it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "usb/clock.h"

namespace tavox {
namespace {

using std::chrono::steady_clock;

// What the scheduled actions did, with a bounded wait for a number of them.
class Runs {
  public:
    std::function<void()> Action(int name, steady_clock::time_point due) {
        return [this, name, due] {
            std::scoped_lock lock(mutex_);
            order_.push_back(name);
            early_ = early_ || steady_clock::now() < due;
            changed_.notify_all();
        };
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return order_.size() >= count; });
    }
    std::vector<int> Order() {
        std::scoped_lock lock(mutex_);
        return order_;
    }
    bool Early() {
        std::scoped_lock lock(mutex_);
        return early_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> order_;
    bool early_ = false;
};

TEST(SystemClockSchedule, RunsEachActionOnceNeverEarlyInTheOrderTheyFallDue) {
    struct Case {
        const char* what;
        std::vector<int> delaysMs;  // scheduled in this order; the action's name is its delay
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {"later ones after an earlier one", {5, 10, 15}, {5, 10, 15}},
        {"each one before the one scheduled last", {15, 10, 5}, {5, 10, 15}},
        {"an earlier one between two later ones", {20, 5, 10}, {5, 10, 20}},
        {"one alone", {3}, {3}},
    };
    Clock& clock = SystemClock();
    for (const Case& c : cases) {
        Runs runs;
        for (const int ms : c.delaysMs) {
            const auto due = steady_clock::now() + std::chrono::milliseconds(ms);
            clock.Schedule(Millis(ms), runs.Action(ms, due));
        }
        ASSERT_TRUE(runs.WaitFor(c.order.size())) << c.what;
        EXPECT_EQ(runs.Order(), c.order) << c.what;
        EXPECT_FALSE(runs.Early()) << c.what;
    }
}

TEST(SystemClockSchedule, AnActionDueSoonIsNotHeldBackByALaterOne) {
    Clock& clock = SystemClock();
    Runs runs;
    const auto far = steady_clock::now() + std::chrono::seconds(60);
    const Clock::TimerId later = clock.Schedule(Millis(60000), runs.Action(2, far));
    // Let the timer thread go to sleep for the far one before the near one comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clock.Schedule(Millis(2), runs.Action(1, steady_clock::now() + Millis(2)));
    EXPECT_TRUE(runs.WaitFor(1));
    clock.Cancel(later);
    EXPECT_EQ(runs.Order(), std::vector<int>{1});
}

TEST(SystemClockSchedule, AnActionMayScheduleTheNextOne) {
    Clock& clock = SystemClock();
    Runs runs;
    std::function<void()> second = runs.Action(2, steady_clock::now());
    clock.Schedule(Millis(1), [&clock, &runs, &second] {
        runs.Action(1, steady_clock::now())();
        clock.Schedule(Millis(1), second);
    });
    ASSERT_TRUE(runs.WaitFor(2));
    EXPECT_EQ(runs.Order(), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace tavox
