// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The search, the status poll and the LEDs.
#include <set>

#include "station_fixture.h"

namespace tavox::station::test {
namespace {

// Runs the station's search against a described set of programmers and checks what reaches the
// panels, the status bar and the log, then follows cycles and LEDs from there. Each test sets up
// the programmers with StartReady() or a list given to Start(), and calls Search() to fill the
// panels, as start-up alone leaves them reset. Running a start handler only gets the cycle going;
// PollUntilStopped() carries it to its end, so checks between the two see the running state. The
// view keeps just the last status text, so earlier ones are looked up in its log.
class SearchPoll : public StationTest {
  protected:
    // Three small projects for every card.
    std::vector<std::string> ThreeFiles() {
        // The order matters to the tests: the file list is compared in this order, and entry 0,
        // Alpha.pack, is the one selected after a search.
        return {Pack({.file = "Alpha.pack"}), Pack({.file = "Beta.pack"}),
                Pack({.file = "Gamma.pack"})};
    }
};

TEST_F(SearchPoll, StartUpShowsEveryPanelReset) {
    // There is no Search() here on purpose: the test looks at what start-up alone leaves on the
    // panels.
    StartReady(0, {});
    for (int ch = 0; ch < kPanelCount; ++ch) {
        EXPECT_EQ(Shown(ch).status, QStringLiteral("?"));
        EXPECT_EQ(Shown(ch).fname, QStringLiteral("?"));
        EXPECT_EQ(Shown(ch).serial, QString());
        EXPECT_TRUE(Shown(ch).files.isEmpty());
        EXPECT_EQ(Shown(ch).buttons, (std::array<bool, 3>{}));
        EXPECT_FALSE(Shown(ch).led);
        EXPECT_FALSE(Shown(ch).encrypted);
    }
}

TEST_F(SearchPoll, NoProgrammer) {
    StartReady(0, {});
    // The log's length before the search, so that the beep counted below can only come from the
    // search itself.
    const auto from = view_.log.size();
    Search();
    EXPECT_EQ(view_.status, QStringLiteral("no Tavox found"));
    EXPECT_EQ(view_.LogSince(from).count(QStringLiteral("beep")), 1);
    EXPECT_TRUE(view_.Main(MainButton::SearchBtn));
    EXPECT_FALSE(view_.Main(MainButton::LdPackFileBtn));
    EXPECT_FALSE(view_.Main(MainButton::ProgAllBtn));
    EXPECT_FALSE(view_.busy);
    EXPECT_EQ(main_->ReadyCount(), 0);
    for (int ch = 0; ch < kPanelCount; ++ch) {
        EXPECT_EQ(Panel(ch).State, TPanelState::psNone);
    }
}

TEST_F(SearchPoll, TwoReadyProgrammersWithThreeFilesEach) {
    StartReady(2, ThreeFiles());
    Search();
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        // Serials count from 1 while channels count from 0: channel 0 shows 5A170001 and channel 1
        // shows 5A170002.
        EXPECT_EQ(Shown(ch).serial, QStringLiteral("5A17000%1").arg(ch + 1));
        EXPECT_EQ(Shown(ch).status, QStringLiteral("Tavo found"));
        EXPECT_EQ(Shown(ch).files,
                  (QStringList{QStringLiteral("Alpha.pack"), QStringLiteral("Beta.pack"),
                               QStringLiteral("Gamma.pack")}));
        EXPECT_EQ(Shown(ch).selected, 0);
        EXPECT_TRUE(Shown(ch).Button(PanelButton::ProgBtn));
        EXPECT_TRUE(Shown(ch).Button(PanelButton::FileCheckBtn));
        EXPECT_FALSE(Shown(ch).Button(PanelButton::DnLdBtn));  // no PC file chosen yet
        EXPECT_EQ(Panel(ch).State, TPanelState::psIdle);
    }
    EXPECT_EQ(Panel(2).State, TPanelState::psNone);
    EXPECT_EQ(main_->ReadyCount(), 2);
    EXPECT_TRUE(view_.Main(MainButton::ProgAllBtn));
    EXPECT_TRUE(view_.Main(MainButton::LdPackFileBtn));
    EXPECT_TRUE(view_.Main(MainButton::SearchBtn));
    EXPECT_FALSE(view_.busy);
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 2 found"));
    // Each programmer gets two status lines, one with its serial and then one saying it was found.
    // By now the second programmer's text has replaced those of the first, so they are checked in
    // the log.
    EXPECT_TRUE(view_.log.contains(QStringLiteral("status: Prog 1 at 5A170001 found")));
    EXPECT_TRUE(view_.log.contains(QStringLiteral("status: Tavo 1 found")));
}

TEST_F(SearchPoll, NoCardOnTheFirstPanelAndAReadyOneOnTheSecond) {
    // The second argument of Programmer() is a piece of JSON that goes into that programmer's
    // entry. The position in the list gives the channel, so the missing card is on panel 0.
    Start("[" + Programmer({}, R"("card":{"state":"missing"})") + "," + Programmer(ThreeFiles()) +
          "]");
    Search();
    EXPECT_EQ(Shown(0).status, QStringLiteral("Tavo no Media"));
    EXPECT_EQ(Panel(0).State, TPanelState::psMemError);
    EXPECT_FALSE(Shown(0).Button(PanelButton::ProgBtn));
    EXPECT_TRUE(view_.log.contains(QStringLiteral("status: Tavo 1 found, but no SD card")));
    EXPECT_EQ(Panel(1).State, TPanelState::psIdle);
    EXPECT_EQ(main_->ReadyCount(), 1);
    EXPECT_TRUE(view_.Main(MainButton::ProgAllBtn)) << "a panel is ready";

    // The card error blinks, the ready panel is lit, the empty ones are dark.
    main_->BlinkLeds(true);
    // The argument of BlinkLeds() is the phase of the blinking. A blinking LED follows it, on for
    // true and off for false, while a steady one ignores it; that is why both phases are tried.
    EXPECT_TRUE(Shown(0).led);
    EXPECT_TRUE(Shown(1).led);
    EXPECT_FALSE(Shown(2).led);
    main_->BlinkLeds(false);
    EXPECT_FALSE(Shown(0).led);
    EXPECT_TRUE(Shown(1).led);
}

// Program All is there whenever a panel is ready, wherever the card errors sit among eight.
TEST_F(SearchPoll, ProgramAllGoesByTheReadyPanelsNotByWhereACardIsMissing) {
    // The sets hold the channels without a card. The first three cases leave at least one panel
    // ready; the last leaves none, which is the one case where the button must stay off.
    const struct {
        std::set<int> noCard;
        bool enabled;
    } cases[] = {{{0}, true}, {{7}, true}, {{0, 3, 7}, true}, {{0, 1, 2, 3, 4, 5, 6, 7}, false}};
    for (const auto& c : cases) {
        std::string list;
        for (int ch = 0; ch < kPanelCount; ++ch) {
            list += (ch == 0 ? "" : ",") +
                    Programmer(ThreeFiles(),
                               c.noCard.contains(ch) ? R"("card":{"state":"missing"})" : "");
        }
        // Every case starts the station afresh with its own list, so no panel state carries over
        // from the case before.
        Start("[" + list + "]");
        Search();
        // The message prints the lowest channel without a card. Reading it needs a non-empty set,
        // so a case with every card present could not be added without changing this.
        EXPECT_EQ(view_.Main(MainButton::ProgAllBtn), c.enabled) << *c.noCard.begin();
        // For the case {0, 3, 7} this is 8 - 3 = 5 ready panels.
        EXPECT_EQ(main_->ReadyCount(), kPanelCount - static_cast<int>(c.noCard.size()));
    }
}

TEST_F(SearchPoll, CardErrorsOfTheCheck) {
    const struct {
        const char* state;
        const char* label;
        const char* status;
    } cases[] = {
        {"init_failed", "MMC init fail", "Tavo 1 found, but SD init error"},
        {"reset_failed", "MMC Reset fail", "Tavo 1 found, SD Rest error"},
        {"check_failed", "Tavo found memory error", "Tavo 1 found, but memory error"},
    };
    // One programmer per case, in the order of the table, so the index of a case is also its
    // channel. The loop after the search relies on this, and its bound of 3 must follow the
    // table's length.
    std::string list;
    for (const auto& c : cases) {
        list += (list.empty() ? "" : ",") +
                Programmer({}, std::string(R"("card":{"state":")") + c.state + "\"}");
    }
    Start("[" + list + "]");
    Search();
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(Shown(ch).status, QLatin1String(cases[ch].label));
        EXPECT_EQ(Panel(ch).State, TPanelState::psMemError);
        QString status = QLatin1String(cases[ch].status);
        // The table words each status for the first programmer; the number is swapped for the
        // channel's own. For channel 1, "Tavo 1 found, SD Rest error" becomes "Tavo 2 found, SD
        // Rest error".
        status.replace(QStringLiteral("Tavo 1"), QStringLiteral("Tavo %1").arg(ch + 1));
        EXPECT_TRUE(view_.log.contains(QStringLiteral("status: ") + status))
            << status.toStdString();
    }
}

