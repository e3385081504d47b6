// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "virtual_clock.h"


namespace tavox::test {
namespace {
constexpr auto kRealPoll = std::chrono::microseconds(200);
}

bool VirtualClock::AllIdle() {
    std::scoped_lock lock(mutex_);
    return AllIdleLocked();
}

bool VirtualClock::AllIdleLocked() const {
    for (const ActivitySource* source : sources_) {
        if (!source->Idle())
            return false;
    }
    return true;
}

bool VirtualClock::FireNextUpTo(std::int64_t limit) {
    std::function<void()> action;
    {
        std::scoped_lock lock(mutex_);
        if (events_.empty() || events_.begin()->first.first > limit)
            return false;
        const std::int64_t due = events_.begin()->first.first;
        if (due > now_.load())
            now_.store(due);
        action = std::move(events_.begin()->second);
        events_.erase(events_.begin());
    }
    action();
    return true;
}

void VirtualClock::WaitUntilIdle() {
    std::unique_lock lock(mutex_);
    // Sources say when they go quiet; the short poll only backs that up.
    while (!AllIdleLocked())
        quiet_.wait_for(lock, kRealPoll);
}

void VirtualClock::SleepFor(Millis duration) {
    const std::int64_t until = now_.load() + std::chrono::nanoseconds(duration).count();
    // What is already in flight lands before time moves on.
    WaitUntilIdle();
    while (FireNextUpTo(until))
        WaitUntilIdle();
    if (until > now_.load())
        now_.store(until);
}

// `cv` is not waited on: what makes `ready()` true while time stands still arrives through a
// watched source, and the wait is for that source to go quiet.
bool VirtualClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& /*cv*/,
                           Millis timeout, const std::function<bool()>& ready) {
    const std::int64_t deadline = now_.load() + std::chrono::nanoseconds(timeout).count();
    while (true) {
        if (ready())
            return true;
        if (!AllIdle()) {
            // What is in flight either makes `ready()` true or is dropped; either way the source
            // goes quiet, and then it is looked at again.
            lock.unlock();
            WaitUntilIdle();
            lock.lock();
            continue;
        }
        lock.unlock();
        const bool fired = FireNextUpTo(deadline);
        lock.lock();
        if (fired)
            continue;
        if (ready())
            return true;
        if (deadline > now_.load())
            now_.store(deadline);
        return false;
    }
}

Clock::TimerId VirtualClock::Schedule(Millis delay, std::function<void()> action) {
    std::scoped_lock lock(mutex_);
    const TimerId id = ++lastId_;
    events_.emplace(Key{now_.load() + std::chrono::nanoseconds(delay).count(), id},
                    std::move(action));
    return id;
}

void VirtualClock::Cancel(TimerId id) {
    std::scoped_lock lock(mutex_);
    std::erase_if(events_, [id](const auto& entry) { return entry.first.second == id; });
}

void VirtualClock::Watch(const ActivitySource* source) {
    std::scoped_lock lock(mutex_);
    sources_.insert(source);
}

void VirtualClock::Unwatch(const ActivitySource* source) {
    {
        std::scoped_lock lock(mutex_);
        sources_.erase(source);
    }
    quiet_.notify_all();
}

void VirtualClock::ActivityEnded() {
    // Taking the lock orders this after a waiter's look at the sources or before its wait.
    { std::scoped_lock lock(mutex_); }
    quiet_.notify_all();
}

}  // namespace tavox::test
