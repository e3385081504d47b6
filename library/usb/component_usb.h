// The device-change listener the channel list owns: raises OnUSBArrival and OnUSBRemove when a
// device comes or goes. The events are delivered on the host's thread, from PumpMessages().
#pragma once

#include <functional>
#include <memory>
#include <mutex>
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

    // Raises the events that arrived since the last call, on the calling thread.
    void DeliverPending();

private:
    struct Inbox {
        std::mutex mutex;
        std::vector<BusEvent> events;
    };

    std::shared_ptr<Bus> bus_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
};

}  // namespace tavox::usb
