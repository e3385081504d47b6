// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The programmer's side of the bulk IN pipe: every answer gets its two leading bytes and goes
// out through the link's latency, in the order it was sent. Answers sent for later (a late
// answer, a long erase) hold back the ones after them, as a busy programmer would.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>

#include "sim/bytes.h"
#include "usb/packet_pipe.h"

namespace tavox::sim {

class Outbox : public std::enable_shared_from_this<Outbox> {
  public:
    explicit Outbox(std::chrono::milliseconds latency) : latency_(latency) {}

    // The pipe of the host's current connection; answers sent earlier to another pipe are lost
    // with it.
    void Attach(std::shared_ptr<usb::PacketPipe> pipe);
    // Every later answer is lost and the pipe fails as an unplugged device does.
    void Unplug();

    void Send(std::span<const std::uint8_t> payload, std::chrono::milliseconds after = {});
    void SendByte(std::uint8_t b, std::chrono::milliseconds after = {}) {
        Send(std::span<const std::uint8_t>(&b, 1), after);
    }

    std::chrono::milliseconds Latency() const { return latency_; }

  private:
    struct Pending {
        std::chrono::nanoseconds due;
        Bytes packet;
    };
    // Hands over every packet that is due, oldest first.
    void Pump();

    const std::chrono::milliseconds latency_;
    std::mutex mutex_;
    std::shared_ptr<usb::PacketPipe> pipe_;
    bool unplugged_ = false;
    std::deque<Pending> pending_;  // due times never decrease
};

}  // namespace tavox::sim
