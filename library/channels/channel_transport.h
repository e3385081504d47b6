// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The moving parts of one channel: its device, the reader thread that queues every packet the
// programmer sends, and the state "device gone". Nothing here knows what the packets mean.
//
// Open, Close, Reset, Write and the packet calls run on the caller's thread; StopReader, Join,
// Retire and the state queries may come from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

#include "channels/device_slot.h"
#include "channels/msg_queue.h"
#include "channels/thread_safety.h"
#include "usb/device.h"

namespace tavox {

class ChannelTransport {
  public:
    explicit ChannelTransport(std::shared_ptr<usb::Bus> bus);
    ~ChannelTransport();  // retires the channel
    ChannelTransport(const ChannelTransport&) = delete;
    ChannelTransport& operator=(const ChannelTransport&) = delete;

    // Opens device `index` of the bus and wakes the reader thread (the first open starts it).
    // Null when it opened; else the bus's error code.
    std::optional<std::uint32_t> Open(int index) EXCLUDES(stopMutex_);
    // Returns once the device is released: no read, write or request runs on it any more.
    void Close() EXCLUDES(stopMutex_);
    bool IsOpen() const { return device_.IsOpen(); }

    // The vendor reset request; none without an open device.
    std::optional<usb::IoResult> Reset(Millis timeout);
    // One bulk write of the open device; none without one. A device found gone stays gone.
    std::optional<usb::IoResult> Write(const std::uint8_t* bytes, std::size_t count,
                                       Millis timeout);

    // --- received packets ---
    std::size_t PendingPackets() const { return queue_.Count(); }
    void DiscardPackets() { queue_.Clear(); }
    bool WaitForPacket(Millis timeout) { return queue_.WaitForPacket(timeout); }
    // The payload of the oldest packet, cut to `max` bytes; `max` becomes the number taken.
    void TakePacket(std::uint8_t* buffer, std::size_t& max) { queue_.Take(buffer, max); }

    // --- end of service ---
    // Asks the reader thread to end and ends its pending read; Join() waits for it.
    void StopReader() EXCLUDES(stopMutex_);
    void Join() EXCLUDES(stopMutex_);
    // Out of service for good: stops the reader thread, releases the device and ends every
    // wait for a packet.
    void Retire() EXCLUDES(stopMutex_);
    bool Retired() const { return retired_.load(); }
    // True once a transfer found the device gone (unplugged); every wait for a packet then
    // ends at once.
    bool DeviceGone() const { return gone_.load(std::memory_order_acquire); }

  private:
    void ReaderLoop(const std::stop_token& stop);
    void PutPacket(const std::uint8_t* bytes, std::size_t n) noexcept;
    void MarkGone() noexcept;
    // Rests the reader thread; a stop request, or an opened device when `untilOpen`, ends it.
    void Rest(const std::stop_token& stop, Millis duration, bool untilOpen) EXCLUDES(stopMutex_);

    std::shared_ptr<usb::Bus> bus_;
    TMsgQueue queue_;
    DeviceSlot device_;
    std::atomic<bool> retired_{false};
    std::atomic<bool> gone_{false};

    Mutex stopMutex_;
    std::condition_variable_any stopSignal_;
    bool opened_ GUARDED_BY(stopMutex_) = false;
    std::jthread reader_ GUARDED_BY(stopMutex_);
};

}  // namespace tavox
