// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Programmers plugged in and pulled while the station runs.
#include "station_fixture.h"

#include <chrono>
#include <optional>
#include <thread>

namespace tavox::station::test {
namespace {

class DeviceChange : public StationTest {
  protected:
    // Two programmers; the second is pulled ten seconds after the bench starts.
    void StartWithSecondPulled(const std::string& timing = {}) {
        const std::string file = Pack({.file = "Alpha.pack", .flash = 60000, .cpu = "ATmega644P"});
        const std::string pulled = R"("unplug_at_ms":10000)" + timing;
        Start("[" + Programmer({file}) + "," + Programmer({file}, pulled) + "]");
        Search();
    }
    // The reader thread sees the device go in real time, not on the virtual clock.
    void Pull() {
        clock_->SleepFor(Millis{10000});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
};

TEST_F(DeviceChange, AnArrivalIsShownInTheStatusBar) {
    StartReady(1, {});
    Search();
    main_->DeviceArrived();
    EXPECT_EQ(view_.status, QStringLiteral("Tavo plugged in - Search for Tavo takes it in"));
    EXPECT_EQ(Panel(0).State, TPanelState::psIdle) << "the panels stay until a search";
}

TEST_F(DeviceChange, AnIdlePanelWhoseProgrammerWasPulledShowsItAtOnce) {
    StartWithSecondPulled();
    ASSERT_EQ(Panel(1).State, TPanelState::psIdle);
    Pull();
    Run(main_->DeviceRemoved());
    EXPECT_EQ(Panel(1).State, TPanelState::psNone);
    EXPECT_EQ(Shown(1).status, QStringLiteral("communication error"));
    EXPECT_EQ(Shown(1).buttons, (std::array<bool, 3>{}));
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 2 removed - Search for Tavo takes it out"));
    EXPECT_EQ(Panel(0).State, TPanelState::psIdle);
    EXPECT_NE(Shown(0).status, QStringLiteral("communication error"));
}

// Pulled after it answered the search, before the search had ended: the news comes while the
// search runs, and the panel the search builds for it must not stay "Tavo found".
TEST_F(DeviceChange, AProgrammerPulledDuringTheSearchShowsWhenTheSearchEnds) {
    const std::string file = Pack({.file = "Alpha.pack", .flash = 60000, .cpu = "ATmega644P"});
    Start("[" + Programmer({file}) + "," + Programmer({file}, R"("unplug_at_ms":10000)") + "]");
    std::optional<QCoro::Task<>> news;
    library_.afterFileNames[1] = [&] {
        Pull();
        ASSERT_TRUE(main_->Searching());
        news = main_->DeviceRemoved();
    };
    Search();
    ASSERT_TRUE(news && news->isReady());
    EXPECT_EQ(Panel(1).State, TPanelState::psNone);
    EXPECT_EQ(Shown(1).status, QStringLiteral("communication error"));
    EXPECT_EQ(Shown(1).buttons, (std::array<bool, 3>{}));
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 2 removed - Search for Tavo takes it out"));
    EXPECT_EQ(Panel(0).State, TPanelState::psIdle);
}

TEST_F(DeviceChange, ACycleWhoseProgrammerWasPulledEnds) {
    StartWithSecondPulled(R"(,"timing":{"flash_page_ms":200})");
    Run(main_->ProgramAll());
    ASSERT_EQ(Panel(1).State, TPanelState::psProgram);
    PollUntilStopped();
    EXPECT_EQ(Shown(1).status, QStringLiteral("communication error"));
    EXPECT_NE(Panel(1).State, TPanelState::psProgram);
    EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));
}

}  // namespace
}  // namespace tavox::station::test
