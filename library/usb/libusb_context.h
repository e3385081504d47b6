// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The process's one libusb context and the thread that runs its events: transfer completions and
// hot-plug callbacks all arrive on that thread.
#pragma once

#include <libusb.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace tavox::usb {

class LibusbContext {
  public:
    // Initialises libusb on first use. Null when it cannot be initialised (no USB subsystem);
    // the failure is remembered, so it is tried once per process.
    static std::shared_ptr<LibusbContext> Shared();
    // Forgets the process's context (tests that build a new emulated bus); the context ends
    // when its last user lets it go.
    static void ResetForTesting();

    explicit LibusbContext(libusb_context* context);
    ~LibusbContext();
    LibusbContext(const LibusbContext&) = delete;
    LibusbContext& operator=(const LibusbContext&) = delete;

    libusb_context* get() const { return context_; }

    // Waits until the event thread has ended the pass of event handling it is in, so that a
    // hot-plug callback running now has returned. After a callback is deregistered libusb starts
    // it no more, so this makes the deregistration complete. Returns at once on the event thread.
    void AwaitEventPass();

  private:
    void RunEvents();

    libusb_context* context_;
    std::atomic<bool> stop_{false};
    std::mutex passMutex_;
    std::condition_variable passEnded_;
    std::uint64_t passes_ = 0;  // guarded by passMutex_
    bool running_ = true;       // guarded by passMutex_
    std::thread events_;
};

// libusb reports errors as negative codes; the library keeps their magnitude for diagnosis.
inline std::uint32_t ErrorCode(int libusbError) {
    return static_cast<std::uint32_t>(libusbError < 0 ? -libusbError : libusbError);
}

}  // namespace tavox::usb
