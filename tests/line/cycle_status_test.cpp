// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The one reading of a status answer while a cycle runs, and a cycle followed from the answers
// fed into it: which answers go on, which end the cycle and how, "Busy" asked again within the
// cycle's time-out, and when the poll asks again without a pause.
#include "cycle/cycle_status.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace tavox::line {
namespace {

using namespace std::chrono_literals;

// Checks two layers: ReadCycleStatus, which turns one code and text into a status, and
// CycleFollowing, which turns a sequence of answers into phases and an end. The first is a table
// over the result codes. For the second, each Cycle lists its answers with the step expected from
// each, and one test body feeds them to Take and then compares the totals. Times are offsets
// handed in by the test, so nothing waits and the edges of the time-out are exact.
const char* Name(CycleStatus s) {
    switch (s) {
        case CycleStatus::started:
            return "started";
        case CycleStatus::phase:
            return "phase";
        case CycleStatus::busy:
            return "busy";
        case CycleStatus::done:
            return "done";
        case CycleStatus::failed:
            return "failed";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new enumerator has no case.
    return "?";
}

TEST(CycleStatusReading, EveryResultCodeHasItsMeaning) {
    // Only resOk, the erase, program and verify phases, and progBusy with "Busy" let a cycle go
    // on, and progDone alone ends it well. Codes that have no place in a running cycle, such as
    // progIdle, read as failed. The last two rows, -1 and TAVOX_RESULT_COUNT, show the same for
    // values outside the codes.
    struct Case {
        std::int32_t code;
        const char* text;
        CycleStatus status;
    };
    using S = CycleStatus;
    // Every code of the interface, with a text the library gives with it.
    const Case cases[] = {
        {resNone, "", S::failed},
        {resOk, "programming", S::started},
        {progDone, "operation successful", S::done},
        {noProg, "Tavo not found", S::failed},
        {progFound, "", S::failed},
        {progBusy, "Busy", S::busy},
        {progBusy, "USB not connected!!", S::failed},
        {progDefect, "", S::failed},
        {progIdle, "", S::failed},
        {progComErr, "", S::failed},
        {progTimeOutErr, "communication error", S::failed},
        {progTimeOutErr, "progTimeOutError", S::failed},
        {PwrDownErr, "Device Power down", S::failed},
        {PwrSupplyErr, "", S::failed},
        {SignatureErr, "Wrong signature", S::failed},
        {invPassword, "", S::failed},
        {limitExc, "Device limit exceeded", S::failed},
        {eraChip, "erase Chip", S::phase},
        {eraFlash, "", S::phase},
        {eraEEp, "", S::phase},
        {eraUsrRow, "", S::phase},
        {ProtectedErr, "Device protected", S::failed},
        {NotEmptyErr, "Device not empty", S::failed},
        {prgFlash, "prog Flash", S::phase},
        {prgEEp, "prog EEprom", S::phase},
        {prgUsrRow, "prog UsrRow", S::phase},
        {verifyFlash, "verify Flash", S::phase},
        {verifyEEp, "verify EEprom", S::phase},
        {verifyUsrRow, "verify UsrRow", S::phase},
        {VerifyErr, "Verify error", S::failed},
        {dwnLoading, "", S::failed},
        {ParmErr, "parameter error", S::failed},
        {dwnLoadErrF, "", S::failed},
        {dwnLoadErrE, "", S::failed},
        {dwnLoadErrU, "", S::failed},
        {invFile, "", S::failed},
        {invFName, "", S::failed},
        {FileExist, "", S::failed},
        {FileNotFound, "", S::failed},
        {FileErr, "File Error", S::failed},
        {FileDwnErr, "", S::failed},
        {MMCok, "", S::failed},
        {MMCprotected, "", S::failed},
        {MMCnoMedia, "", S::failed},
        {MMCmissing, "", S::failed},
        {MMCinitFailed, "", S::failed},
        {MMCresetFailed, "", S::failed},
        {MMCcheckFailed, "", S::failed},
        {MMCnoProg, "", S::failed},
        {MMCprogBusy, "Tavo busy", S::failed},
        {-1, "", S::failed},
        {TAVOX_RESULT_COUNT, "", S::failed},
    };
    for (const Case& c : cases) {
        const CycleStatus got = ReadCycleStatus(c.code, c.text);
        // Compares names rather than enumerators so that a failure prints readable words.
        EXPECT_STREQ(Name(got), Name(c.status)) << TPrgResultName(c.code) << " \"" << c.text << '"';
        // Derived from the expected status, so CycleGoesOn is checked for each row without a
        // column of its own.
        EXPECT_EQ(CycleGoesOn(got),
                  c.status == S::started || c.status == S::phase || c.status == S::busy)
            << TPrgResultName(c.code);
    }
}

// One answer and the step it should lead to. The flags are set by position and default to false: a
// row with three values goes on without a new phase and with a pause before the next question, and
// a single true after them means the cycle ended.
struct Answer {
    std::int32_t code;
    const char* text;
    int atMs;  // since the start
    // What the answer makes of the cycle.
    bool ended = false;
    // True when the phase differs from the last one seen. The answer that ends a cycle does not
    // set it, even though its text joins the list of phases.
    bool newPhase = false;
    bool askAtOnce = false;
};

// The phases hold each text once per change, closed by the text of the ending answer. A cycle that
// ends by time-out adds no text there; its reason appears only in endText.
struct Cycle {
    const char* what;
    std::vector<Answer> answers;
    std::vector<std::string> phases;
    std::int32_t endCode;
    std::string endText;
    // Needed beside endCode because progTimeOutErr is also the code of a communication error,
    // which is an answer from the library and not a time-out of the cycle.
    bool timedOut = false;
};

// Has no state of its own; it only carries the Cycle parameter. Its instances run under the prefix
// Answers, apart from the plain test of the same name at the end.
class FollowingACycle : public testing::TestWithParam<Cycle> {};

TEST_P(FollowingACycle, EachAnswerGoesOnOrEndsTheCycle) {
    const Cycle& c = GetParam();
    // Any fixed point will do, since only the distance of each answer from the start matters.
    const CycleFollowing::TimePoint start{};
    CycleFollowing following(start, 1s);
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        const Answer& a = c.answers[i];
        SCOPED_TRACE(testing::Message() << "answer " << i << ": " << TPrgResultName(a.code) << " \""
                                        << a.text << "\" at " << a.atMs << " ms");
        const FollowStep step =
            following.Take(a.code, a.text, start + std::chrono::milliseconds(a.atMs));
        EXPECT_EQ(step.ended, a.ended);
        EXPECT_EQ(step.newPhase, a.newPhase);
        EXPECT_EQ(step.askAtOnce, a.askAtOnce);
    }
    EXPECT_EQ(following.Phases(), c.phases);
    EXPECT_EQ(following.End().code, c.endCode);
    EXPECT_EQ(following.End().text, c.endText);
    EXPECT_EQ(following.TimedOut(), c.timedOut);
}

// The limit of 1 s is inclusive: "Busy" at 999 ms goes on, at 1000 ms it ends the cycle, and so
// does a phase. A final answer still counts after the limit, as progDone at 5000 ms shows. "Busy"
// also leaves the last phase in place, so "prog Flash" at 150 ms, after two busy answers, is not
// new.
INSTANTIATE_TEST_SUITE_P(
    Answers, FollowingACycle,
    testing::Values(
        Cycle{"phases to the end",
              {{resOk, "programming", 0},
               {eraChip, "erase Chip", 50, false, true, true},
               {eraChip, "erase Chip", 50},
               {prgFlash, "prog Flash", 100, false, true, true},
               {progDone, "operation successful", 100, true}},
              {"erase Chip", "prog Flash", "operation successful"},
              progDone,
              "operation successful"},
        // Another call held the channel: the cycle is not over, and "Busy" is no phase.
        Cycle{"busy is asked again",
              {{prgFlash, "prog Flash", 0, false, true, true},
               {progBusy, "Busy", 50},
               {progBusy, "Busy", 100},
               {prgFlash, "prog Flash", 150},
               {progDone, "operation successful", 200, true}},
              {"prog Flash", "operation successful"},
              progDone,
              "operation successful"},
        Cycle{"busy until the time-out",
              {{progBusy, "Busy", 0}, {progBusy, "Busy", 999}, {progBusy, "Busy", 1000, true}},
              {},
              progTimeOutErr,
              "no end of the cycle within 1 s",
              true},
        Cycle{"no channel list any more",
              {{prgEEp, "prog EEprom", 0, false, true, true},
               {progBusy, "USB not connected!!", 50, true}},
              {"prog EEprom", "USB not connected!!"},
              progBusy,
              "USB not connected!!"},
        Cycle{"an error from the chip",
              {{verifyFlash, "verify Flash", 0, false, true, true},
               {VerifyErr, "Verify error", 0, true}},
              {"verify Flash", "Verify error"},
              VerifyErr,
              "Verify error"},
        Cycle{"the programmer gone",
              {{prgFlash, "prog Flash", 0, false, true, true},
               {progTimeOutErr, "communication error", 100, true}},
              {"prog Flash", "communication error"},
              progTimeOutErr,
              "communication error"},
        // The end takes precedence over the time-out: the answer came.
        Cycle{"the end on the time-out's edge",
              {{prgFlash, "prog Flash", 0, false, true, true},
               {progDone, "operation successful", 5000, true}},
              {"prog Flash", "operation successful"},
              progDone,
              "operation successful"},
        Cycle{
            "a phase past the time-out",
            {{prgFlash, "prog Flash", 0, false, true, true}, {prgFlash, "prog Flash", 1000, true}},
            {"prog Flash"},
            progTimeOutErr,
            "no end of the cycle within 1 s",
            true}),
    [](const auto& test) {
        // Test names may hold only letters, digits and underscores, so "busy is asked again"
        // becomes "busy_is_asked_again". Two descriptions must not become equal this way, as the
        // names have to be unique.
        std::string name = test.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// A new phase normally means asking again at once, so a programmer that reports a change every
// time would be polled without rest. All answers carry the start time, which keeps the time-out
// out of the test.
TEST(FollowingACycle, AProgrammerThatSendsOnlyChangesStillGetsAPauseEvery64Answers) {
    const CycleFollowing::TimePoint start{};
    CycleFollowing following(start, 1s);
    std::vector<int> pauses;
    for (int i = 0; i < 130; ++i) {
        // Alternating the two phases makes each of the 130 answers a change, including the ones
        // that bring a pause.
        const bool flash = i % 2 == 0;
        const FollowStep step =
            following.Take(flash ? prgFlash : prgEEp, flash ? "prog Flash" : "prog EEprom", start);
        ASSERT_FALSE(step.ended);
        EXPECT_TRUE(step.newPhase);
        if (!step.askAtOnce)
            pauses.push_back(i);
    }
    // Indexes start at 0, so 63 and 127 are the 64th and 128th answers. The second value shows
    // that the count begins again after a pause.
    EXPECT_EQ(pauses, (std::vector<int>{63, 127}));
}

}  // namespace
}  // namespace tavox::line
