// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The seam between the channels and whatever carries their packets: real programmers through
// libusb, the virtual programmer, or a scripted device in tests. Nothing above this file knows
// which one it talks to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "usb/clock.h"

namespace tavox::usb {

// The programmers' endpoints and transfer limit.
inline constexpr std::uint8_t kBulkInEndpoint = 0x81;
inline constexpr std::uint8_t kBulkOutEndpoint = 0x01;
inline constexpr std::size_t kMaxReadSize = 512;

// The vendor request that resets a programmer: host to device, vendor, device recipient.
inline constexpr std::uint8_t kResetRequestType = 0x40;
inline constexpr std::uint8_t kResetRequest = 1;

enum class IoStatus {
    Ok,
    Timeout,      // the time limit ran out; the transfer was cancelled and has completed
    Interrupted,  // Interrupt() ended the read
    NoDevice,     // the device is gone
    Failed,       // any other error
};

struct IoResult {
    IoStatus status = IoStatus::Failed;
    std::size_t bytes = 0;    // bytes transferred, also on failure
    std::uint32_t error = 0;  // the transport's own error code, for diagnosis
    bool ok() const { return status == IoStatus::Ok; }
};

// One opened programmer: interface 0 claimed, bulk IN 0x81 and bulk OUT 0x01 usable.
//
// Write and ControlOut are called from one thread at a time (the caller's). Read is called by the
// channel's reader thread only, and Interrupt may be called from any thread while a Read runs.
// Destroying a device closes it; it is destroyed only when no call on it runs any more.
class Device {
  public:
    virtual ~Device() = default;

    // One bulk OUT transfer; a transfer still running when `timeout` expires is cancelled and
    // has completed before this returns.
    virtual IoResult Write(std::span<const std::uint8_t> data, Millis timeout) = 0;

    // One bulk IN transfer of at most `buffer.size()` bytes (never more than kMaxReadSize).
    // Waits without a time limit until a packet arrives, the device fails or Interrupt() is
    // called.
    virtual IoResult Read(std::span<std::uint8_t> buffer) = 0;

    // Ends the pending Read and makes every later Read return Interrupted at once.
    virtual void Interrupt() = 0;

    // A control request without data stage, host to device.
    virtual IoResult ControlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                std::uint16_t index, Millis timeout) = 0;
};

struct OpenResult {
    std::shared_ptr<Device> device;  // null when the open failed
    std::uint32_t error = 0;         // the transport's status when it failed
};

enum class BusEvent { Arrival, Removal };

// The programmers on the bus, in a stable enumeration order.
class Bus {
  public:
    virtual ~Bus() = default;

    // Opens device number `index` of the enumeration; fails when there is none.
    virtual OpenResult Open(int index) = 0;

    // Arrivals and removals, reported on a thread of the bus's choosing; an empty function
    // removes the handler.
    virtual void SetEventHandler(std::function<void(BusEvent)> handler) = 0;
};

// The bus the library searches: the one a test installed, else the bus of the first registered
// provider that wants to serve the process (usb/bus_provider.h).
std::shared_ptr<Bus> ActiveBus();
void SetBusForTesting(std::shared_ptr<Bus> bus);
// Forgets the process's bus, so that the next search asks the providers again.
void ResetProcessBusForTesting();

}  // namespace tavox::usb
