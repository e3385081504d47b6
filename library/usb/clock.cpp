// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "usb/clock.h"

#include <sys/prctl.h>

#include <atomic>
#include <map>
#include <thread>

namespace tavox {
namespace {

// Real time. Scheduled actions run on one timer thread that starts with the first schedule.
class SteadyClock final : public Clock {
  public:
    ~SteadyClock() override {
        {
            std::scoped_lock lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (timer_.joinable())
            timer_.join();
    }

    std::chrono::nanoseconds Now() override {
        return std::chrono::steady_clock::now().time_since_epoch();
    }

    // A pause ends when its time is up, never before, and costs no processor time while it
    // lasts. The kernel wakes a sleeper late by its timer slack (50 us unless the thread asked
    // otherwise) and its scheduling latency: the pause asks for the least slack, for itself
    // only, so that the pacing the programmer expects stays within a tenth of a millisecond.
    void SleepFor(Millis duration) override {
        if (duration.count() <= 0)
            return;
        const auto end = std::chrono::steady_clock::now() + duration;
        const int slack = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
        const bool tightened = slack > 1 && ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0) == 0;
        while (std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_until(end);
        if (tightened)
            ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0, 0, 0);
    }

    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Millis timeout,
                 const std::function<bool()>& ready) override {
        return cv.wait_for(lock, timeout, ready);
    }

    // The timer thread is woken only when the new action is due before everything it waits
    // for: an answer of a virtual programmer scheduled behind another one's costs no wake of its
    // own, so that a gang's answers do not wake the thread twice each.
    TimerId Schedule(Millis delay, std::function<void()> action) override {
        std::scoped_lock lock(mutex_);
        const TimerId id = ++lastId_;
        const auto due = std::chrono::steady_clock::now() + delay;
        const auto entry = timers_.emplace(std::make_pair(due, id), std::move(action)).first;
        if (!timer_.joinable())
            timer_ = std::thread([this] { RunTimers(); });
        if (entry == timers_.begin() && !running_)
            changed_.notify_one();
        return id;
    }

    void Cancel(TimerId id) override {
        std::scoped_lock lock(mutex_);
        std::erase_if(timers_, [id](const auto& entry) { return entry.first.second == id; });
    }

  private:
    using Key = std::pair<std::chrono::steady_clock::time_point, TimerId>;

    void RunTimers() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (timers_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const auto due = timers_.begin()->first.first;
            if (std::chrono::steady_clock::now() < due) {
                changed_.wait_until(lock, due);
                continue;
            }
            auto action = std::move(timers_.begin()->second);
            timers_.erase(timers_.begin());
            // While an action runs the thread looks at the map again before it sleeps.
            running_ = true;
            lock.unlock();
            action();
            lock.lock();
            running_ = false;
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<Key, std::function<void()>> timers_;
    TimerId lastId_ = 0;
    bool stopping_ = false;
    bool running_ = false;  // the timer thread is in an action, not waiting
    std::thread timer_;
};

std::atomic<Clock*> active{nullptr};

}  // namespace

Clock& SystemClock() {
    // Never destroyed: channels stopped at unload may still pause on it.
    static SteadyClock* const clock = new SteadyClock;
    return *clock;
}

Clock& ActiveClock() {
    Clock* clock = active.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : SystemClock();
}

void SetActiveClock(Clock* clock) {
    active.store(clock, std::memory_order_release);
}

}  // namespace tavox
