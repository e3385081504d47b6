// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every cycle ends in its panel: refused starts, error codes outside the poll's table, a
// programmer that goes away or falls silent, and an error box that waits for the operator.
#include "logic/texts.h"
#include "station_fixture.h"
#include "tavoxlink.h"

namespace tavox::station::test {
namespace {

class CycleEnd : public StationTest {
  protected:
    // The poll's ticks until it stops or `ticks` have passed; true when it stopped.
    bool PollFor(int ticks) {
        for (int tick = 0; tick < ticks; ++tick) {
            clock_->SleepFor(Millis{100});
            Run(main_->PollCycles());
            if (!main_->Timer1Enabled()) {
                return true;
            }
        }
        return false;
    }

    // The window is back where the operator can act: no cycle, no hourglass, the main
    // buttons usable, and a new operation on the panel is not refused as busy.
    void ExpectUsable(int ch) {
        EXPECT_EQ(Panel(ch).State, TPanelState::psIdle);
        EXPECT_FALSE(view_.busy);
        EXPECT_FALSE(view_.timer1);
        EXPECT_TRUE(view_.Main(MainButton::SearchBtn));
        EXPECT_TRUE(view_.Main(MainButton::ProgAllBtn));
        view_.status.clear();
        Run(main_->CloseCardFile());
        EXPECT_NE(view_.status, text::Tavo(ch, text::kBusy));
    }
};

TEST_F(CycleEnd, AStartOrCycleEndingWithAnyErrorEndsThePanelsCycle) {
    using Handler = QCoro::Task<> (TProgMain::*)();
    const struct {
        const char* fault;
        const char* label;  // what the panel shows at the end
    } faults[] = {
        // The start is answered "communication error" (9) and no cycle runs.
        {R"("faults":{"start_answer":8})", "communication error"},
        // The cycle stops with status byte 8, which no row of the poll's table names.
        {R"("faults":{"cycle_error":8})", nullptr},
    };
    const struct {
        const char* name;
        Handler handler;
    } starts[] = {
        {"program device", &TProgMain::StartProgramming},
        {"Program All", &TProgMain::ProgramAll},
        {"verify device", &TProgMain::VerifyDevice},
        {"program EEprom", &TProgMain::ProgramEEprom},
    };
    for (const auto& fault : faults) {
        for (const auto& start : starts) {
            SCOPED_TRACE(std::string(fault.fault) + " " + start.name);
            Start("[" + Programmer({Pack({.file = "Alpha.pack", .eeprom = 64})}, fault.fault) +
                  "]");
            Search();
            main_->OpenChannelMenu(0);
            Run((main_.get()->*start.handler)());
            EXPECT_TRUE(PollFor(100)) << "the cycle never ended";
            // The error stays in the panel; the poll never puts back a healthy text.
            const QString shown = Shown(0).status;
            if (fault.label != nullptr) {
                EXPECT_EQ(shown.toStdString(), fault.label);
            }
            for (const char* healthy : {"Tavo found", "programming", "verifying", "prog Flash",
                                        "prog EEprom", "operation successful", "OK"}) {
                EXPECT_NE(shown, QLatin1String(healthy));
            }
            EXPECT_GE(view_.Count(QStringLiteral("beep")), 1);
            ExpectUsable(0);
        }
    }
}

TEST_F(CycleEnd, ARefusedStartEndsAtOnceWhileAnotherPanelRuns) {
    const std::string big = Pack({.file = "Big.pack", .flash = 32 * 128});
    Start("[" + Programmer({big}, R"("timing":{"flash_page_ms":100})") + "," +
          Programmer({big}, R"("faults":{"start_answer":8})") + "]");
    Search();
    Run(main_->StartProgramming(0));
    Run(main_->StartProgramming(1));
    // Panel 1 is idle with its error before any tick; panel 0 runs on under the hourglass.
    EXPECT_EQ(Panel(1).State, TPanelState::psIdle);
    EXPECT_EQ(Shown(1).status, QStringLiteral("communication error"));
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 2 start refused"));
    EXPECT_EQ(Panel(0).State, TPanelState::psProgram);
    EXPECT_TRUE(view_.busy);
    PollUntilStopped();
    EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));
    EXPECT_EQ(Shown(1).status, QStringLiteral("communication error"));
    EXPECT_FALSE(view_.busy);
}

