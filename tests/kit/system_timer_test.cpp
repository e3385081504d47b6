// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <cstdint>

#include <QTest>

#include "kit/tick/system_timer.h"
#include "kit/tick/tick_service.h"

namespace tavox::kit {
namespace {

// A system timer on its own service, on a clock the test moves.
class SystemTimerTest : public ::testing::Test {
  protected:
    std::int64_t nowMs = 1000;
    TickService service;
    SystemTimer timer{service, nullptr, [this] { return nowMs; }};
};

TEST_F(SystemTimerTest, RunsOnlyWhileTheServiceNeedsTicks) {
    EXPECT_FALSE(timer.running()) << "no client: no timer";
    const int ticker = service.RegisterTicker([] {});
    EXPECT_FALSE(timer.running()) << "a ticker without a time needs nothing";
    service.SetTickerTime(ticker, 300);
    EXPECT_TRUE(timer.running());
    const int blinker = service.RegisterBlinker([] {});
    service.StopTicker(ticker);
    EXPECT_TRUE(timer.running()) << "the blinker still needs it";
    service.StopTicker(blinker);
    EXPECT_FALSE(timer.running());
    service.StartBlinker(blinker);
    EXPECT_TRUE(timer.running());
    service.RemoveTicker(blinker);
    EXPECT_FALSE(timer.running());
}

TEST_F(SystemTimerTest, ATimerStartedAgainDeliversTicks) {
    int calls = 0;
    const int ticker = service.RegisterTicker([&] { ++calls; });
    service.SetTickerTime(ticker, 50);
    service.StopTicker(ticker);
    service.SetTickerTime(ticker, 50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 5000));
}

// The phase after an idle spell is the one of a service that ticked all along, so a lamp that
// starts blinking then is in step with lamps of any other service.
TEST_F(SystemTimerTest, AnIdleSpellKeepsTheBlinkPhaseInStep) {
    const std::int64_t startMs = nowMs;
    TickService allAlong;  // ticked every 55 ms since the start
    std::int64_t ticked = 0;
    for (const std::int64_t idleMs : {54, 1, 400, 580, 3'600'000}) {
        nowMs += idleMs;
        for (; ticked < (nowMs - startMs) / TickService::kTickMs; ++ticked) {
            allAlong.tick();
        }
        const int id = service.RegisterBlinker([] {});
        EXPECT_EQ(service.phase(), allAlong.phase()) << nowMs - startMs << " ms";
        EXPECT_EQ(service.blinkHigh(), allAlong.blinkHigh()) << nowMs - startMs << " ms";
        service.RemoveTicker(id);
    }
}

}  // namespace
}  // namespace tavox::kit
