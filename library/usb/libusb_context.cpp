// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "usb/libusb_context.h"

#include <mutex>

namespace tavox::usb {
namespace {

std::mutex sharedMutex;
std::shared_ptr<LibusbContext> shared;
bool tried = false;

}  // namespace

std::shared_ptr<LibusbContext> LibusbContext::Shared() {
    std::scoped_lock lock(sharedMutex);
    if (!tried) {
        tried = true;
        libusb_context* context = nullptr;
        if (libusb_init(&context) == LIBUSB_SUCCESS)
            shared = std::make_shared<LibusbContext>(context);
    }
    return shared;
}

void LibusbContext::ResetForTesting() {
    std::scoped_lock lock(sharedMutex);
    shared.reset();
    tried = false;
}

LibusbContext::LibusbContext(libusb_context* context) : context_(context) {
    events_ = std::thread([this] { RunEvents(); });
}

LibusbContext::~LibusbContext() {
    stop_ = true;
    // Wakes the event loop out of its wait; it then sees the stop request.
    libusb_interrupt_event_handler(context_);
    events_.join();
    libusb_exit(context_);
}

void LibusbContext::RunEvents() {
    // The loop sleeps in libusb's poll until a transfer completes, a device comes or goes, or
    // it is interrupted: an idle bus costs no CPU.
    while (!stop_) {
        timeval limit{60, 0};
        libusb_handle_events_timeout_completed(context_, &limit, nullptr);
        std::scoped_lock lock(passMutex_);
        ++passes_;
        passEnded_.notify_all();
    }
    std::scoped_lock lock(passMutex_);
    running_ = false;
    passEnded_.notify_all();
}

void LibusbContext::AwaitEventPass() {
    if (std::this_thread::get_id() == events_.get_id())
        return;
    std::unique_lock lock(passMutex_);
    const std::uint64_t current = passes_;
    libusb_interrupt_event_handler(context_);
    passEnded_.wait(lock, [&] { return passes_ > current || !running_; });
}

}  // namespace tavox::usb
