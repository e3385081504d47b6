// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "record_log.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "event_stream.h"
#include "record_text.h"
#include "tavoxlink.h"
#include "usage_error.h"

namespace tavox::cli {
namespace {

namespace fs = std::filesystem;

// Checks how device records become log lines, terminal text and printable strings. Most tests open
// a RecordLog on a file in the test's temp folder, append the record built here, then read the
// file back and compare it with literal text or with CsvLine, RecordJson and CsvHeader. Append
// reports trouble as a returned string that is empty on success, while a log that cannot be opened
// throws from the constructor. The full-disk tests pass their own write call into the log, and the
// last tests format text without touching a file.
DeviceRecord Sample() {
    DeviceRecord r;
    // 1,780,000,000,123 ms after the epoch are 20,601 days and 73,600.123 s, so 2026-05-28
    // 20:26:40.123 UTC. The CSV and JSON tests hold that text literally and must change with this
    // number.
    r.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'780'000'000'123));
    r.programmer = "5A170002";
    r.channel = 1;
    r.action = "program";
    // The comma and the quotes are there to force CSV quoting and JSON escaping.
    r.project = "My, \"Board\".PACK";
    r.serial = 1001;
    r.phases = {"erase Chip", "prog Flash"};
    r.outcome = {SignatureErr, "wrong device ID"};
    r.duration = std::chrono::milliseconds(1234);
    return r;
}

// getline drops the newline and also returns an unended last line, so this cannot show whether the
// file ends in a newline; tests that care use ReadAll.
std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(RecordLog, CsvQuotesFieldsAndWritesTheHeaderOnce) {
    const fs::path path = fs::path(testing::TempDir()) / "records.csv";
    // The temp folder can outlive a test run, and a log appends to what it finds: a leftover file
    // would add lines to the count below.
    fs::remove(path);
    { EXPECT_EQ(RecordLog(path, LogFormat::csv).Append(Sample()), ""); }
    { EXPECT_EQ(RecordLog(path, LogFormat::csv).Append(Sample()), ""); }
    const std::vector<std::string> lines = ReadLines(path);
    // One header and two rows: the second RecordLog finds a file that already has its header and
    // must not write another.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], CsvHeader());
    // The project holds a comma and quotes, so it is wrapped in quotes and each inner quote is
    // doubled. The phases share one field, joined by a semicolon, and `passed`, which Sample()
    // leaves unset, reads "no".
    EXPECT_EQ(lines[1],
              "2026-05-28T20:26:40.123Z,5A170002,1,program,\"My, \"\"Board\"\".PACK\",1001,"
              "erase Chip;prog Flash,SignatureErr,12,wrong device ID,no,1234");
    EXPECT_EQ(lines[2], lines[1]);
}

TEST(RecordLog, JsonLinesCarryEveryFieldAndSurviveEightBitTexts) {
    const fs::path path = fs::path(testing::TempDir()) / "records.jsonl";
    fs::remove(path);
    DeviceRecord other = Sample();
    other.serial.reset();
    other.outcome = {progDone, "caf\xE9"};  // a device text that is not UTF-8
    other.passed = true;
    other.data["voltage"] = "5";
    {
        // The block ends the log's life before the file is read, so the test does not depend on
        // when a line reaches the file.
        RecordLog log(path, LogFormat::jsonl);
        EXPECT_EQ(log.Append(Sample()), "");
        EXPECT_EQ(log.Append(other), "");
    }
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    const auto first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first["time"], "2026-05-28T20:26:40.123Z");
    EXPECT_EQ(first["programmer"], "5A170002");
    EXPECT_EQ(first["channel"], 1);
    EXPECT_EQ(first["project"], "My, \"Board\".PACK");
    EXPECT_EQ(first["serial"], 1001);
    // nlohmann reads this list of two plain strings as an array; it would become an object only if
    // every element were itself a pair starting with a string.
    EXPECT_EQ(first["phases"], nlohmann::json({"erase Chip", "prog Flash"}));
    EXPECT_EQ(first["result"], "SignatureErr");
    EXPECT_EQ(first["code"], 12);
    EXPECT_EQ(first["text"], "wrong device ID");
    EXPECT_EQ(first["passed"], false);
    EXPECT_EQ(first["duration_ms"], 1234);
    // The parse is a check in itself: nlohmann rejects input that is not UTF-8, so a raw 0xE9 in
    // the line would throw here.
    const auto second = nlohmann::json::parse(lines[1]);
    // A missing serial is written as null and its key stays. `second` is const, and operator[] on
    // a const json needs the key to exist.
    EXPECT_TRUE(second["serial"].is_null());
    EXPECT_EQ(second["result"], "progDone");
    EXPECT_EQ(second["data"]["voltage"], "5");
}

