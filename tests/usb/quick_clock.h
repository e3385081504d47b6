// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A real-time clock whose long waits run faster: every pause or wait of a second or more (reply
// and write time-outs, the search's pauses) takes a tenth of its time, while shorter pauses and
// a device's own pacing stay real. Tests on emulated USB use it so that multi-second time-outs
// cost little, yet a prompt answer still beats every time-out.
#pragma once

#include "usb/clock.h"

namespace tavox::test {

class QuickClock final : public Clock {
  public:
    static constexpr int kFactor = 10;
    static constexpr Millis kLongWait{1000};

    // The real time a wait of `duration` takes.
    static std::chrono::nanoseconds Real(Millis duration);

    std::chrono::nanoseconds Now() override { return SystemClock().Now(); }
    void SleepFor(Millis duration) override;
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Millis timeout,
                 const std::function<bool()>& ready) override;
    TimerId Schedule(Millis delay, std::function<void()> action) override;
    void Cancel(TimerId id) override { SystemClock().Cancel(id); }
};

// Installs a QuickClock for the lifetime of the object.
class ScopedQuickClock {
  public:
    ScopedQuickClock() { SetActiveClock(&clock_); }
    ~ScopedQuickClock() { SetActiveClock(nullptr); }

  private:
    QuickClock clock_;
};

}  // namespace tavox::test
