// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Programmers a bench plugs in and pulls at given times: the bus enumerates those present and
// reports each arrival and removal.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "sim/bench_file.h"
#include "sim/virtual_bus.h"
#include "virtual_clock.h"

namespace tavox::sim::test {
namespace {

// Runs a virtual bus described by inline bench JSON along the virtual clock, and at chosen
// instants compares the devices that Open finds with the events reported so far. Start comes first
// in each test of the fixture, because bus_ is empty until then. The event handler and Events
// share events_ under mutex_, so a copy can be taken whichever thread reports. The last test needs
// no bus: it checks only what ParseBench refuses.
class Plugging : public ::testing::Test {
  protected:
    void Start(const std::string& programmers) {
        std::string error;
        std::optional<Bench> bench =
            ParseBench(R"({"programmers":[)" + programmers + "]}", ".", error);
        ASSERT_TRUE(bench) << error;
        bus_ = MakeVirtualBus(std::move(bench->programmers), bench->latency, Millis{0}, error);
        ASSERT_NE(bus_, nullptr) << error;
        bus_->SetEventHandler([this](usb::BusEvent event) {
            std::scoped_lock lock(mutex_);
            events_.push_back(event);
        });
    }
    // How many devices the bus enumerates now.
    int Present() {
        // Counts up to the first index without a device, which relies on the present devices
        // having consecutive indices from 0. Each opened device is dropped again before the next
        // index is tried.
        int n = 0;
        while (bus_->Open(n).device != nullptr)
            ++n;
        return n;
    }
    std::vector<usb::BusEvent> Events() {
        std::scoped_lock lock(mutex_);
        return events_;
    }

    // Declared ahead of bus_, so the virtual clock exists before the bus is made and is destroyed
    // after it.
    tavox::test::ScopedVirtualClock clock_;
    std::shared_ptr<usb::Bus> bus_;
    std::mutex mutex_;
    std::vector<usb::BusEvent> events_;
};

TEST_F(Plugging, ProgrammersArriveAndLeaveAtTheirTimes) {
    Start(R"({"serial":1},{"serial":2,"unplug_at_ms":3000},{"serial":3,"plug_in_at_ms":5000})");
    EXPECT_EQ(Present(), 2);
    // 2999 ms is the last moment before the removal; one more millisecond reaches 3000, so the
    // time given in the bench is itself the moment of change.
    clock_->SleepFor(Millis{2999});
    EXPECT_EQ(Present(), 2);
    EXPECT_TRUE(Events().empty());
    clock_->SleepFor(Millis{1});
    EXPECT_EQ(Events(), std::vector<usb::BusEvent>{usb::BusEvent::Removal});
    EXPECT_EQ(Present(), 1) << "a pulled programmer leaves the enumeration";
    // 3000 + 2000 = 5000, exactly the arrival time of serial 3.
    clock_->SleepFor(Millis{2000});
    EXPECT_EQ(Events(),
              (std::vector<usb::BusEvent>{usb::BusEvent::Removal, usb::BusEvent::Arrival}));
    EXPECT_EQ(Present(), 2);
}

TEST_F(Plugging, AProgrammerPlugsInOnceAndMayLeaveAgain) {
    Start(R"({"plug_in_at_ms":100,"unplug_at_ms":200})");
    EXPECT_EQ(Present(), 0);
    clock_->SleepFor(Millis{150});
    EXPECT_EQ(Present(), 1);
    // From 150 to 250 ms, past the removal at 200.
    clock_->SleepFor(Millis{100});
    EXPECT_EQ(Present(), 0);
    EXPECT_EQ(Events(),
              (std::vector<usb::BusEvent>{usb::BusEvent::Arrival, usb::BusEvent::Removal}));
}

TEST(PluggingBench, TimesAreCheckedWhenTheBenchIsRead) {
    // The removal must be later than the arrival, so equal times are refused, as are a negative
    // time and a text.
    for (const char* wrong : {R"({"plug_in_at_ms":500,"unplug_at_ms":500})",
                              R"({"plug_in_at_ms":-1})", R"({"unplug_at_ms":"soon"})"}) {
        std::string error;
        EXPECT_FALSE(ParseBench(std::string(R"({"programmers":[)") + wrong + "]}", ".", error))
            << wrong;
        EXPECT_NE(error.find("programmers[0]."), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace tavox::sim::test
