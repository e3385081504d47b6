// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// TavoxLinkSetDeviceChangeHandler: arrivals and removals reach the host's handler on the
// library's own thread, in order, and never after the handler was replaced.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "channel_fixture.h"

namespace tavox::test {
namespace {

// Checks how arrivals and removals travel from the scripted bus to the host's handler. A test
// raises bus events on its own thread; the library calls the handler on another, which records the
// change and its thread id under the mutex and wakes WaitFor(). Events are heard once a search has
// run and while a handler is set. With hold a test keeps a call inside the handler, to see what
// replacing the handler does meanwhile.
struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::int32_t> changes;
    std::vector<std::thread::id> threads;
    // While set, the handler waits until the test lets it go.
    bool hold = false;
    bool holding = false;

    // Static, as the library takes a plain function pointer; the object comes back through
    // context.
    static void Handler(std::int32_t change, void* context) {
        auto* heard = static_cast<Heard*>(context);
        std::unique_lock lock(heard->mutex);
        heard->changes.push_back(change);
        heard->threads.push_back(std::this_thread::get_id());
        heard->holding = heard->hold;
        heard->changed.notify_all();
        // Returns at once while hold is false. Otherwise the wait gives up the mutex, so the test
        // can read the lists and clear hold.
        heard->changed.wait(lock, [heard] { return !heard->hold; });
        heard->holding = false;
    }

    // Gives false after five seconds, so a lost event fails the test instead of hanging it. Extra
    // calls also pass here and are left to the exact comparisons afterwards.
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5),
                                [&] { return changes.size() >= count; });
    }
};

class DeviceChange : public ChannelFixture {
  protected:
    // The handler is a global setting and would otherwise carry over into the next test.
    ~DeviceChange() override { TavoxLinkSetDeviceChangeHandler(nullptr, nullptr); }
};

TEST_F(DeviceChange, ArrivalsAndRemovalsReachTheHandlerInOrderOnTheLibrarysThread) {
    AddProgrammer();
    Search();
    Heard heard;
    TavoxLinkSetDeviceChangeHandler(&Heard::Handler, &heard);
    bus_->Raise(usb::BusEvent::Removal);
    bus_->Raise(usb::BusEvent::Arrival);
    bus_->Raise(usb::BusEvent::Removal);
    ASSERT_TRUE(heard.WaitFor(3));
    std::scoped_lock lock(heard.mutex);
    EXPECT_EQ(heard.changes, (std::vector<std::int32_t>{TAVOX_DEVICE_REMOVAL, TAVOX_DEVICE_ARRIVAL,
                                                        TAVOX_DEVICE_REMOVAL}));
    for (const std::thread::id thread : heard.threads) {
        EXPECT_NE(thread, std::this_thread::get_id());
        EXPECT_EQ(thread, heard.threads.front()) << "one thread calls the handler";
    }
    // The list of channels stays as it was.
    std::int32_t result = 0;
    TextBuffer text;
    ClosePort(0, &result, text);
    EXPECT_EQ(result, resNone);
}

TEST_F(DeviceChange, NothingIsHeardWithoutAHandlerOrBeforeTheFirstSearch) {
    Heard heard;
    TavoxLinkSetDeviceChangeHandler(&Heard::Handler, &heard);
    bus_->Raise(usb::BusEvent::Arrival);  // no channel list, no listener yet
    TavoxLinkSetDeviceChangeHandler(nullptr, nullptr);
    Search();
    bus_->Raise(usb::BusEvent::Arrival);  // no handler
    TavoxLinkSetDeviceChangeHandler(&Heard::Handler, &heard);
    // The event to be heard is a removal and the two before it are arrivals, so the list shows
    // which one got through.
    bus_->Raise(usb::BusEvent::Removal);
    ASSERT_TRUE(heard.WaitFor(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // time for a wrong one to come
    std::scoped_lock lock(heard.mutex);
    EXPECT_EQ(heard.changes, std::vector<std::int32_t>{TAVOX_DEVICE_REMOVAL});
}

TEST_F(DeviceChange, ReplacingTheHandlerWaitsForItsRunningCall) {
    Search();
    Heard heard;
    // Set before the handler is installed, while no other thread uses heard.
    heard.hold = true;
    TavoxLinkSetDeviceChangeHandler(&Heard::Handler, &heard);
    bus_->Raise(usb::BusEvent::Arrival);
    ASSERT_TRUE(heard.WaitFor(1));

    std::atomic<bool> replaced{false};
    // Needs a thread of its own, because the call blocks until the held handler returns.
    std::thread replacing([&] {
        TavoxLinkSetDeviceChangeHandler(nullptr, nullptr);
        replaced = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(replaced.load()) << "the old handler still runs";
    {
        // The lock ends before join(): the handler needs the mutex to wake up, so joining with it
        // held would deadlock.
        std::scoped_lock lock(heard.mutex);
        EXPECT_TRUE(heard.holding);
        heard.hold = false;
    }
    heard.changed.notify_all();
    replacing.join();
    EXPECT_TRUE(replaced.load());
    bus_->Raise(usb::BusEvent::Removal);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::scoped_lock lock(heard.mutex);
    EXPECT_EQ(heard.changes.size(), 1u) << "nothing after the handler was removed";
}

struct SelfRemoving {
    std::atomic<int> calls{0};
    static void Handler(std::int32_t, void* context) {
        ++static_cast<SelfRemoving*>(context)->calls;
        // Runs inside the handler's own call. Waiting here for that call to end, as a replacement
        // from another thread does, would mean waiting for itself.
        TavoxLinkSetDeviceChangeHandler(nullptr, nullptr);
    }
};

TEST_F(DeviceChange, AHandlerMayRemoveItself) {
    Search();
    SelfRemoving self;
    TavoxLinkSetDeviceChangeHandler(&SelfRemoving::Handler, &self);
    bus_->Raise(usb::BusEvent::Arrival);
    for (int i = 0; i < 5000 && self.calls.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bus_->Raise(usb::BusEvent::Arrival);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(self.calls.load(), 1);
}

}  // namespace
}  // namespace tavox::test
