// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// One opened programmer through libusb: interface 0 claimed, bulk IN 0x81 and bulk OUT 0x01.
//
// Every transfer is asynchronous and completes on the context's event thread; each call waits
// for its own transfer. A wait that ends early (time limit, Interrupt) cancels the transfer and
// still waits for its completion, so no buffer or handle is ever released under libusb.
#pragma once

#include <libusb.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "usb/device.h"
#include "usb/libusb_context.h"

namespace tavox::usb {

class LibusbDevice final : public Device {
  public:
    // Takes over an open handle whose interface 0 is claimed.
    LibusbDevice(std::shared_ptr<LibusbContext> context, libusb_device_handle* handle);
    ~LibusbDevice() override;  // releases the interface and closes the handle
    LibusbDevice(const LibusbDevice&) = delete;
    LibusbDevice& operator=(const LibusbDevice&) = delete;

    IoResult Write(std::span<const std::uint8_t> data, Millis timeout) override;
    IoResult Read(std::span<std::uint8_t> buffer) override;
    void Interrupt() override;
    IoResult ControlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                        std::uint16_t index, Millis timeout) override;

  private:
    // One transfer and its buffer, reused call after call.
    struct Slot {
        LibusbDevice* owner = nullptr;
        libusb_transfer* transfer = nullptr;
        std::vector<std::uint8_t> buffer;
        bool done = true;  // guarded by the device's mutex
    };

    static void LIBUSB_CALL Completed(libusb_transfer* transfer);
    // Submits the slot's prepared transfer; on success it is in flight until `done`.
    int Submit(Slot& slot);
    // Cancels a transfer still in flight and waits for its completion.
    void CancelAndWait(std::unique_lock<std::mutex>& lock, Slot& slot);
    IoResult Outcome(const Slot& slot) const;

    std::shared_ptr<LibusbContext> context_;
    libusb_device_handle* handle_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool interrupted_ = false;
    Slot in_, out_, control_;
};

}  // namespace tavox::usb
