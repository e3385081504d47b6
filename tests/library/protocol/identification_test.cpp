// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Whether a programmer answers on the channel, and the state of its memory card.
#include <gtest/gtest.h>

#include "card_ops_fixture.h"

namespace tavox::test::cardops {
namespace {

using Identification = OneChannel;

// The tests compare the whole of Sent() with this one packet, so a CheckProgrammer that wrote
// anything more would fail them.
const Bytes kCardStateCommand{2, 'G'};

TEST_F(Identification, InitChannelJudgesTheDeviceAndTheRecordAndSendsNothing) {
    struct Case {
        const char* what;
        bool open;
        bool firmwareLost;
        std::int32_t result;
        const char* text;
        std::uint8_t status;  // StatusCode afterwards
    };
    const Case cases[] = {
        {"ready", true, false, progFound, "prog OK", MMCcheckFailed},
        {"firmware lost", true, true, progDefect, "Tavo lost Firmware", MMCcheckFailed},
        {"device closed", false, false, noProg, "Check Port", noProg},
        {"device closed, firmware lost", false, true, noProg, "Check Port", noProg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.open)
            Ch().CloseDevice();
        Ch().IdentRecord[39] = c.firmwareLost ? 1 : 0;
        // A status that tells whether InitChannel touched it.
        Ch().StatusCode = c.open ? MMCcheckFailed : progFound;
        Device().Send(Packet({0x42}));  // a stale answer, dropped by the flush
        Script(Device(), {});
        clock_->SleepFor(Millis{0});
        Device().ClearLog();
        std::int32_t result = -7;
        TextBuffer text;
        InitChannel(0, &result, text);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(text.str(), c.text);
        EXPECT_EQ(Ch().StatusCode, c.status);
        EXPECT_TRUE(Device().Written().empty());
        if (c.open) {
            EXPECT_EQ(Ch().PendingPackets(), 0u);
        }
    }
}

// The result and the stored status are two separate codes: no card returns MMCmissing but stores
// MMCnoMedia, and a ready card returns MMCok but stores progFound. The returned text of a ready
// card also carries the serial number, which StatusText lacks.
TEST_F(Identification, CheckProgrammerDecodesTheCardStateAfterAFiveMillisecondPause) {
    struct Case {
        const char* what;
        std::vector<Bytes> answer;
        std::int32_t result;
        const char* text;
        std::uint8_t status;
        const char* statusText;
        Millis took;
    };
    // Only 1 to 4 are faults here; 0, ACK, 0xFF and even silence count as ready. Silence costs the
    // 5 ms pause plus a 2000 ms wait, hence 2005.
    const Case cases[] = {
        {"no card", Each({1}), MMCmissing, "Tavo found, no flashcard", MMCnoMedia,
         "Tavo found, no flashcard", Millis{5}},
        {"init failed", Each({2}), MMCinitFailed, "Tavo found, MMC init failed", MMCinitFailed,
         "Tavo found, MMC init failed", Millis{5}},
        {"reset failed", Each({3}), MMCresetFailed, "Tavo found, MMC reset failed", MMCresetFailed,
         "Tavo found, MMC reset failed", Millis{5}},
        {"check failed", Each({4}), MMCcheckFailed, "Tavo found, MMC check failed", MMCcheckFailed,
         "Tavo found, MMC check failed", Millis{5}},
        {"ready 0", Each({0}), MMCok, "Tavo at Port 1234ABCD", progFound, "Tavo found", Millis{5}},
        {"ready ACK", Each({ACK}), MMCok, "Tavo at Port 1234ABCD", progFound, "Tavo found",
         Millis{5}},
        {"ready FF", Each({0xFF}), MMCok, "Tavo at Port 1234ABCD", progFound, "Tavo found",
         Millis{5}},
        {"first byte counts",
         {{1, 2}},
         MMCmissing,
         "Tavo found, no flashcard",
         MMCnoMedia,
         "Tavo found, no flashcard",
         Millis{5}},
        {"no answer", {}, MMCok, "Tavo at Port 1234ABCD", progFound, "Tavo found", Millis{2005}},
    };
    // StatusCode is not reset between rows. The last row follows one that stored MMCnoMedia, so
    // its progFound must have been written by the call itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script(Device(), {{1, c.answer}});
        const Outcome out = Call([](auto r, auto t) { CheckProgrammer(0, r, t); });
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(out.took, c.took);
        EXPECT_EQ(Sent(), std::vector<Bytes>{kCardStateCommand});
        EXPECT_EQ(Ch().StatusCode, c.status);
        EXPECT_EQ(Ch().StatusText, c.statusText);
    }
}

// The leftover 1 would read as "no flashcard". MMCok shows that the queue is emptied before the
// command goes out and that the fresh 0 is the byte judged.
TEST_F(Identification, CheckProgrammerDropsAnswersLeftFromEarlierExchanges) {
    Device().Send(Packet({1}));
    clock_->SleepFor(Millis{0});
    Script(Device(), {{1, Each({0})}});
    const Outcome out = Call([](auto r, auto t) { CheckProgrammer(0, r, t); });
    EXPECT_EQ(out.result, MMCok);
}

// The closed device is noticed before the 5 ms pause, so no time passes at all. StatusCode starts
// as progFound to make the change to noProg visible.
TEST_F(Identification, CheckProgrammerOnAClosedDeviceSendsNothingAndMarksTheChannelMissing) {
    Ch().CloseDevice();
    Ch().StatusCode = progFound;
    const Outcome out = Call([](auto r, auto t) { CheckProgrammer(0, r, t); });
    EXPECT_EQ(out.result, MMCnoProg);
    EXPECT_EQ(out.text, "programmer not found! at Port 1234ABCD");
    EXPECT_EQ(Ch().StatusCode, noProg);
    EXPECT_EQ(Ch().StatusText, "?");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(out.took, Millis{0});
}

// Bytes 27 to 30 of the identification record hold the serial number. When all four are 0 the
// number is left out, but the space after "Port" stays, both for a found programmer and for a
// missing one.
TEST_F(Identification, SerialNumberZeroEndsTheTextsRightAfterPort) {
    for (int i = 27; i < 31; ++i)
        Ch().IdentRecord[static_cast<std::size_t>(i)] = 0;
    Script(Device(), {{1, Each({0})}});
    EXPECT_EQ(Call([](auto r, auto t) { CheckProgrammer(0, r, t); }).text, "Tavo at Port ");
    Ch().CloseDevice();
    EXPECT_EQ(Call([](auto r, auto t) { CheckProgrammer(0, r, t); }).text,
              "programmer not found! at Port ");
}

// InitChannel reports progDefect for this same byte, whereas CheckProgrammer ignores it and
// reports what the card answer says.
TEST_F(Identification, CheckProgrammerStillAsksWhenTheFirmwareIsLost) {
    Ch().IdentRecord[39] = 1;
    Script(Device(), {{1, Each({2})}});
    const Outcome out = Call([](auto r, auto t) { CheckProgrammer(0, r, t); });
    EXPECT_EQ(out.result, MMCinitFailed);
    EXPECT_EQ(Sent(), std::vector<Bytes>{kCardStateCommand});
}

// CloseAfile is refused without sending while StatusCode is noProg. CheckProgrammer replaces that
// code with the card state, and even a fault code such as MMCnoMedia lets the next call through.
TEST_F(Identification, AReadyAnswerMakesAMissingChannelUsableAgainAndACardFaultKeepsItOpen) {
    Ch().StatusCode = noProg;
    Script(Device(), {});
    Outcome refused = Call([](auto r, auto t) { CloseAfile(0, r, t); });
    EXPECT_EQ(refused.text, "Tavo not found");
    EXPECT_TRUE(Sent().empty());

    for (const std::uint8_t state : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{4}}) {
        SCOPED_TRACE(int{state});
        // Set back on each pass, or the status left by the previous state would already let
        // CloseAfile through.
        Ch().StatusCode = noProg;
        Script(Device(), {{1, Each({state})}});
        Call([](auto r, auto t) { CheckProgrammer(0, r, t); });
        // CloseAfile writes two packets, and the ACK comes with the second.
        Script(Device(), {{2, Each({ACK})}});
        const Outcome closed = Call([](auto r, auto t) { CloseAfile(0, r, t); });
        EXPECT_EQ(closed.text, "file closed");
        EXPECT_EQ(Sent().size(), 2u);
    }
}

TEST_F(Identification, HostileAnswersKeepCheckProgrammerInBoundsAndInTime) {
    for (const std::size_t size : kHostileSizes) {
        for (const std::uint8_t fill : kHostileFills) {
            SCOPED_TRACE(testing::Message() << size << " bytes of " << int{fill});
            Hostile(Device(), size, fill, 3);
            const Outcome out = Call([](auto r, auto t) { CheckProgrammer(0, r, t); });
            // The same limit as for silence, 5 ms plus one 2000 ms wait: surplus packets or odd
            // lengths must not lead to a second wait.
            EXPECT_LE(out.took, Millis{2005});
            EXPECT_TRUE(out.result == MMCok || (out.result >= MMCmissing && out.result <= 45));
        }
    }
}

}  // namespace
}  // namespace tavox::test::cardops
