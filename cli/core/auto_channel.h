// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One channel of `tavox auto`: it probes its socket while it waits, and when a board has come
// runs the plan's steps on it once, as a gang run of one device (serial numbers issued and
// settled as there), then waits until the board is out.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gang.h"
#include "presence_probe.h"
#include "socket_watch.h"
#include "unattended_channel.h"

namespace tavox::cli {

// Told what a channel does; called on the channel's own thread.
class AutoListener {
  public:
    virtual ~AutoListener() = default;
    virtual void Happened(const Device& device, const unattended::UnattendedChannel& channel,
                          const unattended::Happening& happening) = 0;
    // The records of a board's steps, and the problems of its run (the record store), when its
    // steps have ended; before the channel reports the board done.
    virtual void BoardRecords(const Device& device, const GangResult& result) = 0;
    // The store could not issue the board's number: the channel waits, armed again, and tries
    // once the wait is over. Empty `why`: numbers come again.
    virtual void StoreWait(const Device& /*device*/,
                           const unattended::UnattendedChannel& /*channel*/,
                           const std::string& /*why*/) {}
};

// How long a channel whose board got no serial number waits before it tries again.
inline constexpr std::chrono::seconds kNumberRetry{2};

class AutoChannel {
  public:
    AutoChannel(Device device, const GangPlan& plan, unattended::TargetSupply supply,
                StepContext& context, AutoListener& listener);

    // Opens the project whose target the probe reads; a channel whose programmer, card or file
    // fails is out from the start.
    void Prepare(const std::string& file);
    // One turn: a read of the socket while the channel waits, and when that read settles a new
    // board, the board's whole cycle. Nothing when the channel is out.
    void Turn();

    const Device& device() const { return device_; }
    const unattended::UnattendedChannel& state() const { return channel_; }
    std::optional<std::uint64_t> LastSerial() const { return lastSerial_; }
    // Why the channel waits for the record store, or empty.
    const std::string& StoreWaitReason() const { return storeWait_; }

  private:
    unattended::Millis Now() const;
    void Apply(const std::vector<unattended::Happening>& happenings);
    void RunBoard();

    Device device_;
    const GangPlan& plan_;
    unattended::TargetSupply supply_;
    StepContext& context_;
    AutoListener& listener_;
    unattended::UnattendedChannel channel_;
    // The socket's probe (every call seen, for -v) with its programmer check of empty sockets.
    unattended::LibraryProbeCalls calls_;
    unattended::SocketWatch watch_;
    std::optional<std::uint64_t> lastSerial_;
    std::string storeWait_;
    unattended::Millis retryAt_{0};
};

}  // namespace tavox::cli
