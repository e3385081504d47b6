// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "interface_fixture.h"

namespace tavox::test {

// The members are built before this body runs, so the virtual clock is already in place when the
// bus is created and searched.
InterfaceFixture::InterfaceFixture() {
    std::shared_ptr<usb::Bus> bus = sim::CreateBus("1");
    // The lambda captures this copy of the shared pointer and not the fixture, so a wrapped device
    // can still reach its counters whatever the fixture's lifetime.
    auto census = census_;
    usb::SetBusForTesting(std::make_shared<WrappingBus>(bus, [census](auto inner, int) {
        return std::make_shared<CountedDevice>(std::move(inner), census);
    }));
    // Must come after the bus is installed: this call makes the search, and the tests expect to
    // find channel 0 when they start.
    AbortAll();
}

InterfaceFixture::~InterfaceFixture() {
    // The channels go first, while the bus they were opened on is still installed. The clock and
    // the census are destroyed only after this body, so both still exist while devices are being
    // released.
    DropChannels();
    usb::SetBusForTesting(nullptr);
}

}  // namespace tavox::test
