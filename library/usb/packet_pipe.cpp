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
        // The previous packet has been dealt with by the time the reader asks for the next one.
        std::scoped_lock lock(mutex_);
        handingOver_ = false;
    }
    clock_->ActivityEnded();
    std::unique_lock lock(mutex_);
    changed_.wait(lock,
                  [this] { return interrupted_ || failure_ != IoStatus::Ok || !packets_.empty(); });
    if (interrupted_)
        return {IoStatus::Interrupted, 0, 0};
    if (failure_ != IoStatus::Ok)
        return {failure_, 0, 0};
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
    if (interrupted_ || failure_ != IoStatus::Ok)
        return true;
    return packets_.empty() && !handingOver_;
}

}  // namespace tavox::usb
