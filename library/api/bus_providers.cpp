// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "api/bus_providers.h"

#include "api/tavoxlink.hpp"
#include "sim/sim_bus.h"
#include "usb/bus_provider.h"
#include "usb/libusb_bus.h"

namespace tavox {
namespace {

const char* SimSetting() {
    return tavoxlink::VirtualProgrammersSetting();
}

}  // namespace

void InstallBusProviders() {
    // The library never simulates unless asked: unset or empty TAVOX_SIM means real USB only.
    usb::RegisterBusProvider({.name = "simulator",
                              .priority = 100,
                              .wantsToServe = [] { return SimSetting() != nullptr; },
                              .create = []() -> std::shared_ptr<usb::Bus> {
                                  const char* setting = SimSetting();
                                  return setting != nullptr ? sim::CreateBus(setting) : nullptr;
                              }});
    usb::RegisterBusProvider({.name = "libusb",
                              .priority = 0,
                              .wantsToServe = [] { return true; },
                              .create = [] { return usb::CreateLibusbBus(); }});
}

}  // namespace tavox
