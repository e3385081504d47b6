// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Block transfers between the PC, the open project file and the target chip, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "op_script.h"

namespace tavox::test {
namespace {

// Put into the result before a call, so a function that returns without writing its result leaves
// this value behind and the comparison with the expected code shows it.
constexpr std::int32_t kCallerValue = -7;
// GuardedBuffer fills the caller's own bytes with this value too, so a byte the library never
// stored can be told from one it did.
constexpr std::uint8_t kCanary = 0xA5;
constexpr std::size_t kCanaryBytes = 64;

// Lowest byte first, because each cast keeps only the low 8 bits of the shifted value: 0x12345
// becomes 45 23 01 00.
Bytes LittleEndianLong(std::uint32_t x) {
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8),
            static_cast<std::uint8_t>(x >> 16), static_cast<std::uint8_t>(x >> 24)};
}
// Same byte order as the address, in two bytes: a count of 3 becomes 03 00, and a checksum of
// 0x0115 becomes 15 01.
Bytes LittleEndianWord(std::uint16_t w) {
    return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)};
}
// The sum is built in unsigned int, since the start value is 0u, and only then cut to 16 bits, so
// it wraps modulo 65536. For 10 FF 06 it is 16 + 255 + 6 = 277, or 0x0115.
std::uint16_t Sum(const Bytes& data) {
    return static_cast<std::uint16_t>(std::accumulate(data.begin(), data.end(), 0u));
}
// Neighbouring bytes differ by 7, so a swapped, lost or repeated byte shows up when packets are
// compared. With the default seed the block starts 31 38 3F 46 4D. As 7 is odd, 256 bytes hold
// each value exactly once, and their sum is 32640 (0x7F80) whatever the seed.
Bytes Pattern(std::size_t n, std::uint8_t seed = 0x31) {
    Bytes data(n);
    for (std::size_t i = 0; i < n; ++i)
        data[i] = static_cast<std::uint8_t>(seed + i * 7);
    return data;
}
// Every data byte as a packet of its own, then the checksum word.
void AppendBlock(std::vector<Bytes>& packets, const Bytes& data) {
    for (const std::uint8_t b : data)
        packets.push_back({b});
    // The word travels as one packet, so a block of n bytes takes n + 1 writes. The scripts below
    // count on this: 256 data bytes are answered after 257 writes.
    packets.push_back(LittleEndianWord(Sum(data)));
}

// A caller's buffer of `size` bytes followed by canary bytes that must survive every call.
struct GuardedBuffer {
    // The canary value fills both parts, the caller's `size` bytes and the guard behind them. Only
    // the first part may change during a call.
    explicit GuardedBuffer(std::size_t size) : size_(size), bytes_(size + kCanaryBytes, kCanary) {}
    std::uint8_t* data() { return bytes_.data(); }
    // Copies only the part the caller asked for. It can be compared with an expected block
    // directly, without the guard bytes getting in the way.
    Bytes Block() const { return {bytes_.begin(), bytes_.begin() + static_cast<long>(size_)}; }
    // Looks at the bytes from `size_` on, so writes inside the caller's block do not count as
    // damage.
    bool CanaryIntact() const {
        return std::all_of(bytes_.begin() + static_cast<long>(size_), bytes_.end(),
                           [](std::uint8_t b) { return b == kCanary; });
    }

  private:
    std::size_t size_;
    Bytes bytes_;
};

// One row for each memory area, so a test can loop over the areas and take the wire letter, the
// error code and the header length from the same place.
struct AreaCase {
    const char* name;
    // Chooses the exported function in the Call helpers and is also the byte expected on the wire,
    // except for DownOverBlock, which sends `capital`.
    std::uint8_t letter;     // 'f', 'e', 'u'
    std::uint8_t capital;    // 'F', 'E', 'U'
    // The code for a broken transfer in this area. Some failures report dwnLoadErrF for each area
    // instead, and the tests spell those out.
    std::int32_t errorCode;  // dwnLoadErrF, E, U
    // True where DownProgBlock and ReadBackChip take a count and send it after the address. That
    // makes their header three writes (letter, address, count) instead of two; the other two areas
    // move a fixed 256 bytes.
    bool eeprom;
};

// The order matters: some tests pick a row by position, with 0 for Flash, 1 for EEprom and 2 for
// UserRow.
const AreaCase kAreas[] = {
    {"Flash", 'f', 'F', dwnLoadErrF, false},
    {"EEprom", 'e', 'E', dwnLoadErrE, true},
    {"UserRow", 'u', 'U', dwnLoadErrU, false},
};

// Base of the block tests. The channel and the device log live on through the loops of a test, so
// a case starts with Fresh() and, where answers may be left over, ends with Tidy().
class BlockTest : public OneProgrammer {
  protected:
    // Puts the channel into the state a block call needs. Without the log being cleared, packet
    // counts and write times would include those of the previous case.
    void Fresh() {
        Ch().FlushQueue();
        // A status of 0 makes the block functions give up with noProg before they write anything,
        // and an earlier call may have left another code here.
        Ch().StatusCode = progFound;
        Device().ClearLog();
    }
    // Lets answers still on their way land and drops them, before the next case.
    void Tidy() {
        // Settling has to come before the flush. The other way round, an answer still under way
        // would land in the emptied queue and be taken for the first answer of the next case.
        Settle();
        Ch().FlushQueue();
    }
};

// ---------------------------------------------------------------- DownProgBlock

