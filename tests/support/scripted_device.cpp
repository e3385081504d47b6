// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "scripted_device.h"

#include <algorithm>
#include <chrono>

namespace tavox::test {

// Plays a programmer on the bus: it logs what the library writes and answers from a script.
// Opening a device creates a fresh pipe and a handle; a write through the handle is logged and
// picks a reaction, whose packets go into the pipe that the handle's reads drain. Script and log
// belong to the programmer and are guarded by its mutex, so they outlast a handle and carry over
// to the next open. Handles refer to the programmer without owning it, so the bus must outlive
// them.
Bytes Packet(const Bytes& payload) {
    Bytes raw(payload.size() + 2);
    // The length goes low byte first: a payload of 300 bytes starts with 0x2C, 0x01.
    raw[0] = static_cast<std::uint8_t>(payload.size() & 0xFF);
    raw[1] = static_cast<std::uint8_t>(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), raw.begin() + 2);
    return raw;
}

Bytes IdentRecord(const std::string& product, std::uint32_t serial, bool firmwareLost,
                  std::size_t size) {
    // Built with at least 41 bytes so that the writes up to offset 39 stay inside even when a
    // shorter record is asked for. The product has room for 26 characters, from offset 1 up to the
    // serial at 27.
    Bytes record(std::max<std::size_t>(size, 41), 0);
    record[0] = static_cast<std::uint8_t>(product.size());
    std::copy(product.begin(), product.end(), record.begin() + 1);
    // The serial goes low byte first: 0x00C0FFEE becomes EE FF C0 00 at offsets 27 to 30.
    for (int i = 0; i < 4; ++i)
        record[27 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
    record[39] = firmwareLost ? 1 : 0;
    // Cuts the record to the size asked for, so a test can send one that ends in the middle of its
    // fields.
    record.resize(size);
    return record;
}

// ------------------------------------------------------------------ handle

class ScriptedHandle final : public usb::Device {
  public:
    ScriptedHandle(ScriptedProgrammer& programmer, std::shared_ptr<usb::PacketPipe> pipe)
        : programmer_(programmer), pipe_(std::move(pipe)) {}

    ~ScriptedHandle() override {
        std::scoped_lock lock(programmer_.mutex_);
        // If the device was opened again before this handle died, pipe_ already belongs to the
        // newer handle and must stay.
        if (programmer_.pipe_ == pipe_)
            programmer_.pipe_.reset();
    }

    usb::IoResult Write(std::span<const std::uint8_t> data, Millis timeout) override {
        return programmer_.HandleWrite(data, timeout);
    }
    usb::IoResult Read(std::span<std::uint8_t> buffer) override { return pipe_->Read(buffer); }
    void Interrupt() override { pipe_->Interrupt(); }
    usb::IoResult ControlOut(std::uint8_t type, std::uint8_t request, std::uint16_t value,
                             std::uint16_t index, Millis) override {
        return programmer_.HandleControl({type, request, value, index});
    }

  private:
    ScriptedProgrammer& programmer_;
    std::shared_ptr<usb::PacketPipe> pipe_;
};

// ------------------------------------------------------------------ programmer

void ScriptedProgrammer::OnNextWrite(Reaction reaction) {
    std::scoped_lock lock(mutex_);
    script_.push_back(std::move(reaction));
}

void ScriptedProgrammer::OnNextWrites(std::size_t count, const Reaction& reaction) {
    for (std::size_t i = 0; i < count; ++i)
        OnNextWrite(reaction);
}

void ScriptedProgrammer::SetResponder(std::function<Reaction(const Bytes&)> responder) {
    std::scoped_lock lock(mutex_);
    responder_ = std::move(responder);
}

void ScriptedProgrammer::Send(const Bytes& raw) {
    Deliver({raw}, Millis{0});
}

void ScriptedProgrammer::Deliver(std::vector<Bytes> packets, Millis delay) {
    // With nothing to send, no timer is scheduled either, even if a delay is set.
    if (packets.empty())
        return;
    std::shared_ptr<usb::PacketPipe> pipe;
    {
        std::scoped_lock lock(mutex_);
        pipe = pipe_;
    }
    // Without an open handle the packets are dropped, not kept for the next open.
    if (pipe == nullptr)
        return;
    if (delay.count() == 0) {
        for (Bytes& p : packets)
            pipe->Push(std::move(p));
        return;
    }
    // The timer holds the pipe weakly and is bound to this one, so a late answer to a closed
    // handle vanishes instead of turning up in the next one.
    std::weak_ptr<usb::PacketPipe> target = pipe;
    ActiveClock().Schedule(delay, [target, packets = std::move(packets)]() mutable {
        if (auto alive = target.lock()) {
            for (Bytes& p : packets)
                alive->Push(std::move(p));
        }
    });
}

usb::IoResult ScriptedProgrammer::HandleWrite(std::span<const std::uint8_t> data, Millis timeout) {
    Reaction reaction;
    {
        std::scoped_lock lock(mutex_);
        // A write to an unplugged device is neither logged nor does it use up a queued reaction.
        if (unplugged_)
            return {usb::IoStatus::NoDevice, 0, 0};
        WrittenPacket packet;
        packet.raw.assign(data.begin(), data.end());
        // A write shorter than the two length bytes is still logged, with an empty payload.
        if (data.size() >= 2)
            packet.payload.assign(data.begin() + 2, data.end());
        packet.atMs = std::chrono::duration_cast<Millis>(ActiveClock().Now()).count();
        written_.push_back(packet);
        // Queued reactions go first; the responder is asked only when the queue is empty. With
        // neither, the default reaction lets the write succeed unanswered.
        if (!script_.empty()) {
            reaction = std::move(script_.front());
            script_.pop_front();
        } else if (responder_) {
            // The responder runs with mutex_ held, so it must not call the programmer's own
            // locking methods, such as Written or Send.
            reaction = responder_(written_.back().payload);
        }
    }
    // Acted on after the lock is released, since the sleep may fire timers and Deliver locks
    // mutex_ itself. A hanging or failing write sends none of its packets, and hanging wins if
    // both are set.
    if (reaction.hangWrite) {
        ActiveClock().SleepFor(timeout);
        return {usb::IoStatus::Timeout, 0, 0};
    }
    if (reaction.failWrite)
        return {usb::IoStatus::Failed, 0, 0};
    Deliver(std::move(reaction.packets), reaction.delay);
    return {usb::IoStatus::Ok, data.size(), 0};
}

usb::IoResult ScriptedProgrammer::HandleControl(const ControlRequest& request) {
    std::scoped_lock lock(mutex_);
    if (unplugged_)
        return {usb::IoStatus::NoDevice, 0, 0};
    controls_.push_back(request);
    return {usb::IoStatus::Ok, 0, 0};
}

std::vector<WrittenPacket> ScriptedProgrammer::Written() const {
    std::scoped_lock lock(mutex_);
    return written_;
}

std::vector<Bytes> ScriptedProgrammer::Payloads() const {
    std::scoped_lock lock(mutex_);
    std::vector<Bytes> payloads;
    for (const WrittenPacket& p : written_)
        payloads.push_back(p.payload);
    return payloads;
}

std::vector<ControlRequest> ScriptedProgrammer::Controls() const {
    std::scoped_lock lock(mutex_);
    return controls_;
}

int ScriptedProgrammer::Opens() const {
    std::scoped_lock lock(mutex_);
    return opens_;
}

void ScriptedProgrammer::ClearLog() {
    std::scoped_lock lock(mutex_);
    // Only the logs go; queued reactions, the responder and the count of opens stay.
    written_.clear();
    controls_.clear();
}

bool ScriptedProgrammer::IsOpen() const {
    std::scoped_lock lock(mutex_);
    return pipe_ != nullptr;
}

void ScriptedProgrammer::Unplug() {
    std::shared_ptr<usb::PacketPipe> pipe;
    {
        std::scoped_lock lock(mutex_);
        // The flag refuses later writes, control requests and opens, while failing the pipe below
        // reaches the reads. Nothing resets the flag.
        unplugged_ = true;
        pipe = pipe_;
    }
    if (pipe)
        pipe->Fail(usb::IoStatus::NoDevice);
}

void AnswerByWriteNumber(ScriptedProgrammer& programmer, std::map<std::size_t, Reaction> plan) {
    auto shared = std::make_shared<const std::map<std::size_t, Reaction>>(std::move(plan));
    // Held by pointer so that copies of the responder go on with the same count.
    auto written = std::make_shared<std::size_t>(0);
    programmer.SetResponder([shared, written](const Bytes&) {
        // Counts before the lookup, so the first call finds entry 1. With entries 1 and 3 only,
        // the second write succeeds without an answer.
        const auto found = shared->find(++*written);
        return found == shared->end() ? Reaction{} : found->second;
    });
}

// ------------------------------------------------------------------ bus

ScriptedProgrammer& ScriptedBus::Add() {
    // Each programmer is allocated on its own, so references handed out earlier stay valid when
    // the vector grows.
    programmers_.push_back(std::make_unique<ScriptedProgrammer>());
    return *programmers_.back();
}

usb::OpenResult ScriptedBus::Open(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= programmers_.size())
        return {nullptr, 2};
    ScriptedProgrammer& programmer = *programmers_[static_cast<std::size_t>(index)];
    std::scoped_lock lock(programmer.mutex_);
    // A refused open is not counted in Opens. With openError at 0 it reports 3, which differs from
    // the 2 of an index that has no programmer.
    if (programmer.openFails || programmer.unplugged_)
        return {nullptr, programmer.openError + 3};
    auto pipe = std::make_shared<usb::PacketPipe>();
    programmer.pipe_ = pipe;
    ++programmer.opens_;
    return {std::make_shared<ScriptedHandle>(programmer, pipe), 0};
}

void ScriptedBus::SetEventHandler(std::function<void(usb::BusEvent)> handler) {
    std::scoped_lock lock(handlerMutex_);
    handler_ = std::move(handler);
}

void ScriptedBus::Raise(usb::BusEvent event) {
    // The handler runs under the lock, so once SetEventHandler returns the former handler is no
    // longer running. A handler must not call SetEventHandler or Raise itself.
    std::scoped_lock lock(handlerMutex_);
    if (handler_)
        handler_(event);
}

}  // namespace tavox::test