TEST_F(SearchPoll, AFailedFileListLeavesThePanelIdleEmptyAndUncounted) {
    StartReady(2, ThreeFiles());
    // Makes the file list fail on channel 0 only. It has to be set before the search, which is
    // what asks for the names.
    library_.failFileNames = {0};
    Search();
    // Idle does not mean ready here: the panel reaches psIdle, yet without a file list it is left
    // out of ReadyCount().
    EXPECT_EQ(Panel(0).State, TPanelState::psIdle);
    EXPECT_TRUE(Shown(0).files.isEmpty());
    EXPECT_FALSE(Shown(0).Button(PanelButton::FileCheckBtn));
    EXPECT_EQ(main_->ReadyCount(), 1);
    EXPECT_TRUE(view_.log.contains(QStringLiteral("status: Prog 1 at 5A170001 found")));
    // contains() compares whole log entries, so the "Prog 1 at 5A170001 found" line does not count
    // as a match.
    EXPECT_FALSE(view_.log.contains(QStringLiteral("status: Tavo 1 found")));
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 2 found"));

    // The poll walks all panels: the cycle on panel 1 is followed although ReadyCount is 1.
    Run(main_->StartProgramming(1));
    PollUntilStopped();
    EXPECT_EQ(Shown(1).status, QStringLiteral("operation successful"));
}

