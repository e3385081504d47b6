// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The send and receive primitives, byte for byte against a scripted programmer.
#include <gtest/gtest.h>

#include <cstring>

#include "channel_fixture.h"

namespace tavox::test {
namespace {

// Drives one channel's send and receive calls and compares them with what a scripted programmer
// logged or was told to answer. SetUp has to add the programmer before it searches, so that
// channel 0 exists and belongs to it. A test scripts the answer first, then sends a byte to
// trigger it, then receives; the value of that byte does not matter. The log keeps a packet both
// raw, with its two length bytes, and as bare payload. Both pointers only refer to objects that
// the fixture hands out.
class Primitives : public ChannelFixture {
  protected:
    void SetUp() override {
        programmer_ = &AddProgrammer();
        Search();
        ch_ = &Channel(0);
    }
    Bytes LastRaw() { return programmer_->Written().back().raw; }

    ScriptedProgrammer* programmer_ = nullptr;
    TUSBreader* ch_ = nullptr;
};

TEST_F(Primitives, EverySendIsOnePacketWithALittleEndianLength) {
    struct Case {
        const char* what;
        std::function<bool(TUSBreader&)> send;
        Bytes raw;
    };
    const Case cases[] = {
        {"SendLong(258)", [](TUSBreader& c) { return c.SendLong(258); }, {4, 0, 0x02, 0x01, 0, 0}},
        {"SendWord(0x1234)", [](TUSBreader& c) { return c.SendWord(0x1234); }, {2, 0, 0x34, 0x12}},
        {"SendByte(0xA5)", [](TUSBreader& c) { return c.SendByte(0xA5); }, {1, 0, 0xA5}},
        {"SendCommand(FileCommand)",
         [](TUSBreader& c) { return c.SendCommand(Command::FileCommand); },
         {2, 0, 2, 'Q'}},
        {"SendCommand(Identify)",
         [](TUSBreader& c) { return c.SendCommand(Command::Identify); },
         {2, 0, 0, 'I'}},
    };
    for (const Case& c : cases) {
        programmer_->ClearLog();
        EXPECT_TRUE(c.send(*ch_)) << c.what;
        ASSERT_EQ(programmer_->Written().size(), 1u) << c.what;
        EXPECT_EQ(LastRaw(), c.raw) << c.what;
    }
}

TEST_F(Primitives, ShortStringIsALengthWordThenLengthByteAndAtMost64Characters) {
    // Of the 70 characters 64 survive. The first packet announces 65 (0x41), the length byte plus
    // the text, and the second holds 0x40 followed by 64 characters.
    const std::string seventy(70, 'A');
    EXPECT_TRUE(ch_->SendShortString(seventy));
    auto written = programmer_->Written();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].payload, (Bytes{0x41, 0x00}));
    Bytes expected{0x40};
    expected.insert(expected.end(), 64, 'A');
    EXPECT_EQ(written[1].payload, expected);
    EXPECT_EQ(written[1].raw[0], 65);

    programmer_->ClearLog();
    EXPECT_TRUE(ch_->SendShortString("a.b"));
    written = programmer_->Written();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].payload, (Bytes{0x04, 0x00}));
    EXPECT_EQ(written[1].payload, (Bytes{0x03, 'a', '.', 'b'}));
}

TEST_F(Primitives, ShortStringStopsWhenTheLengthWordFails) {
    programmer_->OnNextWrite(FailingWrite());
    EXPECT_FALSE(ch_->SendShortString("abc"));
    // The failed write is logged too, so one entry means that the length word was tried and the
    // text packet never followed.
    EXPECT_EQ(programmer_->Written().size(), 1u);
}

TEST_F(Primitives, EmptyFrameWritesNothingAndAClosedChannelRefuses) {
    EXPECT_TRUE(ch_->SendFrame(nullptr, 0));
    EXPECT_TRUE(programmer_->Written().empty());
    ch_->CloseDevice();
    EXPECT_FALSE(ch_->SendByte(1));
    EXPECT_TRUE(programmer_->Written().empty());
}

TEST_F(Primitives, PayloadBeyondThePacketBufferIsRefused) {
    // The limit is inclusive: kMaxPayload bytes pass and one more is refused.
    const Bytes big(kMaxPayload + 1, 0);
    EXPECT_FALSE(ch_->SendFrame(big.data(), big.size()));
    const Bytes largest(kMaxPayload, 0);
    EXPECT_TRUE(ch_->SendFrame(largest.data(), largest.size()));
}

TEST_F(Primitives, AWriteThatNeverCompletesFailsAfterTwoSeconds) {
    programmer_->OnNextWrite(HangingWrite());
    const auto before = Now();
    EXPECT_FALSE(ch_->SendByte(1));
    // Exact equality works only on a clock that the waits themselves advance; real time would
    // overshoot by a little.
    EXPECT_EQ(Now() - before, Millis{2000});
}

TEST_F(Primitives, ReceiveAckTakesTheFirstByteAndLosesTheRest) {
    programmer_->Reply({0x06, 0x01});
    ch_->SendByte(0);
    std::uint8_t b = 0;
    EXPECT_TRUE(ch_->ReceiveAck(b));
    EXPECT_EQ(b, 0x06);
    EXPECT_FALSE(ch_->NoReply);
    EXPECT_EQ(ch_->PendingPackets(), 0u);
}