// A JSON-lines log and --events write a record's JSON alike: a device text that is not UTF-8
// becomes an escaped U+FFFD in both, and every other non-ASCII character is escaped too.
TEST(RecordLog, JsonLinesWriteARecordAsTheEventsDo) {
    const fs::path path = fs::path(testing::TempDir()) / "alike.jsonl";
    fs::remove(path);
    DeviceRecord r = Sample();
    r.outcome = {progDone, "caf\xE9 \xC3\xA9t\xC3\xA9"};  // 8-bit Latin-1, then UTF-8
    // The literal is split after \xFC because a hex escape takes every hex digit that follows, and
    // the 'f' of "fung" is one.
    r.data["files"] =
        nlohmann::ordered_json::array({"Pr\xFC"
                                       "fung.PACK"});
    {
        RecordLog log(path, LogFormat::jsonl);
        EXPECT_EQ(log.Append(r), "");
    }
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    // The cast matters where char is signed: there a byte such as 0xE9 is negative and would pass
    // as less than 0x80.
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    })) << line;
    EXPECT_NE(line.find(R"("text":"caf\ufffd \u00e9t\u00e9")"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("files":["Pr\ufffdfung.PACK"])"), std::string::npos) << line;

    std::ostringstream events;
    EventStream(events).Finished(r);
    // substr(1) drops the opening brace of the log line, so the event must be the same bytes with
    // the "event" member put in front.
    EXPECT_EQ(events.str(), R"({"event":"record",)" + line.substr(1) + "\n");
}

TEST(RecordLog, FormatFollowsTheExtension) {
    EXPECT_EQ(LogFormatFor("line.csv"), LogFormat::csv);
    EXPECT_EQ(LogFormatFor("a/line.jsonl"), LogFormat::jsonl);
    EXPECT_EQ(LogFormatFor("line.json"), LogFormat::jsonl);
    EXPECT_THROW(LogFormatFor("line.txt"), UsageError);
    EXPECT_THROW(LogFormatFor("line"), UsageError);
    // The log creates its file but not the folders above it; a missing folder is a usage error.
    EXPECT_THROW(RecordLog(fs::path(testing::TempDir()) / "no/such/folder.csv", LogFormat::csv),
                 UsageError);
}

// Reads the bytes as they are, so a cut line or a missing newline shows. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A disk that takes `room` more bytes and then is full; a write that does not fit takes what
// fits, as a file system does.
class FillingDisk {
  public:
    explicit FillingDisk(std::size_t room) : room_(room) {}
    // The returned call holds `this`, so the disk must outlive each log that writes through it;
    // the tests declare the disk first.
    WriteCall Writer() {
        return [this](int fd, const void* data, std::size_t size) -> ssize_t {
            // Fails as POSIX write does, with -1 and errno set, because the log builds its error
            // text from errno.
            if (room_ == 0) {
                errno = ENOSPC;
                return -1;
            }
            // With 10 bytes of room and a longer line, the first call writes 10 and returns 10;
            // only the next call fails. The log therefore meets a short write before it meets the
            // error.
            const std::size_t n = std::min(size, room_);
            room_ -= n;
            return ::write(fd, data, n);
        };
    }
    // Sets the room and does not add to it.
    void Free(std::size_t room) { room_ = room; }

  private:
    std::size_t room_;
};

TEST(RecordLog, AFullDiskTakesBackHalfALineAndLaterLinesStillGoIn) {
    for (const LogFormat format : {LogFormat::csv, LogFormat::jsonl}) {
        const fs::path path =
            fs::path(testing::TempDir()) / (format == LogFormat::csv ? "full.csv" : "full.jsonl");
        fs::remove(path);
        const std::string header = format == LogFormat::csv ? CsvHeader() + "\n" : "";
        const std::string line =
            (format == LogFormat::csv ? CsvLine(Sample()) : RecordJson(Sample())) + "\n";
        // Room for the header, one whole line and 10 bytes of the next, so the second Append fails
        // in the middle of its line.
        FillingDisk disk(header.size() + line.size() + 10);
        RecordLog log(path, format, disk.Writer());
        EXPECT_EQ(log.Append(Sample()), "");
        const std::string error = log.Append(Sample());
        EXPECT_NE(
            error.find("cannot write log file " + path.string() + ": No space left on device"),
            std::string::npos)
            << error;
        EXPECT_EQ(ReadAll(path), header + line) << "the 10 bytes that fitted are gone";
        disk.Free(1 << 20);
        // The same log object goes on after the failure: its next line must start right behind the
        // last whole one.
        EXPECT_EQ(log.Append(Sample()), "");
        EXPECT_EQ(ReadAll(path), header + line + line);
    }
}

TEST(RecordLog, ACsvHeaderThatCannotBeWrittenStopsBeforeAnyDevice) {
    const fs::path path = fs::path(testing::TempDir()) / "no-room.csv";
    fs::remove(path);
    // 20 bytes are fewer than the header needs, so the constructor itself runs out of room and
    // throws.
    FillingDisk disk(20);
    EXPECT_THROW(RecordLog(path, LogFormat::csv, disk.Writer()), std::runtime_error);
    // The bytes that did fit must be gone again. ReadAll also gives "" for a missing file, so a
    // removed file would pass too.
    EXPECT_EQ(ReadAll(path), "");
}

TEST(RecordLog, APartialLastLineLeftByACrashIsRemovedOnOpen) {
    struct Case {
        const char* name;
        LogFormat format;
        std::string before;
        std::string kept;  // what stays before the new line
        bool repaired;
    };
    const std::string row = CsvLine(Sample()) + "\n";
    const std::string json = RecordJson(Sample()) + "\n";
    // A tail without a newline counts as partial and is cut back to the last newline. If the
    // header itself is cut, as in "time,progr", the file starts over with a full one. The 10,000
    // x's make the search for that newline go back a long way.
    const Case cases[] = {
        {"csv", LogFormat::csv, CsvHeader() + "\n" + row + "2026-05-28T20:2",
         CsvHeader() + "\n" + row, true},
        {"sound.csv", LogFormat::csv, CsvHeader() + "\n" + row, CsvHeader() + "\n" + row, false},
        {"headless.csv", LogFormat::csv, "time,progr", CsvHeader() + "\n", true},
        {"jsonl", LogFormat::jsonl, json + json.substr(0, 40), json, true},
        {"long.jsonl", LogFormat::jsonl, json + std::string(10000, 'x'), json, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = fs::path(testing::TempDir()) / c.name;
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the log opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
        RecordLog log(path, c.format);
        // Repaired() is empty when nothing was cut, so a sound file must give no message.
        EXPECT_EQ(log.Repaired().empty(), !c.repaired) << log.Repaired();
        EXPECT_EQ(log.Append(Sample()), "");
        EXPECT_EQ(ReadAll(path), c.kept + (c.format == LogFormat::csv ? row : json));
    }
}

// A file that is not a log of ours is refused as it is: no line of it cut, none added.
TEST(RecordLog, AFileThatIsNoLogOfOursIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* name;
        LogFormat format;
        std::string before;
    };
    const std::string json = RecordJson(Sample()) + "\n";
    // The first line decides: a proper header or record further down does not make the file a log,
    // and a header with an extra column does not match. Several cases end without a newline, so
    // cutting the tail before the file is recognised would change them.
    const Case cases[] = {
        {"other.csv", LogFormat::csv, "part,count\nA1,3\nB2,4"},
        {"other-whole.csv", LogFormat::csv, "part,count\nA1,3\n"},
        {"one-line.csv", LogFormat::csv, "part,count"},
        {"longer-header.csv", LogFormat::csv, CsvHeader() + ",note\n"},
        {"header-later.csv", LogFormat::csv, "# exported\n" + CsvHeader() + "\n"},
        {"other.jsonl", LogFormat::jsonl, "{\"part\": \"A1\"}\n{\"part\": \"B"},
        {"text.jsonl", LogFormat::jsonl, "no json at all"},
        {"array.jsonl", LogFormat::jsonl, "[1, 2]\n" + json},
        {"record-later.jsonl", LogFormat::jsonl, "{}\n" + json},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = fs::path(testing::TempDir()) / c.name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
        try {
            RecordLog log(path, c.format);
            ADD_FAILURE() << "opened";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string() + " is no tavox log"),
                      std::string::npos)
                << e.what();
        }
        // Compared after the constructor has thrown, so a repair or a header written before the
        // refusal would show.
        EXPECT_EQ(ReadAll(path), c.before);
    }
}

