// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// An armed channel's own probing: the socket is read every kProbeEvery and each read fed to the
// channel, and the host hears of it only when a read changed something (a board in, a board
// out, the channel lost). An idle line then costs its host nothing between changes: the watch
// runs where the channel's calls run (a worker, the layer's own thread) and hands back only the
// change.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "presence_probe.h"
#include "unattended_channel.h"

namespace tavox::unattended {

// Waits between two probes of a watched socket.
class WatchPause {
  public:
    virtual ~WatchPause() = default;
    // Waits `span`; false when the watch is to end now instead.
    virtual bool Wait(Millis span) = 0;
};

// A pause on the machine's steady clock that Stop() ends at once, for every watch waiting in it
// and every one that comes, until Resume().
class StoppablePause final : public WatchPause {
  public:
    bool Wait(Millis span) override;
    void Stop();
    void Resume();
    bool Stopped() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
};

class SocketWatch {
  public:
    // How often an armed socket is read: a few times a second.
    static constexpr Millis kProbeEvery{250};

    // `now` is the host's clock (the times of the happenings and of the programmer check).
    SocketWatch(ProbeCalls& calls, std::int32_t channel, TargetSupply supply,
                std::function<Millis()> now);

    // One read of the socket, with the programmer check when it is due.
    ProbeRead Read();
    // One read of the socket fed to `machine`: what it changed, often nothing. Nothing when the
    // machine takes no reads (a cycle runs, or the channel is out).
    std::vector<Happening> ProbeOnce(UnattendedChannel& machine);
    // Reads every kProbeEvery until a read changes something (its happenings), the machine
    // takes no more reads, `pause` ends the watch, or `span` has passed without a change
    // (nothing). Without a pause it makes one read.
    std::vector<Happening> Watch(UnattendedChannel& machine, WatchPause* pause, Millis span);

    TargetSupply Supply() const { return supply_; }

  private:
    ProbeCalls* calls_;
    std::int32_t channel_;
    TargetSupply supply_;
    std::function<Millis()> now_;
    ProgrammerCheck check_;
};

}  // namespace tavox::unattended