TEST_F(Primitives, ReceiveAckWithoutAnswerGivesNakAfterTheReplyTimeout) {
    // The second round shows that the wait follows the value set on the channel and is not fixed
    // at two seconds.
    for (const Millis timeout : {Millis{2000}, Millis{50}}) {
        ch_->SetReplyTimeout(timeout);
        const auto before = Now();
        std::uint8_t b = 0;
        EXPECT_FALSE(ch_->ReceiveAck(b));
        // The output is overwritten from 0 to NAK, so a caller that looks only at the byte still
        // sees a refusal.
        EXPECT_EQ(b, NAK);
        EXPECT_TRUE(ch_->NoReply);
        EXPECT_EQ(Now() - before, timeout);
    }
}

TEST_F(Primitives, AnswerArrivingLateButInTimeIsTaken) {
    programmer_->OnNextWrite(Answer({Packet({0x0D})}, Millis{1500}));
    const auto sent = Now();
    ch_->SendByte(0);
    std::uint8_t b = 0;
    EXPECT_TRUE(ch_->ReceiveAck(b));
    EXPECT_EQ(b, CR);
    EXPECT_EQ(Now() - sent, Millis{1500});
}

TEST_F(Primitives, PacketsOfTwoBytesOrLessNeverReachTheQueue) {
    // The first packet is a header without payload and the second is shorter than a header. Only
    // 01 00 42 has something to deliver.
    programmer_->OnNextWrite({{{0x01, 0x00}, {0x05}, {0x01, 0x00, 0x42}}});
    ch_->SendByte(0);
    std::uint8_t b = 0;
    EXPECT_TRUE(ch_->ReceiveAck(b));
    EXPECT_EQ(b, 0x42) << "a three-byte packet carries one payload byte";
    EXPECT_FALSE(ch_->ReceiveAck(b));
}

TEST_F(Primitives, PacketsAreTakenOldestFirstOnePerReceive) {
    programmer_->OnNextWrite({{Packet({1}), Packet({2})}});
    ch_->SendByte(0);
    std::uint8_t b = 0;
    ch_->ReceiveAck(b);
    EXPECT_EQ(b, 1);
    ch_->ReceiveAck(b);
    EXPECT_EQ(b, 2);
}

TEST_F(Primitives, ReceiveWordNeedsTwoBytes) {
    struct Case {
        Bytes payload;
        bool ok;
        std::uint16_t low16;
    };
    // Low byte first, so F4 01 reads as 0x01F4, which is 500. One byte is too few, and of three
    // bytes the last is ignored.
    const Case cases[] = {
        {{0xF4, 0x01}, true, 0x01F4}, {{0x07}, false, 0}, {{1, 2, 3}, true, 0x0201}};
    for (const Case& c : cases) {
        programmer_->Reply(c.payload);
        ch_->SendByte(0);
        std::uint16_t w = 0;
        EXPECT_EQ(ch_->ReceiveWord(w), c.ok);
        if (c.ok) {
            EXPECT_EQ(w, c.low16);
        }
    }
}

TEST_F(Primitives, ReceiveBlockZeroesItsBufferAndTakesAtMost65Bytes) {
    Bytes big(300);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i + 1);
    programmer_->Reply(big);
    ch_->SendByte(0);
    // The buffer is larger than the 65 bytes ReceiveBlock may touch, so the 0xEE filler behind
    // them reveals a write that goes too far.
    std::uint8_t buffer[80];
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_TRUE(ch_->ReceiveBlock(buffer));
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[64], 65);
    EXPECT_EQ(buffer[65], 0xEE) << "nothing beyond 65 bytes is written";

    programmer_->Reply({9});
    ch_->SendByte(0);
    EXPECT_TRUE(ch_->ReceiveBlock(buffer));
    EXPECT_EQ(buffer[0], 9);
    // The first block left 2 at index 1 and 65 at index 64. Finding zeros there shows that the
    // buffer is cleared on a later call too, up to its last byte.
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(buffer[64], 0);
}

TEST_F(Primitives, FlushDropsWhatArrivedEarlierAndTheNextReceiveStillWaits) {
    // The scripts are used one per write: the first send is answered at once, the second after 300
    // ms.
    programmer_->OnNextWrite({{Packet({1})}});
    programmer_->OnNextWrite({{Packet({2})}, Millis{300}});
    ch_->SendByte(0);
    // Let the first answer land, then flush it.
    ch_->Pause(Millis{10});
    // If the flush left the packet, the receive below would return 1. If it left the queue's
    // signal set, the wait could end before 2 arrives.
    ch_->FlushQueue();
    ch_->SendByte(0);
    std::uint8_t b = 0;
    EXPECT_TRUE(ch_->ReceiveAck(b));
    EXPECT_EQ(b, 2);
}

TEST_F(Primitives, SerialTextIsEightCapitalHexDigitsOrEmpty) {
    ch_->IdentRecord.fill(0);
    EXPECT_EQ(ch_->SerialText(), "");
    // Bytes 27 to 29 hold the number low byte first: EF BE 0A is 0x0ABEEF, padded on the left to
    // eight digits.
    ch_->IdentRecord[27] = 0xEF;
    ch_->IdentRecord[28] = 0xBE;
    ch_->IdentRecord[29] = 0x0A;
    EXPECT_EQ(ch_->SerialText(), "000ABEEF");
}

}  // namespace
}  // namespace tavox::test
