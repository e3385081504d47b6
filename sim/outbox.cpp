// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/outbox.h"

#include <algorithm>

#include "sim/wire.h"
#include "usb/clock.h"

namespace tavox::sim {

// Frames each answer with its length and passes it to the attached pipe, at once or when due. Send
// queues delayed packets in pending_ and schedules a Pump for each, which pushes from the front.
// mutex_ guards the pipe, the queue and the unplugged flag, which stays set once Unplug has run.
void Outbox::Attach(std::shared_ptr<usb::PacketPipe> pipe) {
    std::scoped_lock lock(mutex_);
    pipe_ = std::move(pipe);
    pending_.clear();
}

void Outbox::Unplug() {
    std::shared_ptr<usb::PacketPipe> pipe;
    {
        std::scoped_lock lock(mutex_);
        unplugged_ = true;
        pending_.clear();
        pipe = std::move(pipe_);
    }
    // Called outside the lock, so code it wakes can use the outbox.
    if (pipe)
        pipe->Fail(usb::IoStatus::NoDevice);
}

void Outbox::Send(std::span<const std::uint8_t> payload, std::chrono::milliseconds after) {
    Bytes packet(kInHeaderSize + payload.size());
    Put16(packet, 0, static_cast<std::uint16_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), packet.begin() + kInHeaderSize);

    std::unique_lock lock(mutex_);
    if (unplugged_ || pipe_ == nullptr)
        return;
    const auto delay = after + latency_;
    if (delay.count() == 0 && pending_.empty()) {
        pipe_->Push(std::move(packet));
        return;
    }
    // Never before an answer sent earlier: the pipe keeps the programmer's order.
    Clock& clock = ActiveClock();
    const auto now = clock.Now();
    auto due = now + std::chrono::nanoseconds(delay);
    // After an answer due at 500 ms, one due at 10 ms waits until 500 too.
    if (!pending_.empty())
        due = std::max(due, pending_.back().due);
    pending_.push_back({due, std::move(packet)});
    lock.unlock();
    // A weak pointer lets the scheduled call outlive the outbox harmlessly.
    std::weak_ptr<Outbox> self = weak_from_this();
    // Rounded up, 2.3 ms to 3, so that Pump does not run before the packet is due.
    clock.Schedule(std::chrono::ceil<std::chrono::milliseconds>(due - now), [self] {
        if (auto alive = self.lock())
            alive->Pump();
    });
}

void Outbox::Pump() {
    const auto now = ActiveClock().Now();
    std::scoped_lock lock(mutex_);
    while (!pending_.empty() && pending_.front().due <= now && pipe_ != nullptr) {
        pipe_->Push(std::move(pending_.front().packet));
        pending_.pop_front();
    }
}

}  // namespace tavox::sim
