// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "socket_watch.h"

#include <algorithm>

namespace tavox::unattended {

bool StoppablePause::Wait(Millis span) {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, span, [this] { return stop_; });
}

void StoppablePause::Stop() {
    {
        const std::scoped_lock lock(mutex_);
        stop_ = true;
    }
    stopped_.notify_all();
}

void StoppablePause::Resume() {
    const std::scoped_lock lock(mutex_);
    stop_ = false;
}

bool StoppablePause::Stopped() const {
    const std::scoped_lock lock(mutex_);
    return stop_;
}

SocketWatch::SocketWatch(ProbeCalls& calls, std::int32_t channel, TargetSupply supply,
                         std::function<Millis()> now)
    : calls_(&calls), channel_(channel), supply_(supply), now_(std::move(now)) {}

ProbeRead SocketWatch::Read() {
    const Millis probedAt = now_();
    const bool check = check_.Due(probedAt);
    ProbeRead read = ProbeSocket(*calls_, channel_, supply_, check);
    check_.Read(read, check, probedAt);
    return read;
}

std::vector<Happening> SocketWatch::ProbeOnce(UnattendedChannel& machine) {
    if (!machine.WantsPresence())
        return {};
    const ProbeRead read = Read();
    if (read.programmerLost)
        return machine.OnLost(read.text, read.result, now_());
    return machine.OnPresence(read.presence, now_());
}

std::vector<Happening> SocketWatch::Watch(UnattendedChannel& machine, WatchPause* pause,
                                          Millis span) {
    const Millis start = now_();
    for (Millis next = start;;) {
        std::vector<Happening> changed = ProbeOnce(machine);
        if (!changed.empty() || !machine.WantsPresence() || pause == nullptr)
            return changed;
        // The reads fall on the clock's 250 ms marks, so the armed channels of a line read
        // together and their answers share the wakes of the library's timer. A read that took
        // longer than the period is followed by the next at once.
        const Millis now = now_();
        next = std::max((next / kProbeEvery + 1) * kProbeEvery, now);
        if (next - start >= span || !pause->Wait(next - now))
            return {};
    }
}

}  // namespace tavox::unattended