class DownProgBlockTest : public BlockTest {
  protected:
    // `count` reaches only the EEprom function. For Flash and UserRow it is ignored, and `data`
    // must hold 256 bytes.
    std::int32_t Call(const AreaCase& area, const std::uint8_t* data, std::int32_t address,
                      std::int32_t count, std::string& text) {
        std::int32_t result = kCallerValue;
        TextBuffer buffer;
        if (area.letter == 'f')
            DownProgBlockF(0, data, address, &result, buffer);
        if (area.letter == 'e')
            DownProgBlockE(0, data, address, count, &result, buffer);
        if (area.letter == 'u')
            DownProgBlockU(0, data, address, &result, buffer);
        text = buffer.str();
        return result;
    }
};

TEST_F(DownProgBlockTest, SendsEveryByteAsAPacketAndTheSumAfterTheFileAccessPause) {
    for (const AreaCase& area : kAreas) {
        SCOPED_TRACE(area.name);
        Fresh();
        // Three bytes are enough to show that the EEprom count is sent and obeyed; the other areas
        // have no count and send 256.
        const std::size_t n = area.eeprom ? 3 : 256;
        const Bytes data = Pattern(n);
        // The number in each step is how many further writes come before its answers: 'Q' and 'u',
        // then 'D', then the header, then the data with its checksum. The last step gives CR for
        // the block and a condition byte of 0.
        Play(Device(), {{2, {{ACK}}},
                        {1, {{ACK}, {ACK}}},
                        {area.eeprom ? 3u : 2u, {{CR}}},
                        {n + 1, {{CR}, {0}}}});
        // Write times are measured from here, so the pauses can be checked as exact numbers.
        const Millis t0 = Now();
        std::string text;
        EXPECT_EQ(Call(area, data.data(), 0x12345, static_cast<std::int32_t>(n), text), resOk);
        EXPECT_EQ(text, "ok");

        std::vector<Bytes> expected = {
            {2, 'Q'}, {'u'}, {'D'}, {area.letter}, LittleEndianLong(0x12345)};
        // The extra header packet that the script above allows for with 3 instead of 2.
        if (area.eeprom)
            expected.push_back(LittleEndianWord(3));
        AppendBlock(expected, data);
        EXPECT_EQ(Device().Payloads(), expected);
        const std::vector<std::int64_t> times = WriteTimes(Device(), t0);
        // 'u' follows 'Q' at once, 'D' goes out at 200 ms, and the checksum word still carries
        // 200. The header and the data are therefore sent without further pauses.
        EXPECT_EQ(times[1], 0);
        EXPECT_EQ(times[2], 200) << "the 'D' step waits 200 ms after the file access";
        EXPECT_EQ(times.back(), 200);
    }
}

// The script sends 4 as the first answer, a value that would end the call with "device protected"
// if it were judged. Cases that reach "ok" show that only the second answer decides. NAK, 0 and 5
// there let the block go on.
TEST_F(DownProgBlockTest, TheSecondAnswerAfterDMayStopTheBlock) {
    struct Case {
        std::uint8_t second;
        std::int32_t code;  // 0: goes on to "ok"
        const char* text;
    };
    const Case cases[] = {
        {1, PwrDownErr, "device power down"},
        {3, SignatureErr, "wrong device ID"},
        {4, ProtectedErr, "device protected"},
        {7, dwnLoadErrF, "communication error"},
        {8, dwnLoadErrF, "communication error"},
        {NAK, 0, "ok"},
        {0, 0, "ok"},
        {5, 0, "ok"},
    };
    // 256 bytes serve the three areas, because the EEprom call below is given a count of 256. The
    // last step is therefore 257 writes for each of them.
    const Bytes data = Pattern(256);
    for (const AreaCase& area : kAreas) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(area.name) + " second answer " + std::to_string(c.second));
            Fresh();
            // The first answer after 'D' is not looked at.
            Play(Device(), {{2, {{ACK}}},
                            {1, {{4}, {c.second}}},
                            {area.eeprom ? 3u : 2u, {{CR}}},
                            {257, {{CR}, {0}}}});
            std::string text;
            const std::int32_t result = Call(area, data.data(), 0, 256, text);
            // 7 and 8 report the Flash code whatever the area.
            EXPECT_EQ(result, c.code == 0 ? resOk : c.code);
            EXPECT_EQ(text, c.text);
            // Three packets are the 'Q' packet, 'u' and 'D'. The area letter and the address must
            // not follow once the target has reported a condition.
            if (c.code != 0) {
                EXPECT_EQ(Device().Payloads().size(), 3u) << "nothing after 'D'";
            }
            // A call that stopped early can leave answers unread, and they must not reach the next
            // case.
            Tidy();
        }
    }
}

// After CR has accepted the block, one more byte tells how the write went. 1, 3, 4 and 6 are
// errors, and the other values tried here, even NAK, count as success. If the byte does not come,
// the call fails with the area's own code.
TEST_F(DownProgBlockTest, TheFinalConditionByte) {
    struct Case {
        std::vector<Bytes> last;
        // Here -1 stands for the error code of the area under test, which is filled in at the
        // comparison because this table is shared by the areas.
        std::int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {{{1}}, PwrSupplyErr, "low voltage"},
        {{{3}}, SignatureErr, "wrong device"},
        {{{4}}, ProtectedErr, "device protected"},
        {{{6}}, VerifyErr, "verify error"},
        {{{0}}, resOk, "ok"},
        {{{5}}, resOk, "ok"},
        {{{NAK}}, resOk, "ok"},
        // Nothing says the block was written: not "ok".
        {{}, -1, "communication error"},
    };
    const Bytes data = Pattern(256, 0xF0);
    for (const AreaCase& area : kAreas) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(area.name) + " -> " + c.text);
            Fresh();
            // CR comes first in each case. With an empty `last` it is the sole answer, so the call
            // waits for the condition byte in vain.
            std::vector<Bytes> last = {{CR}};
            last.insert(last.end(), c.last.begin(), c.last.end());
            Play(Device(),
                 {{2, {{ACK}}}, {1, {{ACK}, {ACK}}}, {area.eeprom ? 3u : 2u, {{CR}}}, {257, last}});
            std::string text;
            const std::int32_t result = Call(area, data.data(), 0, 256, text);
            EXPECT_EQ(result, c.code == -1 ? area.errorCode : c.code);
            EXPECT_EQ(text, c.text);
            Tidy();
        }
    }
}

