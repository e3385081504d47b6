// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A clock whose time moves only when the test's thread waits or pauses, and only as far as
// nothing is still on its way: multi-second time-outs cost no real time, yet an answer that is
// already travelling through the reader thread is never taken for a time-out.
//
// One thread drives the clock (pauses and waits); other threads only schedule events.
#pragma once

#include <atomic>
#include <map>
#include <set>

#include "usb/clock.h"

namespace tavox::test {

class VirtualClock final : public Clock {
  public:
    std::chrono::nanoseconds Now() override { return std::chrono::nanoseconds(now_.load()); }
    void SleepFor(Millis duration) override;
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Millis timeout,
                 const std::function<bool()>& ready) override;
    TimerId Schedule(Millis delay, std::function<void()> action) override;
    void Cancel(TimerId id) override;
    void Watch(const ActivitySource* source) override;
    void Unwatch(const ActivitySource* source) override;
    void ActivityEnded() override;

    Millis Elapsed() { return std::chrono::duration_cast<Millis>(Now()); }

  private:
    using Key = std::pair<std::int64_t, TimerId>;

    bool AllIdle();
    bool AllIdleLocked() const;
    // Fires the earliest event due at or before `limit`; false when there is none.
    bool FireNextUpTo(std::int64_t limit);
    void WaitUntilIdle();

    std::atomic<std::int64_t> now_{0};
    std::mutex mutex_;
    std::condition_variable quiet_;
    std::map<Key, std::function<void()>> events_;
    std::set<const ActivitySource*> sources_;
    TimerId lastId_ = 0;
};

// Installs a virtual clock for the lifetime of the object.
class ScopedVirtualClock {
  public:
    ScopedVirtualClock() { SetActiveClock(&clock_); }
    ~ScopedVirtualClock() { SetActiveClock(nullptr); }
    VirtualClock& operator*() { return clock_; }
    VirtualClock* operator->() { return &clock_; }

  private:
    VirtualClock clock_;
};

}  // namespace tavox::test
