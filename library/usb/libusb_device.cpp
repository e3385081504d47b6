// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "usb/libusb_device.h"

#include <algorithm>
#include <cstring>

namespace tavox::usb {
namespace {

// Turns libusb's asynchronous transfers into blocking bulk and control calls on one opened device.
// Each kind of call has its own Slot with a reused transfer and buffer: the call fills the
// transfer, Submit starts it, and the caller sleeps on changed_ until Completed, on the context's
// event thread, sets `done`. CancelAndWait ends what still runs, then Outcome builds the result.
// mutex_ guards the slots and interrupted_; waiting releases it, so a Write can run while a Read
// is pending.
IoStatus StatusOf(libusb_transfer_status status) {
    switch (status) {
        case LIBUSB_TRANSFER_COMPLETED:
            return IoStatus::Ok;
        case LIBUSB_TRANSFER_TIMED_OUT:
        case LIBUSB_TRANSFER_CANCELLED:
            return IoStatus::Timeout;
        case LIBUSB_TRANSFER_NO_DEVICE:
            return IoStatus::NoDevice;
        default:
            return IoStatus::Failed;
    }
}

// For a transfer libusb did not accept: no bytes moved and no callback will come.
IoResult SubmitFailure(int error) {
    return {error == LIBUSB_ERROR_NO_DEVICE ? IoStatus::NoDevice : IoStatus::Failed, 0,
            ErrorCode(error)};
}

// Keeps libusb's transfer status (plus an offset past its error codes) for diagnosis.
constexpr std::uint32_t kTransferStatusBase = 100;

}  // namespace

// Takes over an open handle whose interface 0 is already claimed. The shared context keeps the
// event thread running for as long as the device exists.
LibusbDevice::LibusbDevice(std::shared_ptr<LibusbContext> context, libusb_device_handle* handle)
    : context_(std::move(context)), handle_(handle) {
    for (Slot* slot : {&in_, &out_, &control_}) {
        slot->owner = this;
        slot->transfer = libusb_alloc_transfer(0);
    }
    in_.buffer.resize(kMaxReadSize);
    // Room for the setup packet alone, as ControlOut has no data stage.
    control_.buffer.resize(LIBUSB_CONTROL_SETUP_SIZE);
}

LibusbDevice::~LibusbDevice() {
    // No call runs any more, so no transfer is in flight.
    for (Slot* slot : {&in_, &out_, &control_})
        libusb_free_transfer(slot->transfer);
    // The interface is released while the handle is still open. context_ is let go only after this
    // body, so libusb is still initialised here.
    libusb_release_interface(handle_, 0);
    libusb_close(handle_);
}

// Reports only that the transfer has ended, however it ended; the waiting call reads status and
// length through Outcome.
void LIBUSB_CALL LibusbDevice::Completed(libusb_transfer* transfer) {
    auto* slot = static_cast<Slot*>(transfer->user_data);
    LibusbDevice* device = slot->owner;
    // Notified under the lock: once the waiting call sees `done` it may return and the device
    // may go, so nothing of it is touched after the lock is released.
    std::scoped_lock lock(device->mutex_);
    slot->done = true;
    device->changed_.notify_all();
}

int LibusbDevice::Submit(Slot& slot) {
    if (slot.transfer == nullptr)
        return LIBUSB_ERROR_NO_MEM;
    // The fill functions were given null for both fields, so Submit has to come after them.
    slot.transfer->user_data = &slot;
    slot.transfer->callback = &LibusbDevice::Completed;
    slot.done = false;
    const int submitted = libusb_submit_transfer(slot.transfer);
    // A refused transfer never calls back; left false, `done` would describe it as still in
    // flight.
    if (submitted != LIBUSB_SUCCESS)
        slot.done = true;
    return submitted;
}

void LibusbDevice::CancelAndWait(std::unique_lock<std::mutex>& lock, Slot& slot) {
    if (slot.done)
        return;
    // The result does not matter: a transfer that has just ended by itself cannot be cancelled,
    // but its callback still sets `done`.
    libusb_cancel_transfer(slot.transfer);
    // libusb completes every submitted transfer, a cancelled one or one of a vanished device
    // included; only then may its buffer be reused or freed.
    changed_.wait(lock, [&] { return slot.done; });
}

// Valid only once the slot is done. A cancelled transfer has status 3 and so gives error 103,
// clear of the small magnitudes SubmitFailure stores.
IoResult LibusbDevice::Outcome(const Slot& slot) const {
    const libusb_transfer& t = *slot.transfer;
    const IoStatus status = StatusOf(t.status);
    const std::uint32_t error =
        status == IoStatus::Ok ? 0 : kTransferStatusBase + static_cast<std::uint32_t>(t.status);
    return {status, static_cast<std::size_t>(std::max(t.actual_length, 0)), error};
}

IoResult LibusbDevice::Write(std::span<const std::uint8_t> data, Millis timeout) {
    std::unique_lock lock(mutex_);
    out_.buffer.assign(data.begin(), data.end());
    // The last 0 means no libusb time limit: the active clock keeps it instead, so a virtual clock
    // can govern it.
    libusb_fill_bulk_transfer(out_.transfer, handle_, kBulkOutEndpoint, out_.buffer.data(),
                              static_cast<int>(out_.buffer.size()), nullptr, nullptr, 0);
    if (const int submitted = Submit(out_); submitted != LIBUSB_SUCCESS) {
        return SubmitFailure(submitted);
    }
    const bool completed =
        ActiveClock().WaitFor(lock, changed_, timeout, [&] { return out_.done; });
    CancelAndWait(lock, out_);
    IoResult result = Outcome(out_);
    // A transfer that completes between the expiry and the cancellation stays Ok. Any other ending
    // after the limit counts as Timeout, even a lost device; bytes and error are kept.
    if (!completed && result.status != IoStatus::Ok)
        result.status = IoStatus::Timeout;
    return result;
}

IoResult LibusbDevice::Read(std::span<std::uint8_t> buffer) {
    std::unique_lock lock(mutex_);
    if (interrupted_)
        return {IoStatus::Interrupted, 0, 0};
    const std::size_t length = std::min(buffer.size(), kMaxReadSize);
    libusb_fill_bulk_transfer(in_.transfer, handle_, kBulkInEndpoint, in_.buffer.data(),
                              static_cast<int>(length), nullptr, nullptr, 0);
    if (const int submitted = Submit(in_); submitted != LIBUSB_SUCCESS) {
        return SubmitFailure(submitted);
    }
    // A plain wait instead of the clock's, since a read has no time limit to measure.
    changed_.wait(lock, [&] { return in_.done || interrupted_; });
    CancelAndWait(lock, in_);
    // Checked again after the cancellation: an interrupt wins even over a packet that has just
    // arrived, whose data is dropped.
    if (interrupted_)
        return {IoStatus::Interrupted, 0, 0};
    IoResult result = Outcome(in_);
    result.bytes = std::min(result.bytes, length);
    std::memcpy(buffer.data(), in_.buffer.data(), result.bytes);
    return result;
}

void LibusbDevice::Interrupt() {
    {
        std::scoped_lock lock(mutex_);
        // Set under the lock so that Read cannot miss it between testing its condition and falling
        // asleep. Nothing sets it back.
        interrupted_ = true;
    }
    // Write and ControlOut sleep on the same condition variable; they wake too, find their own
    // slot unfinished and wait on.
    changed_.notify_all();
}

IoResult LibusbDevice::ControlOut(std::uint8_t requestType, std::uint8_t request,
                                  std::uint16_t value, std::uint16_t index, Millis timeout) {
    std::unique_lock lock(mutex_);
    // The setup packet comes first, because filling the transfer reads its length field to work
    // out the total size.
    libusb_fill_control_setup(control_.buffer.data(), requestType, request, value, index, 0);
    libusb_fill_control_transfer(control_.transfer, handle_, control_.buffer.data(), nullptr,
                                 nullptr, 0);
    if (const int submitted = Submit(control_); submitted != LIBUSB_SUCCESS) {
        return SubmitFailure(submitted);
    }
    const bool completed =
        ActiveClock().WaitFor(lock, changed_, timeout, [&] { return control_.done; });
    CancelAndWait(lock, control_);
    IoResult result = Outcome(control_);
    // The same rule for late endings as in Write.
    if (!completed && result.status != IoStatus::Ok)
        result.status = IoStatus::Timeout;
    return result;
}

}  // namespace tavox::usb
