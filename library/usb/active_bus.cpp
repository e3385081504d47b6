// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include <algorithm>
#include <mutex>
#include <vector>

#include "usb/bus_provider.h"
#include "usb/device.h"

namespace tavox::usb {
namespace {

struct BusChoice {
    std::mutex mutex;
    std::vector<BusProvider> providers;  // highest priority first
    std::shared_ptr<Bus> testBus;
    std::shared_ptr<Bus> processBus;
    bool processBusChosen = false;
};

BusChoice& TheChoice() {
    static BusChoice choice;
    return choice;
}

// With no provider that wants to serve, the process sees no programmers at all.
std::shared_ptr<Bus> ChooseProcessBus(const std::vector<BusProvider>& providers) {
    for (const BusProvider& provider : providers) {
        if (provider.wantsToServe && !provider.wantsToServe())
            continue;
        if (provider.create)
            return provider.create();
    }
    return nullptr;
}

}  // namespace

void RegisterBusProvider(BusProvider provider) {
    BusChoice& c = TheChoice();
    std::scoped_lock lock(c.mutex);
    std::erase_if(c.providers, [&](const BusProvider& p) { return p.name == provider.name; });
    // Stable: among equal priorities the provider registered first is asked first.
    const auto at = std::find_if(c.providers.begin(), c.providers.end(), [&](const BusProvider& p) {
        return p.priority < provider.priority;
    });
    c.providers.insert(at, std::move(provider));
}

void UnregisterBusProvider(std::string_view name) {
    BusChoice& c = TheChoice();
    std::scoped_lock lock(c.mutex);
    std::erase_if(c.providers, [&](const BusProvider& p) { return p.name == name; });
}

std::shared_ptr<Bus> ActiveBus() {
    BusChoice& c = TheChoice();
    std::scoped_lock lock(c.mutex);
    if (c.testBus != nullptr)
        return c.testBus;
    // The bus lives as long as the process, so that virtual programmers keep their cards from
    // one search to the next.
    if (!c.processBusChosen) {
        c.processBus = ChooseProcessBus(c.providers);
        c.processBusChosen = true;
    }
    return c.processBus;
}

void SetBusForTesting(std::shared_ptr<Bus> bus) {
    BusChoice& c = TheChoice();
    std::scoped_lock lock(c.mutex);
    c.testBus = std::move(bus);
}

void ResetProcessBusForTesting() {
    BusChoice& c = TheChoice();
    std::scoped_lock lock(c.mutex);
    c.processBus.reset();
    c.processBusChosen = false;
}

}  // namespace tavox::usb
