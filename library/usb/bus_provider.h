// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The buses a process may search, each offered by a provider that says whether it wants to serve
// this process. The device layer knows none of them by name: whoever assembles the library (its
// shared object, a test) registers them, so the virtual programmer registers like any other bus.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "usb/device.h"

namespace tavox::usb {

struct BusProvider {
    std::string name;
    // Asked in falling order; the first provider that wants to serve creates the process's bus.
    int priority = 0;
    std::function<bool()> wantsToServe;
    std::function<std::shared_ptr<Bus>()> create;
};

// Adds a provider, or replaces the one of the same name. The bus already chosen stays until
// ResetProcessBusForTesting(): a process keeps its virtual programmers' cards between searches.
void RegisterBusProvider(BusProvider provider);
void UnregisterBusProvider(std::string_view name);

}  // namespace tavox::usb
