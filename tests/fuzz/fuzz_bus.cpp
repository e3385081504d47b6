// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fuzz_bus.h"

#include "usb/packet_pipe.h"

namespace tavox::fuzz {
namespace {

// Plays programmers that answer each write from the fuzz input, or with a fixed identity while no
// input is fed. Write decides the answer and puts it into the device's pipe, at once or through
// the active clock, and Read takes it from there. All devices of a bus draw on the same input, so
// the order of writes across them decides which bytes each one gets.
std::vector<std::uint8_t> IdentityPacket(int index) {
    std::vector<std::uint8_t> packet(2 + 41, 0);
    packet[0] = 41;
    const char name[] = "Tavox Prog";
    // The name is stored as a length byte and ten characters, without the literal's closing zero.
    packet[2] = 10;
    std::copy(name, name + 10, packet.begin() + 3);
    // The index makes the identities differ: 0x10 for the first programmer, 0x11 for the second.
    packet[2 + 27] = static_cast<std::uint8_t>(0x10 + index);
    packet[2 + 28] = 0xA5;
    return packet;
}

class FuzzDevice final : public usb::Device {
  public:
    FuzzDevice(FuzzBus& bus, int index) : bus_(bus), index_(index) {}

    usb::IoResult Write(std::span<const std::uint8_t> data, Millis) override {
        InputStream* input = bus_.Input();
        if (input == nullptr) {
            if (data.size() == 4 && data[2] == 0 && data[3] == 'I')
                pipe_->Push(IdentityPacket(index_));
            return {usb::IoStatus::Ok, data.size(), 0};
        }
        Answer answer = ReadAnswer(*input);
        // Silence still counts as a successful write, so the library notices it only when no
        // packet arrives.
        if (!answer.present)
            return {usb::IoStatus::Ok, data.size(), 0};
        if (answer.delay.count() == 0) {
            for (auto& packet : answer.packets)
                pipe_->Push(std::move(packet));
        } else {
            // A weak reference lets the device close before the delay is over; the late packets
            // are then dropped.
            std::weak_ptr<usb::PacketPipe> target = pipe_;
            ActiveClock().Schedule(answer.delay,
                                   [target, packets = std::move(answer.packets)]() mutable {
                                       if (auto pipe = target.lock()) {
                                           for (auto& packet : packets)
                                               pipe->Push(std::move(packet));
                                       }
                                   });
        }
        return {usb::IoStatus::Ok, data.size(), 0};
    }
    usb::IoResult Read(std::span<std::uint8_t> buffer) override { return pipe_->Read(buffer); }
    void Interrupt() override { pipe_->Interrupt(); }
    usb::IoResult ControlOut(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t,
                             Millis) override {
        return {usb::IoStatus::Ok, 0, 0};
    }

  private:
    FuzzBus& bus_;
    int index_;
    std::shared_ptr<usb::PacketPipe> pipe_ = std::make_shared<usb::PacketPipe>();
};

}  // namespace

usb::OpenResult FuzzBus::Open(int index) {
    if (index < 0 || index >= devices_)
        return {nullptr, 2};
    // The device keeps a reference to this bus, which must outlive it.
    return {std::make_shared<FuzzDevice>(*this, index), 0};
}

}  // namespace tavox::fuzz