// Follows the call to each point where it can be turned away. The packet count shows how far it
// got: 2 at the file access, 3 + header once the address is out, and another 257 after the data.
// For Flash these are 2, 5 and 262.
TEST_F(DownProgBlockTest, RefusalsBeforeTheLastAnswer) {
    const Bytes data = Pattern(256);
    for (const AreaCase& area : kAreas) {
        SCOPED_TRACE(area.name);
        const std::size_t header = area.eeprom ? 3u : 2u;
        struct Case {
            std::vector<Step> plan;
            std::int32_t code;
            const char* text;
            std::size_t packets;
        };
        // In the last two cases the programmer answers ACK where CR is required. ACK is not taken
        // as consent there, and the call ends with a communication error.
        const Case cases[] = {
            {{{2, {{NAK}}}}, FileErr, "File error", 2},
            {{}, FileErr, "File error", 2},
            {{{2, {{ACK}}}, {1, {{ACK}, {ACK}}}, {header, {{ACK}}}},
             area.errorCode,
             "communication error",
             3 + header},
            {{{2, {{ACK}}}, {1, {{ACK}, {ACK}}}, {header, {{CR}}}, {257, {{ACK}, {0}}}},
             area.errorCode,
             "communication error",
             3 + header + 257},
        };
        for (const Case& c : cases) {
            Fresh();
            Play(Device(), c.plan);
            std::string text;
            EXPECT_EQ(Call(area, data.data(), 0, 256, text), c.code);
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(Device().Payloads().size(), c.packets);
            // These failures are reported through the result and the text only; the channel's
            // status stays as it was before the call.
            EXPECT_EQ(Ch().StatusCode, progFound);
            Tidy();
        }
    }
}

// ---------------------------------------------------------------- ReadBackChip

class ReadBackChipTest : public BlockTest {
  protected:
    // As with DownProgBlock, only the EEprom function takes `count`. The other two can store 256
    // bytes, so their buffer must be that large whatever count is passed.
    std::int32_t Call(const AreaCase& area, std::uint8_t* data, std::int32_t address,
                      std::int32_t count, std::string& text) {
        std::int32_t result = kCallerValue;
        TextBuffer buffer;
        if (area.letter == 'f')
            ReadBackChipF(0, data, address, &result, buffer);
        if (area.letter == 'e')
            ReadBackChipE(0, data, address, count, &result, buffer);
        if (area.letter == 'u')
            ReadBackChipU(0, data, address, &result, buffer);
        text = buffer.str();
        return result;
    }
};

TEST_F(ReadBackChipTest, ReadsTheBlockAsOnePacketAndChecksIt) {
    for (const AreaCase& area : kAreas) {
        SCOPED_TRACE(area.name);
        Fresh();
        const std::size_t n = area.eeprom ? 100 : 256;
        const Bytes block = Pattern(n, 0x80);
        // The answer to 'U' has two parts, ACK for the file and 0 for the target's condition. The
        // block then arrives as a single packet, with its checksum word in a packet of its own.
        Play(Device(), {{2, {{ACK}}},
                        {1, {{ACK}, {0}}},
                        {area.eeprom ? 3u : 2u, {block, LittleEndianWord(Sum(block))}}});
        GuardedBuffer buffer(n);
        const Millis t0 = Now();
        std::string text;
        EXPECT_EQ(Call(area, buffer.data(), 0x0400, static_cast<std::int32_t>(n), text), resOk);
        EXPECT_EQ(text, "resOK");
        // Unlike the refusals tested further down that leave progFound in place, a completed read
        // stores its outcome in the channel status as well.
        EXPECT_EQ(Ch().StatusCode, resOk);
        EXPECT_EQ(buffer.Block(), block);
        EXPECT_TRUE(buffer.CanaryIntact());

        std::vector<Bytes> expected = {
            {2, 'Q'}, {'u'}, {'U'}, {area.letter}, LittleEndianLong(0x0400)};
        if (area.eeprom)
            expected.push_back(LittleEndianWord(100));
        EXPECT_EQ(Device().Payloads(), expected);
        const std::vector<std::int64_t> times = WriteTimes(Device(), t0);
        EXPECT_EQ(times[2], 150) << "the file access answer is read after 150 ms";
        EXPECT_EQ(times[4], 150);
        // Only the EEprom read has a sixth write, so index 5 exists for that area alone.
        if (area.eeprom) {
            EXPECT_EQ(times[5], 170) << "the EEprom count follows after 20 ms";
        }
    }
}

// The count is 1 but the packet holds 42 43 44 45. The checksum word is 0x42, the sum of the one
// byte kept; the whole packet would give 0x10E. Success therefore shows that the cut comes before
// the sum.
TEST_F(ReadBackChipTest, ALongerPacketIsCutToTheExpectedLength) {
    const AreaCase& eeprom = kAreas[1];
    Fresh();
    const Bytes block = {0x42, 0x43, 0x44, 0x45};
    Play(Device(), {{2, {{ACK}}}, {1, {{ACK}, {0}}}, {3, {block, LittleEndianWord(0x42)}}});
    GuardedBuffer buffer(1);
    std::string text;
    EXPECT_EQ(Call(eeprom, buffer.data(), 0, 1, text), resOk);
    EXPECT_EQ(buffer.Block(), Bytes{0x42});
    EXPECT_TRUE(buffer.CanaryIntact());
}

