// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The parameter record of a project and its twelve-line text.
#include <gtest/gtest.h>

#include <climits>

#include "card_ops_fixture.h"
#include "protocol/dos_time.h"
#include "protocol/param_text.h"

namespace tavox::test::cardops {
namespace {

using protocol::ParamText;

// A parameter record as the programmer sends it, field by field.
class Record {
  public:
    // Starts with all bytes 0, so a field a test does not set reads as 0. The setters use at(),
    // which throws when an offset lies outside the chosen size, and return the record so that
    // calls can be chained.
    explicit Record(std::size_t size = protocol::kParamRecordSize) : bytes_(size, 0) {}
    // Stores a length byte followed by the characters, without a terminator. "Board1" at offset 2
    // puts 6 at offset 2 and the letters at 3 to 8. The length is not checked against the next
    // field, which the tests of overlong names rely on.
    Record& Name(std::size_t offset, const std::string& s) {
        bytes_.at(offset) = static_cast<std::uint8_t>(s.size());
        for (std::size_t i = 0; i < s.size(); ++i)
            bytes_.at(offset + 1 + i) = s[i];
        return *this;
    }
    Record& U8(std::size_t offset, std::uint8_t v) {
        bytes_.at(offset) = v;
        return *this;
    }
    // Low byte first: 0x054A at offset 189 puts 0x4A at 189 and 0x05 at 190.
    Record& U16(std::size_t offset, std::uint16_t v) {
        return U8(offset, v & 0xFF).U8(offset + 1, static_cast<std::uint8_t>(v >> 8));
    }
    Record& I32(std::size_t offset, std::int32_t v) {
        // Unsigned, so that the shift below brings in zeros for negative values too. -5 becomes
        // 0xFFFFFFFB and is stored as FB FF FF FF.
        const auto u = static_cast<std::uint32_t>(v);
        return U16(offset, u & 0xFFFF).U16(offset + 2, static_cast<std::uint16_t>(u >> 16));
    }
    const Bytes& bytes() const { return bytes_; }

  private:
    Bytes bytes_;
};

// Packs a DOS date and time: the date in the upper 16 bits, the time in the lower. Seconds are
// halved, so an odd second is lost. The parts are not validated, which lets tests build February
// 30 or hour 25; both still fit their bit fields.
std::int32_t Dos(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                 unsigned second) {
    return static_cast<std::int32_t>(((year - 1980) << 25) | (month << 21) | (day << 16) |
                                     (hour << 11) | (minute << 5) | (second / 2));
}

// std::tm counts years from 1900 and months from 0, hence the two subtractions. The weekday and
// the day of the year stay 0.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return tm;
}

// Handed to ParamText as the current time, so that the expected texts do not depend on when the
// test runs.
const std::tm kNow = At(2024, 5, 6, 7, 8, 9);

// Splits at the pair CR LF; a lone CR or LF stays inside its line. Empty lines are kept, because
// line numbers count them, but a final CR LF adds no empty line after it.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) {
            lines.push_back(text.substr(from));
            break;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

std::string LineOf(const Record& record, std::size_t line, std::uint8_t protection = 0) {
    return LinesOf(ParamText(record.bytes(), protection, kNow)).at(line - 1);
}

// ---------------------------------------------------------------- the text

const char kAllZeroText[] =
    "\r\n2024.May.06 07:08:09\r\n1899.Dec.30\r\n\r\n0 Hz\r\nnone\r\nnone\r\nnone\r\nno\r\n"
    "SPI\r\nnone\r\nTarget itself\r\n";

TEST(ParamText, AnAllZeroRecordGivesTheEmptyProjectText) {
    EXPECT_EQ(ParamText(Record().bytes(), 0, kNow), kAllZeroText);
    EXPECT_EQ(ParamText({}, 0, kNow), kAllZeroText) << "bytes beyond the record read as 0";
}

TEST(ParamText, AFullRecordGivesEveryLine) {
    const Record record = Record()
                              .Name(2, "Board1")
                              .I32(17, Dos(2023, 11, 2, 14, 30, 10))
                              .Name(21, "ATxmega128A1")
                              .I32(40, 16000000)
                              .U8(44, 8)
                              .U8(49, 1)
                              .U8(58, 1)
                              .U8(59, 1)
                              .U8(61, 1)
                              .I32(66, 2048)
                              .I32(70, 131072)
                              .I32(164, 4530650)
                              .U8(188, 2)
                              .U16(189, 0x054A);
    EXPECT_EQ(ParamText(record.bytes(), 7, kNow),
              "Board1\r\n2023.Nov.02 14:30:10\r\n2024.Jan.15\r\nATxmega128A1\r\n16 MHz\r\n"
              "131072 bytes\r\n2048 bytes\r\n32 bytes\r\nyes\r\nPDI\r\nAES+PWD+QNT\r\n"
              "Tavo  3.30V  max 30mA\r\n");
}

// The switch is at exactly 1000000. Above it trailing zeros are dropped, so 7372800 becomes
// 7.3728, yet no digit is rounded away: INT32_MAX keeps all six decimals. Negative values read as
// 0 Hz.
TEST(ParamText, ClockIsHertzBelowOneMegahertzAndShortestMegahertzAbove) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {16000000, "16 MHz"}, {7372800, "7.3728 MHz"}, {32768, "32768 Hz"},
        {1000000, "1 MHz"},   {999999, "999999 Hz"},   {0, "0 Hz"},
        {-5, "0 Hz"},         {1843200, "1.8432 MHz"}, {INT32_MAX, "2147.483647 MHz"},
        {INT32_MIN, "0 Hz"},
    };
    for (const auto& [hertz, text] : cases) {
        EXPECT_EQ(LineOf(Record().I32(40, hertz), 5), text) << hertz;
    }
}

