// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "channels/device_change.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "usb/host_seams.h"

namespace tavox {
namespace {

class Notifier {
  public:
    void SetHandler(DeviceChangeHandler handler, void* context) {
        std::unique_lock lock(mutex_);
        // Started first: a thread that cannot be started leaves everything as it was.
        if (handler != nullptr && !thread_.joinable())
            thread_ = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
        handler_ = handler;
        context_ = context;
        if (handler == nullptr)
            events_.clear();
        // The old handler may be running: wait for it, unless this is that very run.
        if (std::this_thread::get_id() != thread_.get_id())
            idle_.wait(lock, [this] { return !calling_; });
    }

    void Post(usb::BusEvent event) {
        {
            std::scoped_lock lock(mutex_);
            if (handler_ == nullptr)
                return;
            events_.push_back(event);
        }
        wake_.notify_one();
    }

    void Stop() {
        std::jthread thread;
        {
            std::scoped_lock lock(mutex_);
            thread = std::move(thread_);
        }
        if (thread.joinable() && thread.get_id() == std::this_thread::get_id())
            thread.detach();  // stopped from its own handler: it ends when the handler returns
    }

  private:
    void Run(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!wake_.wait(lock, stop, [this] { return !events_.empty(); }))
                return;
            const usb::BusEvent event = events_.front();
            events_.pop_front();
            const DeviceChangeHandler handler = handler_;
            void* const context = context_;
            if (handler == nullptr)
                continue;
            calling_ = true;
            lock.unlock();
            handler(event == usb::BusEvent::Arrival ? kDeviceArrival : kDeviceRemoval, context);
            lock.lock();
            calling_ = false;
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    std::deque<usb::BusEvent> events_;
    DeviceChangeHandler handler_ = nullptr;
    void* context_ = nullptr;
    bool calling_ = false;
    std::jthread thread_;
};

// Never destroyed: the bus may still report while the library unloads.
Notifier& TheNotifier() {
    static Notifier* const notifier = new Notifier;
    return *notifier;
}

// The thread must have ended before the library's code goes away.
struct StopAtUnload {
    ~StopAtUnload() { TheNotifier().Stop(); }
} stopAtUnload;

}  // namespace

void SetDeviceChangeHandler(DeviceChangeHandler handler, void* context) {
    // The device layer announces every change here from now on; without a handler they drop.
    usb::SetBusEventAnnouncer(&PostDeviceChange);
    TheNotifier().SetHandler(handler, context);
}

void PostDeviceChange(usb::BusEvent event) {
    TheNotifier().Post(event);
}

void StopDeviceChangeThread() {
    TheNotifier().Stop();
}

}  // namespace tavox
