// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Block transfers, fuses, voltage and release, packet by packet.
#include <gtest/gtest.h>

#include <numeric>

#include "sim_fixture.h"

namespace tavox::sim::test {
namespace {

// Exchanges blocks with the simulated programmer step by step. Each block in these tests opens
// with a fresh Access(), and the letter sent next picks the transfer. The helpers consume every
// answer of their exchange, because a byte left in the queue would be taken as the answer to the
// next command.
class Blocks : public SimFixture {
  protected:
    // (2, 'Q'), 'u' and the file access answer.
    std::uint8_t Access() {
        Host().SendCommand(2, 'Q');
        Host().SendByte('u');
        // The 5 s wait outlasts the 2.5 s delay of the late fault; 0xEE means that no answer came
        // in time, so silence shows up as a failed comparison.
        return Host().ReceiveByte(Millis{5000}).value_or(0xEE);
    }

    // A Flash block read back from the chip, its checksum checked.
    Bytes ReadBackFlash(std::uint32_t address) {
        EXPECT_EQ(Access(), ACK);
        Host().SendByte('U');
        // The first ACK accepts the request and the second reports the target's condition. A
        // target that cannot be read gives a number there, such as 1 or 4, and no address may
        // follow.
        EXPECT_EQ(Answers(2), (Bytes{ACK, ACK}));
        Host().SendByte('f');
        Host().SendLong(address);
        // A Flash read sends no count, and the block comes as one packet with its checksum in a
        // second. A missing packet gives empty data, so callers see a mismatch and not a crash.
        const Bytes data = Host().Receive().value_or(Bytes{});
        const std::optional<Bytes> sum = Host().Receive();
        EXPECT_TRUE(sum && Get16(*sum, 0) == Sum16(data));
        return data;
    }

    // Reads `count` bytes of the open project's file, in contrast to ReadBackFlash(), which reads
    // the chip. Here CR precedes the data, and the checksum follows as a two-byte packet, low byte
    // first.
    Bytes ReadFileBlock(std::uint8_t letter, std::uint32_t address, std::uint16_t count) {
        EXPECT_EQ(Access(), ACK);
        Host().SendByte('r');
        EXPECT_EQ(Host().ReceiveByte(), ACK);
        Host().SendByte(letter);
        Host().SendLong(address);
        Host().SendWord(count);
        EXPECT_EQ(Host().ReceiveByte(), CR);
        const Bytes data = Answers(count);
        EXPECT_EQ(Host().Receive(), (Bytes{static_cast<std::uint8_t>(Sum16(data)),
                                           static_cast<std::uint8_t>(Sum16(data) >> 8)}));
        return data;
    }

    // Runs a full programming cycle and swallows its status bytes until the closing 0. It returns
    // void because gtest's fatal assertions need that; such a failure leaves only this helper, and
    // the calling test carries on.
    void ProgramDevice() {
        Host().SendCommand(2, 'Q');
        Host().SendByte('P');
        ASSERT_EQ(Host().ReceiveByte(), ACK);
        // An error byte does not end the loop: reading goes on until a second of silence, and then
        // the failure below is reported.
        while (const std::optional<std::uint8_t> b = Host().ReceiveByte(Millis{1000})) {
            if (*b == 0)
                return;
        }
        FAIL() << "the cycle did not end";
    }

