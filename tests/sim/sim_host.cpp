// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim_host.h"

namespace tavox::sim::test {

// Sends framed payloads to one device of a bus and queues the packets that come back. The
// constructor starts ReadLoop on a thread of its own, which appends to packets_ and signals
// arrived_; Receive takes packets from the front, with mutex_ guarding both sides. Without a
// device no thread starts, so IsOpen must hold before anything is sent.
SimHost::SimHost(std::shared_ptr<usb::Bus> bus, int index) {
    device_ = bus->Open(index).device;
    if (device_ != nullptr)
        reader_ = std::thread([this] { ReadLoop(); });
}

SimHost::~SimHost() {
    // ReadLoop returns only when a read fails, so the interrupt must come before the join, which
    // would otherwise wait forever.
    if (device_ != nullptr)
        device_->Interrupt();
    if (reader_.joinable())
        reader_.join();
}

void SimHost::ReadLoop() {
    std::vector<std::uint8_t> buffer(usb::kMaxReadSize);
    while (true) {
        const usb::IoResult r = device_->Read(buffer);
        if (!r.ok()) {
            {
                std::scoped_lock lock(mutex_);
                failed_ = true;
                arrived_.notify_all();
            }
            // This host reads no more after a failure, and says so: an in-process device holds
            // virtual time still until its reader has dealt with the failure.
            device_->Interrupt();
            return;
        }
        std::scoped_lock lock(mutex_);
        Bytes packet(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(r.bytes));
        if (packet.size() < 2 ||
            static_cast<std::size_t>(packet[0] | (packet[1] << 8)) + 2 != packet.size()) {
            headersOk = false;
        }
        packets_.push_back(std::move(packet));
        arrived_.notify_all();
    }
}

usb::IoResult SimHost::Send(const Bytes& payload) {
    Bytes frame(2 + payload.size());
    // Low byte first: 300 bytes give 2C 01. Two bytes limit a payload to 65535.
    frame[0] = static_cast<std::uint8_t>(payload.size());
    frame[1] = static_cast<std::uint8_t>(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), frame.begin() + 2);
    return device_->Write(frame, Millis{2000});
}

void SimHost::SendLong(std::uint32_t x) {
    Send({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8),
          static_cast<std::uint8_t>(x >> 16), static_cast<std::uint8_t>(x >> 24)});
}

void SimHost::SendName(const std::string& name) {
    // Two packets: the size of the second, then a length byte with the characters. "Demo" sends 5,
    // then 4 and the four letters.
    SendWord(static_cast<std::uint16_t>(name.size() + 1));
    Bytes body(1 + name.size());
    body[0] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), body.begin() + 1);
    Send(body);
}

std::optional<Bytes> SimHost::Receive(Millis timeout) {
    std::unique_lock lock(mutex_);
    ActiveClock().WaitFor(lock, arrived_, timeout, [this] { return !packets_.empty() || failed_; });
    // Tests the queue and not failed_, so packets that arrived before a failure are still handed
    // out.
    if (packets_.empty())
        return std::nullopt;
    Bytes packet = std::move(packets_.front());
    packets_.pop_front();
    return Bytes(packet.begin() + 2, packet.end());
}

std::optional<std::uint8_t> SimHost::ReceiveByte(Millis timeout) {
    const std::optional<Bytes> p = Receive(timeout);
    // An empty payload gives nothing, as a timeout does, but its packet has been consumed.
    if (!p || p->empty())
        return std::nullopt;
    return p->front();
}

std::size_t SimHost::Queued() {
    std::scoped_lock lock(mutex_);
    return packets_.size();
}

void SimHost::Reset() {
    device_->ControlOut(usb::kResetRequestType, usb::kResetRequest, 0, 0, Millis{2000});
}

}  // namespace tavox::sim::test