// The call treats a missing condition byte as "no checksum will come" and compares the block with
// 0 instead. Both outcomes are covered: nothing received matches 0, while real data does not.
TEST_F(ReadBackChipTest, WithoutTheConditionByteNoChecksumIsReadAndZeroCounts) {
    for (const AreaCase& area : kAreas) {
        SCOPED_TRACE(area.name);
        // Neither condition byte nor block: an empty block sums to 0.
        Fresh();
        // An error code left by an earlier call does not keep this one from running, and success
        // overwrites it with resOk.
        Ch().StatusCode = FileErr;
        Play(Device(), {{2, {{ACK}}}, {1, {{ACK}}}});
        GuardedBuffer buffer(256);
        std::string text;
        EXPECT_EQ(Call(area, buffer.data(), 0, 256, text), resOk);
        EXPECT_EQ(text, "resOK");
        EXPECT_EQ(Ch().StatusCode, resOk);
        EXPECT_EQ(Device().Payloads().size(), area.eeprom ? 6u : 5u) << "the block is asked for";

        // A block that came is checked against 0; its checksum word stays unread.
        Fresh();
        // The sizes match what each area reads: 8 bytes for the EEprom count passed below, 256 for
        // the rest. Their sums, 0x024C and 0x7F80, both differ from 0, so the check has to fail.
        const Bytes block = Pattern(area.eeprom ? 8 : 256);
        Play(Device(), {{2, {{ACK}}},
                        {1, {{ACK}}},
                        {area.eeprom ? 3u : 2u, {block, LittleEndianWord(Sum(block))}}});
        EXPECT_EQ(Call(area, buffer.data(), 0, 8, text), dwnLoadErrF);
        EXPECT_EQ(text, "checksum error");
        Settle();
        // The one packet left in the queue is the checksum word, which shows that the call did not
        // read it.
        EXPECT_EQ(Queued(), 1u);
        Tidy();
    }
}

// The checksum sent is the right sum plus one, the smallest possible difference. The code goes
// into both the result and the channel status, and it is dwnLoadErrF for EEprom and UserRow too.
TEST_F(ReadBackChipTest, AChecksumMismatchIsTheFlashCodeInEveryArea) {
    for (const AreaCase& area : kAreas) {
        Fresh();
        const Bytes block = Pattern(area.eeprom ? 16 : 256);
        Play(Device(), {{2, {{ACK}}},
                        {1, {{ACK}, {0}}},
                        {area.eeprom ? 3u : 2u, {block, LittleEndianWord(Sum(block) + 1)}}});
        GuardedBuffer buffer(256);
        std::string text;
        EXPECT_EQ(Call(area, buffer.data(), 0, 16, text), dwnLoadErrF) << area.name;
        EXPECT_EQ(text, "checksum error");
        EXPECT_EQ(Ch().StatusCode, dwnLoadErrF);
    }
}

// Failures of the file access or of the read command also set the channel status to FileErr.
// Conditions reported by the target in the second answer leave the status at progFound, though the
// result carries their code.
TEST_F(ReadBackChipTest, RefusalsAndTargetConditions) {
    struct Case {
        std::vector<Step> plan;
        std::int32_t code;
        const char* text;
        std::uint8_t statusAfter;
    };
    const Case cases[] = {
        {{{2, {{NAK}}}}, FileErr, "File error", FileErr},
        {{}, FileErr, "File error", FileErr},
        {{{2, {{ACK}}}, {1, {{NAK}}}}, FileErr, "file encrypted", FileErr},
        {{{2, {{ACK}}}}, FileErr, "file encrypted", FileErr},
        {{{2, {{ACK}}}, {1, {{ACK}, {1}}}}, PwrDownErr, "device power down", progFound},
        {{{2, {{ACK}}}, {1, {{ACK}, {3}}}}, SignatureErr, "wrong device ID", progFound},
        {{{2, {{ACK}}}, {1, {{ACK}, {4}}}}, ProtectedErr, "device protected", progFound},
        {{{2, {{ACK}}}, {1, {{ACK}, {7}}}}, dwnLoadErrF, "communication error", progFound},
        {{{2, {{ACK}}}, {1, {{ACK}, {8}}}}, dwnLoadErrF, "communication error", progFound},
    };
    for (const AreaCase& area : kAreas) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(area.name) + " -> " + c.text);
            Fresh();
            Play(Device(), c.plan);
            GuardedBuffer buffer(256);
            std::string text;
            EXPECT_EQ(Call(area, buffer.data(), 0, 256, text), c.code);
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(Ch().StatusCode, c.statusAfter);
            // Two packets if the file access failed, three if 'U' was sent. The area letter would
            // be the fourth.
            EXPECT_LE(Device().Payloads().size(), 3u) << "no block asked for";
            Tidy();
        }
    }
}

// The answer takes 1000 ms, longer than the 50 ms set on the channel but within 2000 ms. It can be
// received only if the call puts the default back before its first read. The script then ends, so
// the call still fails later, and only "File error" is ruled out.
TEST_F(ReadBackChipTest, StartsWithTheDefaultReplyTimeOut) {
    Fresh();
    Ch().SetReplyTimeout(Millis{50});
    Play(Device(), {{2, {{ACK}}, Millis{1000}}});
    GuardedBuffer buffer(256);
    std::string text;
    Call(kAreas[0], buffer.data(), 0, 256, text);
    EXPECT_NE(text, "File error") << "the answer after 1 s was waited for";
    EXPECT_EQ(Ch().ReplyTimeout, Millis{2000});
}

