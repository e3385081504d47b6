// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A test with emulated USB devices driven by the real libusb backend. Each device's answers come
// from a device of the seam: a scripted programmer here, or the virtual programmer.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "scripted_device.h"
#include "usb/device.h"
#include "usb_emulation.h"

namespace tavox::test {

class UsbFixture : public ::testing::Test {
  protected:
    UsbFixture();
    ~UsbFixture() override;

    // A scripted programmer behind an emulated device at `layout`.
    struct Scripted {
        ScriptedProgrammer& programmer;
        EmulatedDevice& device;
    };
    Scripted AddScripted(const DeviceLayout& layout);
    // Any device of the seam behind an emulated device at `layout`.
    EmulatedDevice& AddEmulated(const DeviceLayout& layout, std::shared_ptr<usb::Device> inner);

    // The libusb bus over the emulated devices, made the library's bus.
    std::shared_ptr<usb::Bus> Libusb();

    // Declared in this order so that they go in reverse: libusb first, then the emulated
    // devices, then the programmers behind them.
    ScriptedBus scripted_;
    Testbed testbed_;
    std::shared_ptr<usb::Bus> libusb_;
    int scriptedCount_ = 0;
};

// A device at bus `bus`, port path `ports` (e.g. "3"), with the given address.
DeviceLayout Layout(int bus, const std::string& ports, int address,
                    InterfaceShape shape = InterfaceShape::Programmer);

// Waits up to `limit` for `condition`, polling.
bool Eventually(const std::function<bool()>& condition, Millis limit = Millis{3000});

}  // namespace tavox::test