    // Sends a whole block transfer's data bytes and checksum.
    void SendData(const Bytes& data, int sumOffset = 0) {
        for (const std::uint8_t b : data)
            Host().SendByte(b);
        // A non-zero sumOffset spoils the checksum while the data stay intact. The cast wraps the
        // result to the 16 bits that are sent.
        Host().SendWord(static_cast<std::uint16_t>(Sum16(data) + sumOffset));
    }
};

TEST_F(Blocks, EveryTransferNeedsAnOpenFile) {
    Start();
    EXPECT_EQ(Access(), NAK);
}

TEST_F(Blocks, ReadBackReturnsWhatTheChipHolds) {
    Start();
    Open("DemoX128.PACK");
    // Opening a project leaves the chip untouched, so it still reads as erased until
    // ProgramDevice() runs.
    EXPECT_EQ(ReadBackFlash(0), Bytes(256, 0xFF));
    ProgramDevice();
    const Project p = Demo(1);
    EXPECT_EQ(ReadBackFlash(256), Bytes(p.flash.begin() + 256, p.flash.begin() + 512));
    EXPECT_EQ(ReadBackFlash(16 * 1024), Bytes(256, 0xFF));  // beyond the project
    // EEprom with a count.
    EXPECT_EQ(Access(), ACK);
    Host().SendByte('U');
    EXPECT_EQ(Answers(2), (Bytes{ACK, ACK}));
    Host().SendByte('e');
    Host().SendLong(16);
    // Unlike the Flash read, an EEprom read needs a count: address 16 with 5 bytes gives bytes 16
    // to 20.
    Host().SendWord(5);
    EXPECT_EQ(Host().Receive(), Bytes(p.eeprom.begin() + 16, p.eeprom.begin() + 21));
    // Takes the checksum packet from the queue; only its arrival is checked here.
    EXPECT_TRUE(Host().Receive());
}

TEST_F(Blocks, ReadBackRefusalsBeforeAnyData) {
    struct Case {
        const char* programmer;
        const char* file;
        Bytes answers;
    };
    const Case cases[] = {
        {"{}", "DemoSecu.ENU", {NAK}},  // an encrypted project's chip is not read back
        {R"({"faults":{"no_supply":true}})", "Demo328P.PACK", {ACK, 1}},
        {R"({"faults":{"protected":true}})", "Demo328P.PACK", {ACK, 4}},
        {R"({"target":{"lock":"FC"}})", "Demo328P.PACK", {ACK, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programmer);
        host_.reset();
        Start(c.programmer);
        Open(c.file);
        // File access is granted in every case, even for the encrypted project. The refusal comes
        // only after the 'U'.
        EXPECT_EQ(Access(), ACK);
        Host().SendByte('U');
        EXPECT_EQ(Answers(c.answers.size()), c.answers);
        // Nothing may follow a refusal, or the host would take it for block data.
        EXPECT_EQ(Host().Queued(), 0u);
    }
}

TEST_F(Blocks, ProgramBlockWritesAndVerifiesTheChip) {
    Start();
    Open("Demo328P.PACK");
    Bytes data(256);
    // The values 0 to 255 make each position distinct, so a shifted or swapped byte would show in
    // the read-back.
    std::iota(data.begin(), data.end(), 0);
    EXPECT_EQ(Access(), ACK);
    Host().SendByte('D');
    EXPECT_EQ(Answers(2), (Bytes{ACK, ACK}));
    Host().SendByte('f');
    Host().SendLong(512);
    EXPECT_EQ(Host().ReceiveByte(), CR);
    SendData(data);
    // CR accepts the data and its checksum; the 0 after it is the result of writing and verifying.
    EXPECT_EQ(Answers(2), (Bytes{CR, 0}));
    EXPECT_EQ(ReadBackFlash(512), data);
    // Flash cells are not erased by writing again: the second pattern does not verify.
    Bytes other(256, 0xF0);
    EXPECT_EQ(Access(), ACK);
    Host().SendByte('D');
    Answers(2);
    Host().SendByte('f');
    Host().SendLong(512);
    EXPECT_EQ(Host().ReceiveByte(), CR);
    SendData(other);
    // The transfer itself is accepted with CR, and only the verify result differs. Programming
    // Flash can clear bits but not set them: the first cell holds 0x00, so writing 0xF0 over it
    // leaves 0x00.
    EXPECT_EQ(Answers(2), (Bytes{CR, 6}));
}

TEST_F(Blocks, ProgramBlockRefusesAWrongChecksumAndAnAddressOffTheChip) {
    Start();
    Open("Demo328P.PACK");
    EXPECT_EQ(Access(), ACK);
    Host().SendByte('D');
    Answers(2);
    Host().SendByte('e');
    Host().SendLong(0);
    Host().SendWord(3);
    EXPECT_EQ(Host().ReceiveByte(), CR);
    SendData({1, 2, 3}, 1);
    // The NAK takes the place of the CR that a matching checksum gets, and no verify result
    // follows. The next Access() shows that the refusal leaves the programmer ready for a new
    // command.
    EXPECT_EQ(Answers(1), (Bytes{NAK}));
    EXPECT_EQ(Access(), ACK);
    Host().SendByte('D');
    Answers(2);
    Host().SendByte('e');
    Host().SendLong(4095);
    Host().SendWord(2);
    // The range is judged as soon as address and count are known, here for bytes 4095 and 4096, so
    // the refusal arrives where CR would otherwise ask for data.
    EXPECT_EQ(Answers(1), (Bytes{NAK}));
}

TEST_F(Blocks, OverwriteBlockChangesTheOpenCopyOnly) {
    Start();
    Open("Demo328P.PACK");
    const Bytes serial{0x20, 0x24, 0x00, 0x42};
    EXPECT_EQ(Access(), ACK);
    // After Access(), 'P' starts an overwrite; sent directly after (2, 'Q') it would start a
    // programming cycle, as in ProgramDevice().
    Host().SendByte('P');
    Host().SendByte('F');
    EXPECT_EQ(Host().ReceiveByte(), ACK);
    Host().SendLong(0x1F0);
    // The count is a single byte here, whereas the other block transfers send a word.
    Host().SendByte(4);
    EXPECT_EQ(Host().ReceiveByte(), ACK);
    SendData(serial);
    EXPECT_EQ(Host().ReceiveByte(), ACK);
    ProgramDevice();
    const Bytes page = ReadBackFlash(0x100);
    // The read-back begins at 0x100, so file address 0x1F0 lies at offset 0xF0 of the page.
    EXPECT_EQ(Bytes(page.begin() + 0xF0, page.begin() + 0xF4), serial);
    // The card file keeps its data: reopened, the project reads as packed.
    Open("Demo328P.PACK");
    const Project p = Demo(0);
    EXPECT_EQ(ReadFileBlock('f', 0x1F0, 4),
              Bytes(p.flash.begin() + 0x1F0, p.flash.begin() + 0x1F4));
}

TEST_F(Blocks, OverwriteBlockRefusals) {
    struct Case {
        std::uint8_t area;
        std::uint32_t address;
        std::uint8_t count;
        Bytes answers;
    };
    const Case cases[] = {
        {'f', 0, 4, {NAK}},          // the area letter is a capital
        {'U', 0, 4, {NAK}},          // the project has no user row
        {'F', 250, 10, {ACK, NAK}},  // crosses a 256-byte page
        {'F', 0, 33, {ACK, NAK}},    // too long
        {'E', 254, 4, {ACK, NAK}},   // beyond the EEprom image
    };
    Start();
    Open("Demo328P.PACK");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(Access(), ACK);
        Host().SendByte('P');
        Host().SendByte(c.area);
        // Two expected answers mean the area letter was accepted and the range is refused; one
        // means the letter itself is refused. Address and count may be sent only in the first
        // case, since otherwise they would be read as new commands. For the page crossing, 250 +
        // 10 = 260 passes the boundary at 256.
        if (c.answers.size() > 1) {
            EXPECT_EQ(Host().ReceiveByte(), c.answers[0]);
            Host().SendLong(c.address);
            Host().SendByte(c.count);
        }
        EXPECT_EQ(Host().ReceiveByte(), c.answers.back());
    }
}

TEST_F(Blocks, FileBlocksChangeTheCardFile) {
    Start();
    Open("DemoX128.PACK");
    const Bytes data{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Access(), ACK);
    Host().SendByte('u');
    EXPECT_EQ(Host().ReceiveByte(), ACK);
    Host().SendLong(8);
    Host().SendWord(static_cast<std::uint16_t>(data.size()));
    EXPECT_EQ(Host().ReceiveByte(), CR);
    SendData(data);
    // A file block is confirmed by CR alone; there is no verify result, as the chip takes no part.
    EXPECT_EQ(Host().ReceiveByte(), CR);
    EXPECT_EQ(ReadFileBlock('u', 8, 6), data);
    Host().SendCommand(2, 'Q');
    Host().SendByte('C');
    // Takes the answer to the close, so that Open() starts with an empty queue. Closing and
    // reopening shows that the change reached the card and not just the open copy.
    Answers(1);
    Open("DemoX128.PACK");
    // Reads bytes 6 to 15, across both edges of the changed range 8 to 13. Only the length is
    // compared here; ReadFileBlock() checks the sum.
    EXPECT_EQ(ReadFileBlock('u', 6, 10).size(), 10u);
    EXPECT_EQ(ReadFileBlock('u', 8, 6), data);
    Host().SendCommand(2, 'c');
    Host().SendName("DemoX128.PACK");
    EXPECT_EQ(Answers(2), (Bytes{ACK, ACK}));  // the file is still a sound project
}

TEST_F(Blocks, AnEncryptedProjectRefusesFileBlocks) {
    Start();
    Open("DemoSecu.ENU");
    EXPECT_EQ(Access(), ACK);
    Host().SendByte('f');
    // The refusal comes at the letter, before any address or count, so the test sends none.
    EXPECT_EQ(Answers(1), (Bytes{NAK}));
    EXPECT_EQ(Access(), ACK);
    Host().SendByte('r');
    EXPECT_EQ(Answers(1), (Bytes{NAK}));
}

TEST_F(Blocks, LateAndMissingAccessAnswers) {
    Start(R"({"faults":{"block":"late"}})");
    Open("Demo328P.PACK");
    const Millis start = Now();
    EXPECT_EQ(Access(), ACK);
    // The delay must stay below the 5 s that Access() waits, or a late answer would look like a
    // missing one.
    EXPECT_EQ(Now() - start, Millis{2500});
    host_.reset();
    Start(R"({"faults":{"block":"never"}})");
    Open("Demo328P.PACK");
    EXPECT_EQ(Access(), 0xEE);
}

using Target = SimFixture;

TEST_F(Target, FuseLockAndCalibrationBytes) {
    Start(
        R"({"target":{"fuses":["E2","D9","FF",1,2,3],"lock":"FF","calibration":["9A",155,"9C","9D"]}})");
    Host().SendCommand(2, 'Q');
    Host().SendByte('g');
    Host().SendByte('F');
    EXPECT_EQ(Answers(2), (Bytes{NAK, 0}));  // no open project: the part is not known
    Open("Demo328P.PACK");
    // F, H, E, I, J and K select the six fuse bytes in the order configured above, L the lock
    // byte, and the digits index the calibration bytes. The configuration mixes hex strings and
    // plain numbers: 155 is 0x9B.
    const std::pair<char, std::uint8_t> cases[] = {
        {'F', 0xE2}, {'H', 0xD9}, {'E', 0xFF}, {'I', 1},   {'J', 2},
        {'K', 3},    {'L', 0xFF}, {'0', 0x9A}, {'1', 155}, {'3', 0x9D}};
    for (const auto& [selector, value] : cases) {
        Host().SendCommand(2, 'Q');
        Host().SendByte('g');
        Host().SendByte(static_cast<std::uint8_t>(selector));
        EXPECT_EQ(Answers(3), (Bytes{CR, ACK, value})) << selector;
    }
    Host().SendCommand(2, 'Q');
    Host().SendByte('g');
    Host().SendByte('Z');
    // An unknown selector still gets CR first, then NAK and a reason. Without an open project the
    // NAK comes at once, with no CR.
    EXPECT_EQ(Answers(3), (Bytes{CR, NAK, 7}));
}

TEST_F(Target, FusesOfATargetWithoutSupply) {
    Start(R"({"faults":{"no_supply":true}})");
    Open("Demo328P.PACK");
    Host().SendCommand(2, 'Q');
    Host().SendByte('g');
    Host().SendByte('F');
    EXPECT_EQ(Answers(3), (Bytes{CR, NAK, 1}));
}

TEST_F(Target, VoltageIsTheTargetsOwnOrTheProgrammers) {
    struct Case {
        const char* programmer;
        const char* file;  // nullptr: none open
        // In hundredths of a volt: a supply of 5000 mV reads as 500.
        std::uint16_t volts;
    };
    const Case cases[] = {
        {"{}", nullptr, 330},
        {R"({"target":{"supply_mv":5000}})", "Demo328P.PACK", 500},  // the target supplies itself
        {"{}", "DemoX128.PACK", 330},                                // programmer, 3.3 V
        {"{}", "DemoSecu.ENU", 500},                                 // programmer, 5 V
        {R"({"faults":{"no_supply":true}})", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programmer);
        host_.reset();
        Start(c.programmer);
        if (c.file != nullptr)
            Open(c.file);
        Host().SendCommand(2, 'T');
        // The value travels low byte first: 500 is 0x01F4 and arrives as F4 01.
        EXPECT_EQ(Host().Receive(), (Bytes{static_cast<std::uint8_t>(c.volts),
                                           static_cast<std::uint8_t>(c.volts >> 8)}));
    }
}

TEST_F(Target, ReleaseAnswersAndStopsACycle) {
    Start();
    Open("Demo328P.PACK");
    Host().SendCommand(2, 'Q');
    Host().SendByte('P');
    ASSERT_EQ(Host().ReceiveByte(), ACK);
    // The first status byte proves that the cycle is under way before the release is sent.
    ASSERT_EQ(Host().ReceiveByte(), 'c');
    Host().SendCommand(2, 'r');
    EXPECT_EQ(Host().ReceiveByte(), ACK);
    // A running cycle would send its next status byte after the erase, well within this second, so
    // silence shows that it stopped.
    EXPECT_EQ(Host().ReceiveByte(Millis{1000}), std::nullopt);
}

}  // namespace
}  // namespace tavox::sim::test
