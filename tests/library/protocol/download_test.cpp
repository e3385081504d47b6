// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Copying a project file from the PC to the card: names, time stamp, blocks and answers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "card_ops_fixture.h"
#include "protocol/card_name.h"
#include "protocol/dos_time.h"

namespace tavox::test::cardops {
namespace {

namespace fs = std::filesystem;
using protocol::CardName;
using protocol::DosDateTime;
using protocol::IsProjectExtension;
using protocol::ProjectExtension;

// ---------------------------------------------------------------- names

TEST(CardName, IsTheBlanklessNameCutToEightWithTheUpperCasedExtension) {
    // The base name ends at the first dot of the file name, while the extension starts at the last
    // one, so "a.b.pac" gives "a.PAC". Blanks go before the cut to eight characters: " A B C D E F
    // G H I " keeps A to H. A drive prefix is dropped only at the very start of the path, so
    // "dir/C:Board.pack" keeps its "C:", and an empty base is allowed.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Work\\My Board.pack", "MyBoard.PACK"},
        {"Controller Board V2.enu", "Controll.ENU"},
        {"a.b.pac", "a.PAC"},
        {"/home/op/projects/My Board.pack", "MyBoard.PACK"},
        {"/tmp/Longer name with.dots.PK1", "Longerna.PK1"},
        {"ab.cdefghij.pac", "ab.PAC"},
        {"Short.Pack", "Short.PACK"},
        {" A B C D E F G H I .enx", "ABCDEFGH.ENX"},
        {".pack", ".PACK"},
        {"C:Board.pack", "Board.PACK"},
        {"d:My Board.enu", "MyBoard.ENU"},
        {"C:\\Board.pack", "Board.PACK"},
        {"dir/C:Board.pack", "C:Board.PACK"},
    };
    for (const auto& [path, card] : cases)
        EXPECT_EQ(CardName(path), card) << path;
}

TEST(CardName, OnlyPackedAndEncryptedExtensionsPass) {
    // The whole extension counts, not its beginning: "pack" passes and "packs" does not, "pk"
    // passes and "pak" does not. Only the last dot of the last path part starts an extension,
    // hence the refusal of "dir.pack/Board" and "Board.pack.txt".
    const std::pair<const char*, bool> cases[] = {
        {"Board.Pack", true}, {"Board.pac", true},       {"Board.PACK", true},
        {"Board.ENU", true},  {"Board.ENX", true},       {"Board.en", true},
        {"Board.PKZ", true},  {"Board.pk", true},        {"Board.pak", false},
        {"Board", false},     {"Board.", false},         {"Board.packs", false},
        {"Board.E", false},   {"dir.pack/Board", false}, {"Board.pack.txt", false},
    };
    for (const auto& [path, passes] : cases) {
        EXPECT_EQ(IsProjectExtension(ProjectExtension(path)), passes) << path;
    }
}

TEST(DosTime, PacksTimeInTheLowAndDateInTheHighHalf) {
    // std::tm counts years from 1900 and months from 0, so these fields mean 15 March 2024. The
    // DOS stamp counts years from 1980 and months from 1, which turns them into 44 and 3.
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 15;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 59;
    const std::uint32_t value = DosDateTime(tm);
    // The hour sits at bit 11, the minute at bit 5 and the seconds are halved: 59 / 2 = 29, so the
    // low half is 26624 + 1440 + 29 = 28093.
    EXPECT_EQ(value & 0xFFFF, 13u * 2048 + 45 * 32 + 29);
    // Within the high half the year sits at bit 9 and the month at bit 5: 22528 + 96 + 15 = 22639.
    EXPECT_EQ(value >> 16, 44u * 512 + 3 * 32 + 15);
    const auto back = protocol::DecodeDosDateTime(static_cast<std::int32_t>(value));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->tm_year, tm.tm_year);
    EXPECT_EQ(back->tm_mon, tm.tm_mon);
    EXPECT_EQ(back->tm_mday, tm.tm_mday);
    EXPECT_EQ(back->tm_hour, 13);
    EXPECT_EQ(back->tm_min, 45);
    // Seconds are stored in steps of two, so the odd second is lost on the way back: 59 becomes
    // 29, and 29 becomes 58.
    EXPECT_EQ(back->tm_sec, 58);
}