TEST_F(SearchPoll, ACardWithoutProjectsGivesOneEmptySelectedEntry) {
    StartReady(1, {});
    Search();
    // One empty name, not an empty list: a card that was read but holds no project differs from a
    // failed file list, which shows no entries and is not counted as ready.
    EXPECT_EQ(Shown(0).files, QStringList{QString()});
    EXPECT_EQ(Shown(0).selected, 0);
    EXPECT_EQ(main_->ReadyCount(), 1);
    // The start ends at the empty name and the panel stays idle, so there is no cycle to poll for.
    Run(main_->StartProgramming(0));
    EXPECT_EQ(Shown(0).status, QStringLiteral("no file selected"));
    EXPECT_EQ(Panel(0).State, TPanelState::psIdle);
}

TEST_F(SearchPoll, ABusyProgrammerAnsweredNoAndYes) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        StartReady(1, ThreeFiles());
        library_.busyInits[0] = 1;
        // One answer is queued for the one question expected. With an empty queue the view answers
        // No.
        view_.answers = {yes};
        // The view appends every question asked, so the list is emptied to let the exact
        // comparison below see this pass alone.
        view_.questions.clear();
        Search();
        EXPECT_EQ(view_.questions, QStringList{QStringLiteral("Tavo is busy!\rReset Tavo?")});
        if (yes) {
            EXPECT_EQ(Panel(0).State, TPanelState::psIdle);
            EXPECT_EQ(Shown(0).status, QStringLiteral("Tavo found"));
            EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 found"));
        } else {
            // Declining the reset leaves the panel as if nothing were attached, and the status bar
            // reports the programmer as not found.
            EXPECT_EQ(Panel(0).State, TPanelState::psNone);
            EXPECT_EQ(Shown(0).status, QStringLiteral("?"));
            EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 not found"));
        }
    }
}

