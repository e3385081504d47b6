// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Which bus a process searches: registered providers asked by priority, a test's own bus above
// them, and the library's two providers steered by TAVOX_SIM.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/bus_providers.h"
#include "api/tavoxlink.hpp"
#include "scripted_device.h"
#include "usb/bus_provider.h"
#include "usb/device.h"

namespace tavox::test {
namespace {

class BusChoice : public ::testing::Test {
  protected:
    ~BusChoice() override {
        for (const std::string& name : registered_)
            usb::UnregisterBusProvider(name);
        usb::SetBusForTesting(nullptr);
        usb::ResetProcessBusForTesting();
        unsetenv("TAVOX_SIM");
    }

    // A provider that hands out its own bus and counts how often it was asked to make one.
    std::shared_ptr<usb::Bus> Offer(const std::string& name, int priority, bool wants) {
        auto bus = std::make_shared<ScriptedBus>();
        registered_.push_back(name);
        usb::RegisterBusProvider({.name = name,
                                  .priority = priority,
                                  .wantsToServe = [wants] { return wants; },
                                  .create =
                                      [this, bus] {
                                          ++created_;
                                          return bus;
                                      }});
        return bus;
    }

    std::vector<std::string> registered_;
    int created_ = 0;
};

TEST_F(BusChoice, TheHighestProviderThatWantsToServeMakesTheBusOnceForTheProcess) {
    struct Case {
        const char* what;
        bool lowWants, midWants, highWants;
        std::optional<int> chosen;  // 0 low, 1 middle, 2 high; none: no bus at all
    };
    const Case cases[] = {
        {"all want: the highest", true, true, true, 2},
        {"the highest declines", true, true, false, 1},
        {"only the lowest wants", true, false, false, 0},
        {"none wants: no programmers", false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        usb::ResetProcessBusForTesting();
        // Registered out of order: the priority decides, not the order of registration.
        const auto mid = Offer("mid", 5, c.midWants);
        const auto high = Offer("high", 9, c.highWants);
        const auto low = Offer("low", 1, c.lowWants);
        const std::shared_ptr<usb::Bus> buses[] = {low, mid, high};
        created_ = 0;
        const std::shared_ptr<usb::Bus> first = usb::ActiveBus();
        EXPECT_EQ(first, c.chosen ? buses[*c.chosen] : nullptr);
        EXPECT_EQ(usb::ActiveBus(), first) << "kept between searches";
        EXPECT_EQ(created_, c.chosen ? 1 : 0);
    }
}

TEST_F(BusChoice, ATestsBusComesFirstAndLeavesTheProcessBusAsItWas) {
    const auto provided = Offer("only", 1, true);
    usb::ResetProcessBusForTesting();
    ASSERT_EQ(usb::ActiveBus(), provided);
    const auto own = std::make_shared<ScriptedBus>();
    usb::SetBusForTesting(own);
    EXPECT_EQ(usb::ActiveBus(), own);
    usb::SetBusForTesting(nullptr);
    EXPECT_EQ(usb::ActiveBus(), provided);
    EXPECT_EQ(created_, 1);
}

TEST_F(BusChoice, ARegistrationUnderTheSameNameReplacesTheProvider) {
    Offer("same", 1, true);
    const auto second = Offer("same", 1, true);
    usb::ResetProcessBusForTesting();
    EXPECT_EQ(usb::ActiveBus(), second);
    usb::UnregisterBusProvider("same");
    usb::ResetProcessBusForTesting();
    EXPECT_EQ(usb::ActiveBus(), nullptr);
}

// The library's own providers: virtual programmers exactly when TAVOX_SIM holds a setting, as
// the hosts' test says too. The virtual bus opens programmer 1 of two; real USB on a test
// machine has no Tavox programmer.
TEST_F(BusChoice, TavoxSimChoosesTheVirtualProgrammersAndNothingElseDoes) {
    struct Case {
        std::optional<std::string> setting;
        bool simulated;
    };
    const Case cases[] = {{std::nullopt, false}, {"", false}, {"2", true}};
    InstallBusProviders();
    InstallBusProviders();  // again: still one provider of each
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(unset)"));
        if (c.setting)
            setenv("TAVOX_SIM", c.setting->c_str(), 1);
        else
            unsetenv("TAVOX_SIM");
        usb::ResetProcessBusForTesting();
        const std::shared_ptr<usb::Bus> bus = usb::ActiveBus();
        ASSERT_NE(bus, nullptr) << "real USB is always there to search";
        EXPECT_EQ(bus->Open(1).device != nullptr, c.simulated);
        EXPECT_EQ(bus->Open(2).device, nullptr);
        // The hosts mark their records and say on start what the library chose.
        EXPECT_EQ(tavoxlink::UsesVirtualProgrammers(), c.simulated);
        EXPECT_EQ(tavoxlink::VirtualProgrammersNotice("tavox").empty(), !c.simulated);
    }
}

}  // namespace
}  // namespace tavox::test