// ---------------------------------------------------------------- DownFileBlock

using FileBlockDown = void (*)(std::int32_t, const std::uint8_t*, std::int32_t, std::int32_t,
                               std::int32_t*, char*);
using FileBlockUp = void (*)(std::int32_t, std::uint8_t*, std::int32_t, std::int32_t, std::int32_t*,
                             char*);

// The file functions take a count in each area, so one pointer type fits the three and no special
// case is needed for EEprom. A letter other than 'f' or 'e' selects UserRow.
FileBlockDown DownFor(const AreaCase& area) {
    return area.letter == 'f'   ? DownFileBlockF
           : area.letter == 'e' ? DownFileBlockE
                                : DownFileBlockU;
}
// Same choice as DownFor, but with a pointer type whose buffer is writable, since these functions
// fill it.
FileBlockUp UpFor(const AreaCase& area) {
    return area.letter == 'f' ? UpFileBlockF : area.letter == 'e' ? UpFileBlockE : UpFileBlockU;
}

class DownFileBlockTest : public BlockTest {
  protected:
    // `count` is passed on for each area, unlike in the DownProgBlock helper.
    std::int32_t Call(const AreaCase& area, const std::uint8_t* data, std::int32_t address,
                      std::int32_t count, std::string& text) {
        std::int32_t result = kCallerValue;
        TextBuffer buffer;
        DownFor(area)(0, data, address, count, &result, buffer);
        text = buffer.str();
        return result;
    }
};

TEST_F(DownFileBlockTest, SendsAddressCountBytesAndSumWithTheirPauses) {
    for (const AreaCase& area : kAreas) {
        SCOPED_TRACE(area.name);
        Fresh();
        const Bytes data = Pattern(5);
        // Four groups of writes: 'Q' with 'u', the area letter, the address with the count, and
        // five data bytes with the checksum. ACK answers the first two, CR the last two.
        Play(Device(), {{2, {{ACK}}}, {1, {{ACK}}}, {2, {{CR}}}, {6, {{CR}}}});
        const Millis t0 = Now();
        std::string text;
        EXPECT_EQ(Call(area, data.data(), 0x10203, 5, text), resOk);
        EXPECT_EQ(text, "ok");
        std::vector<Bytes> expected = {
            {2, 'Q'}, {'u'}, {area.letter}, LittleEndianLong(0x10203), LittleEndianWord(5)};
        AppendBlock(expected, data);
        EXPECT_EQ(Device().Payloads(), expected);
        const std::vector<std::int64_t> times = WriteTimes(Device(), t0);
        // The area letter waits 200 ms after the file access. Address, count and first data byte
        // each come 10 ms after the packet before, at 210, 220 and 230. The rest of the data and
        // the checksum follow without a pause. The 200 ms before the final answer bring the total
        // to 430.
        EXPECT_EQ(times,
                  (std::vector<std::int64_t>{0, 0, 200, 210, 220, 230, 230, 230, 230, 230, 230}));
        EXPECT_EQ((Now() - t0).count(), 430) << "200 ms pass before the final answer";
    }
}

// Silence and a wrong answer are treated alike at each step. The texts tell the steps apart: the
// file access, the area letter, the address with the count, and the checksum. With 4 data bytes a
// full transfer is 2 + 1 + 2 + 4 + 1 = 10 packets.
TEST_F(DownFileBlockTest, AnswerPaths) {
    const Bytes data = Pattern(4);
    for (const AreaCase& area : kAreas) {
        struct Case {
            std::vector<Step> plan;
            std::int32_t code;
            const char* text;
            std::size_t packets;
        };
        const Case cases[] = {
            {{{2, {{NAK}}}}, FileErr, "File error", 2},
            {{}, FileErr, "File error", 2},
            {{{2, {{ACK}}}, {1, {{NAK}}}}, area.errorCode, "file is encrypted", 3},
            {{{2, {{ACK}}}}, area.errorCode, "file is encrypted", 3},
            {{{2, {{ACK}}}, {1, {{ACK}}}, {2, {{ACK}}}}, area.errorCode, "communication error", 5},
            {{{2, {{ACK}}}, {1, {{ACK}}}, {2, {{CR}}}, {5, {{NAK}}}},
             area.errorCode,
             "checksum error",
             10},
            {{{2, {{ACK}}}, {1, {{ACK}}}, {2, {{CR}}}}, area.errorCode, "checksum error", 10},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(area.name) + " -> " + c.text);
            Fresh();
            Play(Device(), c.plan);
            std::string text;
            EXPECT_EQ(Call(area, data.data(), 0, 4, text), c.code);
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(Device().Payloads().size(), c.packets);
            Tidy();
        }
    }
}

// The wire carries the count in 16 bits; a count it cannot carry, or no buffer, sends nothing.
class FileBlockCountTest : public BlockTest {};

