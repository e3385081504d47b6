// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// End-to-end tests through the public C interface only, on virtual programmers and the
// virtual clock: TAVOX_SIM (or a bench file) chooses the programmers, AbortAll finds them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "api/bus_providers.h"
#include "api/channel_registry.h"
#include "api/tavoxlink.h"
#include "sim/sim_bus.h"
#include "usb/device.h"
#include "virtual_clock.h"

namespace tavox::sim::test {

struct Outcome {
    std::int32_t result;
    std::string text;
    bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << TPrgResultName(o.result) << " (" << o.result << ") \"" << o.text << "\"";
}

class EndToEnd : public ::testing::Test {
  public:
    ~EndToEnd() override {
        DropChannels();
        usb::SetBusForTesting(nullptr);
        usb::ResetProcessBusForTesting();
        unsetenv("TAVOX_SIM");
    }

    // TAVOX_SIM as a user sets it; the next AbortAll searches the virtual programmers.
    void UseSetting(const std::string& value) {
        setenv("TAVOX_SIM", value.c_str(), 1);
        InstallBusProviders();
        usb::ResetProcessBusForTesting();
    }

    // A bench file with these programmers (a JSON list), searched at once.
    void UseBench(const std::string& programmers) {
        const std::string path = testing::TempDir() + "/end_to_end_bench.json";
        std::ofstream(path) << R"({"programmers":)" << programmers << "}";
        std::shared_ptr<usb::Bus> bus = CreateBus(path);
        ASSERT_NE(bus, nullptr);
        usb::SetBusForTesting(bus);
        AbortAll();
    }

    // Runs an exported function with a fresh result variable (preset to -1) and text buffer.
    template <typename F>
    static Outcome Call(F&& f) {
        std::int32_t result = -1;
        std::vector<char> text(TAVOX_TEXT_MAX + 1, 'x');
        f(&result, text.data());
        return {result, text.data()};
    }

    // GetProgStatus every 100 ms until the cycle has ended; every code seen on the way.
    std::vector<std::int32_t> PollToEnd(int channel, Outcome* last = nullptr) {
        static const std::set<std::int32_t> running = {
            resOk, eraChip, prgFlash, prgEEp, prgUsrRow, verifyFlash, verifyEEp, verifyUsrRow};
        std::vector<std::int32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            const Outcome o = Call([&](auto r, auto t) { GetProgStatus(channel, r, t); });
            if (seen.empty() || seen.back() != o.result)
                seen.push_back(o.result);
            if (!running.contains(o.result)) {
                if (last != nullptr)
                    *last = o;
                break;
            }
            clock_->SleepFor(Millis{100});
        }
        return seen;
    }

    tavox::test::ScopedVirtualClock clock_;
};

}  // namespace tavox::sim::test
