// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "usb/component_usb.h"

#include <cstdio>
#include <exception>

#include "usb/host_seams.h"

namespace tavox::usb {

TComponentUSB::TComponentUSB(std::shared_ptr<Bus> bus) : bus_(std::move(bus)) {
    // Other threads that pump (channels driven from several threads) leave the events alone. A
    // pump already running when the listener goes may still call the hook: it then finds no
    // owner, as it does until the listener is complete.
    pumpHook_ = AddPumpHook([inbox = inbox_, host = hostThread_] {
        if (std::this_thread::get_id() != host)
            return;
        std::scoped_lock lock(inbox->delivering);
        if (inbox->owner != nullptr)
            inbox->owner->DeliverPending();
    });
    attached_ = true;
    try {
        if (bus_ != nullptr) {
            bus_->SetEventHandler([inbox = inbox_](BusEvent event) {
                {
                    std::scoped_lock lock(inbox->mutex);
                    inbox->events.push_back(event);
                }
                // The host's handler hears it at once, on the library's notification thread.
                AnnounceBusEvent(event);
            });
        }
    } catch (...) {
        // A listener that is never complete has no destructor to leave the pump.
        Detach();
        throw;
    }
    std::scoped_lock lock(inbox_->delivering);
    inbox_->owner = this;
}

TComponentUSB::~TComponentUSB() {
    Detach();
}

void TComponentUSB::Detach() {
    if (!attached_)
        return;
    attached_ = false;
    {
        std::scoped_lock lock(inbox_->delivering);
        inbox_->owner = nullptr;
    }
    RemovePumpHook(pumpHook_);
    if (bus_ != nullptr)
        bus_->SetEventHandler({});
}

std::size_t TComponentUSB::Pending() const {
    std::scoped_lock lock(inbox_->mutex);
    return inbox_->events.size();
}

void TComponentUSB::DeliverPending() {
    std::vector<BusEvent> events;
    {
        std::scoped_lock lock(inbox_->mutex);
        events.swap(inbox_->events);
    }
    for (const BusEvent event : events) {
        const Notify& handler = event == BusEvent::Arrival ? OnUSBArrival : OnUSBRemove;
        if (!handler)
            continue;
        try {
            handler(*this);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "tavoxlink: device-change handler failed: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "tavoxlink: device-change handler failed\n");
        }
    }
}

}  // namespace tavox::usb
