// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "channels/usb_reader.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tavox {
namespace {

// How long the reader thread rests while the device is closed or after a failed read, so that a
// closed or unplugged channel costs no CPU.
constexpr Millis kReaderIdle{20};

// The reader thread runs two steps below normal priority.
void LowerThreadPriority() {
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    (void)::setpriority(PRIO_PROCESS, tid, 2);
}

}  // namespace

TUSBreader::TUSBreader(TUSBRdrLst* owner, std::shared_ptr<usb::Bus> bus)
    : owner_(owner), bus_(std::move(bus)) {}

TUSBreader::~TUSBreader() {
    Retire();
}

// ---------------------------------------------------------------- device

bool TUSBreader::OpenDevice(int index) {
    if (device_.IsOpen()) {
        CloseDevice();
        return false;
    }
    StatusCode = noProg;
    CycleKind = kNoCycle;
    DeviceIndex = index;
    usb::OpenResult opened = bus_ ? bus_->Open(index) : usb::OpenResult{nullptr, 1};
    if (opened.device == nullptr) {
        LastError = opened.error;
        CloseDevice();
        return false;
    }
    device_.Install(std::move(opened.device));
    {
        // Wake the reader thread at once instead of at the end of its rest. It is started by the
        // first open: a search makes a channel for every device index, and most find nothing.
        std::scoped_lock lock(stopMutex_);
        opened_ = true;
        if (!reader_.joinable() && !retired_)
            reader_ = std::jthread([this](std::stop_token stop) { ReaderLoop(std::move(stop)); });
    }
    stopSignal_.notify_all();
    StatusCode = progFound;
    FlushQueue();
    return true;
}

void TUSBreader::CloseDevice() {
    {
        std::scoped_lock lock(stopMutex_);
        opened_ = false;
    }
    // Returns once the device is released: no read, write or request runs on it any more.
    device_.Close();
    StatusCode = noProg;
    Busy = false;
}

bool TUSBreader::ResetDevice() {
    const DeviceSlot::Use device = device_.Acquire();
    if (!device)
        return false;
    const usb::IoResult r =
        device->ControlOut(usb::kResetRequestType, usb::kResetRequest, 0, 0, RequestTimeout);
    if (!r.ok())
        LastError = r.error;
    return r.ok();
}

// ---------------------------------------------------------------- reader thread

void TUSBreader::StopReader() {
    {
        std::scoped_lock lock(stopMutex_);
        reader_.request_stop();
    }
    device_.Interrupt();
}

void TUSBreader::Join() {
    std::jthread reader;
    {
        std::scoped_lock lock(stopMutex_);
        if (!reader_.joinable() || reader_.get_id() == std::this_thread::get_id())
            return;
        reader = std::move(reader_);
    }
    reader.join();
}

void TUSBreader::Retire() {
    retired_ = true;
    StopReader();
    {
        std::scoped_lock lock(stopMutex_);
        opened_ = false;
    }
    device_.Close();
    Join();
    queue_.Shut();
}

void TUSBreader::Rest(const std::stop_token& stop, Millis duration, bool untilOpen) {
    std::unique_lock lock(stopMutex_);
    stopSignal_.wait_for(lock, stop, duration, [&] { return untilOpen && opened_.load(); });
}

void TUSBreader::ReaderLoop(std::stop_token stop) {
    LowerThreadPriority();
    std::vector<std::uint8_t> buffer(usb::kMaxReadSize);
    while (!stop.stop_requested()) {
        DeviceSlot::Use device = device_.Acquire();
        if (!device) {
            Rest(stop, kReaderIdle, true);
            continue;
        }
        std::fill(buffer.begin(), buffer.end(), 0);
        const usb::IoResult r = device->Read(buffer);
        device.Release();
        if (r.ok()) {
            // A packet is queued as soon as it arrives; two bytes or less carry nothing.
            const std::size_t n = std::min(r.bytes, buffer.size());
            if (n > 2)
                PutPacket(buffer.data(), n);
        } else if (r.status != usb::IoStatus::Interrupted) {
            // Every packet that came before is queued by now, so a receiver that finds the queue
            // empty after this knows that nothing more will come.
            if (r.status == usb::IoStatus::NoDevice)
                MarkGone();
            // An unplugged or failing device keeps failing: rest instead of spinning.
            Rest(stop, kReaderIdle, false);
        }
    }
}

void TUSBreader::PutPacket(const std::uint8_t* bytes, std::size_t n) noexcept {
    try {
        queue_.Put(bytes, n);
    } catch (...) {
        // Out of memory: the packet is lost like one the programmer never sent.
    }
}

void TUSBreader::MarkGone() noexcept {
    gone_.store(true, std::memory_order_release);
    queue_.Shut();
}

// ---------------------------------------------------------------- send primitives

void TUSBreader::FlushQueue() {
    queue_.Clear();
}

