// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// A channel's open device, shared by the caller's thread (writes, control requests) and the
// channel's reader thread (reads).
//
// Every call on the device runs under a Use, which counts it. Close() takes the device out, ends
// its pending read and waits until the last Use has ended; the device is released before Close()
// returns, so that the interface is free again when the search reopens the same index.
#pragma once

#include <condition_variable>
#include <memory>

#include "channels/thread_safety.h"
#include "usb/device.h"

namespace tavox {

class DeviceSlot {
  public:
    // One call on the device; empty when no device is open.
    class Use {
      public:
        Use() = default;
        Use(Use&& other) noexcept;
        Use& operator=(Use&&) = delete;
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

        explicit operator bool() const { return device_ != nullptr; }
        usb::Device* operator->() const { return device_; }
        void Release();

      private:
        friend class DeviceSlot;
        Use(DeviceSlot* slot, usb::Device* device) : slot_(slot), device_(device) {}
        DeviceSlot* slot_ = nullptr;
        usb::Device* device_ = nullptr;
    };

    DeviceSlot() = default;
    ~DeviceSlot() { Close(); }
    DeviceSlot(const DeviceSlot&) = delete;
    DeviceSlot& operator=(const DeviceSlot&) = delete;

    // Gives a closed slot its newly opened device.
    void Install(std::shared_ptr<usb::Device> device) EXCLUDES(mutex_);
    Use Acquire() EXCLUDES(mutex_);
    bool IsOpen() const EXCLUDES(mutex_);

    // Ends the pending read of the open device, if any (the device stays open).
    void Interrupt() EXCLUDES(mutex_);

    // Takes the device out, ends its pending read, waits for every Use to end and releases it.
    void Close() EXCLUDES(mutex_);

  private:
    void EndUse() EXCLUDES(mutex_);

    mutable Mutex mutex_;
    std::condition_variable idle_;
    std::shared_ptr<usb::Device> device_ GUARDED_BY(mutex_);
    int users_ GUARDED_BY(mutex_) = 0;
};

}  // namespace tavox