TEST_F(FileBlockCountTest, CountsTheWireCannotCarryAreParameterErrors) {
    // Only 16 bytes although one case claims 65535. That works because the NAK to the file access
    // ends an accepted call before it touches the data.
    Bytes data(16, 0);
    struct Case {
        const char* what;
        const std::uint8_t* data;
        std::int32_t count;
        bool refused;
    };
    // The limits are tested from both sides: 65535 is the largest value two bytes can hold, while
    // 65536 would be cut to 0 on the wire.
    const Case cases[] = {
        {"count 0", data.data(), 0, true},
        {"count -1", data.data(), -1, true},
        {"count INT32_MIN", data.data(), INT32_MIN, true},
        {"count 65536", data.data(), 65536, true},
        {"count INT32_MAX", data.data(), INT32_MAX, true},
        {"null data", nullptr, 5, true},
        {"null data, count 0", nullptr, 0, true},
        {"count 1", data.data(), 1, false},
        {"count 65535", data.data(), 65535, false},
    };
    for (const AreaCase& area : kAreas) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(area.name) + " " + c.what);
            for (const bool down : {true, false}) {
                Fresh();
                Play(Device(), {{2, {{NAK}}}});  // an accepted count stops at the file access
                std::int32_t result = kCallerValue;
                TextBuffer text;
                if (down) {
                    DownFor(area)(0, c.data, 0, c.count, &result, text);
                } else {
                    // The table stores pointers to const for both directions, and the read
                    // functions need a writable one. The cast is allowed because `data` itself is
                    // not const.
                    UpFor(area)(0, const_cast<std::uint8_t*>(c.data), 0, c.count, &result, text);
                }
                if (c.refused) {
                    EXPECT_EQ(result, ParmErr);
                    EXPECT_EQ(text.str(), "parameter error");
                    // The parameters are judged before the file access, so not even the 'Q' packet
                    // may go out.
                    EXPECT_TRUE(Device().Written().empty());
                } else {
                    EXPECT_EQ(text.str(), "File error");
                }
                // Must hold on both paths, after a refused count as well as after a failed file
                // access.
                EXPECT_FALSE(Ch().Busy);
                Tidy();
            }
        }
    }
}

// ---------------------------------------------------------------- UpFileBlock

class UpFileBlockTest : public BlockTest {
  protected:
    std::int32_t Call(const AreaCase& area, std::uint8_t* data, std::int32_t address,
                      std::int32_t count, std::string& text) {
        std::int32_t result = kCallerValue;
        TextBuffer buffer;
        UpFor(area)(0, data, address, count, &result, buffer);
        text = buffer.str();
        return result;
    }
};

TEST_F(UpFileBlockTest, ReadsExactlyCountSingleByteAnswersThenTheSum) {
    for (const AreaCase& area : kAreas) {
        SCOPED_TRACE(area.name);
        Fresh();
        const Bytes block = {0x10, 0xFF, 0x06};
        // CR says that the data is ready, then each data byte comes in its own packet. The first
        // one carries an extra 0x99 that must be neither stored nor summed. The checksum is 277,
        // sent as 15 01.
        std::vector<Bytes> answers = {{CR}, {0x10, 0x99}, {0xFF}, {0x06}};
        answers.push_back(LittleEndianWord(Sum(block)));
        answers.push_back({0x77});  // not part of the transfer
        Play(Device(), {{2, {{ACK}}}, {1, {{ACK}}}, {3, answers}});
        GuardedBuffer buffer(3);
        const Millis t0 = Now();
        std::string text;
        EXPECT_EQ(Call(area, buffer.data(), 0x0102, 3, text), resOk);
        EXPECT_EQ(text, "ok");
        EXPECT_EQ(buffer.Block(), block) << "one byte per answer, the rest of a packet is dropped";
        EXPECT_TRUE(buffer.CanaryIntact());
        Settle();
        // Exactly the 0x77 packet is still there, so the call read three data answers and the
        // checksum and then stopped.
        EXPECT_EQ(Queued(), 1u);
        EXPECT_EQ(Device().Payloads(), (std::vector<Bytes>{{2, 'Q'},
                                                           {'u'},
                                                           {'r'},
                                                           {area.letter},
                                                           LittleEndianLong(0x0102),
                                                           LittleEndianWord(3)}));
        EXPECT_EQ(WriteTimes(Device(), t0), (std::vector<std::int64_t>{0, 0, 200, 200, 210, 220}));
        // The last write is at 220 ms; 10 ms before the ready answer and 100 ms after it give 330.
        EXPECT_EQ((Now() - t0).count(), 330) << "10 ms, then 100 ms after the ready answer";
    }
}

// Bytes are stored in the caller's buffer as they arrive and stay there when the transfer fails
// later. If the ready answer is missing or wrong, the buffer is not touched.
TEST_F(UpFileBlockTest, AnswerPaths) {
    for (const AreaCase& area : kAreas) {
        struct Case {
            std::vector<Bytes> afterCount;  // answers after the count
            bool readyStep;                 // the plan reaches the count
            std::int32_t code;
            const char* text;
            // What the buffer must hold afterwards, also on failure; 0xA5 marks a byte that was
            // never written.
            Bytes block;
        };
        // The data bytes 1 and 2 add up to 3. A checksum word of 4 is refused, and so is a
        // one-byte packet holding 3, since a word needs two bytes.
        const Case cases[] = {
            {{{ACK}}, true, area.errorCode, "communication error", {0xA5, 0xA5}},
            {{}, true, area.errorCode, "communication error", {0xA5, 0xA5}},
            // A byte that does not come is stored as NAK; then no word comes either.
            {{{CR}, {0x01}}, true, area.errorCode, "checksum error", {0x01, NAK}},
            {{{CR}, {0x01}, {0x02}, LittleEndianWord(4)},
             true,
             area.errorCode,
             "checksum error",
             {0x01, 0x02}},
            {{{CR}, {0x01}, {0x02}, {0x03}}, true, area.errorCode, "checksum error", {0x01, 0x02}},
            {{{CR}, {0x01}, {0x02}, LittleEndianWord(3)}, true, resOk, "ok", {0x01, 0x02}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(area.name) + " -> " + c.text);
            Fresh();
            Play(Device(), {{2, {{ACK}}}, {1, {{ACK}}}, {3, c.afterCount}});
            GuardedBuffer buffer(2);
            std::memset(buffer.data(), 0xA5, 2);
            std::string text;
            EXPECT_EQ(Call(area, buffer.data(), 0, 2, text), c.code);
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(buffer.Block(), c.block);
            EXPECT_TRUE(buffer.CanaryIntact());
            Tidy();
        }
    }
}

