// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The search: which devices become channels, in which order, and its waits and retries.
#include <gtest/gtest.h>

#include <cstring>

#include "channel_fixture.h"

namespace tavox::test {
namespace {

using Discover = ChannelFixture;

// Returns count and text of GetProgIDs as one pair, so a test compares both at once. The count
// starts at -1 to show a call that leaves it alone.
std::pair<std::int32_t, std::string> ProgIDs() {
    std::int32_t count = -1;
    TextBuffer text;
    GetProgIDs(&count, text);
    return {count, text.str()};
}

TEST_F(Discover, NoProgrammerGivesAnEmptyListAfterOneSecond) {
    Search();
    EXPECT_EQ(Now(), Millis{1000});
    EXPECT_EQ(ProgIDs(), std::make_pair(0, std::string()));
    std::int32_t result = 0;
    TextBuffer text;
    // The search has left a list, though an empty one, so the answer is the one for a wrong number
    // and not "USB not connected!!".
    InitChannel(0, &result, text);
    EXPECT_EQ(result, noProg);
    EXPECT_EQ(text.str(), "illegal port number");
}

TEST_F(Discover, TwoProgrammersBecomeChannelsZeroAndOneWithTheirSerials) {
    AddProgrammer(0x1234ABCD);
    AddProgrammer(0x00000042, "Tavox P/R");
    Search();
    // Each serial is written as eight upper-case hex digits with leading zeros and ends in CR LF,
    // in the order of the channels.
    EXPECT_EQ(ProgIDs(), std::make_pair(2, std::string("1234ABCD\r\n00000042\r\n")));
    EXPECT_EQ(Channel(0).StatusCode, progFound);
    EXPECT_TRUE(Channel(1).IsOpen());
}

TEST_F(Discover, TheIdentificationCommandIsGroupZeroLetterI) {
    ScriptedProgrammer& p = AddProgrammer();
    AbortAll();
    ASSERT_EQ(p.Payloads().size(), 1u);
    EXPECT_EQ(p.Written()[0].raw, (Bytes{2, 0, 0, 'I'}));
}

TEST_F(Discover, DevicesWithOtherProductNamesAreDroppedAndTakeNoNumber) {
    struct Case {
        const char* name;
        Bytes record;
    };
    Bytes wrongLength = IdentRecord("Tavox Prog", 7);
    wrongLength[0] = 11;  // the length byte belongs to the comparison
    const Case cases[] = {
        {"other product", IdentRecord("Other Prog", 5)},
        {"case differs", IdentRecord("tavox prog", 5)},
        {"length byte differs", wrongLength},
    };
    for (const Case& c : cases) {
        // A new bus for each case, so that devices of the case before are not found again.
        bus_ = std::make_shared<ScriptedBus>();
        usb::SetBusForTesting(bus_);
        ScriptedProgrammer& foreign = AddDevice(c.record);
        AddProgrammer(0xAB);
        Search();
        EXPECT_EQ(ProgIDs(), std::make_pair(1, std::string("000000AB\r\n"))) << c.name;
        EXPECT_FALSE(foreign.IsOpen()) << c.name;
    }
}

TEST_F(Discover, SerialNumberZeroKeepsTheChannelButListsNoLine) {
    AddProgrammer(0);
    AddProgrammer(0x77);
    Search();
    ASSERT_EQ(CurrentChannels()->ChannelCount(), 2);
    // The count is that of the lines, not of the channels: 00000077 is the first line but channel
    // 1, so a line's position cannot serve as a channel number.
    EXPECT_EQ(ProgIDs(), std::make_pair(1, std::string("00000077\r\n")));
}

TEST_F(Discover, AShortAnswerIsRetriedFiveTimesWithResetsThenEndsTheSearch) {
    ScriptedProgrammer& first = AddProgrammer(0x11);
    ScriptedProgrammer& mute = bus_->Add();
    mute.OnNextWrites(5, {{Packet(IdentRecord("Tavox Prog", 0x22, false, 40))}});
    ScriptedProgrammer& later = AddProgrammer(0x33);
    AbortAll();

    // Unlike a foreign product, a device that keeps failing stays in the list as its last channel,
    // closed and with noProg.
    ASSERT_EQ(CurrentChannels()->ChannelCount(), 2);
    TUSBreader& last = Channel(1);
    EXPECT_FALSE(last.IsOpen());
    EXPECT_EQ(last.StatusCode, noProg);
    EXPECT_EQ(mute.Opens(), 5);
    EXPECT_EQ(mute.Controls().size(), 4u) << "a reset after each of the first four attempts";
    EXPECT_EQ(later.Opens(), 0) << "the search ended before the next index";
    EXPECT_EQ(first.Opens(), 1);
    // One second, then four pauses of two seconds after the short answers.
    EXPECT_EQ(Now(), Millis{1000 + 4 * 2000});
}

TEST_F(Discover, AFailedSendIsRetriedWithThreeSecondPauses) {
    ScriptedProgrammer& p = bus_->Add();
    p.OnNextWrites(5, FailingWrite());
    AbortAll();
    EXPECT_EQ(p.Opens(), 5);
    EXPECT_EQ(p.Controls().size(), 4u);
    // 1000 + 4 * 3000 is 13000 ms; the fifth failure ends the search with no pause after it.
    EXPECT_EQ(Now(), Millis{1000 + 4 * 3000});
    ASSERT_EQ(CurrentChannels()->ChannelCount(), 1);
    EXPECT_FALSE(Channel(0).IsOpen());
}

TEST_F(Discover, AnAnswerMissingOnceIsRetriedAndTheProgrammerKept) {
    ScriptedProgrammer& p = bus_->Add();
    p.Silent();
    p.Reply(IdentRecord("Tavox Prog", 0x99));
    AbortAll();
    EXPECT_EQ(ProgIDs(), std::make_pair(1, std::string("00000099\r\n")));
    EXPECT_EQ(p.Opens(), 2);
    EXPECT_EQ(Now(), Millis{1000 + 2000 + 2000}) << "reply time-out, then the pause";
}

TEST_F(Discover, AnUnopenableDeviceIsSkipped) {
    ScriptedProgrammer& broken = AddProgrammer(0x01);
    broken.openFails = true;
    AddProgrammer(0x02);
    Search();
    // A device that cannot be opened is passed over and the search goes on, while one that opens
    // but fails five times ends it.
    EXPECT_EQ(ProgIDs(), std::make_pair(1, std::string("00000002\r\n")));
}

TEST_F(Discover, AbortAllTwiceFreesTheFirstListAndSearchesAgain) {
    ScriptedProgrammer& p = AddProgrammer(0x5);
    Search();
    // The new serial shows that the list read at the end comes from the second search.
    p.Reply(IdentRecord("Tavox Prog", 0x6));
    Search();
    EXPECT_NE(CurrentChannels(), nullptr);
    EXPECT_EQ(p.Opens(), 2);
    EXPECT_EQ(ProgIDs(), std::make_pair(1, std::string("00000006\r\n")));
}

TEST_F(Discover, TheHostsMessagePumpRunsOncePerDeviceIndex) {
    // Static because the pump is a plain function pointer, which a capturing lambda cannot become.
    static int pumped = 0;
    pumped = 0;
    TavoxLinkSetMessagePump([] { ++pumped; });
    // The bus has no device, yet all 16 indices are visited.
    AbortAll();
    // The pump is a global setting and would go on counting in later tests.
    TavoxLinkSetMessagePump(nullptr);
    EXPECT_EQ(pumped, 16);
}

}  // namespace
}  // namespace tavox::test
