// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A minimal host for packet-level tests of the virtual programmer: it writes framed packets and
// collects every IN packet on a reader thread of its own, on the virtual clock. It shares
// nothing with the library's channel.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "usb/device.h"
#include "virtual_clock.h"

namespace tavox::sim::test {

using Bytes = std::vector<std::uint8_t>;

class SimHost {
  public:
    // Opens device `index` of `bus`.
    SimHost(std::shared_ptr<usb::Bus> bus, int index = 0);
    ~SimHost();

    bool IsOpen() const { return device_ != nullptr; }
    // One packet: the 16-bit length, then the payload.
    usb::IoResult Send(const Bytes& payload);
    void SendCommand(std::uint8_t group, std::uint8_t letter) { Send({group, letter}); }
    void SendByte(std::uint8_t b) { Send({b}); }
    void SendWord(std::uint16_t w) {
        Send({static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)});
    }
    void SendLong(std::uint32_t x);
    void SendName(const std::string& name);

    // The payload of the next IN packet (its two leading bytes checked and removed), waiting
    // up to `timeout` of clock time.
    std::optional<Bytes> Receive(Millis timeout = Millis{2000});
    // The first byte of the next packet, or nothing.
    std::optional<std::uint8_t> ReceiveByte(Millis timeout = Millis{2000});
    std::size_t Queued();
    void Reset();  // the vendor reset request

    // Every packet's two leading bytes held its payload length.
    bool headersOk = true;

  private:
    void ReadLoop();

    std::shared_ptr<usb::Device> device_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Bytes> packets_;
    bool failed_ = false;
    std::thread reader_;
};

}  // namespace tavox::sim::test