bool TUSBreader::WriteChunk(const std::uint8_t* bytes, std::size_t count) {
    const DeviceSlot::Use device = device_.Acquire();
    if (!device)
        return false;
    const usb::IoResult r = device->Write({bytes, count}, kWriteTimeout);
    WrittenCount = static_cast<std::uint32_t>(r.bytes);
    if (!r.ok())
        LastError = r.error;
    if (r.status == usb::IoStatus::NoDevice)
        MarkGone();
    return r.ok();
}

bool TUSBreader::SendFrame(const std::uint8_t* buffer, std::size_t n) {
    if (n == 0)
        return true;
    if (!device_.IsOpen() || n > kMaxPayload)
        return false;
    std::array<std::uint8_t, kMaxPayload + 2> packet{};
    packet[0] = static_cast<std::uint8_t>(n & 0xFF);
    packet[1] = static_cast<std::uint8_t>(n >> 8);
    std::memcpy(packet.data() + 2, buffer, n);
    std::size_t done = 0;
    const std::size_t total = n + 2;
    while (done < total) {
        if (!WriteChunk(packet.data() + done, total - done))
            return false;
        if (WrittenCount == 0)
            return false;  // a device that takes nothing would loop forever
        done += std::min<std::size_t>(WrittenCount, total - done);
    }
    return true;
}

bool TUSBreader::SendByte(std::uint8_t b) {
    return SendFrame(&b, 1);
}

bool TUSBreader::SendCommand(std::uint8_t group, std::uint8_t letter) {
    const std::uint8_t payload[2] = {group, letter};
    return SendFrame(payload, 2);
}

bool TUSBreader::SendWord(std::uint16_t w) {
    const std::uint8_t payload[2] = {static_cast<std::uint8_t>(w & 0xFF),
                                     static_cast<std::uint8_t>(w >> 8)};
    return SendFrame(payload, 2);
}

bool TUSBreader::SendLong(std::uint32_t x) {
    const std::uint8_t payload[4] = {
        static_cast<std::uint8_t>(x & 0xFF), static_cast<std::uint8_t>((x >> 8) & 0xFF),
        static_cast<std::uint8_t>((x >> 16) & 0xFF), static_cast<std::uint8_t>(x >> 24)};
    return SendFrame(payload, 4);
}

bool TUSBreader::SendShortString(std::string_view s) {
    const std::size_t m = std::min(s.size(), kMaxShortString);
    if (!SendWord(static_cast<std::uint16_t>(m + 1)))
        return false;
    std::array<std::uint8_t, kMaxShortString + 1> payload{};
    payload[0] = static_cast<std::uint8_t>(m);
    std::memcpy(payload.data() + 1, s.data(), m);
    return SendFrame(payload.data(), m + 1);
}

// ---------------------------------------------------------------- receive primitives

bool TUSBreader::ReceiveFrame(std::uint8_t* buffer, std::uint16_t& n) {
    std::size_t max = n;
    if (queue_.Count() > 0) {
        queue_.Take(buffer, max);
        n = static_cast<std::uint16_t>(max);
        return true;
    }
    if (!queue_.WaitForPacket(ReplyTimeout)) {
        n = 0;
        return false;
    }
    queue_.Take(buffer, max);
    n = static_cast<std::uint16_t>(max);
    return n > 0;
}

bool TUSBreader::ReceiveAck(std::uint8_t& b) {
    NoReply = false;
    b = NAK;
    std::uint16_t n = 1;
    if (ReceiveFrame(&b, n))
        return n > 0;
    b = NAK;
    NoReply = true;
    return false;
}

bool TUSBreader::ReceiveBlock(std::uint8_t* buffer) {
    std::memset(buffer, 0, kBlockAnswerSize);
    std::uint16_t n = kBlockAnswerSize;
    return ReceiveFrame(buffer, n);
}

bool TUSBreader::ReceiveWord(std::uint16_t& w) {
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(w & 0xFF),
                             static_cast<std::uint8_t>(w >> 8)};
    std::uint16_t n = 2;
    const bool ok = ReceiveFrame(bytes, n);
    w = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    return ok && n == 2;
}

void TUSBreader::Pause(Millis duration) {
    ActiveClock().SleepFor(duration);
}

// ---------------------------------------------------------------- identification

std::uint32_t TUSBreader::SerialNumber() const {
    return static_cast<std::uint32_t>(IdentRecord[27]) |
           (static_cast<std::uint32_t>(IdentRecord[28]) << 8) |
           (static_cast<std::uint32_t>(IdentRecord[29]) << 16) |
           (static_cast<std::uint32_t>(IdentRecord[30]) << 24);
}

std::string TUSBreader::SerialText() const {
    const std::uint32_t serial = SerialNumber();
    if (serial == 0)
        return {};
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", serial);
    return digits;
}

}  // namespace tavox
