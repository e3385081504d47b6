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
    std::scoped_lock lock(mutex_);
    device_ = std::move(device);
}

DeviceSlot::Use DeviceSlot::Acquire() {
    std::scoped_lock lock(mutex_);
    if (device_ == nullptr)
        return {};
    ++users_;
    return Use(this, device_.get());
}

bool DeviceSlot::IsOpen() const {
    std::scoped_lock lock(mutex_);
    return device_ != nullptr;
}

void DeviceSlot::Interrupt() {
    std::scoped_lock lock(mutex_);
    if (device_ != nullptr)
        device_->Interrupt();
}

void DeviceSlot::Close() {
    std::shared_ptr<usb::Device> closing;
    {
        std::unique_lock lock(mutex_);
        closing = std::move(device_);
        device_.reset();
        if (closing == nullptr)
            return;
        closing->Interrupt();
        // A running write or control request ends within its own time limit.
        idle_.wait(lock, [this] { return users_ == 0; });
    }
    // The last reference of the channel goes here, on the closing thread.
    closing.reset();
}

void DeviceSlot::EndUse() {
    // Notified under the lock: once Close() sees no user it may return and the slot may go.
    std::scoped_lock lock(mutex_);
    --users_;
    idle_.notify_all();
}

}  // namespace tavox
