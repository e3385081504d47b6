// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include <cstdlib>
#include <mutex>

#include "sim/sim_bus.h"
#include "usb/device.h"
#include "usb/libusb_bus.h"

namespace tavox::usb {
namespace {

std::mutex busMutex;
std::shared_ptr<Bus> testBus;
std::shared_ptr<Bus> processBus;
bool processBusChosen = false;

// Virtual programmers only when TAVOX_SIM asks for them; the library never simulates otherwise.
std::shared_ptr<Bus> ChooseProcessBus() {
    const char* sim = std::getenv("TAVOX_SIM");
    if (sim != nullptr && *sim != '\0')
        return sim::CreateBus(sim);
    return CreateLibusbBus();
}

}  // namespace

std::shared_ptr<Bus> ActiveBus() {
    std::scoped_lock lock(busMutex);
    if (testBus != nullptr)
        return testBus;
    // The bus lives as long as the process, so that virtual programmers keep their cards from
    // one search to the next.
    if (!processBusChosen) {
        processBus = ChooseProcessBus();
        processBusChosen = true;
    }
    return processBus;
}

void SetBusForTesting(std::shared_ptr<Bus> bus) {
    std::scoped_lock lock(busMutex);
    testBus = std::move(bus);
}

void ResetProcessBusForTesting() {
    std::scoped_lock lock(busMutex);
    processBus.reset();
    processBusChosen = false;
}

}  // namespace tavox::usb
