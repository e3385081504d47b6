// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "channels/channel_transport.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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

ChannelTransport::ChannelTransport(std::shared_ptr<usb::Bus> bus) : bus_(std::move(bus)) {}

ChannelTransport::~ChannelTransport() {
    Retire();
}

std::optional<std::uint32_t> ChannelTransport::Open(int index) {
    usb::OpenResult opened = bus_ ? bus_->Open(index) : usb::OpenResult{nullptr, 1};
    if (opened.device == nullptr)
        return opened.error;
    device_.Install(std::move(opened.device));
    {
        // Wake the reader thread at once instead of at the end of its rest. It is started by the
        // first open: a search makes a channel for every device index, and most find nothing.
        MutexLock lock(stopMutex_);
        opened_ = true;
        if (!reader_.joinable() && !retired_)
            reader_ = std::jthread([this](std::stop_token stop) { ReaderLoop(stop); });
    }
    stopSignal_.notify_all();
    return std::nullopt;
}

void ChannelTransport::Close() {
    {
        MutexLock lock(stopMutex_);
        opened_ = false;
    }
    device_.Close();
}

std::optional<usb::IoResult> ChannelTransport::Reset(Millis timeout) {
    const DeviceSlot::Use device = device_.Acquire();
    if (!device)
        return std::nullopt;
    return device->ControlOut(usb::kResetRequestType, usb::kResetRequest, 0, 0, timeout);
}

std::optional<usb::IoResult> ChannelTransport::Write(const std::uint8_t* bytes, std::size_t count,
                                                     Millis timeout) {
    const DeviceSlot::Use device = device_.Acquire();
    if (!device)
        return std::nullopt;
    const usb::IoResult r = device->Write({bytes, count}, timeout);
    if (r.status == usb::IoStatus::NoDevice)
        MarkGone();
    return r;
}

void ChannelTransport::StopReader() {
    {
        MutexLock lock(stopMutex_);
        reader_.request_stop();
    }
    device_.Interrupt();
}

void ChannelTransport::Join() {
    std::jthread reader;
    {
        MutexLock lock(stopMutex_);
        if (!reader_.joinable() || reader_.get_id() == std::this_thread::get_id())
            return;
        reader = std::move(reader_);
    }
    reader.join();
}

void ChannelTransport::Retire() {
    retired_ = true;
    StopReader();
    {
        MutexLock lock(stopMutex_);
        opened_ = false;
    }
    device_.Close();
    Join();
    queue_.Shut();
}

void ChannelTransport::Rest(const std::stop_token& stop, Millis duration, bool untilOpen) {
    MutexLock lock(stopMutex_);
    stopSignal_.wait_for(lock.Native(), stop, duration,
                         [&]() REQUIRES(stopMutex_) { return untilOpen && opened_; });
}

void ChannelTransport::ReaderLoop(const std::stop_token& stop) {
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

void ChannelTransport::PutPacket(const std::uint8_t* bytes, std::size_t n) noexcept {
    try {
        queue_.Put(bytes, n);
    } catch (...) {
        // Out of memory: the packet is lost like one the programmer never sent.
    }
}

void ChannelTransport::MarkGone() noexcept {
    gone_.store(true, std::memory_order_release);
    queue_.Shut();
}

}  // namespace tavox
