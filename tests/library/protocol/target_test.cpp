// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Fuse bytes, the target voltage and the target release, byte for byte.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "op_script.h"

namespace tavox::test {
namespace {

// Drives the fuse, voltage and release calls against a scripted programmer and checks the result
// code, text, output value, channel status and the bytes sent. Most tests call Fresh for a known
// channel state, then Play to script the answers, then the library function. Play's number says
// after how many writes the answers start: 3 for GetFuses, 1 for the other two. Durations are
// differences of Now() around the call. The last test replaces the script with a device that
// answers writes with filler, and checks time limits and value ranges instead of exact results.
constexpr std::int32_t kCallerValue = -7;
// What GetFuses stores when it has no fuse byte. A real fuse byte can also be 0xFF, so the result
// code is what tells the two apart.
constexpr std::int32_t kNoFuse = 255;

class TargetTest : public OneProgrammer {
  protected:
    // Settle has to come before FlushQueue: an answer still on its way from the previous case
    // would otherwise land in the emptied queue and be read as this case's answer. Clearing the
    // log makes Payloads show this case's writes alone.
    void Fresh() {
        Settle();
        Ch().FlushQueue();
        Ch().StatusCode = progFound;
        Device().ClearLog();
    }
};

// ---------------------------------------------------------------- GetFuses

struct FuseCase {
    const char* what;
    // One inner list is one answer, in the order the call reads them. A list that ends early makes
    // the next read run out of time.
    std::vector<Bytes> answers;  // all sent after the selector
    std::int32_t code;
    const char* text;
    std::int32_t value;
};

TEST_F(TargetTest, FuseAnswerPaths) {
    // CR as the first answer means accepted. After that, NAK in second place turns the third
    // answer into a condition (4 protected, 1 power down, 3 signature), while other second answers
    // such as ACK, 0x00 or 0x30 are followed by the fuse byte. So {CR}, {0x30}, {NAK} is a success
    // with the value 0x15. If the first answer is not CR, the next one is already the condition,
    // and there 4 ends as FileNotFound.
    const FuseCase cases[] = {
        {"fuse byte", {{CR}, {ACK}, {0xE2}}, resOk, "E2", 0xE2},
        {"small fuse byte", {{CR}, {0x00}, {0x0F}}, resOk, "0F", 0x0F},
        {"fuse byte NAK value", {{CR}, {0x30}, {NAK}}, resOk, "15", NAK},
        {"protected", {{CR}, {NAK}, {4}}, ProtectedErr, "device protected", kNoFuse},
        {"power down", {{CR}, {NAK}, {1}}, PwrDownErr, "device power down", kNoFuse},
        {"signature", {{CR}, {NAK}, {3}}, SignatureErr, "wrong device ID", kNoFuse},
        {"other condition", {{CR}, {NAK}, {5}}, progTimeOutErr, "communication error", kNoFuse},
        {"no condition", {{CR}, {NAK}}, progTimeOutErr, "communication error", kNoFuse},
        {"no second answer", {{CR}}, progTimeOutErr, "communication error", kNoFuse},
        // A fuse byte that never came is not a value.
        {"no fuse byte", {{CR}, {ACK}}, progTimeOutErr, "communication error", kNoFuse},
        {"refused, power down", {{NAK}, {1}}, PwrDownErr, "device power down", kNoFuse},
        {"refused, signature", {{ACK}, {3}}, SignatureErr, "wrong device ID", kNoFuse},
        {"refused, 4 is not protection here", {{ACK}, {4}}, FileNotFound, "File error", kNoFuse},
        {"refused, nothing more", {{0}}, FileNotFound, "File error", kNoFuse},
        {"no answer", {}, FileNotFound, "File error", kNoFuse},
    };
    for (const FuseCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Play(Device(), {{3, c.answers}});
        // Both outputs start at a number no case expects, so a path that forgets to set one of
        // them fails.
        std::int32_t value = kCallerValue;
        std::int32_t result = kCallerValue;
        TextBuffer text;
        GetFuses(0, 0x1234'5600u | 'L', &value, &result, text);
        EXPECT_EQ(result, c.code);
        EXPECT_EQ(text.str(), c.text);
        EXPECT_EQ(value, c.value);
        // The channel status survives even the failing cases. GetTargVolt and ReleaseTarget differ
        // here: they set it to resOk.
        EXPECT_EQ(Ch().StatusCode, progFound);
        EXPECT_EQ(Device().Payloads(), (std::vector<Bytes>{{2, 'Q'}, {'g'}, {'L'}}))
            << "only the low byte of the selector is sent";
    }
}

TEST_F(TargetTest, FuseAnswersAreReadAfterFiveMilliseconds) {
    Fresh();
    Play(Device(), {{3, {{CR}, {ACK}, {0x42}}}});
    const Millis t0 = Now();
    std::int32_t value = 0;
    std::int32_t result = kCallerValue;
    TextBuffer text;
    GetFuses(0, 'H', &value, &result, text);
    // The five milliseconds are the whole cost of the call when the three answers are waiting; the
    // reads add nothing.
    EXPECT_EQ((Now() - t0).count(), 5);
    EXPECT_EQ(text.str(), "42");
}

TEST_F(TargetTest, FuseReadOnAMissingProgrammerKeepsItsStatus) {
    Ch().StatusCode = noProg;
    std::int32_t value = 0;
    std::int32_t result = kCallerValue;
    TextBuffer text;
    GetFuses(0, 'L', &value, &result, text);
    EXPECT_EQ(result, noProg);
    EXPECT_EQ(text.str(), "Tavo not found");
    // The value changes from 0 to 255 although the call fails before its first write, so the
    // outputs are filled on this early exit too.
    EXPECT_EQ(value, kNoFuse);
    EXPECT_TRUE(Device().Written().empty());
}

// ---------------------------------------------------------------- GetTargVolt

TEST_F(TargetTest, VoltageWordsInTheShortestDecimalForm) {
    struct Case {
        std::vector<Bytes> answers;
        std::int32_t value;
        const char* text;
    };
    // The word comes low byte first and counts hundredths of a volt: {0x4A, 0x01} is 0x014A = 330,
    // printed as 3.3 without trailing zeros. A third byte is ignored, and half a word gives 0, not
    // 0xF4.
    const Case cases[] = {
        {{{0xF4, 0x01}}, 500, "5"},
        {{{0x4A, 0x01}}, 330, "3.3"},
        {{{0xF0, 0x01}}, 496, "4.96"},
        {{{0x00, 0x00}}, 0, "0"},
        {{{0x01, 0x00}}, 1, "0.01"},
        {{{0xFF, 0xFF}}, 65535, "655.35"},
        {{{0xF4, 0x01, 0x99}}, 500, "5"},
        // A word that does not come counts as 0; the result stays resOk.
        {{{0xF4}}, 0, "0"},
        {{}, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fresh();
        // Replaces the status set by Fresh, so the check after the call shows that even a finished
        // cycle's status becomes resOk.
        Ch().StatusCode = progDone;
        Play(Device(), {{1, c.answers}});
        std::int32_t volts = kCallerValue;
        std::int32_t result = kCallerValue;
        TextBuffer text;
        GetTargVolt(0, &volts, &result, text);
        EXPECT_EQ(result, resOk);
        EXPECT_EQ(volts, c.value);
        EXPECT_EQ(text.str(), c.text);
        EXPECT_EQ(Ch().StatusCode, resOk);
        EXPECT_EQ(Device().Payloads(), (std::vector<Bytes>{{2, 'T'}}));
    }
}

TEST_F(TargetTest, VoltageUsesTheLocalesDecimalSeparator) {
    // Copied into a string because the next setlocale call may overwrite the buffer its result
    // points to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no German locale on this machine";
    }
    Fresh();
    Play(Device(), {{1, {{0x4A, 0x01}}}});
    std::int32_t volts = 0;
    std::int32_t result = kCallerValue;
    TextBuffer text;
    GetTargVolt(0, &volts, &result, text);
    // Restored before the check, so a failure cannot leave the German separator to later tests.
    // The text is already built by now.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(text.str(), "3,3");
}

TEST_F(TargetTest, VoltageOnAMissingProgrammerMarksItMissing) {
    Ch().StatusCode = 0;
    std::int32_t volts = kCallerValue;
    std::int32_t result = kCallerValue;
    TextBuffer text;
    GetTargVolt(0, &volts, &result, text);
    EXPECT_EQ(result, noProg);
    EXPECT_EQ(text.str(), "Tavo not found");
    EXPECT_EQ(volts, 0);
    EXPECT_EQ(Ch().StatusCode, noProg);
    EXPECT_TRUE(Device().Written().empty());
}

// ---------------------------------------------------------------- ReleaseTarget

TEST_F(TargetTest, ReleaseWaitsForAnyByteUpToFiveReads) {
    struct Case {
        const char* what;
        Millis delay;  // when the one answer comes; negative: never
        std::int32_t code;
        const char* text;
        std::int64_t ms;
    };
    // A read waits up to 2000 ms and there are five of them. An answer at 5000 falls in the third
    // read (4000 to 6000), 9999 is the last millisecond of the fifth, and silence costs 10000.
    const Case cases[] = {
        {"NAK at once", Millis{0}, resOk, "target release", 0},
        {"in the third read", Millis{5000}, resOk, "target release", 5000},
        {"in the fifth read", Millis{9999}, resOk, "target release", 9999},
        {"never", Millis{-1}, progTimeOutErr, "communication error", 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        // A running cycle is set up so that both outcomes show: a release ends it, a timeout
        // leaves it as it was.
        Ch().CycleKind = kVerifying;
        if (c.delay.count() >= 0) {
            Play(Device(), {{1, {{NAK}}, c.delay}});
        } else {
            Play(Device(), {});
        }
        const Millis t0 = Now();
        std::int32_t result = kCallerValue;
        TextBuffer text;
        ReleaseTarget(0, &result, text);
        EXPECT_EQ(result, c.code);
        EXPECT_EQ(text.str(), c.text);
        EXPECT_EQ((Now() - t0).count(), c.ms);
        EXPECT_EQ(Ch().StatusCode, resOk);
        EXPECT_EQ(Ch().CycleKind,
                  c.code == resOk ? std::uint8_t{kNoCycle} : std::uint8_t{kVerifying});
        EXPECT_EQ(Device().Payloads(), (std::vector<Bytes>{{2, 'r'}}));
    }
}

TEST_F(TargetTest, ReleaseFlushesStaleBytesFirst) {
    Fresh();
    // Any byte counts as the release answer, so this old one would give resOk if it were still
    // queued when the call starts reading. The timeout proves it was dropped.
    Device().Send(Packet({0}));
    Settle();
    Play(Device(), {});
    std::int32_t result = kCallerValue;
    TextBuffer text;
    ReleaseTarget(0, &result, text);
    EXPECT_EQ(result, progTimeOutErr);
}

TEST_F(TargetTest, ReleaseOnAMissingProgrammerMarksItMissing) {
    Ch().StatusCode = 0;
    std::int32_t result = kCallerValue;
    TextBuffer text;
    ReleaseTarget(0, &result, text);
    EXPECT_EQ(result, noProg);
    EXPECT_EQ(text.str(), "Tavo not found");
    EXPECT_EQ(Ch().StatusCode, noProg);
    EXPECT_TRUE(Device().Written().empty());
}

// ---------------------------------------------------------------- hostile programmer

TEST_F(TargetTest, AnswersOfAnyLengthKeepEveryCallInItsBounds) {
    for (const std::size_t length : kHostileLengths) {
        for (const std::uint8_t fill : kHostileFills) {
            SCOPED_TRACE("length " + std::to_string(length) + " fill " + std::to_string(fill));
            AnswerEveryWrite(Device(), length, fill);
            std::int32_t value = kCallerValue;
            std::int32_t result = kCallerValue;
            TextBuffer text;

            Fresh();
            Millis t0 = Now();
            GetFuses(0, 'L', &value, &result, text);
            // Worst case of the fixed delay plus three full reads, 6005 ms. The limits below
            // follow the same sum: one read for the voltage, five for the release.
            EXPECT_LE((Now() - t0).count(), 5 + 3 * 2000);
            EXPECT_TRUE(value == kNoFuse || (value >= 0 && value <= 255));

            Fresh();
            t0 = Now();
            GetTargVolt(0, &value, &result, text);
            EXPECT_LE((Now() - t0).count(), 2000);
            EXPECT_TRUE(value >= 0 && value <= 0xFFFF);

            Fresh();
            t0 = Now();
            ReleaseTarget(0, &result, text);
            EXPECT_LE((Now() - t0).count(), 5 * 2000);
        }
    }
}

}  // namespace
}  // namespace tavox::test
