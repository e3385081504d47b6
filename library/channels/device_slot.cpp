// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "channels/device_slot.h"

#include <utility>

namespace tavox {

DeviceSlot::Use::Use(Use&& other) noexcept
    : slot_(std::exchange(other.slot_, nullptr)), device_(std::exchange(other.device_, nullptr)) {}

DeviceSlot::Use::~Use() {
    Release();
}

void DeviceSlot::Use::Release() {
    if (slot_ != nullptr)
        slot_->EndUse();
    slot_ = nullptr;
    device_ = nullptr;
}

void DeviceSlot::Install(std::shared_ptr<usb::Device> device) {
    MutexLock lock(mutex_);
    device_ = std::move(device);
}

DeviceSlot::Use DeviceSlot::Acquire() {
    MutexLock lock(mutex_);
    if (device_ == nullptr)
        return {};
    ++users_;
    return Use(this, device_.get());
}

bool DeviceSlot::IsOpen() const {
    MutexLock lock(mutex_);
    return device_ != nullptr;
}

void DeviceSlot::Interrupt() {
    MutexLock lock(mutex_);
    if (device_ != nullptr)
        device_->Interrupt();
}

void DeviceSlot::Close() {
    std::shared_ptr<usb::Device> closing;
    {
        MutexLock lock(mutex_);
        closing = std::move(device_);
        device_.reset();
        if (closing == nullptr)
            return;
        closing->Interrupt();
        // A running write or control request ends within its own time limit.
        idle_.wait(lock.Native(), [this]() REQUIRES(mutex_) { return users_ == 0; });
    }
    // The last reference of the channel goes here, on the closing thread.
    closing.reset();
}

void DeviceSlot::EndUse() {
    // Notified under the lock: once Close() sees no user it may return and the slot may go.
    MutexLock lock(mutex_);
    --users_;
    idle_.notify_all();
}

}  // namespace tavox
