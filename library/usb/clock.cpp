// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "usb/clock.h"

#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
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
            if (alarm_ >= 0)
                Arm(std::chrono::steady_clock::time_point{});
        }
        changed_.notify_all();
        if (timer_.joinable())
            timer_.join();
        if (alarm_ >= 0)
            ::close(alarm_);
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

    // Scheduling never wakes the timer thread: it sleeps on a timer of the kernel, which is set
    // to the new action's time when that comes before everything it waits for. An answer of a
    // virtual programmer then costs one wake of the thread, when it is due.
    TimerId Schedule(Millis delay, std::function<void()> action) override {
        std::scoped_lock lock(mutex_);
        const TimerId id = ++lastId_;
        const auto due = std::chrono::steady_clock::now() + delay;
        const auto entry = timers_.emplace(std::make_pair(due, id), std::move(action)).first;
        if (!timer_.joinable()) {
            alarm_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
            timer_ = std::thread([this] { RunTimers(); });
        }
        if (entry == timers_.begin() && !running_) {
            if (alarm_ >= 0)
                Arm(due + kTimerSlack);
            else
                changed_.notify_one();
        }
        return id;
    }

    void Cancel(TimerId id) override {
        std::scoped_lock lock(mutex_);
        std::erase_if(timers_, [id](const auto& entry) { return entry.first.second == id; });
    }

  private:
    using Key = std::pair<std::chrono::steady_clock::time_point, TimerId>;

    // The kernel's usual timer slack, kept on purpose: actions due within it of each other (the
    // answers of a gang of virtual programmers) run in one wake of the timer thread.
    static constexpr std::chrono::microseconds kTimerSlack{50};

    // Sets the kernel's timer to `due` (steady_clock is CLOCK_MONOTONIC); a time already past
    // ends the thread's sleep at once.
    void Arm(std::chrono::steady_clock::time_point due) const {
        const std::int64_t ns = std::max<std::int64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count(),
            1);  // zero would disarm it
        itimerspec at{};
        at.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        at.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        ::timerfd_settime(alarm_, TFD_TIMER_ABSTIME, &at, nullptr);
    }

    void Disarm() const {
        const itimerspec never{};
        ::timerfd_settime(alarm_, 0, &never, nullptr);
    }

    void RunTimers() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            const bool empty = timers_.empty();
            const auto due =
                empty ? std::chrono::steady_clock::time_point::max() : timers_.begin()->first.first;
            if (empty || std::chrono::steady_clock::now() < due) {
                if (alarm_ < 0) {
                    // No kernel timer to be had: the condition variable, woken by each earlier one.
                    if (empty)
                        changed_.wait(lock);
                    else
                        changed_.wait_until(lock, due);
                    continue;
                }
                if (empty)
                    Disarm();
                else
                    Arm(due + kTimerSlack);
                lock.unlock();
                std::uint64_t expirations = 0;
                if (::read(alarm_, &expirations, sizeof expirations) < 0) {
                    // Interrupted: the loop looks at the actions again.
                }
                lock.lock();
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
    int alarm_ = -1;        // the timer thread's kernel timer (timerfd), made with the thread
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
