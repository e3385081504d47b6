#include "usb/component_usb.h"

namespace tavox::usb {

TComponentUSB::TComponentUSB(std::shared_ptr<Bus> bus) : bus_(std::move(bus)) {
    if (bus_ == nullptr) return;
    // The bus reports on a thread of its own; the events wait in the inbox until the host's
    // thread collects them.
    bus_->SetEventHandler([inbox = inbox_](BusEvent event) {
        std::scoped_lock lock(inbox->mutex);
        inbox->events.push_back(event);
    });
}

TComponentUSB::~TComponentUSB() {
    if (bus_ != nullptr) bus_->SetEventHandler({});
}

void TComponentUSB::DeliverPending() {
    std::vector<BusEvent> events;
    {
        std::scoped_lock lock(inbox_->mutex);
        events.swap(inbox_->events);
    }
    for (const BusEvent event : events) {
        const Notify& handler = event == BusEvent::Arrival ? OnUSBArrival : OnUSBRemove;
        if (handler) handler(*this);
    }
}

}  // namespace tavox::usb
