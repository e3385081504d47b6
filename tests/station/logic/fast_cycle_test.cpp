// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A chip that runs through all its phases within one poll period: each status poll takes one
// change of phase, so the station asks again at once after a new phase and shows the end on the
// tick after the programmer's last status byte, in the operator's cycles and unattended.
#include "station_fixture.h"
#include "tavoxlink.h"

namespace tavox::station::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kFastChip =
    R"("timing": {"erase_ms": 2, "flash_page_ms": 1, "verify_page_ms": 1, "eeprom_page_ms": 1,
                  "userrow_ms": 1, "fuses_ms": 1})";

class FastCycle : public StationTest {
  protected:
    void StartFast(int count) {
        const std::string project = Pack({.file = "Fast.pack", .flash = 1000, .eeprom = 64});
        std::string list;
        for (int i = 0; i < count; ++i) {
            list += (i == 0 ? "" : ",") + Programmer({project}, kFastChip);
        }
        Start("[" + list + "]");
        Search();
    }
};

TEST_F(FastCycle, TheFirstTickAfterTheCycleEndsShowsItsEnd) {
    StartFast(2);
    Run(main_->StartProgramming(0));
    Run(main_->StartProgramming(1));
    // The whole cycle, erase, Flash, EEprom and its end, lies within the first 100 ms.
    EXPECT_EQ(PollUntilStopped(), 1);
    for (const int ch : {0, 1}) {
        EXPECT_EQ(Shown(ch).status, QStringLiteral("operation successful"));
        EXPECT_EQ(Panel(ch).State, TPanelState::psIdle);
        EXPECT_EQ(Shown(ch).gauge, 0);
    }
}

TEST_F(FastCycle, AnUnattendedBoardPassesOnTheTickAfterItsCycleEnds) {
    StartFast(1);
    Run(main_->SwitchUnattended(true));
    const UnattendedGang& gang = main_->Unattended();
    // The virtual programmer's socket always holds a board: the first probe starts the cycle.
    int ticks = 0;
    for (; ticks < 50 && gang.State(0) != UnattendedState::Programming; ++ticks) {
        clock_->SleepFor(Millis{100});
        Run(main_->PollCycles());
    }
    ASSERT_EQ(gang.State(0), UnattendedState::Programming);
    clock_->SleepFor(Millis{100});
    Run(main_->PollCycles());
    EXPECT_EQ(gang.State(0), UnattendedState::Passed);
    EXPECT_EQ(gang.PassedCount(0), 1);
    Run(main_->SwitchUnattended(false));
}

}  // namespace
}  // namespace tavox::station::test