// The low ten bits are the voltage in hundredths: 0x054A is 0x0400 plus 330, so 3.30V. Bit 0x0400
// alone gives 30mA, and 0x0800 gives 100mA, also when both are set. With neither, the voltage is
// ignored and the target powers itself.
TEST(ParamText, SupplyLineNamesWhoPowersTheTarget) {
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0x054A, "Tavo  3.30V  max 30mA"},   {0x09F4, "Tavo  5.00V  max 100mA"},
        {0x014A, "Target itself"},           {0x0400, "Tavo  0.00V  max 30mA"},
        {0xFFFF, "Tavo  10.23V  max 100mA"}, {0x0000, "Target itself"},
    };
    for (const auto& [supply, text] : cases) {
        EXPECT_EQ(LineOf(Record().U16(189, supply), 12), text) << supply;
    }
}

// Protection is matched by whole value, not bit by bit: 0xFF has the bits of 3 and 7 set but still
// reads as plain AES, like 1 and 5. Modes above 3 give "unknown " with its trailing space.
TEST(ParamText, EncryptionAndProgModeWords) {
    const std::pair<std::uint8_t, const char*> protections[] = {
        {0, "none"}, {3, "AES+PWD"}, {7, "AES+PWD+QNT"}, {5, "AES"}, {1, "AES"}, {0xFF, "AES"},
    };
    for (const auto& [protection, text] : protections) {
        EXPECT_EQ(LineOf(Record(), 11, protection), text) << int{protection};
    }
    const std::pair<std::uint8_t, const char*> modes[] = {
        {0, "SPI"}, {1, "JTAG"}, {2, "PDI"}, {3, "TPI"}, {4, "unknown "}, {0xFF, "unknown "},
    };
    for (const auto& [mode, text] : modes) {
        EXPECT_EQ(LineOf(Record().U8(188, mode), 10), text) << int{mode};
    }
}

TEST(ParamText, SizesShowOnlyWhatIsToBeProgrammed) {
    struct Case {
        Record record;
        std::size_t line;
        const char* text;
    };
    const Case cases[] = {
        {Record().U8(58, 1).I32(70, 4096), 6, "4096 bytes"},
        {Record().U8(58, 0).I32(70, 4096), 6, "none"},
        {Record().U8(59, 3).I32(66, 512), 7, "512 bytes"},
        {Record().U8(59, 0).I32(66, 512), 7, "none"},
        {Record().U8(188, 2).U8(49, 1).U8(44, 0x40), 8, "256 bytes"},
        {Record().U8(188, 2).U8(49, 1).U8(44, 0xFF), 8, "1020 bytes"},
        {Record().U8(188, 1).U8(49, 1).U8(44, 0x40), 8, "none"},
        {Record().U8(188, 2).U8(49, 0).U8(44, 0x40), 8, "none"},
        {Record().U8(61, 9), 9, "yes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineOf(c.record, c.line), c.text) << c.text;
}

// An impossible date is replaced as a whole: 0 has month 0, -1 has month 15, and February 30 or
// hour 25 are refused too. The time is left out only at exactly midnight, so two seconds later it
// is shown.
TEST(ParamText, CreationDateLeavesOutMidnightAndFallsBackToNow) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {Dos(2023, 11, 2, 0, 0, 0), "2023.Nov.02"},
        {Dos(2023, 11, 2, 0, 0, 2), "2023.Nov.02 00:00:02"},
        {Dos(1980, 1, 1, 23, 59, 58), "1980.Jan.01 23:59:58"},
        {0, "2024.May.06 07:08:09"},
        {-1, "2024.May.06 07:08:09"},
        {Dos(2023, 2, 30, 12, 0, 0), "2024.May.06 07:08:09"},
        {Dos(2023, 1, 1, 25, 0, 0), "2024.May.06 07:08:09"},
    };
    for (const auto& [created, text] : cases) {
        EXPECT_EQ(LineOf(Record().I32(17, created), 2), text) << created;
    }
    EXPECT_EQ(LineOf(Record(), 2), "2024.May.06 07:08:09");
    // The rule about midnight also applies to the current time when it stands in for a missing
    // date.
    const std::tm midnight = At(2024, 12, 31, 0, 0, 0);
    EXPECT_EQ(LinesOf(ParamText(Record().bytes(), 0, midnight)).at(1), "2024.Dec.31");
}

