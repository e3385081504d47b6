// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "channel_runner.h"

namespace tavox::unattended {

// Turns reads of the socket into happenings and passes them through Tell, which refreshes the
// summary, calls the sink and, on a StartCycle, runs the board's cycle and tells its outcome in
// turn. Step does this once on the caller's thread, Run repeatedly on the runner's own. The
// channel's state machine has no lock, so only one thread may drive it at a time; other threads
// read the summary, a copy kept under a mutex.
ChannelRunner::ChannelRunner(SocketWatch watch, BoardCycle cycle, HappeningSink sink,
                             std::function<Millis()> now, std::function<void()> ended)
    : watch_(std::move(watch)),
      cycle_(std::move(cycle)),
      sink_(std::move(sink)),
      now_(std::move(now)),
      ended_(std::move(ended)) {}

ChannelRunner::~ChannelRunner() {
    Stop();
    Join();
}

void ChannelRunner::Lose(const std::string& reason, std::int32_t result) {
    Tell(machine_.OnLost(reason, result, now_()));
}

void ChannelRunner::Step() {
    if (running_.load())
        return;
    Tell(watch_.ProbeOnce(machine_));
}

bool ChannelRunner::Start() {
    // Tests and sets the flag in one step, so of two simultaneous calls only one goes on.
    if (running_.exchange(true))
        return false;
    // A run that ended by itself leaves its thread joinable, and assigning to a joinable
    // std::thread terminates the program.
    if (thread_.joinable())
        thread_.join();
    pause_.Resume();
    thread_ = std::thread([this] { Run(); });
    return true;
}

void ChannelRunner::Stop() {
    pause_.Stop();
}

void ChannelRunner::Join() {
    // A callback on the runner's own thread may get here, and a thread cannot join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

ChannelSummary ChannelRunner::Summary() const {
    const std::scoped_lock lock(summaryMutex_);
    return summary_;
}

void ChannelRunner::Run() {
    while (!pause_.Stopped() && machine_.State() != ChannelState::Lost)
        Tell(watch_.Watch(machine_, &pause_, Millis::max()));
    // Cleared first, so that the callback already sees Running() as false.
    running_.store(false);
    if (ended_)
        ended_();
}

void ChannelRunner::Tell(const std::vector<Happening>& happenings) {
    for (const Happening& happening : happenings) {
        {
            // Released before the sink is called, so the sink can call Summary() without a
            // deadlock.
            const std::scoped_lock lock(summaryMutex_);
            summary_ = {machine_.State(), machine_.BoardsPassed(), machine_.BoardsFailed(),
                        machine_.Reason()};
        }
        if (sink_)
            sink_(happening, machine_);
        if (happening.kind == Happening::Kind::StartCycle) {
            const CycleEnd end =
                cycle_ ? cycle_() : CycleEnd{CycleEnd::Kind::Failed, 0, "no cycle"};
            // The recursion tells what follows from the cycle's end before the rest of the current
            // list.
            Tell(machine_.OnCycleEnd(end, now_()));
        }
    }
}

}  // namespace tavox::unattended