// The records go where the link's owner points it: only the user's own links and root's are
// followed, as in a sticky folder.
TEST(RecordLog, ASymbolicLinkOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    const fs::path dir = fs::path(testing::TempDir()) / "links";
    // create_symlink fails if the name exists, so links of an earlier run have to go first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / "target.csv";
    std::ofstream(target) << "keep\n";
    const uid_t nobody = 65534;
    fs::create_symlink(target, dir / "theirs.csv");
    // lchown changes the link itself; chown would follow it and give away the target instead.
    ASSERT_EQ(::lchown((dir / "theirs.csv").c_str(), nobody, nobody), 0);
    // This link belongs to the test's user but leads to one that does not: each link on the way
    // has to be checked, not just the first.
    fs::create_symlink(dir / "theirs.csv", dir / "mine-to-theirs.csv");
    // The target does not exist, so an open that follows the link and creates the file would make
    // theirs-new.csv.
    fs::create_symlink("theirs-new.csv", dir / "theirs-dangling.csv");
    ASSERT_EQ(::lchown((dir / "theirs-dangling.csv").c_str(), nobody, nobody), 0);
    fs::create_directories(dir / "folder");
    fs::create_symlink(dir / "folder", dir / "their-folder");
    ASSERT_EQ(::lchown((dir / "their-folder").c_str(), nobody, nobody), 0);
    // The last two names have the foreign link among their folders, once behind a `..`, so
    // checking the final name alone would miss it.
    for (const char* name : {"theirs.csv", "mine-to-theirs.csv", "theirs-dangling.csv",
                             "their-folder/line.csv", "folder/../their-folder/line.csv"}) {
        SCOPED_TRACE(name);
        try {
            RecordLog log(dir / name, LogFormat::csv);
            ADD_FAILURE() << "opened";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find("is a symbolic link of another user (uid 65534)"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(ReadAll(target), "keep\n");
    EXPECT_FALSE(fs::exists(dir / "theirs-new.csv"));
    EXPECT_FALSE(fs::exists(dir / "folder/line.csv"));

    // The user's own links and root's are followed.
    const fs::path log = dir / "line.csv";
    // The target does not exist yet: the first log creates it through two links. The test runs as
    // root, so its own links are root's too.
    fs::create_symlink(log, dir / "mine.csv");
    fs::create_symlink("mine.csv", dir / "mine-to-mine.csv");
    fs::create_symlink("folder", dir / "my-folder");
    for (const char* name : {"mine-to-mine.csv", "my-folder/../mine.csv"}) {
        RecordLog opened(dir / name, LogFormat::csv);
        EXPECT_EQ(opened.Append(Sample()), "");
    }
    // One header and two rows show that both names led to the same file.
    EXPECT_EQ(ReadAll(log),
              CsvHeader() + "\n" + CsvLine(Sample()) + "\n" + CsvLine(Sample()) + "\n");
}

TEST(RecordText, OneLineWithTheVerdictThenWhatTheStepRead) {
    DeviceRecord r = Sample();
    r.data["parameters"] = {{"Project Name", "Demo 328P"}, {"CPU Name", "ATmega328P"}};
    // The labels are padded so that the values line up, and 1234 ms is shown as 1.23 s.
    EXPECT_EQ(RecordText(r),
              "ch  1  5A170002  program   My, \"Board\".PACK  serial 1001  FAIL  SignatureErr "
              "\"wrong device ID\"  1.23 s\n"
              "      Project Name:        Demo 328P\n"
              "      CPU Name:            ATmega328P\n");
}

TEST(RecordText, DeviceTextsCannotDriveTheTerminal) {
    DeviceRecord r = Sample();
    r.project = "Evil\x1b[2J.PACK";
    r.outcome = {resOk, "a\rb\x7f"};
    r.data["files"] = nlohmann::ordered_json::array({"X\x1b]0;owned\x07.PACK"});
    // Each control character becomes one '?', and the rest of an escape sequence stays as plain
    // text: ESC [2J turns into "?[2J". DEL is replaced as well, though it lies outside C0.
    const std::string text = RecordText(r);
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_NE(text.find("Evil?[2J.PACK"), std::string::npos) << text;
    EXPECT_NE(text.find("\"a?b?\""), std::string::npos) << text;
    EXPECT_NE(text.find("X?]0;owned?.PACK"), std::string::npos) << text;
}

TEST(Printable, ReplacesC0AndC1ControlsInUtf8AndAsRawBytes) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a\x1b[31mb", "a?[31mb"},
        {"csi \xC2\x9B"
         "31m",
         "csi ?31m"},  // U+009B in UTF-8
        {"osc \xC2\x9D"
         "0;x\xC2\x9C",
         "osc ?0;x?"},  // U+009D ... U+009C
        {"raw \x9B"
         "31m \x85",
         "raw ?31m ?"},                                    // 8-bit C1
        {"caf\xC3\xA9 \xC2\xA0", "caf\xC3\xA9 \xC2\xA0"},  // é and no-break space stay
        {"latin \xE9t\xE9", "latin \xE9t\xE9"},            // 8-bit text above C1 stays
        {"cut \xC2", "cut \xC2"},
        {"\xE2\x82\xAC euro", "\xE2\x82\xAC euro"},
        // No UTF-8, whatever a lenient decoder makes of them: byte by byte as 8-bit text.
        {"overlong \xE0\x82\x9B"
         "31m",
         "overlong \xE0??31m"},  // U+009B in three bytes
        {"surrogate \xED\xA0\x80", "surrogate \xED\xA0?"},
        {"beyond \xF4\x90\x80\x80", "beyond \xF4???"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Printable(c.in), c.out) << c.in;
    // The newline is a C0 control too, but PrintableLines keeps it as the line break.
    EXPECT_EQ(PrintableLines("one\x9b\ntwo\x1b"), "one?\ntwo?");
}

}  // namespace
}  // namespace tavox::cli
