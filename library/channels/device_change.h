// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Tells the host that a programmer arrived or was removed, through the handler it registered
// with TavoxLinkSetDeviceChangeHandler.
//
// The bus reports on threads of its own (libusb's event thread, the virtual programmer's timer or
// the very thread whose write found the device gone); the handler must not run on any of them,
// and never inside a call of the host. So the events wait in a queue and one thread of the
// library, started with the first handler, calls the handler: one event at a time, in order.
#pragma once

#include <cstdint>

#include "usb/device.h"

namespace tavox {

// The host's handler and the changes it hears, as the interface publishes them.
using DeviceChangeHandler = void (*)(std::int32_t change, void* context);
inline constexpr std::int32_t kDeviceArrival = 1;
inline constexpr std::int32_t kDeviceRemoval = 2;

// Replaces the handler. Once it returns, the old handler is not running and is not called again,
// unless the handler itself made the call (it then finishes its own run).
void SetDeviceChangeHandler(DeviceChangeHandler handler, void* context);

// Queues an event for the handler; dropped when no handler is registered.
void PostDeviceChange(usb::BusEvent event);

// Ends the notification thread (at unload); a later handler starts it again.
void StopDeviceChangeThread();

}  // namespace tavox