TEST_F(SearchPoll, LostFirmwareShowsTheLibrarysText) {
    Start("[" + Programmer({}, R"("firmware":"lost")") + "]");
    Search();
    EXPECT_EQ(Shown(0).status, QStringLiteral("Tavo lost Firmware"));
    // The panel shows the reason, but its state stays psNone and the programmer counts as not
    // found.
    EXPECT_EQ(Panel(0).State, TPanelState::psNone);
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 not found"));
}

TEST_F(SearchPoll, EachPanelShowsItsOwnChannelAlsoBesideAProgrammerWithoutSerial) {
    // The serial list leaves out the programmer without a number: three lines, four channels.
    const std::string alpha = Pack({.file = "Alpha.pack"});
    Start("[" + Programmer({alpha}, R"("serial":"00B00001")") + "," +
          Programmer({alpha}, R"("serial":0)") + "," +
          Programmer({alpha}, R"("serial":"00B00003")") + "," +
          Programmer({alpha}, R"("serial":"00B00004","card":{"state":"missing"})") + "]");
    Search();
    const struct {
        const char* serial;
        const char* status;
        TPanelState state;
    } expected[] = {
        {"00B00001", "Tavo found", TPanelState::psIdle},
        {"no serial", "Tavo found", TPanelState::psIdle},
        {"00B00003", "Tavo found", TPanelState::psIdle},
        {"00B00004", "Tavo no Media", TPanelState::psMemError},
    };
    for (int ch = 0; ch < 4; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(Shown(ch).serial.toStdString(), expected[ch].serial);
        EXPECT_EQ(Shown(ch).status.toStdString(), expected[ch].status);
        EXPECT_EQ(Panel(ch).State, expected[ch].state);
    }
    EXPECT_EQ(Panel(4).State, TPanelState::psNone);
    EXPECT_EQ(Shown(4).serial, QString());
    // Channels 0, 1 and 2 are ready, the one without a serial included; channel 3 has no card.
    EXPECT_EQ(main_->ReadyCount(), 3);
    // Panel 1 works on channel 1: its cycle is its own programmer's.
    Run(main_->StartProgramming(1));
    PollUntilStopped();
    EXPECT_EQ(Shown(1).status, QStringLiteral("operation successful"));
}

TEST_F(SearchPoll, AProgrammerWithoutSerialIsStillFound) {
    Start("[" + Programmer({Pack({.file = "Alpha.pack"})}, R"("serial":0)") + "]");
    Search();
    EXPECT_EQ(Shown(0).serial, QStringLiteral("no serial"));
    EXPECT_EQ(Shown(0).status, QStringLiteral("Tavo found"));
    EXPECT_EQ(main_->ReadyCount(), 1);
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 found"));
}

TEST_F(SearchPoll, ProgrammersBeyondTheEighthAreCountedInTheStatusBar) {
    // Ten programmers for eight panels: the last panel shows the eighth serial, and 10 - 8 = 2 are
    // left for the status bar to mention. Cards without projects still count as ready.
    StartReady(10, {});
    Search();
    EXPECT_EQ(Shown(7).serial, QStringLiteral("5A170008"));
    EXPECT_EQ(main_->ReadyCount(), 8);
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 8 found (2 more Tavo without a panel)"));
}

