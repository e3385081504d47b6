// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/device_change_relay.h"

#include <qcoro/qcorotask.h>

#include "logic/prog_main.h"
#include "station/ui/station_app.h"
#include "tavoxlink.h"

namespace tavox::station::ui {

DeviceChangeRelay::DeviceChangeRelay(StationApp& station) : station_(station) {
    TavoxLinkSetDeviceChangeHandler(&DeviceChangeRelay::Handler, this);
}

DeviceChangeRelay::~DeviceChangeRelay() {
    TavoxLinkSetDeviceChangeHandler(nullptr, nullptr);
}

// On the library's thread: only hand the change to the window's thread. A change still queued
// when the relay goes is dropped with it.
void DeviceChangeRelay::Handler(std::int32_t change, void* context) {
    auto* relay = static_cast<DeviceChangeRelay*>(context);
    QMetaObject::invokeMethod(
        relay, [relay, change] { relay->Deliver(change); }, Qt::QueuedConnection);
}

void DeviceChangeRelay::Deliver(std::int32_t change) {
    TProgMain& logic = station_.logic();
    if (change == TAVOX_DEVICE_ARRIVAL) {
        logic.DeviceArrived();
    } else {
        logic.Tasks().Adopt(logic.DeviceRemoved());
    }
}

}  // namespace tavox::station::ui
