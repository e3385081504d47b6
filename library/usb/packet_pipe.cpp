// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "usb/packet_pipe.h"

#include <algorithm>

namespace tavox::usb {

PacketPipe::PacketPipe() : clock_(&ActiveClock()) {
    clock_->Watch(this);
}

PacketPipe::~PacketPipe() {
    clock_->Unwatch(this);
}

void PacketPipe::Push(std::vector<std::uint8_t> packet) {
    {
        std::scoped_lock lock(mutex_);
        packets_.push_back(std::move(packet));
    }
    changed_.notify_all();
}

IoResult PacketPipe::Read(std::span<std::uint8_t> buffer) {
    {
        // The previous packet, or failure, has been dealt with by the time the reader asks for
        // the next one. From here on the reader counts as waiting, so that a failure arriving
        // before it sleeps is news it has to take.
        std::scoped_lock lock(mutex_);
        handingOver_ = false;
        readerWaiting_ = true;
    }
    clock_->ActivityEnded();
    std::unique_lock lock(mutex_);
    changed_.wait(lock,
                  [this] { return interrupted_ || failure_ != IoStatus::Ok || !packets_.empty(); });
    readerWaiting_ = false;
    if (interrupted_)
        return {IoStatus::Interrupted, 0, 0};
    if (failure_ != IoStatus::Ok) {
        // News of a failure is handed over like a packet: the reader that takes it first has
        // to act on it (mark the channel gone) before virtual time moves on.
        handingOver_ = !failureTaken_;
        failureTaken_ = true;
        failureUnseen_ = false;
        return {failure_, 0, 0};
    }
    std::vector<std::uint8_t> packet = std::move(packets_.front());
    packets_.pop_front();
    const std::size_t n = std::min(packet.size(), buffer.size());
    std::copy_n(packet.begin(), n, buffer.begin());
    handingOver_ = true;
    return {IoStatus::Ok, n, 0};
}

void PacketPipe::Interrupt() {
    {
        std::scoped_lock lock(mutex_);
        interrupted_ = true;
        handingOver_ = false;
    }
    changed_.notify_all();
    clock_->ActivityEnded();
}

void PacketPipe::Fail(IoStatus status) {
    {
        std::scoped_lock lock(mutex_);
        failure_ = status;
        packets_.clear();
        // A reader blocked in Read, or dealing with the last packet and about to ask again,
        // learns of the failure as it would of a packet: time stands still until it has taken
        // it. Nobody reading, nobody to wait for.
        failureUnseen_ = readerWaiting_ || handingOver_;
        handingOver_ = false;
    }
    changed_.notify_all();
    clock_->ActivityEnded();
}

std::size_t PacketPipe::Pending() const {
    std::scoped_lock lock(mutex_);
    return packets_.size();
}

void PacketPipe::Clear() {
    {
        std::scoped_lock lock(mutex_);
        packets_.clear();
    }
    clock_->ActivityEnded();
}

bool PacketPipe::Idle() const {
    std::scoped_lock lock(mutex_);
    if (interrupted_)
        return true;
    if (failure_ != IoStatus::Ok)
        return !failureUnseen_ && !handingOver_;
    return packets_.empty() && !handingOver_;
}

}  // namespace tavox::usb
