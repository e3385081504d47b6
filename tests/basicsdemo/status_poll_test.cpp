// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The 150 ms status poll of a running cycle: its reactions, its runs of stars and its end.
#include <gtest/gtest.h>

#include "demo_harness.h"

namespace basics::test {
namespace {

// Drives the demo window through programming cycles against a scripted library and checks what
// each timer tick logs, calls and changes in the window. A test starts a cycle, queues the status
// replies it wants and ticks by hand, so neither a real timer nor a programmer is involved. The
// fixture is parameterised by build: false is the first build and true the second, and many
// expectations come in two wordings for that reason. The tick count, the log and the recorded
// calls live in the harness and the fake, so tests clear them before the step they measure.
class StatusPoll : public ::testing::TestWithParam<bool> {
  protected:
    // The replies set with Always stand for the whole test, so a test scripts just the answers it
    // cares about. The session must be scripted before a test clicks anything, because the clicks
    // call into the fake.
    StatusPoll() : demo_(Second() ? SecondBuild() : FirstBuild(), FakeLibrary::Functions()) {
        ScriptOpenSession(fake_);
        fake_.Always("ProgDevice", {resOk, "programming"});
        fake_.Always("ReleaseTarget", {resOk, "target release"});
    }
    bool Second() const { return GetParam(); }

    // Opens a file and starts a programming cycle.
    void StartCycle() {
        // The click toggles between open and closed, so a test that starts a second cycle has to
        // close the file or restart first.
        ClickToOpenFile(demo_);
        demo_.Click("btnProgDevice");
        // A failed ASSERT leaves this helper but not the test that called it; the test body then
        // goes on with the calls and log not cleared.
        ASSERT_TRUE(demo_.Polling());
        // Drops the calls and log lines of opening and starting, so later checks see just what the
        // ticks add.
        fake_.ClearCalls();
        demo_.NewLog();
    }
    // One tick with this status reply.
    QStringList TickWith(std::int32_t code, const std::string& text) {
        // Queues the reply for one call. A tick that polls twice, as with two programmers listed,
        // needs a second reply queued by the test itself.
        fake_.Next("GetProgStatus", {code, text});
        demo_.Tick();
        return demo_.NewLog();
    }
    std::vector<std::string> Tones() const { return demo_.tones.played; }

    // Declared before demo_ so that the fake is built before the harness that uses its functions
    // and destroyed after it.
    FakeLibrary fake_;
    DemoHarness demo_;
};

// One status reply and the log lines it must add, in the wording of the first and of the second
// build.
struct PhaseCase {
    std::int32_t code;
    const char* text;
    QStringList first, second;
};

// The phases run in one cycle on purpose: each reply carries a new text, so each is logged afresh,
// and none may stop the poll or unlock GroupBox2. The empty strings in the lists are line breaks
// the log keeps, and the builds differ in where they put them.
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
        // Started, no phase read yet: nothing to log.
        {resOk, "programming", {}, {}},
    };
    StartCycle();
    for (const PhaseCase& phase : phases) {
        EXPECT_EQ(TickWith(phase.code, phase.text), Second() ? phase.second : phase.first)
            << phase.text;
        EXPECT_TRUE(demo_.Polling()) << phase.text;
        EXPECT_FALSE(demo_.Usable("GroupBox2")) << phase.text;
    }
    // Tones belong to the end of a cycle, so eight running replies must leave the list empty.
    EXPECT_TRUE(Tones().empty());
    // One call per tick and no ReleaseTarget among them: a running phase must not let go of the
    // target.
    EXPECT_EQ(fake_.CalledFunctions(),
              std::vector<std::string>(std::size(phases), "GetProgStatus"));
}

// What the log shows after an answer that ends the watch: the error line with the code and the
// library's text, then the release of the target.
QStringList EndLines(bool second, std::int32_t code, const QString& text) {
    const QString release =
        second ? "ReleaseTarget Channel: 0 -> Result: 1, Message: target release"
               : "ReleaseTarget Channel: 0  - > Result: resOk, Message: target release";
    // The second build prints the bare number. The first looks up a name, but a code outside 0 to
    // TAVOX_RESULT_COUNT - 1 has none, so the range is tested before the lookup and the number is
    // printed instead.
    const QString result = second || code < 0 || code >= TAVOX_RESULT_COUNT
                               ? QString::number(code)
                               : QString(TPrgResultName(code));
    return second ? QStringList{"",
                                "GetProgStatus >Error< -> Result: " + result + ", Message: " + text,
                                "", release}
                  : QStringList{
                        "", "GetProgStatus > Error < -> Result: " + result + ", Message: " + text,
                        release};
}

