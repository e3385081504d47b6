// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "channels/msg_queue.h"

#include <algorithm>

namespace tavox {

std::size_t TMsgQueue::Count() const {
    MutexLock lock(mutex_);
    return packets_.size();
}

void TMsgQueue::Put(const std::uint8_t* bytes, std::size_t n) {
    if (n == 0)
        return;
    {
        MutexLock lock(mutex_);
        packets_.emplace_back(bytes, bytes + n);
        signal_ = true;
    }
    signalled_.notify_all();
}

void TMsgQueue::Take(std::uint8_t* buffer, std::size_t& max) {
    MutexLock lock(mutex_);
    std::size_t copied = 0;
    if (!packets_.empty()) {
        const std::vector<std::uint8_t>& packet = packets_.front();
        // The first two bytes of every packet are the programmer's own header, never payload.
        if (packet.size() > 2) {
            // The size check above keeps this unsigned subtraction from wrapping. A 10-byte packet
            // gives 4 bytes for a `max` of 4, and 8 for a `max` of 64.
            copied = std::min(max, packet.size() - 2);
            std::copy_n(packet.begin() + 2, copied, buffer);
        }
        packets_.pop_front();
    }
    max = copied;
    // After two Puts and one Take, a packet is still queued but the signal is clear: WaitForPacket
    // would wait, while Count() reports 1.
    signal_ = false;
}

void TMsgQueue::Clear() {
    MutexLock lock(mutex_);
    packets_.clear();
    signal_ = false;
}

bool TMsgQueue::WaitForPacket(Millis timeout) {
    MutexLock lock(mutex_);
    if (shut_)
        return signal_;
    ActiveClock().WaitFor(lock.Native(), signalled_, timeout,
                          [this]() REQUIRES(mutex_) { return signal_ || shut_; });
    // Shutting sets no signal, so this is false unless a Put came after the last Take or Clear.
    return signal_;
}

void TMsgQueue::Shut() {
    {
        MutexLock lock(mutex_);
        // No method sets this back; packets already queued can still be taken.
        shut_ = true;
    }
    signalled_.notify_all();
}

}  // namespace tavox
