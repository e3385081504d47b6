// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "quick_clock.h"

#include <thread>

namespace tavox::test {

// Shortens waits of one second or more to a tenth before handing them to the real sleep, condition
// variable or system timer: 2000 ms takes 200 ms, while 999 ms stays 999 ms.
std::chrono::nanoseconds QuickClock::Real(Millis duration) {
    const std::chrono::nanoseconds real = duration;
    return duration >= kLongWait ? real / kFactor : real;
}

void QuickClock::SleepFor(Millis duration) {
    if (duration.count() > 0)
        std::this_thread::sleep_for(Real(duration));
}

bool QuickClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         Millis timeout, const std::function<bool()>& ready) {
    return cv.wait_for(lock, Real(timeout), ready);
}

Clock::TimerId QuickClock::Schedule(Millis delay, std::function<void()> action) {
    // Rounded up so the timer cannot fire early: 1005 ms becomes 100.5 ms and is scheduled as 101
    // ms.
    return SystemClock().Schedule(std::chrono::ceil<Millis>(Real(delay)), std::move(action));
}

}  // namespace tavox::test