// After the first missing byte the rest of the block is filled with NAK without waiting again.
// Waiting 2000 ms for each of the 999 missing bytes would take more than half an hour; the limit
// here is 10330 ms.
TEST_F(UpFileBlockTest, AProgrammerThatStopsMidBlockCostsOneTimeOutNotOnePerByte) {
    const AreaCase& area = kAreas[0];
    Fresh();
    Play(Device(), {{2, {{ACK}}}, {1, {{ACK}}}, {3, {{CR}, {0x01}}}});
    constexpr std::size_t kCount = 1000;
    GuardedBuffer buffer(kCount);
    std::string text;
    const Millis t0 = Now();
    EXPECT_EQ(Call(area, buffer.data(), 0, kCount, text), area.errorCode);
    EXPECT_EQ(text, "checksum error");
    // 330 ms of pauses, the file access, the read command, the ready answer, the first missing
    // byte and the checksum word: five time-outs at most, whatever the count.
    EXPECT_LE((Now() - t0).count(), 330 + 5 * 2000);
    // One byte arrived, and the other 999 hold the NAK that stands for a missing answer.
    Bytes expected(kCount, NAK);
    expected[0] = 0x01;
    EXPECT_EQ(buffer.Block(), expected);
    EXPECT_TRUE(buffer.CanaryIntact());
    Tidy();
}

// A refused read command gives the same code and text as a refused file access, whereas
// DownFileBlock calls its refusal "file is encrypted". Only the packet count, 3 instead of 2,
// shows which step failed.
TEST_F(UpFileBlockTest, RefusalsOfTheFileAndOfTheReadCommand) {
    const std::pair<std::vector<Step>, std::size_t> cases[] = {
        {{{2, {{NAK}}}}, 2},
        {{}, 2},
        {{{2, {{ACK}}}, {1, {{NAK}}}}, 3},
        {{{2, {{ACK}}}}, 3},
    };
    for (const auto& [plan, packets] : cases) {
        Fresh();
        Play(Device(), plan);
        GuardedBuffer buffer(4);
        std::string text;
        EXPECT_EQ(Call(kAreas[2], buffer.data(), 0, 4, text), FileErr);
        EXPECT_EQ(text, "File error");
        EXPECT_EQ(Device().Payloads().size(), packets);
        Tidy();
    }
}

// ---------------------------------------------------------------- DownOverBlock

class DownOverBlockTest : public BlockTest {
  protected:
    // `letter` serves only to choose the function here; the byte that goes on the wire is
    // `capital`.
    std::int32_t Call(const AreaCase& area, const std::uint8_t* data, std::int32_t address,
                      std::int32_t count, std::string& text) {
        std::int32_t result = kCallerValue;
        TextBuffer buffer;
        if (area.letter == 'f')
            DownOverBlockF(0, data, address, count, &result, buffer);
        if (area.letter == 'e')
            DownOverBlockE(0, data, address, count, &result, buffer);
        if (area.letter == 'u')
            DownOverBlockU(0, data, address, count, &result, buffer);
        text = buffer.str();
        return result;
    }
};

TEST_F(DownOverBlockTest, SendsTheCapitalAreaLetterAndTheBytesWithoutPauses) {
    for (const AreaCase& area : kAreas) {
        SCOPED_TRACE(area.name);
        Fresh();
        const Bytes data = Pattern(32);
        // This transfer is confirmed with ACK at each step, also where DownProgBlock and
        // DownFileBlock want CR. The groups are 'Q' and 'u', 'P' and the letter, address and
        // count, then 32 bytes and the checksum.
        Play(Device(), {{2, {{ACK}}}, {2, {{ACK}}}, {2, {{ACK}}}, {33, {{ACK}}}});
        const Millis t0 = Now();
        std::string text;
        EXPECT_EQ(Call(area, data.data(), 224, 32, text), resOk);
        EXPECT_EQ(text, "ok");
        // The count is a single byte here, not the two-byte word of the file blocks.
        std::vector<Bytes> expected = {
            {2, 'Q'}, {'u'}, {'P'}, {area.capital}, LittleEndianLong(224), {32}};
        AppendBlock(expected, data);
        EXPECT_EQ(Device().Payloads(), expected);
        // No time passes at all, since the call has no pauses and the scripted answers come
        // without delay.
        EXPECT_EQ((Now() - t0).count(), 0);
    }
}

TEST_F(DownOverBlockTest, EveryRefusalAfterTheFileIsACommunicationError) {
    const Bytes data = Pattern(4);
    struct Case {
        std::vector<Step> plan;
        std::int32_t code;
        const char* text;
        std::size_t packets;
    };
    // CR is refused in this transfer, the reverse of DownFileBlock, where ACK is refused after the
    // count. Failures after the file access report progTimeOutErr in each area, so one table is
    // enough. The packet counts are 4 up to the letter, 6 up to the count and 11 with the data.
    const Case cases[] = {
        {{{2, {{NAK}}}}, FileErr, "File error", 2},
        {{}, FileErr, "File error", 2},
        {{{2, {{ACK}}}, {2, {{NAK}}}}, progTimeOutErr, "communication error", 4},
        {{{2, {{ACK}}}, {2, {{CR}}}}, progTimeOutErr, "communication error", 4},
        {{{2, {{ACK}}}}, progTimeOutErr, "communication error", 4},
        {{{2, {{ACK}}}, {2, {{ACK}}}, {2, {{NAK}}}}, progTimeOutErr, "communication error", 6},
        {{{2, {{ACK}}}, {2, {{ACK}}}, {2, {{ACK}}}, {5, {{NAK}}}},
         progTimeOutErr,
         "communication error",
         11},
        {{{2, {{ACK}}}, {2, {{ACK}}}, {2, {{ACK}}}}, progTimeOutErr, "communication error", 11},
    };
    for (const AreaCase& area : kAreas) {
        for (const Case& c : cases) {
            SCOPED_TRACE(area.name);
            Fresh();
            Play(Device(), c.plan);
            std::string text;
            EXPECT_EQ(Call(area, data.data(), 0, 4, text), c.code);
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(Device().Payloads().size(), c.packets);
            Tidy();
        }
    }
}

