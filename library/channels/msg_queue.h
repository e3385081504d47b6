// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// A channel's queue of received packets: the reader thread appends, the caller's thread takes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "channels/thread_safety.h"
#include "usb/clock.h"

namespace tavox {

class TMsgQueue {
  public:
    // Number of packets waiting.
    std::size_t Count() const EXCLUDES(mutex_);

    // Appends a copy of the n bytes as one packet (nothing for n = 0) and sets the packet signal.
    void Put(const std::uint8_t* bytes, std::size_t n) EXCLUDES(mutex_);

    // Takes the oldest packet: copies at most `max` bytes of it, from its third byte on, into
    // `buffer` and sets `max` to the number copied (0 without a packet). The rest of the packet
    // is lost. Clears the packet signal, also when packets remain.
    void Take(std::uint8_t* buffer, std::size_t& max) EXCLUDES(mutex_);

    // Discards every packet and clears the packet signal, so that the first receive after a
    // flush waits for its answer instead of giving up on a stale signal.
    void Clear() EXCLUDES(mutex_);

    // Waits up to `timeout` for the packet signal; true when it is set. A shut queue does not
    // wait.
    bool WaitForPacket(Millis timeout) EXCLUDES(mutex_);

    // No answer will come any more (the channel is retired): every wait ends at once.
    void Shut() EXCLUDES(mutex_);

  private:
    mutable Mutex mutex_;
    std::condition_variable signalled_;
    std::deque<std::vector<std::uint8_t>> packets_ GUARDED_BY(mutex_);
    bool signal_ GUARDED_BY(mutex_) = false;
    bool shut_ GUARDED_BY(mutex_) = false;
};

}  // namespace tavox
