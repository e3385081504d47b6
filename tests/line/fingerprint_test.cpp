// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A release's fingerprint: the bytes hashed, the check that every card holds one release, and
// the reading and its cache on virtual programmers (virtual clock).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "cycle/program_board.h"
#include "end_to_end_fixture.h"
#include "fingerprint/fingerprint_cache.h"
#include "fingerprint/release_check.h"
#include "fingerprint/release_fingerprint.h"
#include "pacer_on_virtual_clock.h"
#include "sim/demo_projects.h"
#include "sim/project.h"

namespace tavox::line {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Twelve lines, one for each parameter, each ended by CR LF. The tests lean on the details: the
// name has 10 characters, and "4 bytes" and "2 bytes" agree with the Flash and EEprom in kData.
constexpr const char* kParameters =
    "Line Board\r\n2026-12-01 10:00:00\r\n2026-12-20 08:00:00\r\nATmega328P\r\n16 MHz\r\n"
    "4 bytes\r\n2 bytes\r\nnone\r\nyes\r\nSPI\r\nnone\r\nTarget itself\r\n";

// Parsed anew at each call, so a test may change its copy without touching another's.
ProjectParameters Parameters() {
    return ProjectParameters::Parse(kParameters);
}

// Flash, EEprom and user row, in that order. The empty user row makes the layout test cover an
// area of length zero.
const ProjectData kData{{1, 2, 3, 4}, {5, 6}, {}};

// Reads four bytes, highest first: 0, 0, 0, 10 gives 10. Each byte is widened to unsigned before
// its shift, because a byte of 0x80 or more shifted by 24 as an int would reach the sign bit. The
// caller must make sure that at + 3 is inside the vector.
std::uint32_t LengthAt(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

TEST(ReleaseFingerprint, TheBytesHashedAreTheDocumentedLayout) {
    const Bytes bytes = FingerprintedBytes(Parameters(), kData);
    // The tag is 15 characters and a zero byte. The explicit length of 16 in the comparison keeps
    // that zero, which a string built from the bare literal would lose.
    const std::string tag(bytes.begin(), bytes.begin() + 16);
    EXPECT_EQ(tag, std::string("TAVOX-RELEASE-1\0", 16));
    // The byte after the tag keeps the two kinds of project apart: 'P' here, 'E' for an encrypted
    // one.
    EXPECT_EQ(bytes[16], 'P');
    // The first field: the project name's length, big-endian, then its bytes.
    EXPECT_EQ(LengthAt(bytes, 17), 10u);
    // The length takes bytes 17 to 20, so the name starts at 21 and its 10 characters end before
    // 31.
    EXPECT_EQ(std::string(bytes.begin() + 21, bytes.begin() + 31), "Line Board");
    // Ends with Flash, EEprom and user row, each with its length.
    EXPECT_EQ(Bytes(bytes.end() - 18, bytes.end()),
              (Bytes{0, 0, 0, 4, 1, 2, 3, 4, 0, 0, 0, 2, 5, 6, 0, 0, 0, 0}));
    // A stable value: the same bytes always give this SHA-256.
    const ReleaseFingerprint f = FingerprintOf(Parameters(), kData);
    // A SHA-256 is 32 bytes, so 64 hex digits. For a project that is not encrypted, the form shown
    // to people is the short one with nothing added.
    EXPECT_EQ(f.whole.size(), 64u);
    EXPECT_EQ(f.whole, FingerprintOf(Parameters(), kData).whole);
    EXPECT_EQ(f.Short(), f.whole.substr(0, 12));
    EXPECT_EQ(f.Shown(), f.Short());
    EXPECT_FALSE(f.encrypted);
}

TEST(ReleaseFingerprint, EveryFieldOfTheReleaseCountsButTheDownloadDateAndReleaseDoNot) {
    // A pointer to member lets one loop change whichever field a case names.
    struct Case {
        const char* what;
        std::string ProjectParameters::*field;
        bool counts;
    };
    const Case cases[] = {
        {"name", &ProjectParameters::projectName, true},
        {"created", &ProjectParameters::fileCreated, true},
        {"CPU", &ProjectParameters::cpuName, true},
        {"clock", &ProjectParameters::cpuClock, true},
        {"EEprom size", &ProjectParameters::eepromToProgram, true},
        {"user row size", &ProjectParameters::userRowToProgram, true},
        {"interface", &ProjectParameters::progMode, true},
        {"supply", &ProjectParameters::targetPoweredBy, true},
        {"downloaded", &ProjectParameters::fileDownloaded, false},
        {"auto release", &ProjectParameters::autoReleaseTarget, false},
    };
    const std::string original = FingerprintOf(Parameters(), kData).whole;
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so exactly one field differs from the original when
        // the two fingerprints are compared.
        ProjectParameters changed = Parameters();
        changed.*c.field += "x";
        EXPECT_EQ(FingerprintOf(changed, kData).whole != original, c.counts) << c.what;
    }
    // Two fields that join to the same text stay apart: each has its length.
    ProjectParameters a = Parameters();
    ProjectParameters b = Parameters();
    // Both pairs join to "ABC". With lengths they are 2 "AB" 1 "C" against 1 "A" 2 "BC", so the
    // hashed bytes differ. Without the lengths, the two releases could not be told apart.
    a.projectName = "AB";
    a.fileCreated = "C";
    b.projectName = "A";
    b.fileCreated = "BC";
    EXPECT_NE(FingerprintOf(a, kData).whole, FingerprintOf(b, kData).whole);
    // One byte of data, and a byte moved from one area to the next.
    ProjectData other = kData;
    // Only the last Flash byte changes, from 4 to 0xFF; no length does.
    other.flash[3] = 0xFF;
    EXPECT_NE(FingerprintOf(Parameters(), other).whole, original);
    // The same six bytes in the same order, split 3 and 3 where the original has 4 and 2. The
    // parameters are unchanged, so the difference can come only from the length hashed before each
    // area.
    ProjectData moved{{1, 2, 3}, {4, 5, 6}, {}};
    EXPECT_NE(FingerprintOf(Parameters(), moved).whole, original);
}

TEST(ReleaseFingerprint, AnEncryptedProjectIsItsParametersAloneAndSaysSo) {
    ProjectParameters secure = Parameters();
    // The parameters say "none" here by default; this text is what makes the project count as
    // encrypted.
    secure.encryption = "AES+PWD";
    const ReleaseFingerprint f = FingerprintOf(secure, kData);
    EXPECT_TRUE(f.encrypted);
    EXPECT_EQ(f.whole, FingerprintOf(secure, {}).whole);  // the data is never part of it
    EXPECT_EQ(FingerprintedBytes(secure, kData)[16], 'E');
    // The added words warn a reader that equal fingerprints of encrypted projects say nothing
    // about their data.
    EXPECT_EQ(f.Shown(), f.Short() + " (encrypted: parameters only)");
}

TEST(ReleaseFingerprint, ExpectedFingerprintsAreTheShortOrWholeFormInAnyCase) {
    const ReleaseFingerprint f = FingerprintOf(Parameters(), kData);
    std::string upper = f.whole;
    // The cast matters: std::toupper is undefined for a negative char.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The two flags are separate because a text can be well formed and still name another release:
    // valid, but no match.
    struct Case {
        std::string expected;
        bool valid;
        bool matches;
    };
    // An expected text may be any leading part of the whole form, from 12 digits up to all 64; the
    // third case uses 20, in capitals. 11 digits, 65 digits, letters beyond f and an empty text
    // are refused. The twelve equal digits are picked to differ from the fingerprint's own first
    // digit, so they can never match by chance.
    const Case cases[] = {
        {f.Short(), true, true},
        {f.whole, true, true},
        {upper.substr(0, 20), true, true},
        {f.whole.substr(0, 11), false, false},  // too short to name a release
        {f.whole + "0", false, false},
        {"zz" + f.whole.substr(2, 10), false, false},
        {std::string(12, f.whole[0] == '0' ? '1' : '0'), true, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        // The problem comes back as text, and an empty text means that there is none.
        // FingerprintMatches must also be false for each malformed text, so a caller that skips
        // this check gets no false match.
        EXPECT_EQ(ExpectedFingerprintProblem(c.expected).empty(), c.valid) << c.expected;
        EXPECT_EQ(FingerprintMatches(f, c.expected), c.matches) << c.expected;
    }
}

TEST(ReleaseCheck, NamesWhichProgrammersHoldWhichRelease) {
    const ReleaseFingerprint one = FingerprintOf(Parameters(), kData);
    ProjectData otherData = kData;
    // One EEprom byte is enough to make the second release.
    otherData.eeprom[0] = 9;
    const ReleaseFingerprint two = FingerprintOf(Parameters(), otherData);
    // Builds one card's entry. A card with a fingerprint still carries the default failure, and
    // the first checks expect no problem from it: the failure counts only where the fingerprint is
    // absent.
    const auto card = [](std::string programmer, int channel, std::optional<ReleaseFingerprint> f,
                         tavoxlink::Result failure = {dwnLoadErrF, "checksum error"}) {
        return CardRelease{std::move(programmer), channel, {std::move(f), std::move(failure)}};
    };

    // An empty text means that the cards agree. The third argument, where given, is the release
    // they must also agree with.
    EXPECT_EQ(ReleaseProblem("Board.PACK", {card("A1", 0, one), card("A2", 1, one)}), "");
    EXPECT_EQ(ReleaseProblem("Board.PACK", {card("A1", 0, one)}, one.Short()), "");

    // Cards are grouped by release, in the order in which each release first appears: A3 joins A1
    // on the first line although A2 stands between them. Each line gives the short form, the whole
    // form and the programmers with their channels.
    EXPECT_EQ(
        ReleaseProblem("Board.PACK", {card("A1", 0, one), card("A2", 1, two), card("A3", 2, one)}),
        "the card files Board.PACK are not one release:\n  " + one.Short() + " (" + one.whole +
            "): A1 (channel 0), A3 (channel 2)\n  " + two.Short() + " (" + two.whole +
            "): A2 (channel 1)");
    // Cards that agree with each other still fail when another release is expected. A programmer
    // without a name is listed by its channel alone.
    EXPECT_EQ(ReleaseProblem("Board.PACK", {card("A1", 0, one), card("", 1, one)}, two.Short()),
              "the card files Board.PACK are not the release " + two.Short() + ":\n  " +
                  one.Short() + " (" + one.whole + "): A1 (channel 0), channel 1");
    // A failed reading is a problem of its own even though the one fingerprint that was read has
    // nothing to disagree with: the unread card might hold something else.
    const std::string unread =
        ReleaseProblem("Board.PACK", {card("A1", 0, one), card("A2", 1, std::nullopt)});
    EXPECT_TRUE(unread.starts_with("the fingerprint of Board.PACK could not be read on every card"))
        << unread;
    EXPECT_NE(unread.find("no fingerprint: A2 (channel 1): checksum error"), std::string::npos)
        << unread;
    // A card without the file holds no release: its own cycle fails, the others' go on.
    const CardRelease without = card("A2", 1, std::nullopt, {FileNotFound, "File not found"});
    EXPECT_EQ(ReleaseProblem("Board.PACK", {card("A1", 0, one), without}), "");
    // The card without the file is also left out of the list, so only programmers that hold a
    // release are named.
    EXPECT_EQ(ReleaseProblem("Board.PACK", {card("A1", 0, one), without, card("A3", 2, two)}),
              "the card files Board.PACK are not one release:\n  " + one.Short() + " (" +
                  one.whole + "): A1 (channel 0)\n  " + two.Short() + " (" + two.whole +
                  "): A3 (channel 2)");
}

// Virtual programmers whose cards hold the files of a test's own, on the virtual clock.
class FingerprintOnCards : public sim::test::EndToEnd {
  protected:
    // Two boards made here differ only in the first Flash byte. Everything else comes from the
    // same demo project, so a difference in fingerprint has to come from the data.
    static sim::Project Board(std::uint8_t firstByte) {
        sim::Project p = sim::DemoProjects().front().second;  // Demo 328P
        p.params.name = "Line Board";
        p.flash[0] = firstByte;
        return p;
    }

    // A card folder holding `project` as Board.pack.
    std::string Card(const std::string& folder, const sim::Project& project) {
        // Each folder is emptied first, so files left by an earlier run cannot end up on the card.
        const fs::path dir = fs::path(testing::TempDir()) / "fingerprint-cards" / folder;
        fs::remove_all(dir);
        fs::create_directories(dir);
        const Bytes file = sim::PackProject(project);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete on disk before its path is returned. Binary mode keeps bytes of value 10 from
        // being turned into line ends on Windows.
        std::ofstream(dir / "Board.pack", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        return (dir / "Board.pack").string();
    }

    // Gives the JSON of one programmer for UseBench; `extra` is added as further members of the
    // same object. Without it, a file F gives {"card": {"files": ["F"]}}.
    static std::string Programmer(const std::string& file, const std::string& extra = "") {
        return R"({"card": {"files": [")" + file + R"("]})" + (extra.empty() ? "" : ", " + extra) +
               "}";
    }

    // Counts each library call the reading makes, by function name.
    CallWatch Counting() {
        // The counts add up over calls until a test clears them. The watch keeps a pointer to the
        // fixture, so it must not outlive the test.
        return [this](int, std::string_view function, const tavoxlink::Result&) {
            ++calls_[std::string(function)];
        };
    }
    // Sums all functions whose names start with UpFileBlock, so a reading counts whichever of them
    // it uses. Zero means that no file data was read.
    int Reads() const {
        int n = 0;
        for (const auto& [function, count] : calls_) {
            if (function.starts_with("UpFileBlock"))
                n += count;
        }
        return n;
    }

    std::map<std::string, int> calls_;
};

TEST_F(FingerprintOnCards, TwoReleasesOfOneFileNameDifferAndOneReleaseIsOneFingerprint) {
    const std::string a = Card("a", Board(0x11));
    const std::string b = Card("b", Board(0x22));
    // Channels 0 and 2 get the same file and channel 1 the other, so the bench holds one agreeing
    // pair and one odd card.
    UseBench("[" + Programmer(a) + "," + Programmer(b) + "," + Programmer(a) + "]");
    std::vector<FingerprintReading> readings;
    for (int channel = 0; channel < 3; ++channel)
        readings.push_back(ReadReleaseFingerprint(channel, "Board.PACK"));
    // Asserted before the comparisons: two readings that both failed would compare equal, and the
    // later lines dereference the fingerprint.
    for (const FingerprintReading& r : readings)
        ASSERT_TRUE(r.fingerprint) << r.failure.text;
    EXPECT_EQ(readings[0].fingerprint, readings[2].fingerprint);
    EXPECT_NE(readings[0].fingerprint, readings[1].fingerprint);
    EXPECT_FALSE(readings[0].fingerprint->encrypted);

    // What was read is the file's own data: the same fingerprint from the project itself.
    const sim::Project board = Board(0x11);
    // The parameters are asked from the card and not written by hand, because the fingerprint
    // covers their exact text. The data comes from the project in memory, so the match below shows
    // that the reading returned every byte in its right area.
    const tavoxlink::Result params =
        tavoxlink::Call([](auto r, auto t) { GetProjParams(0, "Board.PACK", r, t); });
    EXPECT_EQ(readings[0].fingerprint->whole,
              FingerprintOf(ProjectParameters::Parse(params.text),
                            {board.flash, board.eeprom, board.userRow})
                  .whole);
}

TEST_F(FingerprintOnCards, AnEncryptedProjectIsNeverReadAndAFaultyReadGivesNoFingerprint) {
    // Channel 0 works normally; channel 1 gives checksum errors when a file is read.
    UseBench(R"([{}, {"faults": {"checksum_errors": true}}])");
    const FingerprintReading secure = ReadReleaseFingerprint(0, "DemoSecu.ENU", Counting());
    ASSERT_TRUE(secure.fingerprint) << secure.failure.text;
    EXPECT_TRUE(secure.fingerprint->encrypted);
    // The parameters alone show that the project is encrypted, so the file is not even opened.
    EXPECT_EQ(Reads(), 0);
    EXPECT_EQ(calls_.count("OpenAfile"), 0u);

    FingerprintCache cache;
    const FingerprintReading faulty = cache.Of(1, "5A170002", "Demo328P.PACK", false);
    // A faulty reading gives no fingerprint at all, not one of the part that was read, and the
    // device's own code and text are passed on.
    EXPECT_FALSE(faulty.fingerprint);
    EXPECT_EQ(faulty.failure.code, dwnLoadErrF);
    EXPECT_EQ(faulty.failure.text, "checksum error");
    const FingerprintReading missing = cache.Of(0, "5A170001", "Nothing.PACK", false);
    EXPECT_FALSE(missing.fingerprint);
    EXPECT_EQ(missing.failure.code, FileNotFound);
}

TEST_F(FingerprintOnCards, ParametersThatClaimMoreThanAnyPartAreRefusedUnread) {
    UseBench("[{}]");
    struct Case {
        const char* flash;
        const char* why;
    };
    // One size is a number too large for any part, the other no number at all. The texts are only
    // the start of the reason expected.
    const Case cases[] = {
        {"2000000 bytes", "the project's \"Flash to program\" is more than any part holds"},
        {"lots", "the project's \"Flash to program\" is no size"},
    };
    for (const Case& c : cases) {
        std::string text = kParameters;
        // "4 bytes" is 7 characters and occurs once in the parameters, on the Flash line.
        text.replace(text.find("4 bytes"), 7, c.flash);
        // The text is handed over directly, so it can claim what no card file would. The claim has
        // to be refused before it sets how much is read; the count after the loop proves that for
        // both cases.
        const FingerprintReading r = ReadOpenProjectFingerprint(0, text, Counting());
        EXPECT_FALSE(r.fingerprint);
        EXPECT_EQ(r.failure.code, invFile);
        EXPECT_TRUE(r.failure.text.starts_with(c.why)) << r.failure.text;
    }
    EXPECT_EQ(Reads(), 0);
}

TEST_F(FingerprintOnCards, TheCacheReadsOncePerCardFileUntilTheFileChanges) {
    const std::string a = Card("a", Board(0x11));
    UseBench("[" + Programmer(a) + "," + Programmer(a) + "]");
    FingerprintCache cache;
    const FingerprintReading first = cache.Of(0, "5A170001", "Board.PACK", false, Counting());
    ASSERT_TRUE(first.fingerprint) << first.failure.text;
    // The block reads of one full reading. The counts are not cleared in this test, so each later
    // step expects a whole multiple: unchanged when the cache answers, one more when the file is
    // read again.
    const int once = Reads();
    EXPECT_GT(once, 0);

    // The second board: the parameters asked again, no data read.
    EXPECT_EQ(cache.Of(0, "5A170001", "board.pack", false, Counting()).fingerprint,
              first.fingerprint);
    // The name was given in lower case this time and still found the same entry.
    EXPECT_EQ(Reads(), once);
    // Another channel has its own entry; another programmer on the same channel too.
    ASSERT_TRUE(cache.Of(1, "5A170002", "Board.PACK", false, Counting()).fingerprint);
    // Both channels hold the same file, yet the second is read in full: a card's content is never
    // taken from another card's entry.
    EXPECT_EQ(Reads(), 2 * once);
    ASSERT_TRUE(cache.Of(0, "00C0FFEE", "Board.PACK", false, Counting()).fingerprint);
    EXPECT_EQ(Reads(), 3 * once);

    // A download: forgotten, read again.
    cache.Forget(0, "Board.PACK");
    ASSERT_TRUE(cache.Of(0, "00C0FFEE", "Board.PACK", false, Counting()).fingerprint);
    EXPECT_EQ(Reads(), 4 * once);

    // A new file of the same name (another created time) is read again without being told.
    const tavoxlink::Result params =
        tavoxlink::Call([](auto r, auto t) { GetProjParams(0, "Board.PACK", r, t); });
    std::string newer = params.text;
    // The text after the first line end is the second line, the created time. Flipping the lowest
    // bit turns a digit into its neighbour, such as '2' into '3', so the line keeps its form.
    newer[newer.find("\r\n") + 2] ^= 1;  // the created line's first digit
    // The card still holds the old file. The changed parameters alone cause the fifth reading.
    cache.OfParameters(0, "00C0FFEE", "Board.PACK", newer, false, Counting());
    EXPECT_EQ(Reads(), 5 * once);
}

TEST_F(FingerprintOnCards, EveryBoardRecordCarriesTheReleaseReadOnceForTheLine) {
    const std::string a = Card("a", Board(0x11));
    UseBench("[" + Programmer(a, R"("timing": {"erase_ms": 2, "flash_page_ms": 1,
             "verify_page_ms": 1, "eeprom_page_ms": 1, "userrow_ms": 1, "fuses_ms": 1})") +
             "]");
    // This cache belongs to the whole process, so an entry from an earlier test could spare the
    // first board its reading.
    ProcessFingerprints().Clear();
    // Read directly and not through the cache, which stays empty for the first board.
    const std::string expected = ReadReleaseFingerprint(0, "Board.PACK").fingerprint->whole;
    BoardPlan plan;
    plan.project = "Board.PACK";
    plan.verify = true;
    plan.follow = {50ms, 5s};
    test::PacerOnVirtualClock pacer(*clock_);
    std::vector<std::string> fingerprints;
    const auto board = [&] {
        // Cleared for each board, so the counts after a call are that board's alone.
        calls_.clear();
        const BoardRun run = ProgramBoard(nullptr, 0, "5A170001", plan,
                                          {"station", "operator", "1"}, pacer, {}, Counting());
        EXPECT_TRUE(run.passed) << run.outcome.text;
        for (const BoardRecord& r : run.records)
            fingerprints.push_back(r.fingerprint);
    };
    // The first board reads the card file; the second only asks for its parameters.
    board();
    EXPECT_GT(Reads(), 0);
    board();
    EXPECT_EQ(Reads(), 0);
    EXPECT_EQ(calls_["GetProjParams"], 2);  // its program and its verify cycle
    // A run's start check confirms it: its first cycle asks nothing more.
    ASSERT_TRUE(ProcessFingerprints().Confirm(0, "5A170001", "Board.PACK").fingerprint);
    // The confirmation above ran without the watch, and the counts are cleared again here, so its
    // own calls are not in the numbers below.
    board();
    EXPECT_EQ(Reads(), 0);
    EXPECT_EQ(calls_["GetProjParams"], 1);  // the verify cycle's
    // Three boards with a program and a verify record each make six.
    EXPECT_EQ(fingerprints, std::vector<std::string>(6, expected));
}

}  // namespace
}  // namespace tavox::line