// Each round is a full cycle in the same window: open, start, one ending reply, close. The watch
// must stop in that single tick, release the target once and unlock the controls, whether or not
// the code is a known one.
TEST_P(StatusPoll, EveryAnswerThatIsNotARunningPhaseEndsTheWatch) {
    const std::pair<std::int32_t, const char*> ends[] = {
        {PwrDownErr, "Device Power down"},
        {SignatureErr, "Wrong signature"},
        {limitExc, "Device limit exceeded"},
        {ProtectedErr, "Device protected"},
        {NotEmptyErr, "Device not empty"},
        {VerifyErr, "Verify error"},
        {FileErr, "File Error"},
        // Outside the Part's table: they used to leave an endless row of stars.
        {noProg, "Tavo not found"},
        {progBusy, "USB not connected!!"},
        {FileNotFound, "file not found"},
        {progComErr, "communication error"},
        {77, "odd"},
    };
    for (const auto& [code, text] : ends) {
        SCOPED_TRACE(text);
        StartCycle();
        // The list of tones grows over the rounds, so without this the second round would also see
        // those of the first.
        demo_.tones.played.clear();
        EXPECT_EQ(TickWith(code, text), EndLines(Second(), code, text));
        EXPECT_EQ(fake_.CalledFunctions(),
                  (std::vector<std::string>{"GetProgStatus", "ReleaseTarget"}));
        EXPECT_FALSE(demo_.Polling());
        EXPECT_TRUE(demo_.Usable("GroupBox2"));
        // The second build plays three tones on an error while the first stays silent.
        const std::vector<std::string> threeTones = {"1000 Hz 500 ms", "500 Hz 100 ms",
                                                     "1000 Hz 500 ms"};
        EXPECT_EQ(Tones(), Second() ? threeTones : std::vector<std::string>{});
        demo_.Click("btnOpenAFile");  // close, ready for the next round
    }
}

// Unlike the other errors, a time-out has a line of its own with ">8<" in it. With two programmers
// listed a tick would poll twice, yet one GetProgStatus is expected, because the first step has
// already ended the watch.
TEST_P(StatusPoll, ACommunicationErrorEndsTheWatchAtTheEndOfTheTick) {
    // Two programmers listed: the tick still ends after the first step's error.
    fake_.Always("GetProgIDs", {resNone, "5A170001\r\n5A170002\r\n", 2});
    StartCycle();
    const QString head = Second() ? "GetProgStatus >8< communication TimeOut -> Result: 9"
                                  : "GetProgStatus > 8 < communication TimeOut -> Result: "
                                    "progTimeOutErr";
    const QStringList expected =
        Second() ? QStringList{"", head + ", Message: communication error", "",
                               "ReleaseTarget Channel: 0 -> Result: 1, Message: target release"}
                 : QStringList{"", head + ", Message: communication error",
                               "ReleaseTarget Channel: 0  - > Result: resOk, Message: target "
                               "release"};
    EXPECT_EQ(TickWith(progTimeOutErr, "communication error"), expected);
    EXPECT_FALSE(demo_.Polling());
    EXPECT_TRUE(demo_.Usable("GroupBox2"));
    EXPECT_EQ(fake_.CalledFunctions(),
              (std::vector<std::string>{"GetProgStatus", "ReleaseTarget"}));
}

TEST_P(StatusPoll, TheWatchEndsOnItsOwnAfterTenMinutesWithoutAnEnd) {
    ClickToOpenFile(demo_);
    // This is 65,536 ms before the 32-bit count wraps, so the ten minutes run across the wrap and
    // a plain comparison of tick values would go wrong.
    demo_.tick = 0xFFFF0000;  // the bound holds across the tick count's wrap
    demo_.Click("btnProgDevice");
    fake_.ClearCalls();
    demo_.NewLog();
    fake_.Always("GetProgStatus", {prgEEp, "prog EEprom"});
    // 599,999 ms after the start is one short of the bound, so this tick must still poll; the next
    // millisecond makes it 600,000 and ends the watch.
    demo_.tick += 599'999;
    demo_.Tick();
    EXPECT_TRUE(demo_.Polling());
    demo_.tick += 1;
    fake_.ClearCalls();
    demo_.NewLog();
    demo_.Tick();
    EXPECT_FALSE(demo_.Polling());
    EXPECT_TRUE(demo_.Usable("GroupBox2"));
    // The tick that reaches the bound asks for no status any more; it goes straight to the
    // release.
    EXPECT_EQ(fake_.CalledFunctions(), std::vector<std::string>{"ReleaseTarget"});
    const QStringList log = demo_.NewLog();
    // Guards the access to log[1] and log.back() below, which would be out of range on a short
    // log.
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[1], Second() ? "GetProgStatus >Error< -> no end of the cycle after 600 sec, "
                                 "watch stopped"
                               : "GetProgStatus > Error < -> no end of the cycle after 600 sec, "
                                 "watch stopped");
    EXPECT_TRUE(log.back().startsWith("ReleaseTarget Channel: 0"));
}

