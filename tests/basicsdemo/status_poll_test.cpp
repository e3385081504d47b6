// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The 150 ms status poll of a running cycle: its reactions, its runs of stars and its end.
#include <gtest/gtest.h>

#include "demo_harness.h"

namespace basics::test {
namespace {

class StatusPoll : public ::testing::TestWithParam<bool> {
  protected:
    StatusPoll() : demo_(Second() ? SecondBuild() : FirstBuild(), FakeLibrary::Functions()) {
        ScriptOpenSession(fake_);
        fake_.Always("ProgDevice", {resOk, "programming"});
        fake_.Always("ReleaseTarget", {resOk, "target release"});
    }
    bool Second() const { return GetParam(); }

    // Opens a file and starts a programming cycle.
    void StartCycle() {
        ClickToOpenFile(demo_);
        demo_.Click("btnProgDevice");
        ASSERT_TRUE(demo_.Polling());
        fake_.ClearCalls();
        demo_.NewLog();
    }
    // One tick with this status reply.
    QStringList TickWith(std::int32_t code, const std::string& text) {
        fake_.Next("GetProgStatus", {code, text});
        demo_.Tick();
        return demo_.NewLog();
    }
    std::vector<std::string> Tones() const { return demo_.tones.played; }

    FakeLibrary fake_;
    DemoHarness demo_;
};

struct PhaseCase {
    std::int32_t code;
    const char* text;
    QStringList first, second;
};

TEST_P(StatusPoll, CyclePhasesAreLoggedAndPollingGoesOn) {
    const PhaseCase phases[] = {
        {eraChip,
         "erase Chip",
         {"", "GetProgStatus > c < erase Chip"},
         {"", "GetProgStatus >c< erase Chip", ""}},
        {prgFlash,
         "prog Flash",
         {"", "GetProgStatus > F < Program Flash", ""},
         {"", "GetProgStatus >F< program Flash", ""}},
        {prgEEp,
         "prog EEprom",
         {"", "GetProgStatus > E < Program EEprom", ""},
         {"", "GetProgStatus >E< program EEprom ", ""}},
        {prgUsrRow,
         "prog UsrRow",
         {"", "GetProgStatus > U < Program UserRow", ""},
         {"", "GetProgStatus >U< program UserRow ", ""}},
        {verifyFlash,
         "verify Flash",
         {"", "GetProgStatus > V < verify Flash", ""},
         {"", "GetProgStatus >V< verify Flash ", ""}},
        {verifyEEp,
         "verify EEprom",
         {"", "GetProgStatus > E < verify EEprom", ""},
         {"", "GetProgStatus >E< verify EEprom ", ""}},
        {verifyUsrRow,
         "verify UsrRow",
         {"", "GetProgStatus > U < verify UserRow", ""},
         {"", "GetProgStatus >U< verify UserRow ", ""}},
        // Codes without a reaction log nothing.
        {resOk, "programming", {}, {}},
        {progBusy, "Busy", {}, {}},
    };
    StartCycle();
    for (const PhaseCase& phase : phases) {
        EXPECT_EQ(TickWith(phase.code, phase.text), Second() ? phase.second : phase.first)
            << phase.text;
        EXPECT_TRUE(demo_.Polling()) << phase.text;
        EXPECT_FALSE(demo_.Usable("GroupBox2")) << phase.text;
    }
    EXPECT_TRUE(Tones().empty());
    EXPECT_EQ(fake_.CalledFunctions(),
              std::vector<std::string>(std::size(phases), "GetProgStatus"));
}

TEST_P(StatusPoll, CycleErrorsEndThePoll) {
    const std::pair<std::int32_t, const char*> errors[] = {{PwrDownErr, "Device Power down"},
                                                           {SignatureErr, "Wrong signature"},
                                                           {limitExc, "Device limit exceeded"},
                                                           {ProtectedErr, "Device protected"},
                                                           {NotEmptyErr, "Device not empty"},
                                                           {VerifyErr, "Verify error"},
                                                           {FileErr, "File Error"}};
    for (const auto& [code, text] : errors) {
        SCOPED_TRACE(text);
        fake_.ClearCalls();
        demo_.tones.played.clear();
        StartCycle();
        const QStringList expected = Second() ? QStringList{"", "GetProgStatus >Error< ", ""}
                                              : QStringList{"", "GetProgStatus > Error < "};
        EXPECT_EQ(TickWith(code, text), expected);
        EXPECT_FALSE(demo_.Polling());
        EXPECT_TRUE(demo_.Usable("GroupBox2"));
        const std::vector<std::string> threeTones = {"1000 Hz 500 ms", "500 Hz 100 ms",
                                                     "1000 Hz 500 ms"};
        EXPECT_EQ(Tones(), Second() ? threeTones : std::vector<std::string>{});
        demo_.Click("btnOpenAFile");  // close, ready for the next round
    }
}

TEST_P(StatusPoll, TimeOutStopsTheTimerAtTheEndOfTheTick) {
    StartCycle();
    const QStringList expected =
        Second() ? QStringList{"", "GetProgStatus >8< communication TimeOut", ""}
                 : QStringList{"", "GetProgStatus > 8 < communication TimeOut"};
    EXPECT_EQ(TickWith(progTimeOutErr, "progTimeOutError"), expected);
    EXPECT_FALSE(demo_.Polling());
    EXPECT_TRUE(demo_.Usable("GroupBox2"));
    EXPECT_EQ(fake_.CalledFunctions(), std::vector<std::string>{"GetProgStatus"});
}

TEST_P(StatusPoll, DoneReleasesTheTargetAndTellsTheTime) {
    ClickToOpenFile(demo_);
    demo_.tick = 0xFFFFFC18;  // 1000 ms before the tick count wraps
    demo_.Click("btnProgDevice");
    fake_.ClearCalls();
    demo_.NewLog();
    TickWith(prgFlash, "prog Flash");
    demo_.tick = 1500;
    const QStringList expected =
        Second() ? QStringList{"", "GetProgStatus >done< in  2.5 sec.",
                               "ReleaseTarget Channel: 0 -> Result: 1, Message: target release"}
                 : QStringList{"", "GetProgStatus > done < :) in 2.5 sec",
                               "ReleaseTarget Channel: 0  - > Result: resOk, Message: target "
                               "release"};
    EXPECT_EQ(TickWith(progDone, "operation successful"), expected);
    EXPECT_EQ(fake_.CalledFunctions(),
              (std::vector<std::string>{"GetProgStatus", "GetProgStatus", "ReleaseTarget"}));
    EXPECT_FALSE(demo_.Polling());
    EXPECT_TRUE(demo_.Usable("GroupBox2"));
    EXPECT_EQ(demo_.Window().StatusPanelText(),
              Second() ? " programming finished" : "programming finished");
    EXPECT_EQ(Tones(), std::vector<std::string>{Second() ? "2000 Hz 100 ms" : "beep"});
}

TEST_P(StatusPoll, UnchangedTextAddsAStarWhateverItsCode) {
    StartCycle();
    TickWith(prgFlash, "prog Flash");
    TickWith(prgFlash, "prog Flash");
    TickWith(prgFlash, "prog Flash");
    // Same text, another code: still only a star, and the poll goes on.
    TickWith(progTimeOutErr, "prog Flash");
    EXPECT_TRUE(demo_.Polling());
    const QStringList log = demo_.Log();
    EXPECT_EQ(log.back(), "***");
    TickWith(verifyFlash, "verify Flash");
    EXPECT_EQ(demo_.Log().mid(log.size() - 1),
              Second() ? QStringList({"***", "", "GetProgStatus >V< verify Flash ", ""})
                       : QStringList({"***", "", "GetProgStatus > V < verify Flash", ""}));
}

TEST_P(StatusPoll, StarsFollowALineWithoutItsOwnBreak) {
    StartCycle();
    TickWith(eraChip, "erase Chip");
    TickWith(eraChip, "erase Chip");
    TickWith(eraChip, "erase Chip");
    EXPECT_EQ(demo_.Log().back(), Second() ? "**" : "GetProgStatus > c < erase Chip**");
}

TEST_P(StatusPoll, LastStatusTextSurvivesARestart) {
    StartCycle();
    TickWith(progDone, "operation successful");
    ASSERT_FALSE(demo_.Polling());
    demo_.Click("btnAbortAll");
    StartCycle();
    // The new cycle's first reply repeats the old last text: a star, and the cycle goes on.
    EXPECT_TRUE(TickWith(progDone, "operation successful").isEmpty());
    EXPECT_EQ(demo_.Log().back(), "ProgDevice Channel: 0" + QString(Second() ? " " : "") +
                                      "-> Result: " + (Second() ? "1" : "resOk") +
                                      ", Message: programming*");
    EXPECT_TRUE(demo_.Polling());
    EXPECT_EQ(fake_.CalledFunctions(), std::vector<std::string>{"GetProgStatus"});
}

TEST_P(StatusPoll, DeviceCountOfZeroStopsTheFirstTick) {
    ClickToOpenFile(demo_);
    fake_.Next("GetProgIDs", {resNone, "", 0});
    demo_.Click("btnGetProgIDs");
    ASSERT_EQ(demo_.Window().DeviceCount(), 0);
    demo_.Click("btnProgDevice");
    ASSERT_TRUE(demo_.Polling());
    fake_.ClearCalls();
    demo_.Tick();
    EXPECT_FALSE(demo_.Polling());
    EXPECT_TRUE(demo_.Usable("GroupBox2"));
    EXPECT_TRUE(fake_.Calls().empty());
}

TEST_P(StatusPoll, EveryFoundProgrammerAddsAPollOfChannelZero) {
    fake_.Always("GetProgIDs", {resNone, "5A170001\r\n5A170002\r\n", 2});
    StartCycle();
    fake_.Next("GetProgStatus", {prgFlash, "prog Flash"});
    fake_.Next("GetProgStatus", {prgFlash, "prog Flash"});
    demo_.Tick();
    EXPECT_EQ(fake_.Calls(), (std::vector<FakeCall>(2, {"GetProgStatus", 0, ""})));
    EXPECT_EQ(demo_.Log().back(), "*");
    EXPECT_TRUE(demo_.Polling());
    // The cycle ends in the first step; the second finds polling over and counts it finished.
    fake_.ClearCalls();
    fake_.Next("GetProgStatus", {progDone, "operation successful"});
    demo_.Tick();
    EXPECT_EQ(fake_.CalledFunctions(),
              (std::vector<std::string>{"GetProgStatus", "ReleaseTarget"}));
    EXPECT_FALSE(demo_.Polling());
}

TEST_P(StatusPoll, VerifyCycleIsWatchedToo) {
    ClickToOpenFile(demo_);
    fake_.Next("VerifyDevice", {resOk, "verifying"});
    demo_.Click("btnVerifyAll");
    EXPECT_TRUE(demo_.Polling());
    fake_.Next("VerifyDevice", {progBusy, "Busy"});
    demo_.Click("btnAbortAll");
    EXPECT_FALSE(demo_.Polling());  // Restart All stops the poll at once
}

TEST_P(StatusPoll, StatusPanelIsClearedEveryTickOnlyInTheFirstBuild) {
    StartCycle();
    demo_.C().statusPanel->setText("before the tick");
    TickWith(prgFlash, "prog Flash");
    EXPECT_EQ(demo_.Window().StatusPanelText(), Second() ? "before the tick" : "");
}

INSTANTIATE_TEST_SUITE_P(Builds, StatusPoll, ::testing::Bool(),
                         [](const auto& build) { return build.param ? "ByOrdinal" : "ByName"; });

}  // namespace
}  // namespace basics::test