TEST(DosTime, ValuesThatNameNoDateOrTimeDecodeToNothing) {
    // Packs the fields without checking them. The bad values below still fit their bit fields
    // (month 13 in four bits, hour 24 in five, minute 60 in six), so each spoils its own field and
    // does not spill into a neighbour.
    const auto dos = [](unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                        unsigned twoSeconds) {
        return static_cast<std::int32_t>(((year - 1980) << 25) | (month << 21) | (day << 16) |
                                         (hour << 11) | (minute << 5) | twoSeconds);
    };
    // Zero has month 0 and day 0, and -1 has every bit set, which gives month 15 and hour 31. 2023
    // is no leap year, and 30 two-second units would be second 60.
    const std::int32_t invalid[] = {
        0,
        -1,
        dos(2023, 2, 29, 0, 0, 0),
        dos(2023, 13, 1, 0, 0, 0),
        dos(2023, 0, 1, 0, 0, 0),
        dos(2023, 1, 0, 0, 0, 0),
        dos(2023, 1, 1, 24, 0, 0),
        dos(2023, 1, 1, 0, 60, 0),
        dos(2023, 1, 1, 0, 0, 30),
    };
    for (const std::int32_t value : invalid) {
        EXPECT_FALSE(protocol::DecodeDosDateTime(value).has_value()) << value;
    }
    // The counterpart of the refusals: 29 February exists in 2024, and 23:59:58 is the latest time
    // the format can hold.
    EXPECT_TRUE(protocol::DecodeDosDateTime(dos(2024, 2, 29, 23, 59, 29)).has_value());
}

// ---------------------------------------------------------------- the download

class Download : public OneChannel {
  protected:
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string, and
    // it holds the real directory name only after the call.
    void SetUp() override {
        OneChannel::SetUp();
        std::string pattern = (fs::temp_directory_path() / "tavox-download-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    // The error code overload keeps a failed removal from throwing out of the teardown. The pump
    // is reset because PumpLog holds a plain pointer to this test's programmer, which a later
    // download must not reach through it.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        TavoxLinkSetMessagePump(nullptr);
    }

    // Opening truncates, so a table loop can reuse one name for files of different sizes. The
    // stream is flushed and closed when the function returns, before the caller can start the
    // download.
    std::string MakeFile(const std::string& name, const Bytes& content) {
        const fs::path path = dir_ / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()),
                  static_cast<std::streamsize>(content.size()));
        return path.string();
    }

    // Call clears the log and takes the start time first, so Sent, SentAt and `took` cover this
    // download alone. The answers have to be planned before.
    Outcome Run(const std::string& path) {
        return Call([&](auto r, auto t) { DownloadFile(0, path.c_str(), r, t); });
    }

    fs::path dir_;
};

// The step 7 is odd, so 256 bytes in a row all differ: the first block starts with 3, the second
// with 131. A block sent twice or out of order within them shows in the packet comparison.
Bytes Counting(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// The sum is kept modulo 256: the first 128 bytes of Counting add up to 57280, which leaves 192.
// An empty block sums to 0.
std::uint8_t Sum(const Bytes& b) {
    unsigned sum = 0;
    for (const std::uint8_t x : b)
        sum += x;
    return static_cast<std::uint8_t>(sum);
}

// A programmer that accepts everything: ready card, time stamp, name, every block, the end.
// `blocks` are the block sizes; `last` the answers after the final block's acknowledgement.
std::vector<Step> Accepting(const std::vector<std::size_t>& blocks,
                            const std::vector<Bytes>& last = Each({ACK})) {
    // The answers hang on the last packet of each exchange: the check is packet 1, the time stamp
    // packets 2 to 4, the name packets 5 to 7. The name gets two answers, one for whether it
    // exists and one for its creation.
    std::vector<Step> steps{{1, Each({0})}, {4, Each({ACK})}, {7, Each({ACK, ACK})}};
    std::size_t write = 7;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // A block is a length, its data and its sum, but an empty block has no data packet. Blocks
        // {128, 128} are answered at packets 10 and 13, the single empty block at packet 9.
        write += blocks[i] > 0 ? 3 : 2;
        // Nothing is written after the last sum, so the final answer has no packet of its own to
        // hang on and follows the acknowledgement in the same step.
        steps.push_back({write, i + 1 < blocks.size() ? Each({ACK}) : Join(Each({ACK}), last)});
    }
    return steps;
}

