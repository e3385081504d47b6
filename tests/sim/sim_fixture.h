// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A virtual programmer bus on the virtual clock, described by an inline bench, with one host
// connection to device 0.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/bench_file.h"
#include "sim/demo_projects.h"
#include "sim/virtual_bus.h"
#include "sim_host.h"
#include "virtual_clock.h"

namespace tavox::sim::test {

class SimFixture : public ::testing::Test {
  public:
    // `programmer` is the JSON object of programmer 0 of the bench.
    void Start(const std::string& programmer = "{}", const std::string& more = "") {
        std::string error;
        const std::string text = R"({"programmers":[)" + programmer + more + "]}";
        std::optional<Bench> bench = ParseBench(text, ".", error);
        ASSERT_TRUE(bench) << error;
        bus_ = MakeVirtualBus(std::move(bench->programmers), bench->latency, Millis{0}, error);
        ASSERT_NE(bus_, nullptr) << error;
        host_ = std::make_unique<SimHost>(bus_);
        ASSERT_TRUE(host_->IsOpen());
    }

    SimHost& Host() { return *host_; }
    Millis Now() { return clock_->Elapsed(); }

    // The next `n` answers, one byte each.
    Bytes Answers(std::size_t n) {
        Bytes out;
        for (std::size_t i = 0; i < n; ++i) {
            const std::optional<std::uint8_t> b = host_->ReceiveByte();
            if (!b)
                break;
            out.push_back(*b);
        }
        return out;
    }

    void Open(const std::string& name) {
        host_->SendCommand(2, 'Q');
        host_->SendByte('O');
        host_->SendName(name);
        const Bytes answers = Answers(4);
        ASSERT_EQ(answers.size(), 4u);
        ASSERT_EQ(Bytes(answers.begin(), answers.begin() + 3), (Bytes{0x06, 0x06, 0x06}));
    }

    static Project Demo(std::size_t n) { return DemoProjects().at(n).second; }

    tavox::test::ScopedVirtualClock clock_;
    std::shared_ptr<usb::Bus> bus_;
    std::unique_ptr<SimHost> host_;
};

inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t CR = 0x0D;

}  // namespace tavox::sim::test