TEST_F(CycleEnd, ACycleThatNeverEndsIsEndedByTheStationsBound) {
    // Start answer 2 is taken as accepted, yet no cycle runs: the status stays "started".
    Start("[" + Programmer({Pack({.file = "Alpha.pack"})}, R"("faults":{"start_answer":2})") + "]");
    Search();
    Run(main_->StartProgramming(0));
    ASSERT_EQ(Panel(0).State, TPanelState::psProgram);
    EXPECT_FALSE(PollFor(20));

    // Just short of the bound the cycle is still followed; past it, it ends with a clear text.
    clock_->SleepFor(std::chrono::duration_cast<Millis>(TProgMain::kCycleBound) - Millis{10000});
    EXPECT_FALSE(PollFor(1)) << Shown(0).status.toStdString();
    EXPECT_EQ(Panel(0).State, TPanelState::psProgram);
    clock_->SleepFor(Millis{10000});
    EXPECT_TRUE(PollFor(1));
    EXPECT_EQ(Shown(0).status, QStringLiteral("cycle time-out"));
    EXPECT_TRUE(
        view_.log.contains(QStringLiteral("status: Tavo 1: no end of cycle after 10 minutes")));
    ExpectUsable(0);
}

TEST_F(CycleEnd, AProgrammerUnpluggedMidCycleDoesNotLockThePanel) {
    // 200 Flash pages at 100 ms: unplugged long before the cycle could end.
    const std::string big = Pack({.file = "Big.pack", .flash = 200 * 128});
    Start("[" + Programmer({big}, R"("timing":{"flash_page_ms":100})") + "," +
          Programmer({big}, R"("timing":{"flash_page_ms":100},"faults":{"unplug_after_ms":8000})") +
          "]");
    Search();
    Run(main_->ProgramAll());
    ASSERT_EQ(Panel(1).State, TPanelState::psProgram);
    // The library may say the device is gone; if it keeps the last phase, the bound ends it.
    if (!PollFor(400)) {
        clock_->SleepFor(std::chrono::duration_cast<Millis>(TProgMain::kCycleBound));
        EXPECT_TRUE(PollFor(1));
    }
    EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));
    EXPECT_EQ(Panel(1).State, TPanelState::psIdle);
    EXPECT_FALSE(Shown(1).status.startsWith(QStringLiteral("prog")));
    EXPECT_FALSE(view_.busy);
    EXPECT_TRUE(view_.Main(MainButton::ProgAllBtn));
    EXPECT_TRUE(view_.Main(MainButton::SearchBtn));
}

TEST_F(CycleEnd, AnErrorBoxDoesNotHoldTheOtherPanelsCycles) {
    const std::string alpha = Pack({.file = "Alpha.pack"});
    Start("[" + Programmer({alpha}) + "," +
          Programmer({alpha}, R"("faults":{"wrong_signature":true})") + "," + Programmer({alpha}) +
          "]");
    Search();
    view_.holdBoxes = true;
    auto programAll = main_->ProgramAll();
    ASSERT_EQ(view_.HeldBoxes(), 1u);
    EXPECT_EQ(view_.errorBoxes,
              QStringList{QStringLiteral("Tavo 2 (5A170002): Alpha.pack: wrong device ID")});

    // While the box waits, panels 0 and 2 are followed to their end.
    EXPECT_TRUE(PollFor(200));
    EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));
    EXPECT_EQ(Shown(2).status, QStringLiteral("operation successful"));
    EXPECT_EQ(Shown(1).status, QStringLiteral("wrong device ID"));
    EXPECT_TRUE(view_.Main(MainButton::ProgAllBtn));

    view_.CloseHeldBoxes();
    EXPECT_TRUE(programAll.isReady());
    EXPECT_FALSE(view_.busy);
}

}  // namespace
}  // namespace tavox::station::test
