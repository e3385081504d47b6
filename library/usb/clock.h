// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The one clock every pause and bounded wait of the library goes through.
//
// With real programmers it is always the system's steady clock. Tests install a virtual clock so
// that multi-second time-outs cost no real time; the virtual programmer schedules its own events
// (status bytes of a running cycle, late answers) on the same clock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace tavox {

using Millis = std::chrono::milliseconds;

// Something that may still be moving packets towards the host. A virtual clock only lets time
// jump forward while every watched source is idle, so an answer that is already on its way is
// never mistaken for a time-out.
class ActivitySource {
  public:
    virtual ~ActivitySource() = default;
    virtual bool Idle() const = 0;
};

class Clock {
  public:
    using TimerId = std::uint64_t;

    virtual ~Clock() = default;

    // Monotonic time since an arbitrary origin.
    virtual std::chrono::nanoseconds Now() = 0;

    // Pause of the calling thread.
    virtual void SleepFor(Millis duration) = 0;

    // Waits on `cv` (whose mutex `lock` holds) until `ready()` is true or `timeout` has passed.
    // Returns the final value of `ready()`.
    virtual bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         Millis timeout, const std::function<bool()>& ready) = 0;

    // Runs `action` once, `delay` from now, on a thread of the clock's choosing.
    virtual TimerId Schedule(Millis delay, std::function<void()> action) = 0;
    virtual void Cancel(TimerId id) = 0;

    // Registration of the sources a virtual clock must wait for; the real clock ignores them.
    virtual void Watch(const ActivitySource* /*source*/) {}
    virtual void Unwatch(const ActivitySource* /*source*/) {}
    // A watched source may have gone idle: a virtual clock waiting for quiet looks again. Called
    // without holding any lock of the source.
    virtual void ActivityEnded() {}
};

// The system's steady clock, shared by the whole process.
Clock& SystemClock();

// The clock the library uses now. Tests replace it before they create channels and put the
// system clock back afterwards (nullptr).
Clock& ActiveClock();
void SetActiveClock(Clock* clock);

}  // namespace tavox