// What the library writes for a file: check, time stamp (as sent), name, blocks.
std::vector<Bytes> DownloadPackets(const std::vector<Bytes>& sent, const std::string& card,
                                   const Bytes& file) {
    // The two stamp packets depend on the time of day and are copied from what was sent, so
    // comparing them proves nothing; StampOf checks them. At least four packets must have been
    // sent, or at() throws.
    std::vector<Bytes> expected{{2, 'G'}, {2, 'D'}, sent.at(2), sent.at(3), {2, 'd'}};
    expected = Join(expected, ShortStringPackets(card));
    std::size_t offset = 0;
    // The body runs once even for an empty file, which therefore sends one block of length 0 and
    // its sum. A file of 256 bytes ends after two full blocks, with no empty one behind them.
    do {
        const std::size_t n = std::min<std::size_t>(128, file.size() - offset);
        const Bytes block(file.begin() + static_cast<std::ptrdiff_t>(offset),
                          file.begin() + static_cast<std::ptrdiff_t>(offset + n));
        expected.push_back({static_cast<std::uint8_t>(n)});
        if (n > 0)
            expected.push_back(block);
        expected.push_back({Sum(block)});
        offset += n;
    } while (offset < file.size());
    return expected;
}

// The time half of the local DOS time stamp, as the two word packets carry it.
std::uint16_t StampOf(const std::vector<Bytes>& sent) {
    // Each word packet carries one byte of the stamp, low byte first, with a zero high byte: 28093
    // travels as {189, 0} and {109, 0}. These are EXPECTs because a fatal assertion cannot stand
    // in a function that returns a value.
    EXPECT_EQ(sent.at(2).at(1), 0);
    EXPECT_EQ(sent.at(3).at(1), 0);
    return static_cast<std::uint16_t>(sent.at(2).at(0) | (sent.at(3).at(0) << 8));
}

