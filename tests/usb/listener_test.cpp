// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The device-change listener on libusb's hot-plug events: the events reach the host's thread
// only, and only when it lets its messages run.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "api/tavoxlink.h"
#include "channels/message_pump.h"
#include "usb/component_usb.h"
#include "usb/libusb_bus.h"
#include "usb_fixture.h"

namespace tavox::test {
namespace {

// Follows a plug or unplug from the emulated bus to the host's callbacks. Events noticed by libusb
// are queued in the TComponentUSB listener, where Pending counts them, and its handlers run when
// the host's thread calls PumpMessages. A handler set through TavoxLinkSetDeviceChangeHandler
// takes the other path and is called directly from another thread. The tests therefore wait for
// the asynchronous part with Eventually and only then pump or check. The last test leaves the
// listener out and checks the destruction of a bus during its callback.
class ListenerTest : public UsbFixture {
  protected:
    struct Seen {
        int arrivals = 0;
        int removals = 0;
        std::thread::id thread;
    };

    // The handlers keep a reference to seen, so it must be declared before the listener and
    // outlive it. The counters have no lock because the handlers are expected to run only on the
    // pumping thread.
    std::unique_ptr<usb::TComponentUSB> Listen(Seen& seen) {
        auto listener = std::make_unique<usb::TComponentUSB>(Libusb());
        listener->OnUSBArrival = [&seen](usb::TComponentUSB&) {
            ++seen.arrivals;
            seen.thread = std::this_thread::get_id();
        };
        listener->OnUSBRemove = [&seen](usb::TComponentUSB&) {
            ++seen.removals;
            seen.thread = std::this_thread::get_id();
        };
        return listener;
    }
};

int hostPumps = 0;
void CountingPump() {
    ++hostPumps;
}

TEST_F(ListenerTest, UnplugRaisesOnUSBRemoveOnTheHostThreadWhenItPumps) {
    auto [programmer, device] = AddScripted(Layout(1, "1", 2));
    Seen seen;
    const auto listener = Listen(seen);
    device.Unplug();
    ASSERT_TRUE(Eventually([&] { return listener->Pending() == 1; }));
    EXPECT_EQ(seen.removals, 0) << "nothing is raised on libusb's thread";

    // The join ends the foreign pump before the count is read, so a wrongly raised event would
    // already show.
    std::thread([] { PumpMessages(); }).join();
    EXPECT_EQ(seen.removals, 0) << "another thread's pump leaves the host's events alone";

    // The host's own pump function must be called as well, once per PumpMessages, alongside the
    // raising of the queued event.
    TavoxLinkSetMessagePump(&CountingPump);
    hostPumps = 0;
    PumpMessages();
    TavoxLinkSetMessagePump(nullptr);
    EXPECT_EQ(hostPumps, 1);
    EXPECT_EQ(seen.removals, 1);
    EXPECT_EQ(seen.arrivals, 0);
    EXPECT_EQ(seen.thread, std::this_thread::get_id());
}

TEST_F(ListenerTest, ArrivalOfAProgrammerIsRaisedAndOtherDevicesAreNot) {
    Seen seen;
    const auto listener = Listen(seen);
    // The device that does not count is plugged first, so a wrongly accepted one would be queued
    // ahead of the real programmer and push the count to 2.
    testbed_.Plug(Layout(1, "4", 5, InterfaceShape::ExtraEndpoint), nullptr);
    testbed_.Plug(Layout(1, "5", 6), nullptr);
    ASSERT_TRUE(Eventually([&] { return listener->Pending() >= 1; }));
    std::this_thread::sleep_for(Millis{100});  // time for a wrong second event to show

    PumpMessages();
    EXPECT_EQ(seen.arrivals, 1);
    EXPECT_EQ(seen.removals, 0);
}

TEST_F(ListenerTest, HandlerThatThrowsDoesNotStopTheOthers) {
    auto [p1, d1] = AddScripted(Layout(1, "1", 2));
    auto [p2, d2] = AddScripted(Layout(1, "2", 3));
    Seen seen;
    const auto listener = Listen(seen);
    int calls = 0;
    // Replaces the handler set by Listen, so seen stays unused here. It throws on each call:
    // reaching 2 proves that the pump catches the first exception and goes on to the second event.
    listener->OnUSBRemove = [&calls](usb::TComponentUSB&) {
        ++calls;
        throw std::runtime_error("handler failed");
    };
    d1.Unplug();
    d2.Unplug();
    ASSERT_TRUE(Eventually([&] { return listener->Pending() == 2; }));
    EXPECT_NO_THROW(PumpMessages());
    EXPECT_EQ(calls, 2);
}

// Receives events on a thread other than the test's, so both fields are written under the mutex.
// Handler is static because the API takes a plain function and a context pointer, which carries
// the object.
struct HostHears {
    std::mutex mutex;
    std::vector<std::int32_t> changes;
    std::thread::id thread;
    static void Handler(std::int32_t change, void* context) {
        auto* self = static_cast<HostHears*>(context);
        std::scoped_lock lock(self->mutex);
        self->changes.push_back(change);
        self->thread = std::this_thread::get_id();
    }
    std::size_t Count() {
        std::scoped_lock lock(mutex);
        return changes.size();
    }
};

TEST_F(ListenerTest, TheHostsDeviceChangeHandlerHearsLibusbsEventsWithoutPumping) {
    auto [programmer, device] = AddScripted(Layout(1, "1", 2));
    HostHears heard;
    TavoxLinkSetDeviceChangeHandler(&HostHears::Handler, &heard);
    Seen seen;
    const auto listener = Listen(seen);
    device.Unplug();
    testbed_.Plug(Layout(1, "5", 6), nullptr);
    ASSERT_TRUE(Eventually([&] { return heard.Count() == 2; }));
    // The handler is removed before heard goes out of scope, since the library holds its address
    // as context.
    TavoxLinkSetDeviceChangeHandler(nullptr, nullptr);
    std::scoped_lock lock(heard.mutex);
    EXPECT_EQ(heard.changes,
              (std::vector<std::int32_t>{TAVOX_DEVICE_REMOVAL, TAVOX_DEVICE_ARRIVAL}));
    EXPECT_NE(heard.thread, std::this_thread::get_id());
    // The same two events are also queued for the listener, but nothing has pumped, so neither of
    // its counters may have moved.
    EXPECT_EQ(seen.removals + seen.arrivals, 0)
        << "the listener's own events still wait for a pump";
}

TEST_F(ListenerTest, TheBusGoesOnlyAfterAHotPlugCallbackOnTheEventThreadHasReturned) {
    auto [programmer, device] = AddScripted(Layout(1, "1", 2));
    // The test uses a bus of its own, apart from the fixture's, so that it can be destroyed in
    // mid-callback.
    std::shared_ptr<usb::Bus> bus = usb::CreateLibusbBus();
    std::atomic<bool> entered{false}, released{false}, returned{false};
    bus->SetEventHandler([&](usb::BusEvent) {
        // Only the first event blocks; later ones return at once and cannot overwrite the outcome.
        if (entered.exchange(true))
            return;
        while (!released)
            std::this_thread::sleep_for(Millis{1});
        // Long enough for a bus that did not wait to be gone already.
        std::this_thread::sleep_for(Millis{50});
        returned = true;
    });
    device.Unplug();
    ASSERT_TRUE(Eventually([&] { return entered.load(); }));
    // Released before the reset: a destructor that waits for the callback, and a callback that
    // waits for this flag, would otherwise wait for each other for ever. The callback's 50 ms
    // sleep then keeps it running while the bus is torn down.
    released = true;
    bus.reset();
    EXPECT_TRUE(returned) << "the bus was destroyed under its running callback";
}

}  // namespace
}  // namespace tavox::test