// The last two digits are a fraction of a day and are cut toward zero: 99 is still day 0, and -150
// is one day back, 1899.Dec.29, not two.
TEST(ParamText, DownloadDateCountsHundredthDaysFromTheEndOf1899) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "1899.Dec.30"},       {99, "1899.Dec.30"},        {100, "1899.Dec.31"},
        {4530600, "2024.Jan.15"}, {4530699, "2024.Jan.15"},   {-150, "1899.Dec.29"},
        {3652600, "2000.Jan.01"}, {-69359300, "0001.Jan.01"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(LineOf(Record().I32(164, value), 3), text) << value;
    }
    // Far beyond any real date, still a date and nothing worse.
    EXPECT_FALSE(LineOf(Record().I32(164, INT32_MAX), 3).empty());
    EXPECT_FALSE(LineOf(Record().I32(164, INT32_MIN), 3).empty());
}

TEST(ParamText, TheFirstLineEndsOnlyWhileItStaysShort) {
    const std::string fourteen(14, 'N');
    EXPECT_EQ(ParamText(Record().Name(2, fourteen).bytes(), 0, kNow).substr(0, 17),
              fourteen + "\r\n2");
    // A longer name runs on into the fields after it.
    Record fifteen = Record().Name(2, fourteen + "Z");
    // The 15th character lands at offset 17, in the creation date. The month bits stay 0, so the
    // date is invalid and the current time appears, whose year supplies the "2".
    EXPECT_EQ(ParamText(fifteen.bytes(), 0, kNow).substr(0, 17), fourteen + "Z\n2");
    Record sixteen = Record().Name(2, fourteen + "YZ");
    EXPECT_EQ(ParamText(sixteen.bytes(), 0, kNow).substr(0, 17), fourteen + "YZ2");
}

// In a record of 255 bytes the name starts at offset 3, so 252 bytes remain although its length
// byte claims 255. The second claim, at offset 21, lies inside that name and must stop at the end
// of the record as well.
TEST(ParamText, NamesClaimingMoreThanTheRecordHoldsStopAtItsEnd) {
    const Record record = Record(255).U8(2, 255).U8(21, 255);
    const std::string text = ParamText(record.bytes(), 0, kNow);
    // The name runs on through the whole record; line 2 follows on the same line.
    EXPECT_EQ(text.substr(0, 252), std::string(record.bytes().begin() + 3, record.bytes().end()));
    EXPECT_EQ(text.substr(252, 11), "2024.May.06");
}

// ---------------------------------------------------------------- the exchange

using Parameters = OneChannel;

// A record with a valid creation date, so its text does not depend on the current time and can be
// compared with one made from kNow.
const Record kBoard = Record()
                          .Name(2, "Board1")
                          .I32(17, Dos(2023, 11, 2, 14, 30, 10))
                          .Name(21, "ATmega328P")
                          .I32(40, 7372800)
                          .U16(189, 0x09F4);

// The packets of a parameter request: the protection query, the request naming the file and,
// when the record came, the protection query again.
std::vector<Bytes> ParamPackets(const std::string& name, bool recordCame = false) {
    std::vector<Bytes> packets = Join({{2, 'a'}, {2, 'A'}}, ShortStringPackets(name));
    if (recordCame)
        packets.push_back({2, 'a'});
    return packets;
}

// The protection query's answers, for the file named before the request and for the file the
// request names.
const std::vector<Bytes> kUnprotected = {{0}, {0, 0}};

