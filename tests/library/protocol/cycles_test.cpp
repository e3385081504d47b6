// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Cycle starts, the status poll, the erase operations and the blank check, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "op_script.h"

namespace tavox::test {
namespace {

using ExportedCall = void (*)(std::int32_t, std::int32_t*, char*);

constexpr std::int32_t kCallerValue = -7;  // what the caller's result held before the call

struct StartCase {
    const char* name;
    ExportedCall call;
    // The number of packets also tells when the programmer answers: Run plans the answer for the
    // last one, write 2 for the programming starts and write 3 for the verify starts.
    std::vector<Bytes> packets;  // what the library writes
    const char* acceptedText;
    // The cycle kind an accepted start leaves behind. The status poll needs it to tell a
    // programming phase from a verify phase.
    std::uint8_t kind;
    // Whether NotEmptyErr still counts as a good start. If so, the caller sees resOk and the
    // accepted text instead of the error.
    bool acceptsNotEmpty;
};

// ProgFlash is the one programming start that refuses a device that isn't empty. ProgFuses and
// ProgLockBits are accepted with kind 0, so no cycle is running after them.
const std::vector<StartCase>& Starts() {
    static const std::vector<StartCase> starts = {
        {"ProgDevice", ProgDevice, {{2, 'Q'}, {'P'}}, "programming", 1, true},
        {"ProgFlash", ProgFlash, {{2, 'Q'}, {'f'}}, "prog Flash", 1, false},
        {"ProgEEprom", ProgEEprom, {{2, 'Q'}, {'e'}}, "prog EEprom", 1, true},
        {"ProgUsrRow", ProgUsrRow, {{2, 'Q'}, {'U'}}, "prog UsrRow", 1, true},
        {"ProgFuses", ProgFuses, {{2, 'Q'}, {'F'}}, "fuses programmed", 0, true},
        {"ProgLockBits", ProgLockBits, {{2, 'Q'}, {'L'}}, "locks programmed", 0, true},
        {"VerifyDevice", VerifyDevice, {{2, 'Q'}, {'V'}, {0}}, "verifying", 2, false},
        {"VerifyFlashOnly", VerifyFlashOnly, {{2, 'Q'}, {'v'}, {0}}, "verifying", 2, false},
        {"VerifyEEpromOnly", VerifyEEpromOnly, {{2, 'Q'}, {'d'}, {0}}, "verifying", 2, false},
    };
    return starts;
}

struct StartAnswer {
    const char* what;
    std::vector<Bytes> answers;
    // False when the library has no meaning for the byte. The code of such a row is not used,
    // because the caller's value or the preset of ProgDevice takes its place.
    bool decoded;
    std::int32_t code;
    const char* text;
};

class CycleStartTest : public OneProgrammer {
  protected:
    // Runs one start with the programmer answering its last packet as given.
    std::int32_t Run(const StartCase& start, const std::vector<Bytes>& answers, std::int32_t before,
                     std::string& text) {
        // The log has to be empty here, because the tests compare all logged payloads with the
        // packets of this one start.
        Device().ClearLog();
        Play(Device(), {{start.packets.size(), answers}});
        // The value is handed in on purpose: an undecoded answer leaves it standing, so it can
        // decide the outcome.
        std::int32_t result = before;
        TextBuffer buffer;
        start.call(0, &result, buffer);
        text = buffer.str();
        return result;
    }
};

// Nine starts against eleven answers make 99 rounds. The expected outcome is worked out from the
// two tables, so a new start or answer needs only a row.
TEST_F(CycleStartTest, EveryStartAnswerAgainstEveryStart) {
    // The last row shows that just the first byte of a packet is looked at: the two ACKs behind
    // 0x40 don't make the start succeed.
    const StartAnswer answers[] = {
        {"ACK", {{ACK}}, true, resOk, "OK"},
        {"NAK", {{NAK}}, true, FileErr, "File Error"},
        {"no answer", {}, true, FileErr, "File Error"},
        {"power down", {{1}}, true, PwrDownErr, "device power down"},
        {"signature", {{3}}, true, SignatureErr, "wrong device ID"},
        {"protected", {{4}}, true, ProtectedErr, "device protected"},
        {"not empty", {{5}}, true, NotEmptyErr, "device not empty"},
        {"communication", {{8}}, true, progTimeOutErr, "communication error"},
        {"undecoded 7", {{7}}, false, 0, ""},
        {"undecoded 2", {{2}}, false, 0, ""},
        {"undecoded first of a long packet", {{0x40, ACK, ACK}}, false, 0, ""},
    };
    for (const StartCase& start : Starts()) {
        for (const StartAnswer& a : answers) {
            SCOPED_TRACE(std::string(start.name) + " / " + a.what);
            // A kind other than 0 is set beforehand. Otherwise the check that a refused start
            // clears it would pass without the library doing anything.
            Ch().CycleKind = 2;
            Ch().StatusCode = progFound;
            const Millis t0 = Now();
            std::string text;
            const std::int32_t result = Run(start, a.answers, kCallerValue, text);

            EXPECT_EQ(Device().Payloads(), start.packets);
            // The programmer's first answer may take up to 3 s; the time-out comes back after.
            EXPECT_EQ((Now() - t0).count(), a.answers.empty() ? 3000 : 0);
            EXPECT_EQ(Ch().ReplyTimeout, Millis{2000});

            // Only ProgDevice counts an undecoded answer as accepted: its preset result stands.
            const std::int32_t decoded =
                a.decoded ? a.code : (start.call == ProgDevice ? resOk : kCallerValue);
            // For example, answer 5 gives NotEmptyErr: ProgEEprom turns it into resOk with \"prog
            // EEprom\", while ProgFlash reports NotEmptyErr with \"device not empty\".
            const bool accepted =
                decoded == resOk || (start.acceptsNotEmpty && decoded == NotEmptyErr);
            if (accepted) {
                EXPECT_EQ(result, resOk);
                EXPECT_EQ(text, start.acceptedText);
                EXPECT_EQ(Ch().StatusCode, resOk);
                EXPECT_EQ(Ch().CycleKind, start.kind);
            } else {
                EXPECT_EQ(result, decoded);
                EXPECT_EQ(text, a.text);
                // The status is one byte wide, so the result is cut to its low byte. An undecoded
                // answer with the caller's -7 leaves 249.
                EXPECT_EQ(Ch().StatusCode, static_cast<std::uint8_t>(decoded & 0xFF));
                EXPECT_EQ(Ch().CycleKind, 0);
            }
        }
    }
}

TEST_F(CycleStartTest, AnUndecodedAnswerLeavesTheCallersValueToDecide) {
    // The caller's own value goes through the acceptance rule of each start.
    for (const StartCase& start : Starts()) {
        for (const std::int32_t before : {resOk, NotEmptyErr, FileErr}) {
            SCOPED_TRACE(std::string(start.name) + " with " + std::to_string(before));
            std::string text;
            const std::int32_t result = Run(start, {{7}}, before, text);
            // ProgDevice replaces the caller's value before it reads the answer, so even FileErr
            // handed in ends as resOk. The other starts judge what they were given: NotEmptyErr
            // passes for ProgEEprom but not for ProgFlash or the verify starts.
            const std::int32_t seen = start.call == ProgDevice ? resOk : before;
            const bool accepted = seen == resOk || (start.acceptsNotEmpty && seen == NotEmptyErr);
            EXPECT_EQ(result, accepted ? resOk : before);
            // No answer was decoded, so there is no error text to show. A refused start leaves the
            // text empty although the result may hold an error code.
            EXPECT_EQ(text, accepted ? start.acceptedText : "");
            EXPECT_EQ(Ch().StatusCode, accepted ? resOk : before);
        }
    }
}

// Two delays on either side of the 3000 ms limit. The longer wait belongs to the start answer
// alone, so the usual 2000 ms must be back after both.
TEST_F(CycleStartTest, AStartAnswerMayComeUpToThreeSecondsLate) {
    for (const auto& [delay, expected] :
         std::vector<std::pair<int, std::int32_t>>{{2900, resOk}, {3100, FileErr}}) {
        Ch().FlushQueue();
        Play(Device(), {{2, {{ACK}}, Millis{delay}}});
        std::int32_t result = kCallerValue;
        TextBuffer text;
        ProgFlash(0, &result, text);
        EXPECT_EQ(result, expected) << delay;
        EXPECT_EQ(Ch().ReplyTimeout, Millis{2000});
        Settle();
    }
}

// A good-looking ACK is queued and the programmer then stays silent. Without the flush before the
// start, the old byte would be read as the answer and the start reported as accepted.
TEST_F(CycleStartTest, StaleBytesInTheQueueAreNotTakenForTheStartAnswer) {
    Device().Send(Packet({ACK}));
    Settle();
    Play(Device(), {});
    std::int32_t result = kCallerValue;
    TextBuffer text;
    ProgEEprom(0, &result, text);
    EXPECT_EQ(result, FileErr);
    EXPECT_EQ(text.str(), "File Error");
}

TEST_F(CycleStartTest, AMissingProgrammerIsRefusedWithoutAPacket) {
    for (const std::uint8_t status : {std::uint8_t{0}, std::uint8_t{noProg}}) {
        for (const StartCase& start : Starts()) {
            Ch().StatusCode = status;
            std::int32_t result = kCallerValue;
            TextBuffer text;
            start.call(0, &result, text);
            EXPECT_EQ(result, noProg) << start.name;
            EXPECT_EQ(text.str(), "Tavo not found") << start.name;
            // The refusal doesn't touch the status: 0 stays 0 and is not turned into noProg.
            EXPECT_EQ(Ch().StatusCode, status) << start.name;
        }
    }
    EXPECT_TRUE(Device().Written().empty());
}

// ---------------------------------------------------------------- status poll

class StatusPollTest : public OneProgrammer {
  protected:
    // Sends each byte as a packet of its own, without the library having written anything, the way
    // status bytes come during a cycle.
    void Queue(std::uint8_t b, int times = 1) {
        for (int i = 0; i < times; ++i)
            Device().Send(Packet({b}));
        Settle();
    }
    std::int32_t Poll(std::string* text = nullptr) {
        std::int32_t result = kCallerValue;
        TextBuffer buffer;
        GetProgStatus(0, &result, buffer);
        if (text != nullptr)
            *text = buffer.str();
        return result;
    }
    // Lets the library set the cycle kind itself instead of writing it into the channel.
    // VerifyDevice writes three packets and the other starts used here two, so the answer is
    // planned to match. A failed ASSERT leaves only this helper, and the calling test goes on.
    void Start(ExportedCall call) {
        Play(Device(), {{call == VerifyDevice ? 3u : 2u, {{ACK}}}});
        std::int32_t result = kCallerValue;
        TextBuffer text;
        call(0, &result, text);
        ASSERT_EQ(result, resOk);
    }
};

// Bytes equal to the last one seen are skipped, so one poll works through a backlog: forty times
// 'F' are read and dropped, and the 'E' behind them is reported.
TEST_F(StatusPollTest, ARunOfRepeatsIsConsumedUpToTheNextPhase) {
    Ch().CycleKind = kProgramming;
    Ch().LastStatusByte = 'F';
    Queue('F', 40);
    Queue('E');
    std::string text;
    const Millis t0 = Now();
    EXPECT_EQ(Poll(&text), prgEEp);
    EXPECT_EQ(text, "prog EEprom");
    EXPECT_EQ(Queued(), 0u);
    EXPECT_EQ(Ch().LastStatusByte, 'E');
    EXPECT_EQ(Now(), t0) << "queued bytes are read without waiting";
}

// The first 'F' differs from the last byte 'c', so it is news and the reading stops there. Of the
// 41 bytes queued 40 remain for later polls, the 'E' among them.
TEST_F(StatusPollTest, ANewPhaseIsTakenAtOnceAndTheRestStaysQueued) {
    Ch().CycleKind = kProgramming;
    Ch().LastStatusByte = 'c';
    Queue('F', 40);
    Queue('E');
    std::string text;
    EXPECT_EQ(Poll(&text), prgFlash);
    EXPECT_EQ(text, "prog Flash");
    EXPECT_EQ(Queued(), 40u);
    EXPECT_EQ(Ch().LastStatusByte, 'F');
}

// The limit keeps a programmer that repeats itself from holding the poll. One first read and a
// hundred repeats take 101 of the 150 bytes, 49 stay, and the phase is still reported.
TEST_F(StatusPollTest, RepeatSkippingStopsAfterAHundredReads) {
    Ch().CycleKind = kVerifying;
    Ch().LastStatusByte = 'F';
    Queue('F', 150);
    EXPECT_EQ(Poll(), verifyFlash);
    EXPECT_EQ(Queued(), 150u - 101u);
}

// Without a new byte the poll returns the stored status and text. The start has set the status to
// resOk but not the text, so the message of an earlier cycle can appear beside it.
TEST_F(StatusPollTest, AnEmptyQueueAfterAStartShowsResOkAndTheOldText) {
    Ch().StatusText = "operation successful";
    Start(ProgDevice);
    const Millis t0 = Now();
    std::string text;
    EXPECT_EQ(Poll(&text), resOk);
    // A caller can't tell from this text that the new cycle has ended. The end shows in the code,
    // progDone, not in resOk.
    EXPECT_EQ(text, "operation successful");
    EXPECT_EQ((Now() - t0).count(), 50) << "a poll waits 50 ms for a byte";
    EXPECT_EQ(Ch().ReplyTimeout, Millis{2000});
}

TEST_F(StatusPollTest, AByteArrivingWithinFiftyMillisecondsIsRead) {
    // The byte due at 40 ms falls inside the wait and is decoded. The one due at 60 ms is missed,
    // so the stored resOk comes back.
    for (const auto& [delay, expected] :
         std::vector<std::pair<int, std::int32_t>>{{40, eraChip}, {60, resOk}}) {
        Ch().StatusCode = resOk;
        // The last byte is cleared so that 'c' counts as new in either round.
        Ch().LastStatusByte = 0;
        Ch().FlushQueue();
        clock_->Schedule(Millis{delay}, [this] { Device().Send(Packet({'c'})); });
        EXPECT_EQ(Poll(), expected) << delay;
        Settle();
        // The late byte is still 10 ms away when its poll ends. The clock has to pass that point
        // so that the scheduled send happens inside this test.
        clock_->SleepFor(Millis{100});
    }
}

struct StatusRow {
    std::uint8_t byte;
    std::int32_t progCode;  // with CycleKind 1
    const char* progText;
    std::int32_t otherCode;  // with CycleKind 0 or 2
    const char* otherText;
    // True when the byte sets the cycle kind back to kNoCycle. Phase bytes don't, and neither does
    // the time-out byte 8.
    bool endsCycle;
};

// Sixteen bytes under three kinds make 48 rounds. The kind changes the meaning of the phase
// letters only: 'F' is prgFlash while programming and verifyFlash otherwise, also when no cycle
// runs. Codes such as 0 or 6 read the same under each kind.
TEST_F(StatusPollTest, EveryStatusByteUnderEveryCycleKind) {
    const StatusRow rows[] = {
        {0, progDone, "operation successful", progDone, "operation successful", true},
        {1, PwrDownErr, "Device Power down", PwrDownErr, "Device Power down", true},
        {3, SignatureErr, "Wrong signature", SignatureErr, "Wrong signature", true},
        {4, ProtectedErr, "Device protected", ProtectedErr, "Device protected", true},
        {5, NotEmptyErr, "Device not empty", NotEmptyErr, "Device not empty", true},
        {6, VerifyErr, "Verify error", VerifyErr, "Verify error", true},
        {8, progTimeOutErr, "progTimeOutError", progTimeOutErr, "progTimeOutError", false},
        {15, limitExc, "Device count exceeded", limitExc, "Device count exceeded", true},
        {'L', limitExc, "Device limit exceeded", limitExc, "Device limit exceeded", true},
        {'c', eraChip, "erase Chip", eraChip, "erase Chip", false},
        {'F', prgFlash, "prog Flash", verifyFlash, "verify Flash", false},
        {'f', prgFlash, "prog Flash", verifyFlash, "verify Flash", false},
        {'E', prgEEp, "prog EEprom", verifyEEp, "verify EEprom", false},
        {'e', prgEEp, "prog EEprom", verifyEEp, "verify EEprom", false},
        {'U', prgUsrRow, "prog UsrRow", verifyUsrRow, "verify UsrRow", false},
        {'u', prgUsrRow, "prog UsrRow", verifyUsrRow, "verify UsrRow", false},
    };
    for (const std::uint8_t kind : {kNoCycle, kProgramming, kVerifying}) {
        for (const StatusRow& row : rows) {
            SCOPED_TRACE("byte " + std::to_string(row.byte) + " kind " + std::to_string(kind));
            Ch().CycleKind = kind;
            // No row uses 0xAA, so the queued byte is never skipped as a repeat of the last one.
            Ch().LastStatusByte = 0xAA;
            Queue(row.byte);
            std::string text;
            const std::int32_t result = Poll(&text);
            const bool prog = kind == kProgramming;
            EXPECT_EQ(result, prog ? row.progCode : row.otherCode);
            EXPECT_EQ(text, prog ? row.progText : row.otherText);
            // The decoded code is also stored, since a later poll with an empty queue returns it
            // again.
            EXPECT_EQ(Ch().StatusCode, result);
            EXPECT_EQ(Ch().CycleKind, row.endsCycle ? std::uint8_t{kNoCycle} : kind);
            EXPECT_EQ(Ch().LastStatusByte, row.byte);
        }
    }
}

// The poll answers with the stored status and text as if nothing had come, and the cycle goes on.
// The byte is still remembered, so an 'F' after it counts as new again.
TEST_F(StatusPollTest, UndecodedBytesChangeNothingButTheLastByte) {
    for (const std::uint8_t b : {std::uint8_t{2}, std::uint8_t{7}, NAK, std::uint8_t{0x7F},
                                 std::uint8_t{'x'}, std::uint8_t{0xFF}}) {
        Ch().StatusCode = prgFlash;
        Ch().StatusText = "prog Flash";
        Ch().CycleKind = kProgramming;
        Ch().LastStatusByte = 'F';
        Queue(b);
        std::string text;
        EXPECT_EQ(Poll(&text), prgFlash) << int(b);
        EXPECT_EQ(text, "prog Flash") << int(b);
        EXPECT_EQ(Ch().CycleKind, kProgramming) << int(b);
        EXPECT_EQ(Ch().LastStatusByte, b) << int(b);
    }
}

// The verify error is new against the last 'F' and is decoded at once. Then up to twenty queued
// bytes are thrown away: of 25 five stay, of three none.
TEST_F(StatusPollTest, AVerifyErrorDropsAtMostTwentyStaleBytes) {
    for (const auto& [stale, left] : std::vector<std::pair<int, std::size_t>>{{25, 5}, {3, 0}}) {
        Ch().FlushQueue();
        // The verify error of the round before has ended the cycle, so the kind and the last byte
        // must be set again for each round.
        Ch().CycleKind = kVerifying;
        Ch().LastStatusByte = 'F';
        Queue(6);
        Queue('F', stale);
        const Millis t0 = Now();
        std::string text;
        EXPECT_EQ(Poll(&text), VerifyErr);
        EXPECT_EQ(text, "Verify error");
        EXPECT_EQ(Queued(), left) << stale;
        EXPECT_EQ(Ch().CycleKind, kNoCycle);
        EXPECT_EQ(Now(), t0) << "only queued bytes are dropped";
    }
}

// The same 'F' is polled after three different starts. ProgFuses leaves kind 0, and since only
// kProgramming selects the programming texts, the byte reads as a verify phase there.
TEST_F(StatusPollTest, APhaseByteReadsByTheCycleThatWasStarted) {
    const std::pair<ExportedCall, std::pair<std::int32_t, const char*>> cases[] = {
        {ProgDevice, {prgFlash, "prog Flash"}},
        {VerifyDevice, {verifyFlash, "verify Flash"}},
        {ProgFuses, {verifyFlash, "verify Flash"}},
    };
    for (const auto& [start, expected] : cases) {
        Start(start);
        Queue('F');
        std::string text;
        EXPECT_EQ(Poll(&text), expected.first);
        EXPECT_EQ(text, expected.second);
    }
}

// If the time-out byte ended the cycle, the 'E' after it would be read as verifyEEp. It must still
// be prgEEp.
TEST_F(StatusPollTest, ATimeOutByteKeepsTheCycleKind) {
    Start(ProgDevice);
    Queue(8);
    std::string text;
    EXPECT_EQ(Poll(&text), progTimeOutErr);
    EXPECT_EQ(text, "progTimeOutError");
    Queue('E');
    EXPECT_EQ(Poll(&text), prgEEp);
    EXPECT_EQ(text, "prog EEprom");
}

// ---------------------------------------------------------------- erase

struct EraseKind {
    const char* name;
    ExportedCall call;
    // The second packet of the command and the sole difference between the three erases on the
    // wire.
    std::uint8_t sub;
};

struct EraseAnswers {
    std::vector<Bytes> answers;
    std::int32_t code;
    const char* text;
    // Counts whole reply time-outs: 0 when each answer needed was there, 2000 when the last one
    // waited for never came.
    std::int64_t ms;  // how long the call takes
};

class EraseTest : public OneProgrammer {
  protected:
    const EraseKind kinds_[3] = {
        {"EraseDevice", EraseDevice, 'E'},
        {"EraseDeviceX", EraseDeviceX, 'G'},
        {"EraseDeviceUsr", EraseDeviceUsr, 'R'},
    };
};

// The answers are a chain, and the first bad link names the error. Without an ACK first it is a
// file error, without a second ACK power down, and any end byte but 0 is a failed erase. A missing
// answer gives the same error as a wrong one, 2000 ms later.
TEST_F(EraseTest, EveryAnswerPathOfEveryErase) {
    const EraseAnswers cases[] = {
        {{{ACK}, {ACK}, {0}}, resOk, "chip erased", 0},
        {{{ACK}, {ACK}, {5}}, NotEmptyErr, "erased failed", 0},
        {{{ACK}, {ACK}, {NAK}}, NotEmptyErr, "erased failed", 0},
        {{{ACK}, {ACK}}, NotEmptyErr, "erased failed", 2000},
        {{{ACK}, {1}}, PwrDownErr, "power down", 0},
        {{{ACK}, {NAK}}, PwrDownErr, "power down", 0},
        {{{ACK}}, PwrDownErr, "power down", 2000},
        {{{NAK}}, invFile, "file error", 0},
        {{{0}}, invFile, "file error", 0},
        {{}, invFile, "file error", 2000},
    };
    for (const EraseKind& kind : kinds_) {
        for (const EraseAnswers& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + " -> " + c.text);
            Ch().StatusCode = progFound;
            // The erase doesn't clear the queue itself, so a byte left from the round before would
            // be taken for the first answer.
            Ch().FlushQueue();
            Device().ClearLog();
            Play(Device(), {{2, c.answers}});
            const Millis t0 = Now();
            std::int32_t result = kCallerValue;
            TextBuffer text;
            kind.call(0, &result, text);
            EXPECT_EQ(result, c.code);
            EXPECT_EQ(text.str(), c.text);
            EXPECT_EQ((Now() - t0).count(), c.ms);
            // The status says nothing about how the erase ended: it is resOk in the failing rows
            // too, and only the result and the text tell them apart.
            EXPECT_EQ(Ch().StatusCode, resOk) << "set before the erase is sent";
            EXPECT_EQ(Device().Payloads(), (std::vector<Bytes>{{2, 'Q'}, {kind.sub}}));
            Settle();
        }
    }
}

TEST_F(EraseTest, TheEraseDoesNotFlushTheQueue) {
    // A byte already queued counts as the first answer.
    Device().Send(Packet({ACK}));
    Settle();
    // The library reads the queued ACK, then the planned ACK and 0, and succeeds. Had the queue
    // been flushed, the 0 would be the second answer and the call would end with power down.
    Play(Device(), {{2, {{ACK}, {0}}}});
    std::int32_t result = kCallerValue;
    TextBuffer text;
    EraseDevice(0, &result, text);
    EXPECT_EQ(result, resOk);
    EXPECT_EQ(text.str(), "chip erased");
}

// Both ACKs come at once, so the third read starts right away and gives up at 2000 ms, 500 before
// the end byte is due.
TEST_F(EraseTest, AnEndAnswerLaterThanTheReplyTimeOutIsAFailedErase) {
    Play(Device(), {{2, {{ACK}, {ACK}}}});
    clock_->Schedule(Millis{2500}, [this] { Device().Send(Packet({0})); });
    std::int32_t result = kCallerValue;
    TextBuffer text;
    EraseDeviceX(0, &result, text);
    EXPECT_EQ(result, NotEmptyErr);
    EXPECT_EQ(text.str(), "erased failed");
}

TEST_F(EraseTest, AMissingProgrammerIsRefusedAndKeepsItsStatus) {
    for (const EraseKind& kind : kinds_) {
        Ch().StatusCode = 0;
        std::int32_t result = kCallerValue;
        TextBuffer text;
        kind.call(0, &result, text);
        EXPECT_EQ(result, noProg);
        EXPECT_EQ(text.str(), "Tavo not found");
        EXPECT_EQ(Ch().StatusCode, 0);
    }
    EXPECT_TRUE(Device().Written().empty());
}

// ---------------------------------------------------------------- blank check

struct BlankCheckCase {
    std::vector<Bytes> answers;
    std::int32_t code;  // kCallerValue: left unchanged
    const char* text;
};

class BlankCheckTest : public OneProgrammer {};

// The first answer separates a file error, on NAK or silence, from power down, on any other byte
// but ACK. After an ACK the second answer decides, and only 0, 1, 3, 4 and 5 have a meaning.
TEST_F(BlankCheckTest, EveryAnswerPath) {
    const BlankCheckCase cases[] = {
        {{}, FileErr, "File error"},
        {{{NAK}}, FileErr, "File error"},
        {{{1}}, PwrDownErr, "power down"},
        {{{0}}, PwrDownErr, "power down"},
        {{{ACK}, {0}}, resOk, "empty"},
        {{{ACK}, {1}}, PwrDownErr, "power down"},
        {{{ACK}, {3}}, SignatureErr, "wrong ID"},
        {{{ACK}, {4}}, ProtectedErr, "protected"},
        {{{ACK}, {5}}, NotEmptyErr, "not empty"},
        {{{ACK}, {2}}, kCallerValue, ""},
        {{{ACK}, {6}}, kCallerValue, ""},
        {{{ACK}, {NAK}}, kCallerValue, ""},
        {{{ACK}}, kCallerValue, ""},
    };
    for (const BlankCheckCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.answers.size()) + " answers, " + c.text);
        Device().ClearLog();
        Ch().StatusCode = progFound;
        Play(Device(), {{2, c.answers}});
        std::int32_t result = kCallerValue;
        TextBuffer text;
        CheckDevice(0, &result, text);
        EXPECT_EQ(result, c.code);
        EXPECT_EQ(text.str(), c.text);
        // The check reports through the result and the text alone and leaves the channel status as
        // it was, whatever the answer.
        EXPECT_EQ(Ch().StatusCode, progFound);
        EXPECT_EQ(Device().Payloads(), (std::vector<Bytes>{{2, 'Q'}, {'c'}}));
    }
}

