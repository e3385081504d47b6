// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// An unattended channel that runs itself: it watches its socket (SocketWatch), runs the board
// cycle it is given when a board has come, and tells its host of every happening. The host steps
// it (one read, and the cycle it brings) or lets it run on a thread of its own until stopped or
// out. What the C interface's channels are.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "socket_watch.h"
#include "unattended_channel.h"

namespace tavox::unattended {

// The cycle a runner runs on a board that came, and how it ended.
using BoardCycle = std::function<CycleEnd()>;
// Told of each happening, on the thread that steps or runs the channel, with the channel as it
// stands after it. A StartCycle is told before the cycle runs.
using HappeningSink = std::function<void(const Happening&, const UnattendedChannel&)>;

// What a runner shows another thread: the channel's state and counts.
struct ChannelSummary {
    ChannelState state = ChannelState::Armed;
    int passed = 0;
    int failed = 0;
    std::string reason;
};

class ChannelRunner {
  public:
    // `ended`, when given, is called on the runner's thread as it ends.
    ChannelRunner(SocketWatch watch, BoardCycle cycle, HappeningSink sink,
                  std::function<Millis()> now, std::function<void()> ended = {});
    // Stops the channel and waits for its thread (a running cycle ends first).
    ~ChannelRunner();
    ChannelRunner(const ChannelRunner&) = delete;
    ChannelRunner& operator=(const ChannelRunner&) = delete;

    // The channel is out before it ran (its project could not be opened, say).
    void Lose(const std::string& reason, std::int32_t result);
    // One read of the socket and, when it brings a board, that board's whole cycle. Not while
    // the channel runs on its thread.
    void Step();
    // One read of the socket for a host that keeps the rules itself; the channel is not told.
    ProbeRead Read() { return watch_.Read(); }
    // Runs on a thread of its own: the socket read every SocketWatch::kProbeEvery, each board's
    // cycle, until Stop() or the channel is out. False when it runs already.
    bool Start();
    // Asks the running channel to end: its watch ends at once, a running cycle is followed to
    // its end first. Returns at once.
    void Stop();
    // Waits until the thread has ended.
    void Join();
    bool Running() const { return running_.load(); }

    ChannelSummary Summary() const;

  private:
    void Tell(const std::vector<Happening>& happenings);
    void Run();

    SocketWatch watch_;
    BoardCycle cycle_;
    HappeningSink sink_;
    std::function<Millis()> now_;
    std::function<void()> ended_;
    UnattendedChannel machine_;  // the stepping or running thread's own
    StoppablePause pause_;
    mutable std::mutex summaryMutex_;
    ChannelSummary summary_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace tavox::unattended