TEST_F(Parameters, TheRecordIsReadBetweenTheProtectionQueriesWithItsPauses) {
    Ch().StatusCode = noProg;  // no guard
    Script(Device(), {{1, {{3}, {0x34, 0x12}}},
                      {4, Join(Each({ACK, ACK, ACK, 191}), {kBoard.bytes()})},
                      {5, {{3}, {0x34, 0x12}}}});
    const Outcome out = Call([](auto r, auto t) { GetProjParams(0, " \tBOARD1.PACK \r\n", r, t); });
    EXPECT_EQ(out.result, resOk);
    EXPECT_EQ(out.text, ParamText(kBoard.bytes(), 3, kNow));
    EXPECT_EQ(Ch().ProtectionByte, 3);
    EXPECT_EQ(Sent(), ParamPackets("BOARD1.PACK", true));
    EXPECT_EQ(SentAt(), (std::vector<std::int64_t>{0, 0, 10, 10, 30}));
    EXPECT_EQ(out.took, Millis{30});
    EXPECT_EQ(Ch().ReplyTimeout, kDefaultReplyTimeout);
}

// The protection query names no file, and the programmer answers it for the card file named
// last: before the request that is the file checked or opened before, so only the answer after
// the request belongs to the file asked about.
TEST_F(Parameters, TheEncryptionLineIsTheProtectionOfTheFileAskedAbout) {
    const struct {
        const char* what;
        std::uint8_t before;
        std::uint8_t after;
        const char* line;
    } cases[] = {
        {"a plain file after an encrypted one", 3, 0, "none"},
        {"an encrypted file after a plain one", 0, 3, "AES+PWD"},
        {"an encrypted file after a missing one", '?', 7, "AES+PWD+QNT"},
        {"a plain file after a missing one", '?', '?', "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Script(Device(), {{1, {{c.before}, {0, 0}}},
                          {4, Join(Each({ACK, ACK, ACK, 191}), {kBoard.bytes()})},
                          {5, {{c.after}, {0x64, 0}}}});
        const Outcome out = Call([](auto r, auto t) { GetProjParams(0, "Demo328P.PACK", r, t); });
        EXPECT_EQ(out.result, resOk);
        EXPECT_EQ(out.text.substr(0, out.text.find("\r\n")), "Board1");
        const std::size_t line11 = out.text.find("\r\n" + std::string(c.line) + "\r\nTavo");
        EXPECT_NE(line11, std::string::npos) << out.text;
        EXPECT_EQ(out.text, ParamText(kBoard.bytes(), c.after == '?' ? 0 : c.after, kNow));
        EXPECT_EQ(Sent(), ParamPackets("Demo328P.PACK", true));
    }
}

TEST_F(Parameters, AnUnansweredSecondQueryShowsNoProtection) {
    Script(Device(), {{1, {{3}, {0, 0}}}, {4, Join(Each({ACK, ACK, ACK, 191}), {kBoard.bytes()})}});
    const Outcome out = Call([](auto r, auto t) { GetProjParams(0, "Demo328P.PACK", r, t); });
    EXPECT_EQ(out.result, resOk);
    EXPECT_EQ(out.text, ParamText(kBoard.bytes(), 0, kNow));
    EXPECT_EQ(out.took, Millis{30 + 2000 + 2000}) << "the query's own reply time-outs";
    EXPECT_EQ(Ch().ReplyTimeout, kDefaultReplyTimeout);
}

// The first answer is stored as it is, except that NAK and '?' become 0. It is kept when the
// second answer is missing, and the later "File not found" does not undo it.
TEST_F(Parameters, ProtectionByteComesFromTheQueryAlsoWhenTheRequestFails) {
    const std::pair<std::vector<Bytes>, std::uint8_t> cases[] = {
        {{{NAK}, {0, 0}}, 0}, {{{'?'}, {0, 0}}, 0}, {{{3}, {0, 0}}, 3},
        {{{7}, {0, 0}}, 7},   {{{5}, {0, 0}}, 5},   {{{7}}, 7},
    };
    for (const auto& [answers, protection] : cases) {
        SCOPED_TRACE(int{protection});
        // A value that no row expects, so a call that left the byte untouched would fail.
        Ch().ProtectionByte = 0x55;
        Script(Device(), {{1, answers}, {4, Each({NAK})}});
        const Outcome out = Call([](auto r, auto t) { GetProjParams(0, "A.PACK", r, t); });
        EXPECT_EQ(Ch().ProtectionByte, protection);
        EXPECT_EQ(out.text, "File not found");
    }
}

