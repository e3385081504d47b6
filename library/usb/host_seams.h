// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// What the device layer hands upwards without knowing who listens: work that must run where the
// host's messages run (pump hooks, run by the channel layer's message pump), and arrivals and
// removals announced at once (to the host's device-change handler, which the channel layer
// installs).
#pragma once

#include <cstdint>
#include <functional>

#include "usb/device.h"

namespace tavox::usb {

// A hook may be called on any thread that pumps; it decides whether to act there.
std::uint64_t AddPumpHook(std::function<void()> hook);
void RemovePumpHook(std::uint64_t id);
// Runs every hook, outside the registry's lock: a hook may call back into the library.
void RunPumpHooks();

// Called on the bus's own thread for every arrival and removal; null stops the announcements.
using BusEventAnnouncer = void (*)(BusEvent event);
void SetBusEventAnnouncer(BusEventAnnouncer announcer);
void AnnounceBusEvent(BusEvent event);

}  // namespace tavox::usb