// The opposite of the erase: the old NAK would give a file error if it were read, but it is
// dropped and the fresh answers count.
TEST_F(BlankCheckTest, StaleBytesAreFlushedFirst) {
    Device().Send(Packet({NAK}));
    Settle();
    Play(Device(), {{2, {{ACK}, {0}}}});
    std::int32_t result = kCallerValue;
    TextBuffer text;
    CheckDevice(0, &result, text);
    EXPECT_EQ(text.str(), "empty");
}

// ---------------------------------------------------------------- hostile programmer

TEST_F(CycleStartTest, AnswersOfAnyLengthKeepEveryCallInItsBounds) {
    struct Op {
        const char* name;
        ExportedCall call;
        // A start waits for one answer of up to 3000 ms, an erase for three answers and the blank
        // check for two. The poll may take 1 + 100 reads over repeats and drop 20 more bytes after
        // a verify error, 121 reads of 50 ms or 6050 ms.
        std::int64_t boundMs;  // the reads the operation may wait for, at their time-outs
    };
    const Op ops[] = {
        {"ProgDevice", ProgDevice, 3000},       {"ProgFlash", ProgFlash, 3000},
        {"VerifyDevice", VerifyDevice, 3000},   {"EraseDevice", EraseDevice, 3 * 2000},
        {"CheckDevice", CheckDevice, 2 * 2000}, {"GetProgStatus", GetProgStatus, 121 * 50},
    };
    for (const std::size_t length : kHostileLengths) {
        for (const std::uint8_t fill : kHostileFills) {
            for (const Op& op : ops) {
                SCOPED_TRACE(std::string(op.name) + " length " + std::to_string(length) + " fill " +
                             std::to_string(fill));
                AnswerEveryWrite(Device(), length, fill);
                // Status bytes for the poll, unasked, of the same shape.
                for (int i = 0; i < 130; ++i)
                    Device().Send(Packet(Bytes(length, fill)));
                Settle();
                // The operation before may have left an error in the status, so it is set back to
                // let each call start from a found programmer.
                Ch().StatusCode = progFound;
                const Millis t0 = Now();
                std::int32_t result = kCallerValue;
                TextBuffer text;
                op.call(0, &result, text);
                EXPECT_LE((Now() - t0).count(), op.boundMs);
                // Strictly less, because the closing zero must fit within the maximum as well.
                EXPECT_LT(std::strlen(text), std::size_t{TAVOX_TEXT_MAX});
                EXPECT_EQ(Ch().ReplyTimeout, Millis{2000});
                // More packets were queued than the poll can read, and the erase would take
                // leftovers for its own answers, so the queue is emptied before the next
                // operation.
                Ch().FlushQueue();
            }
        }
    }
}

}  // namespace
}  // namespace tavox::test
