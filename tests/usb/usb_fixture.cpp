// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "usb_fixture.h"

#include <chrono>
#include <thread>

#include "api/channel_registry.h"
#include "usb/libusb_bus.h"
#include "usb/libusb_context.h"

namespace tavox::test {

// Runs the real libusb backend against emulated devices, each answered by a scripted programmer or
// another device of the seam. Tests add devices to the testbed, then call Libusb() to install the
// bus; teardown releases the bus and context before the testbed goes.
UsbFixture::UsbFixture() = default;

UsbFixture::~UsbFixture() {
    // These references go first, since the context lasts until its last user is gone.
    DropChannels();
    usb::SetBusForTesting(nullptr);
    libusb_.reset();
    // The context goes with its last user; the testbed must outlive it.
    usb::LibusbContext::ResetForTesting();
}

UsbFixture::Scripted UsbFixture::AddScripted(const DeviceLayout& layout) {
    ScriptedProgrammer& programmer = scripted_.Add();
    // The count doubles as the index of the programmer just added: 0 on the first call, 1 on the
    // second.
    std::shared_ptr<usb::Device> inner = scripted_.Open(scriptedCount_++).device;
    return {programmer, AddEmulated(layout, std::move(inner))};
}

EmulatedDevice& UsbFixture::AddEmulated(const DeviceLayout& layout,
                                        std::shared_ptr<usb::Device> inner) {
    return testbed_.Add(layout, std::move(inner));
}

std::shared_ptr<usb::Bus> UsbFixture::Libusb() {
    // Later calls return the same bus.
    if (libusb_ == nullptr) {
        libusb_ = usb::CreateLibusbBus();
        usb::SetBusForTesting(libusb_);
    }
    return libusb_;
}

DeviceLayout Layout(int bus, const std::string& ports, int address, InterfaceShape shape) {
    DeviceLayout layout;
    layout.bus = bus;
    layout.ports = ports;
    layout.address = address;
    layout.shape = shape;
    return layout;
}

bool Eventually(const std::function<bool()>& condition, Millis limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so even a zero limit checks it once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace tavox::test
