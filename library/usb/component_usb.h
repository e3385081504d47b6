// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The device-change listener the channel list owns: raises OnUSBArrival and OnUSBRemove when a
// programmer comes or goes.
//
// The bus reports on a thread of its own (libusb's event thread); the events wait in an inbox
// until the thread that created the listener (the host's) lets its messages run: the library's
// PumpMessages() delivers them there, never on another thread. The listener may be destroyed on
// any thread (an AbortAll from another thread retires the list that owns it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "usb/device.h"

namespace tavox::usb {

class TComponentUSB {
  public:
    using Notify = std::function<void(TComponentUSB&)>;

    explicit TComponentUSB(std::shared_ptr<Bus> bus);
    ~TComponentUSB();
    TComponentUSB(const TComponentUSB&) = delete;
    TComponentUSB& operator=(const TComponentUSB&) = delete;

    Notify OnUSBArrival;
    Notify OnUSBRemove;

    // Raises the events that arrived since the last call, on the calling thread. A handler
    // that throws is reported on stderr; its error goes no further.
    void DeliverPending();

    // Events waiting for delivery.
    std::size_t Pending() const;

    // Stops taking the bus's events and leaves the pump for good, from any thread; the
    // destructor does it too. A pump running on the host thread meanwhile delivers nothing more.
    void Detach();

  private:
    // What the bus's handler and the pump hook reach; it outlives the listener when either still
    // runs after the listener has gone.
    struct Inbox {
        mutable std::mutex mutex;
        std::vector<BusEvent> events;
        std::recursive_mutex delivering;  // held while the hook delivers and while detaching
        TComponentUSB* owner = nullptr;   // null once detached
    };

    std::shared_ptr<Bus> bus_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    const std::thread::id hostThread_ = std::this_thread::get_id();
    std::uint64_t pumpHook_ = 0;
    bool attached_ = false;
};

}  // namespace tavox::usb