TEST_F(Download, FilesGoInBlocksOf128WithTheirByteSums) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> blocks;
    };
    // The sizes cover an exact multiple of the block, an empty file, a single byte, one byte short
    // of a block, and a short last block: 300 = 128 + 128 + 44.
    const Case cases[] = {
        {256, {128, 128}}, {0, {0}}, {1, {1}}, {127, {127}}, {300, {128, 128, 44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes file = Counting(c.size);
        const std::string path = MakeFile("My Board.pack", file);
        Script(Device(), Accepting(c.blocks));
        // The library reads the time at some moment inside the call, and a two-second step may
        // fall in between. Reading it on both sides lets either value pass.
        const std::uint16_t before = DosDateTime(protocol::LocalNow()) & 0xFFFF;
        const Outcome out = Run(path);
        const std::uint16_t after = DosDateTime(protocol::LocalNow()) & 0xFFFF;
        EXPECT_EQ(out.result, resOk);
        EXPECT_EQ(out.text, "ok");
        const std::vector<Bytes> sent = Sent();
        // StampOf and DownloadPackets read the third and fourth packet, so a shorter log has to
        // end the test here.
        ASSERT_GE(sent.size(), 4u);
        const std::uint16_t stamp = StampOf(sent);
        EXPECT_TRUE(stamp == before || stamp == after) << stamp;
        EXPECT_EQ(sent, DownloadPackets(sent, "MyBoard.PACK", file));
        // The only pauses: 5 ms in the card check and 100 ms before the final answer.
        const std::vector<std::int64_t> at = SentAt();
        EXPECT_EQ(at.front(), 0);
        for (std::size_t i = 1; i < at.size(); ++i)
            EXPECT_EQ(at[i], 5) << i;
        EXPECT_EQ(out.took, Millis{105});
        EXPECT_EQ(Ch().StatusCode, progFound);
    }
}

TEST_F(Download, ThePathIsTrimmedBeforeEveryTest) {
    const std::string path = MakeFile("Board.Pack", Counting(10));
    Script(Device(), Accepting({10}));
    // The file must be opened under the trimmed path, and the trailing blank and line end must not
    // reach the extension or the name on the card.
    const Outcome out = Run("  \t" + path + " \r\n");
    EXPECT_EQ(out.text, "ok");
    const std::vector<Bytes> sent = Sent();
    ASSERT_GE(sent.size(), 7u);
    EXPECT_EQ(sent[6], ShortStringPackets("Board.PACK")[1]);
}

TEST_F(Download, RefusalsBeforeTheFirstBlock) {
    const std::string good = MakeFile("Good.pac", Counting(10));
    const std::string wrong = MakeFile("Board.pak", Counting(10));
    const std::string bare = MakeFile("Board", Counting(10));
    // A directory with an accepted extension gets past the name and existence tests and fails only
    // when it is read.
    fs::create_directory(dir_ / "Folder.pack");
    // `packets` shows how far the download came: 1 is the card check alone, 4 includes the time
    // stamp, 7 includes the name.
    struct Case {
        const char* what;
        std::string path;
        std::vector<Step> script;
        std::int32_t result;
        const char* text;
        std::size_t packets;
        Millis took;
    };
    // The card check comes before the tests of the file, so even a wrong extension costs one
    // packet and 5 ms. The stamp needs an ACK, whereas the first answer to the name stops the
    // download only as a NAK or by staying out: "create failed" gets past a 0. An unanswered step
    // adds one wait of 2000 ms. A check answered with 1 does not stop the download.
    const Case cases[] = {
        {"wrong extension", wrong, {{1, Each({0})}}, invFName, "invalid file name", 1, Millis{5}},
        {"no extension", bare, {{1, Each({0})}}, invFName, "invalid file name", 1, Millis{5}},
        {"no such file",
         (dir_ / "Missing.pack").string(),
         {{1, Each({0})}},
         invFName,
         "File not found",
         1,
         Millis{5}},
        {"not a readable file",
         (dir_ / "Folder.pack").string(),
         {{1, Each({0})}},
         invFName,
         "File not readable",
         1,
         Millis{5}},
        {"time stamp refused",
         good,
         {{1, Each({0})}, {4, Each({NAK})}},
         progComErr,
         "communication error",
         4,
         Millis{5}},
        {"time stamp answered wrongly",
         good,
         {{1, Each({0})}, {4, Each({0})}},
         progComErr,
         "communication error",
         4,
         Millis{5}},
        {"time stamp unanswered",
         good,
         {{1, Each({0})}},
         progComErr,
         "communication error",
         4,
         Millis{2005}},
        {"name exists",
         good,
         {{1, Each({0})}, {4, Each({ACK})}, {7, Each({NAK, ACK})}},
         FileExist,
         "File exists",
         7,
         Millis{5}},
        {"name unanswered",
         good,
         {{1, Each({0})}, {4, Each({ACK})}},
         FileExist,
         "File exists",
         7,
         Millis{2005}},
        {"create failed",
         good,
         {{1, Each({0})}, {4, Each({ACK})}, {7, Each({0, NAK})}},
         FileErr,
         "File create failed",
         7,
         Millis{5}},
        {"create unanswered",
         good,
         {{1, Each({0})}, {4, Each({ACK})}, {7, Each({ACK})}},
         FileErr,
         "File create failed",
         7,
         Millis{2005}},
        {"no card goes on",
         good,
         {{1, Each({1})}, {4, Each({NAK})}},
         progComErr,
         "communication error",
         4,
         Millis{5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Packet numbers count from this call, so each case has to plan its answers anew, even
        // where they equal those of the case before.
        Script(Device(), c.script);
        const Outcome out = Run(c.path);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(Sent().size(), c.packets);
        EXPECT_EQ(out.took, c.took);
    }
}

TEST_F(Download, AMissingProgrammerStopsBeforeAnything) {
    const std::string path = MakeFile("Good.pac", Counting(10));
    // The file itself is acceptable, so only the closed device can cause the refusal.
    Ch().CloseDevice();
    const Outcome out = Run(path);
    EXPECT_EQ(out.result, MMCnoProg);
    EXPECT_EQ(out.text, "Tavo not found");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Ch().StatusCode, noProg);
}

TEST_F(Download, ABlockGetsTenReadsAndAFailedBlockEndsTheTransfer) {
    const Bytes file = Counting(256);
    const std::string path = MakeFile("Two.pack", file);
    const auto naks = [](std::size_t n) { return std::vector<Bytes>(n, Bytes{NAK}); };
    struct Case {
        const char* what;
        std::vector<Bytes> firstBlockAnswers;
        bool secondBlockSent;
        std::int32_t result;
        const char* text;
        Millis took;
    };
    // Only a NAK or silence leads to another read; the tenth may still bring the ACK. Any other
    // byte fails the block at once. After a failed block the final answer is still read, following
    // the 100 ms pause: ten NAKs leave an ACK waiting, so no time is added, yet the result stays
    // an error. With no answer at all it takes 5 + 20000 + 100 + 2000 = 22105 ms.
    const Case cases[] = {
        {"nine NAKs then ACK", Join(naks(9), Each({ACK})), true, resOk, "ok", Millis{105}},
        {"ten NAKs", Join(naks(10), Each({ACK})), false, FileDwnErr, "filesize mismatch",
         Millis{105}},
        {"another byte", Each({0}), false, FileDwnErr, "filesize mismatch", Millis{105 + 2000}},
        {"no answer",
         {},
         false,
         FileDwnErr,
         "filesize mismatch",
         Millis{5 + 10 * 2000 + 100 + 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Packet 10 is the first block's sum and packet 13 the second's. The last step comes into
        // play only if the first block was accepted.
        std::vector<Step> script{{1, Each({0})},
                                 {4, Each({ACK})},
                                 {7, Each({ACK, ACK})},
                                 {10, c.firstBlockAnswers},
                                 {13, Each({ACK, ACK})}};
        Script(Device(), script);
        const Outcome out = Run(path);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(Sent().size(), c.secondBlockSent ? 13u : 10u);
        EXPECT_EQ(out.took, c.took);
    }
}

TEST_F(Download, TheFinalAnswerMustNotBeANak) {
    const std::string path = MakeFile("One.pac", Counting(5));
    struct Case {
        std::vector<Bytes> last;
        std::int32_t result;
        Millis took;
    };
    // After the block's ACK, any byte but a NAK counts as success, here even 0. Silence fails like
    // a NAK, after 2000 ms more.
    const Case cases[] = {
        {Each({ACK}), resOk, Millis{105}},
        {Each({0}), resOk, Millis{105}},
        {Each({NAK}), FileDwnErr, Millis{105}},
        {{}, FileDwnErr, Millis{2105}},
    };
    for (const Case& c : cases) {
        Script(Device(), Accepting({5}, c.last));
        const Outcome out = Run(path);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.text, c.result == resOk ? "ok" : "filesize mismatch");
        EXPECT_EQ(out.took, c.took);
    }
}

// The message pump of the caller, run between the data and the checksum of each block.
struct PumpLog {
    // The pump is a plain function without a context argument, so its state has to be static. It
    // outlives a test, and each user must set the device and empty the lists first.
    static inline ScriptedProgrammer* device = nullptr;
    static inline std::vector<std::size_t> packetsAt;
    static inline std::vector<std::string> nestedTexts;
    static void Pump() {
        // The count is taken before the nested call, so anything that call wrote would show up in
        // the next count.
        packetsAt.push_back(device->Written().size());
        std::int32_t result = 0;
        TextBuffer text;
        // This enters the library again on the channel whose download is still running further up
        // the stack.
        OpenAfile(0, "OTHER.PAC", &result, text);
        nestedTexts.push_back(text.str());
    }
};

TEST_F(Download, TheCallersMessagesRunBetweenBlocksAndMeetABusyChannel) {
    const std::string path = MakeFile("Two.pack", Counting(256));
    // All of this must stand before the download starts, since the pump uses the device pointer on
    // its first run.
    PumpLog::device = &Device();
    PumpLog::packetsAt.clear();
    PumpLog::nestedTexts.clear();
    TavoxLinkSetMessagePump(&PumpLog::Pump);
    Script(Device(), Accepting({128, 128}));
    const Outcome out = Run(path);
    EXPECT_EQ(out.text, "ok");
    // After the check, the stamp, the name and a block's length and data; before its sum.
    EXPECT_EQ(PumpLog::packetsAt, (std::vector<std::size_t>{9, 12}));
    EXPECT_EQ(PumpLog::nestedTexts, (std::vector<std::string>{"Busy", "Busy"}));
    // Seven packets and two blocks of three make 13, so the refused nested calls wrote nothing.
    // The pump's counts follow the same way: 7 + 2 = 9, then 9 + 3 = 12.
    EXPECT_EQ(Sent().size(), 13u);
}

TEST_F(Download, HostileAnswersKeepTheDownloadInBoundsAndInTime) {
    const std::string path = MakeFile("Three.pack", Counting(300));
    // The longest waits added up: the check with its pause, the stamp, two answers to the name,
    // ten reads of 2000 ms for each of three blocks, the closing pause and the final answer, 70105
    // ms in all.
    const Millis bound{2005 + 2000 + 4000 + 3 * 20000 + 100 + 2000};
    for (const std::size_t size : kHostileSizes) {
        for (const std::uint8_t fill : kHostileFills) {
            // Twelve answers to one packet are more than the ten reads a block gets, so leftovers
            // can meet later steps.
            for (const std::size_t count : {std::size_t{1}, std::size_t{12}}) {
                SCOPED_TRACE(testing::Message()
                             << count << " x " << size << " bytes of " << int{fill});
                Hostile(Device(), size, fill, count);
                const Outcome out = Run(path);
                // The result is not compared, as it depends on the fill byte. Run itself checks
                // that the text stayed within its buffer; here only the time and the 16 packets of
                // a full three-block transfer set limits.
                EXPECT_LE(out.took, bound);
                EXPECT_LE(Sent().size(), 7u + 3 * 3);
            }
        }
    }
}

}  // namespace
}  // namespace tavox::test::cardops