TEST_F(Parameters, EachMissingAnswerEndsTheRequestWithItsOwnText) {
    struct Case {
        const char* what;
        std::vector<Bytes> answers;
        std::int32_t result;
        const char* text;
        Millis took;
    };
    Bytes shortRecord(100, 0);
    Bytes longRecord(200, 0);
    const Case cases[] = {
        {"file refused", Each({NAK}), FileNotFound, "File not found", Millis{10}},
        {"no answer", {}, FileNotFound, "File not found", Millis{4010}},
        {"check refused", Each({ACK, NAK}), invFile, "File check error", Millis{10}},
        {"check unanswered", Each({ACK}), invFile, "File check error", Millis{4010}},
        {"third refused", Each({0, 0, NAK}), progTimeOutErr, "communication error", Millis{10}},
        {"record missing", Each({ACK, ACK, ACK, 191}), progTimeOutErr, "communication error",
         Millis{4030}},
        {"record short", Join(Each({ACK, ACK, ACK, 191}), {shortRecord}), progTimeOutErr,
         "communication error", Millis{30}},
        {"length missing", Each({ACK, ACK, ACK}), progTimeOutErr, "communication error",
         Millis{4010 + 20 + 4000}},
        {"record longer than announced", Join(Each({ACK, ACK, ACK, 191}), {longRecord}), resOk,
         nullptr, Millis{30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ch().SetReplyTimeout(Millis{123});
        Script(Device(), {{1, kUnprotected}, {4, c.answers}, {5, kUnprotected}});
        const Outcome out = Call([](auto r, auto t) { GetProjParams(0, "A.PACK", r, t); });
        EXPECT_EQ(out.result, c.result);
        if (c.text != nullptr) {
            EXPECT_EQ(out.text, c.text);
        }
        EXPECT_EQ(out.took, c.took);
        EXPECT_EQ(Ch().ReplyTimeout, kDefaultReplyTimeout);
        EXPECT_EQ(Sent(), ParamPackets("A.PACK", c.result == resOk))
            << "a failed request asks nothing after it";
    }
}

// Both protection answers are waited for, 2000 ms each, then comes the 10 ms pause and one wait of
// 4000 ms for the first answer to the name. The call gives up there, so the total is 8010 ms and
// not a wait for each further answer.
TEST_F(Parameters, ANoAnswerProgrammerTakesEightSecondsAndFindsNoFile) {
    Script(Device(), {});
    const Outcome out = Call([](auto r, auto t) { GetProjParams(0, "A.PACK", r, t); });
    EXPECT_EQ(out.result, FileNotFound);
    EXPECT_EQ(out.took, Millis{2000 + 2000 + 10 + 4000});
    EXPECT_EQ(Ch().ProtectionByte, 0);
}

TEST_F(Parameters, AnnouncedLengthZeroGivesTheAllZeroText) {
    Script(Device(), {{1, kUnprotected}, {4, Each({ACK, ACK, ACK, 0})}, {5, kUnprotected}});
    const std::tm before = protocol::LocalNow();
    const Outcome out = Call([](auto r, auto t) { GetProjParams(0, "EMPTY.PAC", r, t); });
    const std::tm after = protocol::LocalNow();
    EXPECT_EQ(out.result, resOk);
    const std::string zero = ParamText({}, 0, before);
    EXPECT_TRUE(out.text == zero || out.text == ParamText({}, 0, after)) << out.text;
    EXPECT_EQ(out.took, Millis{10 + 20 + 4000});
}

TEST_F(Parameters, TheLongestAnnouncedRecordStaysInItsBuffer) {
    Bytes record(255, 0xFF);
    Script(Device(),
           {{1, kUnprotected}, {4, Join(Each({ACK, ACK, ACK, 255}), {record})}, {5, kUnprotected}});
    const Outcome out = Call([](auto r, auto t) { GetProjParams(0, "FULL.PAC", r, t); });
    EXPECT_EQ(out.result, resOk);
    EXPECT_EQ(out.text.substr(0, 252), std::string(252, '\xFF'));
}

TEST_F(Parameters, HostileAnswersKeepTheRequestInBoundsAndInTime) {
    const Millis bound{2000 + 2000 + 10 + 4 * 4000 + 20 + 4000 + 2000 + 2000};
    for (const std::size_t size : kHostileSizes) {
        for (const std::uint8_t fill : kHostileFills) {
            for (const std::size_t count : {std::size_t{1}, std::size_t{8}}) {
                SCOPED_TRACE(testing::Message()
                             << count << " x " << size << " bytes of " << int{fill});
                Hostile(Device(), size, fill, count);
                const Outcome out = Call([](auto r, auto t) { GetProjParams(0, "A.PACK", r, t); });
                EXPECT_LE(out.took, bound);
                EXPECT_EQ(Ch().ReplyTimeout, kDefaultReplyTimeout);
            }
        }
    }
}

}  // namespace
}  // namespace tavox::test::cardops