TEST_F(SearchPoll, ProgramDeviceToTheEndWithTheGaugeRestartingAfter16Ticks) {
    // 32 Flash pages of 128 bytes, one page every 100 ms: the Flash phase outlasts 17 ticks.
    const std::string big = Pack({.file = "Big.pack", .flash = 32 * 128});
    Start("[" + Programmer({big}, R"("timing":{"flash_page_ms":100})") + "]");
    Search();
    Run(main_->StartProgramming(0));
    // Checked before any polling, while the cycle is still running.
    EXPECT_EQ(Panel(0).State, TPanelState::psProgram);
    EXPECT_TRUE(view_.timer1);
    EXPECT_TRUE(view_.busy);
    EXPECT_EQ(Shown(0).gaugeMax, 16);
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 programming"));
    // Drops the values shown by the search and the start, so that the sequence examined below
    // comes from the poll alone.
    Shown(0).gaugeValues.clear();
    PollUntilStopped();

    EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));
    EXPECT_EQ(Panel(0).State, TPanelState::psIdle);
    EXPECT_EQ(Shown(0).gauge, 0);
    EXPECT_FALSE(view_.busy);
    EXPECT_EQ(view_.status, QStringLiteral("ready"));
    EXPECT_TRUE(view_.Main(MainButton::ProgAllBtn));
    // The gauge climbs 1, 2, ... 16 and starts again from 0.
    const auto& values = Shown(0).gaugeValues;
    const auto at16 = std::find(values.begin(), values.end(), 16);
    ASSERT_NE(at16, values.end());
    // The range below begins 15 values before the first 16, so that many must exist or the
    // iterator would run off the front of the vector.
    ASSERT_GE(at16 - values.begin(), 15);
    EXPECT_EQ(std::vector<int>(at16 - 15, at16 + 1),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    // The value after the 16 is read next, so there has to be one.
    ASSERT_NE(at16 + 1, values.end());
    EXPECT_EQ(*(at16 + 1), 0);
}

TEST_F(SearchPoll, AVerifyErrorBeepsOnceAndLeavesThePanelIdle) {
    Start("[" + Programmer({Pack({.file = "Alpha.pack"})}, R"("faults":{"verify_error":true})") +
          "]");
    Search();
    // VerifyDevice() takes no channel; opening the menu on panel 0 is what tells it which panel to
    // work on.
    main_->OpenChannelMenu(0);
    Run(main_->VerifyDevice());
    EXPECT_EQ(Panel(0).State, TPanelState::psVerify);
    // Taken after the verify has started, so the single beep counted is the one that comes while
    // polling to the end.
    const auto from = view_.log.size();
    PollUntilStopped();
    EXPECT_EQ(Panel(0).State, TPanelState::psIdle);
    EXPECT_EQ(view_.LogSince(from).count(QStringLiteral("beep")), 1);
    EXPECT_EQ(Shown(0).status, QStringLiteral("Verify error"));
}

TEST_F(SearchPoll, TheLedFollowsTheState) {
    StartReady(1, ThreeFiles());
    Search();
    Run(main_->StartProgramming(0));
    // The dark phase tells the states apart: a ready panel would stay lit here, a running one goes
    // dark.
    main_->BlinkLeds(false);
    EXPECT_FALSE(Shown(0).led);  // running: blinks
    main_->BlinkLeds(true);
    EXPECT_TRUE(Shown(0).led);
}

// The blinking rests while every LED is steady; a panel that starts a cycle wakes it, and it
// rests again when the cycle is over.
TEST_F(SearchPoll, BlinkingRunsOnlyWhileAnLedBlinks) {
    StartReady(1, ThreeFiles());
    Search();
    EXPECT_FALSE(main_->BlinkLeds(true)) << "a ready panel is lit, the empty ones dark";
    // The counter also includes earlier wakes, so the test compares against its value just before
    // the start and asks only that it grew.
    const int wakes = view_.lampWakes;
    Run(main_->StartProgramming(0));
    EXPECT_GT(view_.lampWakes, wakes);
    // BlinkLeds() returns whether an LED still blinks, which is true while the cycle runs and
    // false again once polling has brought it to its end.
    EXPECT_TRUE(main_->BlinkLeds(true));
    PollUntilStopped();
    EXPECT_FALSE(main_->BlinkLeds(true));
    EXPECT_TRUE(Shown(0).led) << "lit again, as a ready panel";
}

}  // namespace
}  // namespace tavox::station::test
