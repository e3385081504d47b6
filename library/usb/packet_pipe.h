// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The IN side of an in-process device: packets a device produces wait here until the channel's
// reader thread reads them, one packet per read, as a bulk IN pipe delivers them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

#include "usb/clock.h"
#include "usb/device.h"

namespace tavox::usb {

class PacketPipe final : public ActivitySource {
  public:
    PacketPipe();
    ~PacketPipe() override;
    PacketPipe(const PacketPipe&) = delete;
    PacketPipe& operator=(const PacketPipe&) = delete;

    // Device side: queue one packet for the host.
    void Push(std::vector<std::uint8_t> packet);

    // Host side: one packet, cut to the buffer; waits until one is there, the pipe is
    // interrupted or it has failed.
    IoResult Read(std::span<std::uint8_t> buffer);

    // Ends the pending read and every later one (Interrupted).
    void Interrupt();

    // From now on every read fails with `status` (an unplugged device: NoDevice).
    void Fail(IoStatus status);

    std::size_t Pending() const;
    void Clear();

    // Idle while nothing waits to be read, the last packet read is back in the host's hands, and
    // after a failure once the reader that was waiting has taken it and dealt with it (it asks
    // again, or its reads are interrupted). A host that stops reading after a failure interrupts.
    bool Idle() const override;

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>> packets_;
    bool interrupted_ = false;
    IoStatus failure_ = IoStatus::Ok;
    bool handingOver_ = false;
    bool readerWaiting_ = false;
    bool failureUnseen_ = false;  // a failure that a waiting reader has not taken yet
    bool failureTaken_ = false;   // a reader has been told of the failure
    Clock* clock_;
};

}  // namespace tavox::usb