// The time is the unsigned difference between start and end: 1000 ms up to the wrap and 1500 ms
// after it make 2500 ms, shown as 2.5.
TEST_P(StatusPoll, DoneReleasesTheTargetAndTellsTheTime) {
    ClickToOpenFile(demo_);
    demo_.tick = 0xFFFFFC18;  // 1000 ms before the tick count wraps
    demo_.Click("btnProgDevice");
    fake_.ClearCalls();
    demo_.NewLog();
    TickWith(prgFlash, "prog Flash");
    // Set after the prgFlash tick and before the last one, so the time is taken when progDone
    // arrives and not at the earlier poll.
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

// The first reply logs the phase and ends with a line break, so the three repeats that follow
// collect as "***" on a line of their own. The text decides here, not the code: verifyFlash with
// the old text adds the third star.
TEST_P(StatusPoll, UnchangedTextOfARunningPhaseAddsAStar) {
    StartCycle();
    TickWith(prgFlash, "prog Flash");
    TickWith(prgFlash, "prog Flash");
    TickWith(prgFlash, "prog Flash");
    // Same text, another running code: still only a star, and the poll goes on.
    TickWith(verifyFlash, "prog Flash");
    EXPECT_TRUE(demo_.Polling());
    const QStringList log = demo_.Log();
    EXPECT_EQ(log.back(), "***");
    TickWith(verifyFlash, "verify Flash");
    // Starts at the old last line, the stars, to show that the new phase begins below them and
    // does not change them.
    EXPECT_EQ(demo_.Log().mid(log.size() - 1),
              Second() ? QStringList({"***", "", "GetProgStatus >V< verify Flash ", ""})
                       : QStringList({"***", "", "GetProgStatus > V < verify Flash", ""}));
}

// The first build ends its erase line without a break, so the stars attach to that line; the
// second adds a break and gets "**" alone. Three ticks give two stars, since the first one logs
// the phase.
TEST_P(StatusPoll, StarsFollowALineWithoutItsOwnBreak) {
    StartCycle();
    TickWith(eraChip, "erase Chip");
    TickWith(eraChip, "erase Chip");
    TickWith(eraChip, "erase Chip");
    EXPECT_EQ(demo_.Log().back(), Second() ? "**" : "GetProgStatus > c < erase Chip**");
}

// The last status text is kept across Restart All. The reply after the new start therefore counts
// as unchanged although its code is resOk, and its star lands behind the ProgDevice line, which
// has no break after it. No new line begins, so TickWith returns nothing.
TEST_P(StatusPoll, LastStatusTextSurvivesARestart) {
    StartCycle();
    TickWith(progDone, "operation successful");
    ASSERT_FALSE(demo_.Polling());
    demo_.Click("btnAbortAll");
    StartCycle();
    // The new cycle's first reply repeats the old last text: a star, and the cycle goes on.
    EXPECT_TRUE(TickWith(resOk, "operation successful").isEmpty());
    EXPECT_EQ(demo_.Log().back(), "ProgDevice Channel: 0" + QString(Second() ? " " : "") +
                                      "-> Result: " + (Second() ? "1" : "resOk") +
                                      ", Message: programming*");
    EXPECT_TRUE(demo_.Polling());
    EXPECT_EQ(fake_.CalledFunctions(), std::vector<std::string>{"GetProgStatus"});
}

// An ending code is acted on before any comparison with the last text. If equal text alone led to
// a star, a second cycle with the same end would be polled on until the ten-minute bound.
TEST_P(StatusPoll, AnEndIsNewsEvenWhenItsTextRepeatsTheLastOne) {
    StartCycle();
    TickWith(progDone, "operation successful");
    demo_.Click("btnOpenAFile");  // close
    StartCycle();
    // So short a cycle that the poll saw nothing between the start and the end.
    TickWith(progDone, "operation successful");
    EXPECT_FALSE(demo_.Polling());
    EXPECT_EQ(fake_.CalledFunctions(),
              (std::vector<std::string>{"GetProgStatus", "ReleaseTarget"}));

    // A programmer gone twice in a row says the same thing twice.
    demo_.Click("btnOpenAFile");
    StartCycle();
    TickWith(progTimeOutErr, "communication error");
    demo_.Click("btnOpenAFile");
    StartCycle();
    TickWith(progTimeOutErr, "communication error");
    EXPECT_FALSE(demo_.Polling());
}

// A tick makes one step per programmer found. With none there is no step to do, so the watch ends
// without a single library call, not even a release.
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

// The number of programmers sets how often a tick polls, but each poll goes to channel 0. Of two
// equal replies in one tick the first logs the phase and the second adds the star.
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

// A verify uses the same poll as programming: its resOk starts the watch, and here it is stopped
// by the button and not by a tick.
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
    // Writes to the panel directly, so that a tick which leaves it alone can be told from one that
    // clears it.
    demo_.C().statusPanel->setText("before the tick");
    TickWith(prgFlash, "prog Flash");
    EXPECT_EQ(demo_.Window().StatusPanelText(), Second() ? "before the tick" : "");
}

// Runs each test for both builds; the lambda turns false into "ByName" and true into "ByOrdinal",
// which become part of the test names.
INSTANTIATE_TEST_SUITE_P(Builds, StatusPoll, ::testing::Bool(),
                         [](const auto& build) { return build.param ? "ByOrdinal" : "ByName"; });

}  // namespace
}  // namespace basics::test