// ---------------------------------------------------------------- all five

TEST_F(BlockTest, TheGuardMarksTheProgrammerMissingExceptForTheOverwriteBlock) {
    GuardedBuffer buffer(256);
    struct Case {
        const char* name;
        // A common signature for functions with and without a count; the lambdas fill in the
        // channel, the address and, where needed, the count.
        std::function<void(std::int32_t*, char*)> call;
        bool marks;
    };
    std::uint8_t* d = buffer.data();
    const Case cases[] = {
        {"DownProgBlockF", [d](auto r, auto t) { DownProgBlockF(0, d, 0, r, t); }, true},
        {"ReadBackChipE", [d](auto r, auto t) { ReadBackChipE(0, d, 0, 8, r, t); }, true},
        {"DownFileBlockU", [d](auto r, auto t) { DownFileBlockU(0, d, 0, 8, r, t); }, true},
        {"UpFileBlockF", [d](auto r, auto t) { UpFileBlockF(0, d, 0, 8, r, t); }, true},
        {"DownOverBlockE", [d](auto r, auto t) { DownOverBlockE(0, d, 0, 8, r, t); }, false},
    };
    for (const Case& c : cases) {
        // Set again for each case, because a function that marks the programmer as missing leaves
        // noProg here.
        Ch().StatusCode = 0;
        std::int32_t result = kCallerValue;
        TextBuffer text;
        c.call(&result, text);
        EXPECT_EQ(result, noProg) << c.name;
        EXPECT_EQ(text.str(), "Tavo not found") << c.name;
        // The overwrite block reports noProg to its caller but leaves the status at 0.
        EXPECT_EQ(Ch().StatusCode, c.marks ? noProg : 0) << c.name;
    }
    // Checked once at the end, since none of the five calls may have sent anything without a
    // programmer.
    EXPECT_TRUE(Device().Written().empty());
}

// Each write is answered with a packet of the given length and fill, whatever the step expects.
// The test does not ask for a particular result, only that memory, run time and reply time-out
// stay within their limits.
TEST_F(BlockTest, AnswersOfAnyLengthStayOutOfTheCallersMemory) {
    struct Op {
        const char* name;
        std::size_t block;     // bytes the caller's buffer holds
        // For UpFileBlockE this is 330 ms of pauses plus 3 + 16 reads of 2000 ms, or 38330 ms. It
        // is a generous limit that lets each data byte run into its time-out.
        std::int64_t boundMs;  // pauses plus every read at its time-out
        std::function<void(std::uint8_t*, std::int32_t*, char*)> call;
    };
    const Op ops[] = {
        {"DownProgBlockF", 256, 200 + 5 * 2000,
         [](auto d, auto r, auto t) { DownProgBlockF(0, d, 0, r, t); }},
        {"DownProgBlockE", 16, 200 + 5 * 2000,
         [](auto d, auto r, auto t) { DownProgBlockE(0, d, 0, 16, r, t); }},
        {"ReadBackChipU", 256, 170 + 5 * 2000,
         [](auto d, auto r, auto t) { ReadBackChipU(0, d, 0, r, t); }},
        {"ReadBackChipE", 1, 170 + 5 * 2000,
         [](auto d, auto r, auto t) { ReadBackChipE(0, d, 0, 1, r, t); }},
        {"DownFileBlockF", 16, 430 + 3 * 2000,
         [](auto d, auto r, auto t) { DownFileBlockF(0, d, 0, 16, r, t); }},
        {"UpFileBlockE", 16, 330 + (3 + 16) * 2000,
         [](auto d, auto r, auto t) { UpFileBlockE(0, d, 0, 16, r, t); }},
        {"DownOverBlockU", 32, 4 * 2000,
         [](auto d, auto r, auto t) { DownOverBlockU(0, d, 0, 32, r, t); }},
    };
    for (const std::size_t length : kHostileLengths) {
        for (const std::uint8_t fill : kHostileFills) {
            for (const Op& op : ops) {
                SCOPED_TRACE(std::string(op.name) + " length " + std::to_string(length) + " fill " +
                             std::to_string(fill));
                Ch().StatusCode = progFound;
                AnswerEveryWrite(Device(), length, fill);
                // An exact-size buffer, so a sanitizer run sees any overrun as well.
                std::vector<std::uint8_t> exact(op.block, 0);
                // Catches an overrun in an ordinary run as well, where the exact-size buffer alone
                // would not show it.
                GuardedBuffer guarded(op.block);
                const Millis t0 = Now();
                std::int32_t result = kCallerValue;
                TextBuffer text;
                op.call(exact.data(), &result, text);
                op.call(guarded.data(), &result, text);
                // Twice the limit, because the operation ran once for each of the two buffers.
                EXPECT_LE((Now() - t0).count(), 2 * op.boundMs);
                EXPECT_TRUE(guarded.CanaryIntact());
                // A call must not leave a changed time-out on the channel, whatever answers it met
                // on the way.
                EXPECT_EQ(Ch().ReplyTimeout, Millis{2000});
                Tidy();
            }
        }
    }
}

}  // namespace
}  // namespace tavox::test
