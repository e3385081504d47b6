// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "device_decorators.h"

#include <thread>

namespace tavox::test {

// Wraps bus devices so that a test can count, break or hold up their calls. WrappingBus passes
// each opened device through its wrap function, and a decorator overrides only the calls it
// changes and leaves the rest to ForwardingDevice. What a test sets or reads lives in a shared
// census, plan or gate rather than in the device, so it outlasts a close and a reopen.
usb::IoResult ForwardingDevice::Write(std::span<const std::uint8_t> data, Millis timeout) {
    return inner_->Write(data, timeout);
}
usb::IoResult ForwardingDevice::Read(std::span<std::uint8_t> buffer) {
    return inner_->Read(buffer);
}
void ForwardingDevice::Interrupt() {
    inner_->Interrupt();
}
usb::IoResult ForwardingDevice::ControlOut(std::uint8_t requestType, std::uint8_t request,
                                           std::uint16_t value, std::uint16_t index,
                                           Millis timeout) {
    return inner_->ControlOut(requestType, request, value, index, timeout);
}

usb::OpenResult WrappingBus::Open(int index) {
    usb::OpenResult opened = inner_->Open(index);
    // A failed open goes back as it came, so wrap_ is never called with a null device.
    if (opened.device != nullptr)
        opened.device = wrap_(std::move(opened.device), index);
    return opened;
}

// ------------------------------------------------------------------ counted

CountedDevice::CountedDevice(std::shared_ptr<usb::Device> inner,
                             std::shared_ptr<DeviceCensus> census, Millis holdWrite)
    : ForwardingDevice(std::move(inner)), census_(std::move(census)), holdWrite_(holdWrite) {
    ++census_->live;
}

CountedDevice::~CountedDevice() {
    --census_->live;
}

usb::IoResult CountedDevice::Write(std::span<const std::uint8_t> data, Millis timeout) {
    ++census_->writes;
    // fetch_add returns the count before this write: 0 means it is alone, 1 or more means it met
    // another. Three writes at once thus add two overlaps.
    if (writing_.fetch_add(1) != 0)
        ++census_->overlappingWrites;
    // The sleep comes after writing_ is raised, which widens the span in which a second write is
    // noticed. It takes real time, not virtual time.
    if (holdWrite_.count() > 0)
        std::this_thread::sleep_for(holdWrite_);
    const usb::IoResult r = inner_->Write(data, timeout);
    --writing_;
    return r;
}

// ------------------------------------------------------------------ faulty

void FaultPlan::Arm(Fault kind, std::size_t after) {
    // The plan is disarmed while its fields change and armed again last, so a write that finds the
    // new armed flag also finds the new kind, limit and zeroed count.
    armed = false;
    fault = kind;
    afterWrites = after;
    writes = 0;
    struck = false;
    armed = true;
}

void FaultPlan::Disarm() {
    armed = false;
    struck = false;
    writes = 0;
}

usb::IoResult FaultyDevice::Write(std::span<const std::uint8_t> data, Millis timeout) {
    // With afterWrites at 2, the first two writes raise the count to 2 and the third strikes; with
    // 0 the very next write does. Once struck, the plan stays so until Arm or Disarm.
    if (plan_->armed && !plan_->struck && plan_->writes.load() >= plan_->afterWrites.load())
        plan_->struck = true;
    if (plan_->struck) {
        if (plan_->fault == Fault::Unplug)
            return {usb::IoStatus::NoDevice, 0, 0};
        return {usb::IoStatus::Ok, data.size(), 0};  // taken, never answered
    }
    ++plan_->writes;
    return inner_->Write(data, timeout);
}

usb::IoResult FaultyDevice::Read(std::span<std::uint8_t> buffer) {
    // The inner device is still read, so that nothing it sent stays on its way for ever; once
    // struck, what arrives is dropped.
    while (true) {
        const usb::IoResult r = inner_->Read(buffer);
        // A status other than ok is passed on even when struck, which is how a read on a silenced
        // device comes to an end.
        if (!plan_->struck || !r.ok())
            return r;
        if (plan_->fault == Fault::Unplug)
            return {usb::IoStatus::NoDevice, 0, 0};
    }
}

usb::IoResult FaultyDevice::ControlOut(std::uint8_t requestType, std::uint8_t request,
                                       std::uint16_t value, std::uint16_t index, Millis timeout) {
    if (plan_->struck && plan_->fault == Fault::Unplug)
        return {usb::IoStatus::NoDevice, 0, 0};
    return inner_->ControlOut(requestType, request, value, index, timeout);
}

// ------------------------------------------------------------------ gated

void Gate::Open() {
    {
        // The flag changes under the mutex, so a writer cannot test it, miss the notification and
        // then sleep on. Nothing closes the gate again, so later writes pass at once.
        std::scoped_lock lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

void Gate::WaitOpen() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    // Wakes WaitForArrival, which waits on the same condition variable for waiting_ to rise.
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    --waiting_;
}

bool Gate::WaitForArrival(Millis limit) {
    std::unique_lock lock(mutex_);
    // Gives false when the limit runs out. A write that comes after Open is not seen here, since
    // it raises and lowers waiting_ without giving up the lock.
    return changed_.wait_for(lock, limit, [this] { return waiting_ > 0; });
}

usb::IoResult GatedDevice::Write(std::span<const std::uint8_t> data, Millis timeout) {
    gate_->WaitOpen();
    return inner_->Write(data, timeout);
}

}  // namespace tavox::test
