// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The tavox binary as an operator runs it, on virtual programmers chosen with TAVOX_SIM.
// Every run searches the bus (about a second), so each test does its work in few runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string_view>

#include "hex_image.h"
#include "pack_options.h"
#include "record_time.h"
#include "sim/demo_projects.h"
#include "sim/project.h"

namespace {

namespace fs = std::filesystem;
namespace sim = tavox::sim;
using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;

// One run of tavox as the tests see it, filled by Tavox or TavoxOnAFullDisk. `exit` stays -1 when
// the shell did not end by itself, so a run ended by a signal cannot pass for exit code 0. The
// texts are copies: the next run overwrites the files they were read from, but an earlier Finished
// keeps its own output, which lets a test compare several runs.
struct Finished {
    int exit = -1;
    std::string out;
    std::string err;      // without the notice
    bool notice = false;  // stderr began with the notice of a run on virtual programmers
};

// What tavox says first on stderr whenever TAVOX_SIM is set: the tests take it off `err`.
constexpr std::string_view kSimulatedNotice =
    "tavox: running on virtual programmers (TAVOX_SIM): no chip is programmed, and records are "
    "marked simulated\n";

// Cuts the notice only where it stands at the very start of stderr, and remembers in `notice`
// whether it did. Tests may therefore compare `err` with an empty string or a whole message even
// on virtual programmers. A notice printed later, or worded differently, stays in `err` and makes
// such a comparison fail.
void TakeNotice(Finished& run) {
    run.notice = run.err.starts_with(kSimulatedNotice);
    if (run.notice)
        run.err.erase(0, kSimulatedNotice.size());
}

// Makes one shell word of any text. Inside single quotes the shell leaves spaces, `$` and
// backslashes alone; a single quote itself closes the word, adds an escaped quote and opens it
// again, so `it's` becomes `'it'\''s'`. An empty text becomes `''`, which still reaches tavox as
// an argument; without the quotes it would vanish and the tests of empty values would test
// something else.
std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (const char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Reads in binary, so line ends and control characters reach the checks unchanged. A file that
// cannot be opened gives an empty text, the same as an empty file; where the content is then
// turned into a number, std::stoi throws and the test fails.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every test works in a folder named after the test alone, without its suite. Tests of different
// suites that run at the same time must therefore not share a name, or one would delete the
// other's files. The folder is left in place afterwards, so the output of a failed test can be
// looked at.
class TavoxBinary : public ::testing::Test {
  protected:
    TavoxBinary() {
        dir_ = fs::path(testing::TempDir()) /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        // Whatever an earlier run of the test left has to go first: a record store still lying in
        // the state folder would continue its series, and a test expecting number 100 would get a
        // later one. On the first run there is nothing to remove, which is no error.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    // Runs tavox in the test's folder (or `cwd`) with TAVOX_SIM=`sim` and `input` on stdin.
    // The record store's default lies in the test's folder, and no system-wide configuration
    // file is read unless `env_` names one.
    Finished Tavox(const std::string& sim, const std::vector<std::string>& args,
                   const std::string& input = "", const fs::path& cwd = {}) {
        // The temporary stream closes at the end of this statement, so the input is on disk before
        // the shell opens it. The file is written anew for each run; with no input given it is
        // empty, and a tavox that reads stdin gets its end at once instead of waiting on the
        // test's terminal.
        std::ofstream(dir_ / "stdin") << input;
        // Relative names in the arguments are taken from this folder, while stdin, stdout, stderr,
        // the state folder and the configuration keep their places in dir_ through full paths. Two
        // runs in different folders thus still share one default store.
        const fs::path folder = cwd.empty() ? dir_ : cwd;
        fs::create_directories(folder);
        // The redirections belong to tavox, not to `cd`, and std::system returns only when the
        // shell has ended, so both files are complete when they are read below. The shell passes
        // on the exit code of its last command, which is tavox or the program that env_ puts
        // before it.
        const int status = std::system(
            ("cd " + Quote(folder.string()) + " && " + Command(sim, args) + " >" +
             Quote((dir_ / "stdout").string()) + " 2>" + Quote((dir_ / "stderr").string()))
                .c_str());
        Finished run;
        run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(dir_ / "stdout");
        run.err = ReadFile(dir_ / "stderr");
        TakeNotice(run);
        return run;
    }

    // The same on a disk that is full after `bytes` of every file tavox writes: its files
    // cannot grow beyond that (EFBIG, as ENOSPC on a full disk). Its stdout and stderr go through
    // pipes, which the limit leaves alone.
    Finished TavoxOnAFullDisk(int bytes, const std::string& sim,
                              const std::vector<std::string>& args) {
        // A run on the full disk gets no input: the file is emptied, because Command always
        // redirects stdin from it.
        std::ofstream(dir_ / "stdin") << "";
        // prlimit stands directly before the binary, so the limit holds for tavox alone. The shell
        // and the two `cat` processes around it can still write files of any length.
        const std::string limit = "prlimit --fsize=" + std::to_string(bytes) + " ";
        // The inner group's stdout is the pipe to `cat >stderr`; descriptor 3 is the pipe to `cat
        // >stdout`. For tavox, `2>&1` comes first and sends stderr into the inner pipe, then `>&3`
        // moves stdout to the other one, and `3>&-` drops the spare copy. The other order would
        // mix both into one file. A pipeline gives the status of its last command, here a `cat`,
        // so tavox's exit code is saved in a file of its own.
        const std::string command = "cd " + Quote(dir_.string()) + " && { { " +
                                    Command(sim, args, limit) +
                                    " 2>&1 >&3 3>&-; echo $? >exit; } | cat >stderr; } 3>&1 | "
                                    "cat >stdout";
        // The status returned here is that of the last `cat` and says nothing about tavox; the
        // code comes from the `exit` file below. If the shell never got as far as writing it,
        // std::stoi throws on the empty text.
        std::system(command.c_str());
        Finished run;
        run.exit = std::stoi(ReadFile(dir_ / "exit"));
        run.out = ReadFile(dir_ / "stdout");
        run.err = ReadFile(dir_ / "stderr");
        TakeNotice(run);
        // Removed so that FilesLeft does not count it among the files tavox left behind.
        fs::remove(dir_ / "exit");
        return run;
    }

    // Builds the shell line without a redirection of stdout or stderr, which the callers choose
    // themselves. The parts have a fixed order: variables, then env_, then `wrapper`, then the
    // binary with its arguments, and stdin last.
    std::string Command(const std::string& sim, const std::vector<std::string>& args,
                        const std::string& wrapper = "") const {
        // env_ follows the fixed variables, and of two assignments to one name before a command
        // the later one wins, so a test can replace XDG_STATE_HOME. It may also be a command such
        // as `timeout -s INT 20`, which then runs the binary with the variables set before it. It
        // goes in unquoted, so a value with special characters needs Quote. TAVOX_CONFIG names a
        // file that does not exist until a test writes it.
        std::string command =
            "TAVOX_SIM=" + Quote(sim) +
            " TAVOX_SIM_LATENCY_MS=0 XDG_STATE_HOME=" + Quote((dir_ / "state").string()) +
            " TAVOX_CONFIG=" + Quote((dir_ / "tavox.conf").string()) + " " + env_ + " " + wrapper +
            Quote(TAVOX_BINARY);
        // Each argument is quoted on its own, so one with spaces, such as `Line Board.pack`, stays
        // a single argument.
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        return command + " <" + Quote((dir_ / "stdin").string());
    }

    // The files in the test's folder besides the ones every run makes.
    std::set<std::string> FilesLeft() const {
        // Looks at the top level of dir_ only and gives folders by name like files. A file the
        // test itself put there counts too, unless it is one of those skipped below, so a test
        // comparing with an empty set must remove what it expects first.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name != "stdin" && name != "stdout" && name != "stderr" && name != "bench.json" &&
                name != "state")
                names.insert(name);
        }
        return names;
    }

    // Packs the project and writes it to the test's folder on the PC, not to a card: it takes a
    // `download` step to bring it there. The bytes are written in binary, and the stream closes
    // within the statement, so the next run finds the whole file.
    void WriteProject(const std::string& name, const sim::Project& project) {
        const Bytes file = sim::PackProject(project);
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
    }

    // A bench of `count` quick programmers; `faults` gives some of them a fault by position.
    std::string Bench(int count, const std::map<int, std::string>& faults = {}) {
        // The text for a programmer is pasted in as raw JSON members without outer braces, so it
        // can carry `"card"` or `"serial"` as well as `"faults"`. With count 2 and `"serial": 0`
        // for position 1, the list becomes `{"timing": ...},{"timing": ..., "serial": 0}`.
        // Positions count from 0, and one at or past `count` is never looked up.
        std::string list;
        for (int i = 0; i < count; ++i) {
            list += std::string(i ? "," : "") +
                    R"({"timing": {"erase_ms": 2, "flash_page_ms": 1, "verify_page_ms": 1,)"
                    R"( "eeprom_page_ms": 1, "userrow_ms": 1, "fuses_ms": 1})";
            if (faults.contains(i))
                list += ", " + faults.at(i);
            list += "}";
        }
        // There is one bench file for each test: a second call overwrites it, and a path returned
        // earlier then names the new bench. Tests that use two benches finish with the first
        // before they make the second.
        const fs::path path = dir_ / "bench.json";
        std::ofstream(path) << R"({"latency_ms": 0, "programmers": [)" << list << "]}";
        return path.string();
    }

    // Every line must be a JSON document by itself. json::parse throws on anything else, a blank
    // line or stray text included, so using this on stdout also checks that nothing but JSON was
    // printed. An empty text gives an empty list, on which the `.at(0)` of the callers throws.
    static std::vector<json> JsonLines(const std::string& text) {
        std::vector<json> docs;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            docs.push_back(json::parse(line));
        return docs;
    }

    // Returns a copy, which the caller may change without touching the other tests' projects. The
    // name must match exactly, in upper and lower case; for an unknown one the exception carries
    // that name into the test's failure message.
    static sim::Project DemoProject(const std::string& card) {
        for (const auto& [name, project] : sim::DemoProjects()) {
            if (name == card)
                return project;
        }
        throw std::runtime_error(card);
    }

    // The series as `tavox series show` gives it.
    json Series(const std::string& name = "default", const std::vector<std::string>& db = {}) {
        // `db` stands for options that come before the subcommand, such as `--db` with its value.
        // The run has an empty TAVOX_SIM, since showing a series needs no programmer. If the
        // command fails, the failure is noted here and a null value is returned.
        std::vector<std::string> args = db;
        args.insert(args.end(), {"--json", "series", "show", name});
        const Finished run = Tavox("", args);
        EXPECT_EQ(run.exit, 0) << run.err;
        return run.exit == 0 ? json::parse(run.out) : json();
    }

    // Set by the constructor and never changed by the methods; all paths of a test start from it.
    fs::path dir_;
    std::string env_;  // more variables for the environment, "NAME=value ..."
};

// A plain number in TAVOX_SIM asks for that many virtual programmers; the other tests mostly name
// a bench file instead. The whole run gives a single JSON document, with one record for each
// channel in it.
TEST_F(TavoxBinary, ListOnTwoGivesSerialsVerdictsAndFilesAsJson) {
    const Finished run = Tavox("2", {"--json", "list"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::vector<json> docs = JsonLines(run.out);
    ASSERT_EQ(docs.size(), 1u) << run.out;
    const json& doc = docs[0];
    EXPECT_EQ(doc["programmers"], 2);
    EXPECT_EQ(doc["summary"]["passed"], 2);
    ASSERT_EQ(doc["records"].size(), 2u);
    // Channels count from 0 and the serial numbers of these programmers from 5A170001, so channel
    // 0 belongs to 5A170001 and channel 1 to 5A170002. The check's text must name the same
    // programmer as the record, which shows that the answers of two devices do not get mixed up.
    for (int ch = 0; ch < 2; ++ch) {
        const json& r = doc["records"][static_cast<std::size_t>(ch)];
        const std::string serial = ch == 0 ? "5A170001" : "5A170002";
        EXPECT_EQ(r["channel"], ch);
        EXPECT_EQ(r["programmer"], serial);
        EXPECT_EQ(r["data"]["init"]["result"], "progFound");
        EXPECT_EQ(r["data"]["init"]["text"], "prog OK");
        EXPECT_EQ(r["data"]["check"]["result"], "MMCok");
        EXPECT_EQ(r["data"]["check"]["text"], "Tavo at Port " + serial);
        EXPECT_EQ(r["data"]["files"], json({"Demo328P.PACK", "DemoX128.PACK", "DemoSecu.ENU"}));
    }
}

// Both outputs of a test run go to files, so tavox must notice that it has no terminal: the phases
// come as plain lines on stderr, and no escape sequence is allowed in them.
TEST_F(TavoxBinary, PlainOutputOffATerminalHasOneLinePerPhaseAndDevice) {
    // Two programmers are on the bench but only channel 1 is chosen, so a line about channel 0
    // would show that the choice was not kept.
    const Finished run = Tavox(Bench(2), {"-c", "1", "program", "Demo328P.PACK"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.err.find("\x1b["), std::string::npos) << "no terminal codes into a pipe";
    EXPECT_NE(run.err.find("ch  1  5A170002  prog Flash\n"), std::string::npos) << run.err;
    // Results alone on stdout: the record and the summary, which names the record store.
    EXPECT_EQ(
        run.out,
        "ch  1  5A170002  program   Demo328P.PACK  PASS  progDone \"operation successful\"  " +
            run.out.substr(run.out.find(" s  simulated\n") - 4, 4) +
            " s  simulated\nrun 1: 1 passed, 0 failed\nrecords in sqlite:" +
            (dir_ / "state/tavox/line.db").string() + ", marked simulated\n");
    EXPECT_EQ(run.err.find("ch  0"), std::string::npos) << "only the chosen channel";
}

// Three programmers with a fault on the middle one give a run with both outcomes. The failure
// makes the exit code 1, however little is printed.
TEST_F(TavoxBinary, QuietShowsFailuresAndTheSummaryVerboseShowsEveryCall) {
    const std::string bench = Bench(3, {{1, R"("faults": {"wrong_signature": true})"}});
    const Finished quiet = Tavox(bench, {"-q", "program", "Demo328P.PACK"});
    EXPECT_EQ(quiet.exit, 1);
    EXPECT_EQ(quiet.err, "");
    // The time a device took differs from run to run, so the line is compared only up to it.
    // Cutting at two spaces and `0.` counts on a time below one second, which a refused signature
    // and the quick bench give.
    EXPECT_EQ(quiet.out.substr(0, quiet.out.find("  0.")),
              "ch  1  5A170002  program   Demo328P.PACK  FAIL  SignatureErr \"wrong device ID\"");
    EXPECT_NE(quiet.out.find("\nrun 1: 2 passed, 1 failed\n"), std::string::npos) << quiet.out;
    // Three lines and no more: the failed device, the summary and the place of the records. The
    // two devices that passed must not show up.
    EXPECT_EQ(std::count(quiet.out.begin(), quiet.out.end(), '\n'), 3) << quiet.out;

    // Channel 0 has no fault, so the same bench gives a passing run here. The strings below
    // contain the line end, which makes sure that each call stands complete on a line of its own.
    const Finished verbose = Tavox(bench, {"-v", "-c", "0", "program", "Demo328P.PACK"});
    EXPECT_EQ(verbose.exit, 0) << verbose.err;
    for (const char* call : {"ch  0  OpenAfile -> resOk (1) \"file open\"\n",
                             "ch  0  ProgDevice -> resOk (1) \"programming\"\n",
                             "ch  0  GetProgStatus -> prgFlash (21) \"prog Flash\"\n",
                             "ch  0  GetProgStatus -> progDone (2) \"operation successful\"\n"}) {
        EXPECT_NE(verbose.err.find(call), std::string::npos) << call << verbose.err;
    }
    // A status poll that tells nothing new is not repeated.
    const auto flash = [&] {
        // Counts the matches by searching again one character past the last hit, until find gives
        // npos. The Flash of the demo project takes many polls to program, so a single match shows
        // that repeated answers were dropped.
        std::size_t n = 0;
        for (std::size_t at = verbose.err.find("-> prgFlash"); at != std::string::npos;
             at = verbose.err.find("-> prgFlash", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(flash(), 1u) << verbose.err;
    // The calls are messages about the run, so they belong on stderr; stdout must hold results
    // alone even with -v.
    EXPECT_EQ(verbose.out.find("GetProgStatus"), std::string::npos);
}

// Channel 1 fails its verify, so the stream carries a passed and a failed record in one run. Each
// line is parsed by itself, as a program reading the stream would do it.
TEST_F(TavoxBinary, EventsStreamOneObjectPerLineAsTheRunGoes) {
    const std::string bench = Bench(2, {{1, R"("faults": {"verify_error": true})"}});
    const Finished run = Tavox(bench, {"--events", "program", "Demo328P.PACK"});
    EXPECT_EQ(run.exit, 1) << run.err;
    const std::vector<json> events = JsonLines(run.out);
    // The least a run of two devices can give without its phases: one `run`, two `started`, two
    // `record` and one `summary`.
    ASSERT_GE(events.size(), 6u) << run.out;
    EXPECT_EQ(events.front()["event"], "run");
    EXPECT_EQ(events.front()["devices"], json::parse(R"([{"channel":0,"programmer":"5A170001"},)"
                                                     R"({"channel":1,"programmer":"5A170002"}])"));
    // A reader may take the summary as the end of the stream, so nothing may come after it, and
    // its counts must include both records.
    EXPECT_EQ(events.back()["event"], "summary");
    EXPECT_EQ(events.back()["passed"], 1);
    EXPECT_EQ(events.back()["failed"], 1);
    std::map<std::string, int> kinds;
    for (const json& e : events) {
        // The order between the two devices is not fixed, so the events are counted by kind here,
        // and only the first and the last are checked by position.
        ++kinds[e["event"].get<std::string>()];
        EXPECT_TRUE(e.contains("time")) << e;
        if (e["event"] == "phase") {
            EXPECT_EQ(e["action"], "program");
            EXPECT_TRUE(e["fraction"].is_number());
        }
        if (e["event"] == "record" && e["channel"] == 1) {
            EXPECT_EQ(e["result"], "VerifyErr");
            EXPECT_EQ(e["passed"], false);
        }
    }
    EXPECT_EQ(kinds["started"], 2);
    EXPECT_EQ(kinds["record"], 2);
    EXPECT_GE(kinds["phase"], 4);
    // With --events the progress goes into the stream itself, so stderr stays empty once the
    // notice is taken off, although one device failed.
    EXPECT_EQ(run.err, "");
}

// Programming with a number changes the chip's data from what the card file holds, so a verify in
// the same chain has to expect that number too. Channels 0, 1 and 2 get 5000, 5001 and 5002.
TEST_F(TavoxBinary, AVerifyAfterASerialisedProgramComparesEachChipWithItsOwnNumber) {
    const Finished run = Tavox(Bench(3), {"--json", "--log", "line.csv", "program", "Demo328P.PACK",
                                          "--serial", "5000", "verify", "Demo328P.PACK"});
    ASSERT_EQ(run.exit, 0) << run.err << run.out;
    const json records = JsonLines(run.out).at(0)["records"];
    ASSERT_EQ(records.size(), 6u);
    for (int ch = 0; ch < 3; ++ch) {
        // The records come step by step: 0 to 2 are the program step and 3 to 5 the verify step,
        // each in channel order. Record 3 + ch is therefore the verify of channel ch.
        const json& verify = records.at(static_cast<std::size_t>(3 + ch));
        EXPECT_EQ(verify["action"], "verify");
        EXPECT_EQ(verify["result"], "progDone") << verify;
        EXPECT_EQ(verify["serial"], 5000 + ch);
        EXPECT_EQ(verify["data"]["note"],
                  "verified with serial number " + std::to_string(5000 + ch));
    }
    // The CSV line of channel 1 is checked from its programmer to its number, so a verify logged
    // with the number of another channel would be found.
    const std::string log = ReadFile(dir_ / "line.csv");
    EXPECT_NE(log.find(",5A170002,1,verify,Demo328P.PACK,5001,"), std::string::npos) << log;
    // Without a number in the chain, verify compares with the card file as it is.
    const Finished plain = Tavox(Bench(1), {"--json", "verify", "Demo328P.PACK"});
    EXPECT_TRUE(JsonLines(plain.out).at(0)["records"].at(0)["serial"].is_null()) << plain.out;
}

TEST_F(TavoxBinary, AFullDiskLosesNoResultAndLeavesOnlyWholeLogLines) {
    const std::string bench = Bench(4);
    // The header and two records fit; the third record stops halfway.
    const Finished full =
        TavoxOnAFullDisk(512, bench, {"--log", "line.csv", "program", "Demo328P.PACK"});
    // Every chip was programmed well, and still the run may not end with 0: a line controller
    // looking only at the exit code has to learn that records are missing.
    EXPECT_EQ(full.exit, 1) << full.err;
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_NE(full.out.find(
                      fmt::format("ch  {}  5A17000{}  program   Demo328P.PACK  PASS", ch, ch + 1)),
                  std::string::npos)
            << full.out;
    }
    // The loss is told on stdout right below the summary as well, with the count: two of the four
    // records had room in the file, two are missing.
    EXPECT_NE(full.out.find("run 1: 4 passed, 0 failed\nrun 1: cannot write log file line.csv: "
                            "File too large: 2 of 4 records of this run are missing from it\n"),
              std::string::npos)
        << full.out;
    EXPECT_NE(full.err.find("tavox: cannot write log file line.csv"), std::string::npos);
    std::string log = ReadFile(dir_ / "line.csv");
    // The third record did not fit and was cut off in the middle. Its first part must be gone
    // again, so the file ends with the line end of the second record: three line ends, for the
    // header and two records.
    EXPECT_EQ(log.back(), '\n');
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;

    // Results redirected onto the full disk are a failure too, not a silent loss. Its messages
    // go through a pipe, which the limit leaves alone.
    std::system(("cd " + Quote(dir_.string()) + " && { " +
                 Command(bench, {"--json", "program", "Demo328P.PACK"}, "prlimit --fsize=512 ") +
                 " 2>&1 >result.json; echo $? >exit; } | cat >stderr")
                    .c_str());
    // This time stdout is a file and falls under the limit itself. In the command above, `2>&1`
    // comes before `>result.json`, so only stdout goes to the file while stderr stays on the pipe.
    // As before, the code comes from a file, because the pipeline ends in a `cat`.
    EXPECT_EQ(std::stoi(ReadFile(dir_ / "exit")), 1);
    EXPECT_NE(ReadFile(dir_ / "stderr").find("tavox: cannot write the results to standard output"),
              std::string::npos)
        << ReadFile(dir_ / "stderr");
    fs::remove(dir_ / "result.json");
    fs::remove(dir_ / "exit");

    // A crash can still leave half a line; the next run removes it before appending.
    std::ofstream(dir_ / "line.csv", std::ios::app) << "2026-12-14T10:00:00.000Z,5A1700";
    // The text appended above has no line end: 24 characters of time, a comma and the 6 characters
    // `5A1700` make the 31 bytes named in the message. `-c 0` keeps the run to one device and so
    // to one new record.
    const Finished next = Tavox(bench, {"--log", "line.csv", "-c", "0", "voltage"});
    EXPECT_EQ(next.exit, 0) << next.err;
    EXPECT_NE(next.err.find("removed a partial last line of 31 bytes"), std::string::npos)
        << next.err;
    log = ReadFile(dir_ / "line.csv");
    // Three lines were whole before, and the voltage record of channel 0 is the fourth. A partial
    // line closed by a line end instead of being removed would make it five.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
    EXPECT_EQ(log.find("5A1700,"), std::string::npos) << log;
}

TEST_F(TavoxBinary, AReadbackOntoAFullDiskFailsItsDevicesAndStillReports) {
    // 1024 bytes make 64 Intel HEX lines of 43 characters and a line end, 2816 bytes, plus 12 for
    // the end record. That is far beyond the 512 the limit allows, so each image is sure to break
    // off while it is written.
    const Finished run = TavoxOnAFullDisk(512, Bench(2),
                                          {"--json", "readback", "-f", "Demo328P.PACK", "--size",
                                           "1024", "--out", "img-{channel}.hex"});
    EXPECT_EQ(run.exit, 1) << run.err;
    const json doc = JsonLines(run.out).at(0);
    EXPECT_EQ(doc["summary"]["failed"], 2);
    // Each device reports its own file, with {channel} replaced by its number, and gives the
    // system's reason. The JSON on stdout stays whole, because it goes through a pipe.
    for (const json& r : doc["records"]) {
        EXPECT_EQ(r["result"], "FileErr");
        EXPECT_EQ(r["text"],
                  fmt::format("cannot write img-{}.hex: File too large", r["channel"].get<int>()));
    }
    EXPECT_EQ(FilesLeft(), std::set<std::string>()) << "neither images nor temporary files";

    // A place that cannot take the image is refused before anything is read.
    const Finished nowhere =
        Tavox(Bench(1), {"readback", "-f", "Demo328P.PACK", "--out", "no/such/folder/x.hex"});
    // Exit code 2 stands for a command refused as given, unlike the 1 above, where the devices
    // were worked on and failed.
    EXPECT_EQ(nowhere.exit, 2);
    EXPECT_NE(nowhere.err.find("readback: cannot write no/such/folder/x.hex: No such file or "
                               "directory"),
              std::string::npos)
        << nowhere.err;
}

// Checks both sides of a readback: ranges outside the part are refused with the part's real limit
// in the message, and a range inside it gives an image with those bytes and nothing around them.
TEST_F(TavoxBinary, ReadbackAddressesAreCheckedAgainstThePartAndImagesHoldJustTheBytesRead) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* message;
    };
    // The Flash addresses lie near the top of 31 bits. 0x7FFFFF80 plus 0x70 is 0x7FFFFFF0 and
    // still fits a signed 32-bit number, while 0x7FFFFF00 plus 0x1000 is 0x80000F00 and does not,
    // so a sum that wraps would be found. In EEprom, 0x3F0 plus 0x20 is 0x410, sixteen bytes past
    // the end at 0x3FF.
    const Case cases[] = {
        {{"readback", "-f", "Demo328P.PACK", "--address", "0x7FFFFF80", "--size", "0x70", "--out",
          "x.hex"},
         2,
         "readback of 112 bytes of flash at 0x7FFFFF80: the ATmega328P's Flash ends at 0x7FFF "
         "(32768 bytes) (project Demo328P.PACK)"},
        {{"readback", "-f", "Demo328P.PACK", "--address", "0x7FFFFF00", "--size", "0x1000",
          "--format", "bin", "--out", "x.bin"},
         2,
         "the ATmega328P's Flash ends at 0x7FFF"},
        {{"readback", "-f", "Demo328P.PACK", "--area", "eeprom", "--address", "0x3F0", "--size",
          "0x20", "--out", "x.hex"},
         2,
         "the ATmega328P's EEprom ends at 0x3FF (1024 bytes)"},
        {{"readback", "-f", "Demo328P.PACK", "--area", "userrow", "--size", "16", "--out", "x.hex"},
         2,
         "the ATmega328P has no user row"},
        // With no project named, each device checks the project open on it.
        {{"program", "Demo328P.PACK", "readback", "--address", "0x7FFFFF80", "--size", "0x70",
          "--out", "x.hex"},
         2,
         "the ATmega328P's Flash ends at 0x7FFF"},
    };
    for (const Case& c : cases) {
        const Finished run = Tavox(Bench(1), c.args);
        EXPECT_EQ(run.exit, c.exit) << c.args.at(3) << run.err << run.out;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A refused readback may not leave an empty or half image, which someone could take for a
        // result.
        EXPECT_EQ(FilesLeft(), std::set<std::string>());
    }

    // The expected bytes come from the demo project itself, not from a second readback, so an
    // error made the same way in both directions cannot hide.
    const sim::Project project = DemoProject("Demo328P.PACK");
    const Finished bin = Tavox(Bench(1), {"program", "Demo328P.PACK", "readback", "--format", "bin",
                                          "--address", "0x1000", "--size", "16", "--out", "x.bin"});
    ASSERT_EQ(bin.exit, 0) << bin.err << bin.out;
    const std::string bytes = ReadFile(dir_ / "x.bin");
    // The file starts with the byte at 0x1000, without padding for the addresses before it. The
    // end of the range, 0x1010, is not included, which makes the 16 bytes asked for.
    EXPECT_EQ(bytes, std::string(project.flash.begin() + 0x1000, project.flash.begin() + 0x1010));
    fs::remove(dir_ / "x.bin");

    // With `--out -` the image has stdout to itself, so the record and the summary move to stderr;
    // a program at the other end of a pipe gets a clean HEX file.
    const Finished piped =
        Tavox(Bench(1), {"readback", "-f", "Demo328P.PACK", "--size", "32", "--out", "-"});
    ASSERT_EQ(piped.exit, 0) << piped.err;
    // Nothing was programmed in this run, so the chip reads as FF. The 32 bytes make two lines of
    // 16. The first line's bytes add up to 0x1000, whose low byte is 0, so its checksum is 00; the
    // second has address 0x0010, the sum becomes 0x1010 and the checksum F0.
    EXPECT_EQ(piped.out,
              ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\n"
              ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0\n"
              ":00000001FF\n");
    EXPECT_NE(piped.err.find("readback  Demo328P.PACK  PASS  resOk \"32 bytes of flash saved\""),
              std::string::npos)
        << piped.err;
    EXPECT_NE(piped.err.find("run 1: 1 passed, 0 failed"), std::string::npos);
    EXPECT_EQ(FilesLeft(), std::set<std::string>()) << "no file named -";
}

TEST_F(TavoxBinary, SerialNumberOptionsAreCheckedAgainstThePartBeforeAnyDevice) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each address is impossible in another way: far beyond the EEprom, in an area this part does
    // not have, and at 0x8000, the first byte after a Flash that ends at 0x7FFF.
    const Case cases[] = {
        {{"--serial-address", "0x7FFFFF00"},
         "program Demo328P.PACK: the serial number at eeprom 0x7FFFFF00 (4 bytes) cannot be "
         "written: the ATmega328P's EEprom ends at 0x3FF (1024 bytes)"},
        {{"--serial-area", "userrow"}, "the ATmega328P has no user row"},
        {{"--serial-area", "flash", "--serial-address", "0x8000"},
         "the ATmega328P's Flash ends at 0x7FFF"},
    };
    for (const Case& c : cases) {
        // The valid start of the command is the same for all cases, so the refusal can come only
        // from the options added to it.
        std::vector<std::string> args = {"program", "Demo328P.PACK", "--serial", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Finished run = Tavox(Bench(2), args);
        EXPECT_EQ(run.exit, 2) << run.err << run.out;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // The series can be shown and its next number is still its start, 1. If a number had been
        // drawn before the check, it would be 2 or more.
        EXPECT_EQ(Series()["next"], 1) << "no number was taken";
    }
}

// The order of -p decides the order of the records, but each programmer keeps the channel the bus
// search gave it: 5A170003 comes first and is still channel 2. The second number is given in lower
// case and has to be found all the same.
TEST_F(TavoxBinary, ProgrammersChosenBySerialNumberInTheOrderGiven) {
    const std::string bench = Bench(3);
    const Finished run = Tavox(bench, {"--json", "-p", "5A170003,5a170001", "voltage"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const json records = JsonLines(run.out).at(0)["records"];
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["channel"], 2);
    EXPECT_EQ(records[0]["programmer"], "5A170003");
    EXPECT_EQ(records[1]["channel"], 0);
    EXPECT_EQ(records[1]["programmer"], "5A170001");

    // One of the two numbers exists, yet nothing is run on it: a line must not start with fewer
    // programmers than were named. The message lists what was found, so a typing error is easy to
    // see.
    const Finished unknown = Tavox(bench, {"-p", "5A170001,5A170009", "list"});
    EXPECT_EQ(unknown.exit, 3);
    EXPECT_NE(unknown.err.find("no programmer with serial number 5A170009; found: 5A170001 "
                               "(ch 0), 5A170002 (ch 1), 5A170003 (ch 2)"),
              std::string::npos)
        << unknown.err;
    EXPECT_EQ(unknown.out, "");
}

// -v shows every library call of an unattended line, the presence reads of an idle socket too:
// the supply voltage of a self-supplied target, the signature read of one the programmer feeds.
TEST_F(TavoxBinary, VerboseAutoShowsThePresenceReads) {
    // Each project is paired with the start of the call that its presence read makes. The second
    // text stops before the result, so any answer to the signature read is accepted; what counts
    // is that the call is shown.
    const std::pair<const char*, const char*> cases[] = {
        {"Demo328P.PACK", "ch  0  GetTargVolt -> resOk"},
        {"DemoX128.PACK", "ch  0  GetFuses -> "},
    };
    // Command places env_ before the binary, so tavox runs under `timeout`, which sends it the
    // signal of Ctrl-C after 1.5 seconds. The exit code is then the one of `timeout`, so the test
    // does not look at it.
    env_ = "timeout -s INT 1.5";  // the line runs until interrupted
    for (const auto& [project, call] : cases) {
        SCOPED_TRACE(project);
        const Finished run = Tavox(Bench(1), {"-v", "--plain", "auto", "program", project});
        EXPECT_NE(run.err.find("ch  0  OpenAfile -> "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(call), std::string::npos) << run.err;
    }
}

// Beside a programmer without a serial number, a card-less one is still known by its own.
TEST_F(TavoxBinary, ACardLessProgrammerKeepsItsSerialNumberBesideOneWithout) {
    // Channel 1 reports serial number 0 and channel 2 has no card; channels 0 and 3 are ordinary.
    // Having both oddities side by side shows that the one does not change how the other is
    // identified.
    const std::string bench =
        Bench(4, {{1, R"("serial": 0)"}, {2, R"("card": {"state": "missing"})"}});
    const Finished list = Tavox(bench, {"--json", "list"});
    const json records = JsonLines(list.out).at(0)["records"];
    ASSERT_EQ(records.size(), 4u) << list.out;
    // The number 0 is shown as an empty text, so it cannot be mistaken for the serial number of a
    // real programmer.
    EXPECT_EQ(records[1]["programmer"], "");
    EXPECT_EQ(records[2]["programmer"], "5A170003");
    EXPECT_EQ(records[3]["programmer"], "5A170004");

    // The number listed above must also work for choosing the programmer, although its card is
    // missing; reading the voltage needs no card.
    const Finished chosen = Tavox(bench, {"--json", "-p", "5A170003", "voltage"});
    ASSERT_EQ(chosen.exit, 0) << chosen.err;
    const json voltage = JsonLines(chosen.out).at(0)["records"];
    ASSERT_EQ(voltage.size(), 1u);
    EXPECT_EQ(voltage[0]["channel"], 2);
    EXPECT_EQ(voltage[0]["programmer"], "5A170003");
}
TEST_F(TavoxBinary, NoControlCharacterReachesTheTerminal) {
    // The name holds a C1 control in both forms: as the two bytes C2 9B of UTF-8 and as the lone
    // byte 9D, which is not valid UTF-8. The literal is split because a hex escape takes all hex
    // digits after it, and the `2` and `0` that follow would become part of it.
    sim::Project project = DemoProject("Demo328P.PACK");
    project.params.name =
        "Evil\xC2\x9B"
        "2J\x9D"
        "0;x";
    WriteProject("evil.pack", project);
    const Finished run = Tavox(Bench(1), {"download", "evil.pack", "params", "EVIL.PACK"});
    ASSERT_EQ(run.exit, 0) << run.err;
    // The search is for the single bytes, so it finds a control in either form. Both outputs are
    // checked, since the project name may appear in the progress as well as in the result.
    for (const std::string& text : {run.out, run.err}) {
        EXPECT_EQ(text.find("\x9B"), std::string::npos) << text;
        EXPECT_EQ(text.find("\x9D"), std::string::npos) << text;
    }
    // One control becomes one `?`, whether it had one byte or two. The harmless characters that
    // followed it stay visible.
    EXPECT_NE(run.out.find("Project Name:        Evil?2J?0;x"), std::string::npos) << run.out;
    // JSON goes to a terminal too when somebody runs the command by hand, so it may carry the raw
    // bytes no more than the plain output does.
    const Finished machine = Tavox(Bench(1), {"--json", "params", "EVIL.PACK"});
    EXPECT_EQ(machine.out.find("\x9B"), std::string::npos) << machine.out;
    EXPECT_EQ(machine.out.find("\x9D"), std::string::npos) << machine.out;
}

TEST_F(TavoxBinary, DownloadsToFourAtOnceAndReplacesOnlyWhenAsked) {
    // The name on the PC has a space and nine letters. On the card it becomes LineBoar.PACK: the
    // space goes, the name is cut to eight characters and the extension is in capitals.
    sim::Project project = DemoProject("Demo328P.PACK");
    const Bytes file = sim::PackProject(project);
    std::ofstream(dir_ / "Line Board.pack", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    const std::string bench = Bench(4);

    const Finished first = Tavox(bench, {"--json", "download", "Line Board.pack", "files"});
    ASSERT_EQ(first.exit, 0) << first.err << first.out;
    const json doc = JsonLines(first.out).at(0);
    // Two steps on four channels. The four download records come first and the four file lists
    // after them, so the list of channel ch is at 4 + ch.
    ASSERT_EQ(doc["records"].size(), 8u);
    for (int ch = 0; ch < 4; ++ch) {
        const json& download = doc["records"][static_cast<std::size_t>(ch)];
        EXPECT_EQ(download["action"], "download");
        EXPECT_EQ(download["project"], "LineBoar.PACK");
        EXPECT_EQ(download["text"], "ok");
        const json& files = doc["records"][static_cast<std::size_t>(4 + ch)];
        EXPECT_NE(std::find(files["data"]["files"].begin(), files["data"]["files"].end(),
                            "LineBoar.PACK"),
                  files["data"]["files"].end())
            << files;
    }

    // A card file of the same name stays unless --replace is given.
    std::ofstream(dir_ / "Demo328P.pack", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    // The file written above has the name of a demo project that the card already holds. The
    // device refuses it, which is a failure of the device with exit code 1 and not a usage error.
    const Finished refused = Tavox(bench, {"--json", "-c", "0", "download", "Demo328P.pack"});
    EXPECT_EQ(refused.exit, 1);
    const json record = JsonLines(refused.out).at(0)["records"].at(0);
    EXPECT_EQ(record["result"], "FileExist");
    EXPECT_EQ(record["text"], "File exists");
    const Finished replaced =
        Tavox(bench, {"--json", "-c", "0", "download", "--replace", "Demo328P.pack"});
    EXPECT_EQ(replaced.exit, 0) << replaced.out;

    // A PC file that cannot be read whole is refused before --replace deletes the card's file
    // (/proc/self/mem is a regular file whose first page nobody can read, root included).
    std::filesystem::create_directory(dir_ / "unreadable");
    // The link has the file name of the project on the card, so with --replace it would be the
    // card's Demo328P.PACK that is deleted first. It lies in a folder of its own because the
    // test's folder already has a readable file of this name.
    std::filesystem::create_symlink("/proc/self/mem", dir_ / "unreadable" / "Demo328P.pack");
    const Finished unreadable =
        Tavox(bench, {"-c", "0", "download", "--replace", "unreadable/Demo328P.pack"});
    // Exit code 2 and no record: the file is read completely before any device is told to delete
    // something.
    EXPECT_EQ(unreadable.exit, 2) << unreadable.out;
    EXPECT_NE(unreadable.err.find("download: cannot read unreadable/Demo328P.pack"),
              std::string::npos)
        << unreadable.err;
    const Finished files = Tavox(bench, {"--json", "-c", "0", "files"});
    const json names = JsonLines(files.out).at(0)["records"].at(0)["data"]["files"];
    EXPECT_NE(std::find(names.begin(), names.end(), "Demo328P.PACK"), names.end()) << files.out;
}

TEST_F(TavoxBinary, SerialNumbersGoOneToEachChipAndTheSeriesAdvances) {
    const std::string bench = Bench(4);
    // `7000:2` means start 7000 and step 2, so the four channels get 7000, 7002, 7004 and 7006.
    // The readback runs in the same chain, on the chips just programmed, and saves an image for
    // each channel.
    const Finished run = Tavox(bench, {"--log", "line.csv", "program", "Demo328P.PACK", "--serial",
                                       "7000:2", "--serial-address", "0x20", "readback", "--area",
                                       "eeprom", "--out", "ee-{channel}.hex"});
    ASSERT_EQ(run.exit, 0) << run.err << run.out;
    const std::string store = "sqlite:" + (dir_ / "state/tavox/line.db").string();
    EXPECT_NE(run.out.find("run 1: 4 passed, 0 failed\nrecords in " + store), std::string::npos)
        << run.out;
    const json series = Series();
    // The next number is 7000 + 4 * 2 = 7008. All four are used and none came back, since every
    // device passed.
    EXPECT_EQ(series["next"], 7008);
    EXPECT_EQ(series["used"], 4);
    EXPECT_EQ(series["returned"], 0);

    const Bytes eeprom = DemoProject("Demo328P.PACK").eeprom;
    for (int ch = 0; ch < 4; ++ch) {
        std::string error;
        const auto image =
            sim::ReadIntelHex(dir_ / ("ee-" + std::to_string(ch) + ".hex"), 4096, error);
        ASSERT_TRUE(image) << error;
        // The number lies in the EEprom as four bytes from 0x20 on, the lowest first: 7000 is
        // 0x1B58, so channel 0 holds 58 1B 00 00 there. The whole image is compared, so a number
        // that spilled over into its neighbours would be found as well.
        const std::uint32_t number = 7000 + 2 * static_cast<std::uint32_t>(ch);
        Bytes want = eeprom;
        for (int i = 0; i < 4; ++i)
            want[static_cast<std::size_t>(0x20 + i)] = static_cast<std::uint8_t>(number >> (8 * i));
        EXPECT_EQ(*image, want) << "channel " << ch;
    }
    const std::string log = ReadFile(dir_ / "line.csv");
    // One header, four program records and four readback records.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 9) << log;
    EXPECT_NE(log.find(",5A170003,2,program,Demo328P.PACK,7004,erase Chip;prog Flash;prog "
                       "EEprom;operation successful,progDone,2,operation successful,yes,"),
              std::string::npos)
        << log;

    // The next run continues the series.
    const Finished next = Tavox(bench, {"--json", "-c", "1,3", "program", "Demo328P.PACK",
                                        "--serial", "7000:2", "--serial-address", "0x20"});
    ASSERT_EQ(next.exit, 0) << next.err;
    EXPECT_EQ(JsonLines(next.out).at(0)["store"], store);
    // Numbers are given out in the order of the chosen devices, without gaps for channels left
    // out: channel 1 gets 7008 and channel 3 gets 7010.
    const json records = JsonLines(next.out).at(0)["records"];
    EXPECT_EQ(records.at(0)["serial"], 7008);
    EXPECT_EQ(records.at(1)["serial"], 7010);
}

TEST_F(TavoxBinary, AWrongSignatureFailsThatDeviceAloneAndSaysSoInItsRecord) {
    // Only channel 2 has the fault. The other three must finish as if it were not there, while the
    // run as a whole ends with 1.
    const std::string bench = Bench(4, {{2, R"("faults": {"wrong_signature": true})"}});
    const Finished run = Tavox(
        bench, {"--json", "--log", "line.jsonl", "program", "Demo328P.PACK", "--serial", "1"});
    EXPECT_EQ(run.exit, 1) << run.err;
    const json doc = JsonLines(run.out).at(0);
    EXPECT_EQ(doc["summary"]["passed"], 3);
    EXPECT_EQ(doc["summary"]["failed"], 1);
    // A .jsonl log has one record on each line, and every line must equal the record at the same
    // place in the JSON on stdout, so the two can be used for each other.
    const std::vector<json> log = JsonLines(ReadFile(dir_ / "line.jsonl"));
    ASSERT_EQ(log.size(), 4u);
    for (int ch = 0; ch < 4; ++ch) {
        const json& r = log[static_cast<std::size_t>(ch)];
        EXPECT_EQ(r, doc["records"][static_cast<std::size_t>(ch)]);
        EXPECT_EQ(r["programmer"], "5A17000" + std::to_string(ch + 1));
        if (ch == 2) {
            EXPECT_EQ(r["passed"], false);
            EXPECT_EQ(r["result"], "SignatureErr");
            EXPECT_EQ(r["text"], "wrong device ID");
        } else {
            EXPECT_EQ(r["passed"], true);
            EXPECT_EQ(r["result"], "progDone");
        }
    }
    // Numbers in channel order; the failed device's number waits for the next device: the
    // wrong signature refused the start before anything was written.
    EXPECT_EQ(log[3]["serial"], 4);
    // The channels were given 1 to 4, so the next new number is 5. Channel 2 had number 3, which
    // counts as returned; the other three are used.
    const json series = Series();
    EXPECT_EQ(series["next"], 5);
    EXPECT_EQ(series["returned"], 1);
    EXPECT_EQ(series["used"], 3);
}

TEST_F(TavoxBinary, ReadbackSavesTheProgrammedImageAsIntelHex) {
    // A small project of its own keeps the read-back short.
    sim::Project project = DemoProject("Demo328P.PACK");
    // The pattern starts 03, 0A, 11 and takes 256 different values before it repeats, because 7 is
    // odd. A block read at a wrong offset or in a wrong order therefore differs from the original,
    // which a constant fill would not show.
    project.flash.resize(1024);
    for (std::size_t i = 0; i < project.flash.size(); ++i)
        project.flash[i] = static_cast<std::uint8_t>(i * 7 + 3);
    project.params.name = "Small";
    const Bytes file = sim::PackProject(project);
    std::ofstream(dir_ / "small.pack", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    // Download, program and readback go into one command, so they work on the same card and the
    // same chip.
    const Finished run = Tavox(Bench(1), {"download", "small.pack", "program", "small.PACK",
                                          "readback", "--area", "flash", "--out", "flash.hex"});
    ASSERT_EQ(run.exit, 0) << run.err << run.out;
    std::string error;
    const auto image = sim::ReadIntelHex(dir_ / "flash.hex", 1 << 20, error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(*image, project.flash);
    // The start of the first line can be worked out by hand: 10 for sixteen bytes, address 0000,
    // type 00, then the first two bytes of the pattern, 03 and 0A.
    EXPECT_EQ(ReadFile(dir_ / "flash.hex").substr(0, 13), ":10000000030A");
}

TEST_F(TavoxBinary, RepeatWaitsForEnterAndKeepsCounting) {
    // The first run starts without a key. The two empty lines start runs 2 and 3, and `q` ends the
    // command, so there is no run 4. The totals must add up over all runs, from 1 to 3 passed.
    const Finished run = Tavox(Bench(1), {"--repeat", "voltage"}, "\n\nq\n");
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("run 1: 1 passed, 0 failed  (total 1 passed, 0 failed)"),
              std::string::npos);
    EXPECT_NE(run.out.find("run 3: 1 passed, 0 failed  (total 3 passed, 0 failed)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("run 4"), std::string::npos);
    EXPECT_NE(run.err.find("press Enter"), std::string::npos);
}

TEST_F(TavoxBinary, UsageErrorsExitWithTwoAndSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Some cases are at the edge of a rule: ten digits from address 250 reach 259 and cross the
    // page boundary at 256; 100000 has six digits where four fit; an end of 9 lies below the start
    // of 10. Others combine options that are fine by themselves. Literals are split where a hex
    // digit would follow an escape.
    const Case cases[] = {
        {{}, "A subcommand is required"},
        {{"frobnicate"}, "unknown subcommand 'frobnicate'"},
        {{"-c", "1", "frobnicate"}, "unknown subcommand 'frobnicate'"},
        {{"program"}, "FILE is required"},
        {{"-c", "3-1", "list"}, "range '3-1' runs backwards"},
        {{"-c", "16", "list"}, "'16' is no channel number"},
        {{"program", "A.PACK", "--serial-area", "flash"}, "--serial"},
        {{"program", "A.PACK", "--serial", "10:0"}, "STEP must be a number of 1 or more"},
        {{"program", "A.PACK", "--serial", "1", "--serial-format", "ascii", "--serial-width", "10",
          "--serial-address", "250"},
         "crosses a 256-byte page boundary"},
        {{"program", "A.PACK", "--serial", "100000", "--serial-format", "ascii", "--serial-width",
          "4"},
         "needs more than 4 digits"},
        {{"download", "no-such.pack"}, "no such file: no-such.pack"},
        {{"--log", "line.txt", "list"}, ".csv or .jsonl"},
        {{"readback", "--area", "rom", "--out", "x.hex"}, "invalid area 'rom'"},
        {{"readback", "--out", "x.hex", "--format", "elf"}, "invalid --format 'elf'"},
        {{"--timeout", "0", "list"}, "--timeout"},
        {{"program", "A.PACK", "--serial", "1", "--serial-state", "old.json"},
         "tavox series import old.json --series NAME"},
        {{"program", "A.PACK", "--serial", "10", "--serial-end", "9"}, "invalid --serial-end"},
        {{"--db", "mysql://db/x", "list"}, "use sqlite:PATH or postgresql://"},
        {{"--db", "postgresql://line:secret@db/x", "list"}, "~/.pgpass or PGPASSWORD"},
        {{"series", "show", "nothing"}, "there is no series 'nothing'"},
        {{"report", "--since", "yesterday"}, "invalid --since 'yesterday'"},
        {{"report", "list"}, "series and report run on their own"},
        {{"auto"}, "give program FILE"},
        {{"auto", "verify", "A.PACK"}, "give program FILE"},
        {{"auto", "program", "A.PACK", "release"}, "at most one verify FILE after it"},
        {{"--json", "auto", "program", "A.PACK"}, "do not go with it"},
        // The operator's own input is shown without its control characters.
        {{"-c", "1\x1b[31m", "list"}, "invalid channel list '1?[31m'"},
        {{"-c",
          "1\xC2\x9B"
          "31m",
          "list"},
         "invalid channel list '1?31m'"},
        {{"-p", "5A17\x9B", "list"}, "'5A17?' is no serial number"},
        {{"-p", "5A170001,5a170001", "list"}, "programmer 5A170001 is given twice"},
        {{"-p", "5A170001", "-c", "0", "list"}, "excludes"},
        {{"--json", "--events", "list"}, "excludes"},
        {{"-q", "-v", "list"}, "excludes"},
        {{"readback", "--out", "-"}, "readback --out - writes one image to stdout"},
        // Found only after the search: two channels cannot share one image file.
        {{"readback", "--out", "x.hex"}, "readback on several channels: put {channel}"},
    };
    for (const Case& c : cases) {
        // Two programmers are present because the last case is an error only with several
        // channels; with a single one, x.hex would be a valid name.
        const Finished run = Tavox("2", c.args);
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        EXPECT_EQ(run.exit, 2) << shown << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << shown << "\n" << run.err;
        // A refused command prints nothing on stdout, so a program that reads it never takes an
        // error message for a result.
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << shown;
        EXPECT_EQ(run.err.find("\xC2\x9B"), std::string::npos) << shown;
    }
}

TEST_F(TavoxBinary, NoProgrammerOrAMissingChannelExitsWithThree) {
    // Code 3 is for programmers that are not there, so a script can tell a loose cable from a
    // wrong command (2) and from a failed device (1).
    const Finished none = Tavox("0", {"list"});
    EXPECT_EQ(none.exit, 3);
    EXPECT_NE(none.err.find("no programmer found"), std::string::npos) << none.err;
    // Channel 0 exists, yet the missing channel 5 stops the whole run. The message gives the range
    // that would have been valid.
    const Finished missing = Tavox("2", {"-c", "0,5", "list"});
    EXPECT_EQ(missing.exit, 3);
    EXPECT_NE(missing.err.find("no programmer on channel 5: 2 found (channels 0 to 1)"),
              std::string::npos)
        << missing.err;
}

TEST_F(TavoxBinary, EverySubcommandHasItsHelp) {
    for (const char* sub : {"list", "files", "params", "download", "delete", "program", "verify",
                            "erase", "check", "fuses", "voltage", "readback", "release"}) {
        // TAVOX_SIM is empty here: help has to work with no programmer at all, and it goes to
        // stdout with exit code 0 because it was asked for.
        const Finished run = Tavox("", {sub, "--help"});
        EXPECT_EQ(run.exit, 0) << sub;
        EXPECT_NE(run.out.find(std::string("Usage: tavox ") + sub), std::string::npos) << run.out;
    }
    EXPECT_NE(Tavox("", {"program", "--help"}).out.find("--serial-burn-on-fail"),
              std::string::npos);
}

}  // namespace

namespace {

// The five ways in which a number used to go to two chips, each closed, seen from the command
// line.
class TavoxStore : public TavoxBinary {
  protected:
    // One program run on `count` quick programmers; the numbers it wrote, in channel order.
    std::vector<std::uint64_t> Program(int count, const std::vector<std::string>& extra = {},
                                       const fs::path& cwd = {}) {
        // `extra` goes before the subcommand, where options such as --db are expected. The start
        // is 100 in every call, so a test sees from the numbers alone whether a store continued
        // its series or began a new one.
        std::vector<std::string> args = extra;
        args.insert(args.end(), {"--json", "program", "Demo328P.PACK", "--serial", "100"});
        const Finished run = Tavox(Bench(count), args, "", cwd);
        EXPECT_EQ(run.exit, 0) << run.err;
        std::vector<std::uint64_t> numbers;
        if (run.exit != 0)
            return numbers;
        // The records are copied out of the temporary list first. A loop directly over
        // `JsonLines(...).at(0)["records"]` would run over a list already destroyed. A failed run
        // returns no numbers before this line, so the caller's comparison fails with a readable
        // message.
        const json records = JsonLines(run.out).at(0)["records"];
        for (const json& r : records)
            numbers.push_back(r["serial"].get<std::uint64_t>());
        return numbers;
    }
};

using Numbers = std::vector<std::uint64_t>;

TEST_F(TavoxStore, DefaultStoreIsTheUsersNotTheCurrentFolders) {
    // The second run starts in another folder and goes on with 102. A store kept in the current
    // folder would begin at 100 again and give two chips the same number.
    EXPECT_EQ(Program(2, {}, dir_ / "a"), (Numbers{100, 101}));
    EXPECT_EQ(Program(2, {}, dir_ / "b"), (Numbers{102, 103}));
    EXPECT_TRUE(fs::exists(dir_ / "state/tavox/line.db"));
    EXPECT_FALSE(fs::exists(dir_ / "a/tavox-serial.json"));
}

TEST_F(TavoxStore, SystemWideConfigurationNamesTheStoreForEveryUser) {
    // TAVOX_CONFIG names this path in every run, so writing the file is all it takes to bring it
    // into effect. The comment line at its top must be skipped.
    std::ofstream(dir_ / "tavox.conf")
        << "# the line\ndb = sqlite:" << (dir_ / "line.db").string() << "\n";
    EXPECT_EQ(Program(1), (Numbers{100}));
    EXPECT_TRUE(fs::exists(dir_ / "line.db"));
    // Another user with a state folder of their own still reaches the same series.
    env_ = "XDG_STATE_HOME=" + Quote((dir_ / "other").string());
    // The state folder is a new one, so the default store there would give 100. Getting 101 shows
    // that the configuration comes before the user's default.
    EXPECT_EQ(Program(1), (Numbers{101}));
    // TAVOX_DB and --db come before it.
    env_ = "TAVOX_DB=sqlite:" + Quote((dir_ / "env.db").string());
    // Each new store starts at 100, which tells the stores apart: env.db gives 100 although the
    // configuration names line.db, and flag.db gives 100 although TAVOX_DB names env.db. The last
    // run goes back to env.db and gets 101, so the run with --db had drawn nothing from it.
    EXPECT_EQ(Program(1), (Numbers{100}));
    EXPECT_EQ(Program(1, {"--db", "sqlite:" + (dir_ / "flag.db").string()}), (Numbers{100}));
    EXPECT_EQ(Program(1), (Numbers{101}));
}

TEST_F(TavoxStore, UnreadableStoreStopsTheRunInsteadOfStartingOver) {
    const fs::path damaged = dir_ / "damaged.db";
    // The file is JSON and no SQLite database. Taken for an empty store and started over, it would
    // give out 100 again, although its text says that the numbers before 150 are gone.
    std::ofstream(damaged) << R"({"start":100,"step":1,"next":150,"returned":[]})";
    const Finished run = Tavox(Bench(2), {"--db", "sqlite:" + damaged.string(), "program",
                                          "Demo328P.PACK", "--serial", "100"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("record store " + damaged.string()), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // Without serial numbers the devices are still worked on and reported; their records wait
    // in the spool, and the run ends with 1 for the records the store missed.
    const Finished plain = Tavox(Bench(2), {"--db", "sqlite:" + damaged.string(), "voltage"});
    // The voltage step needs no numbers, so a store that cannot be used is no reason to stop; two
    // devices leave two entries behind. The message must follow the summary directly, where the
    // operator looks.
    EXPECT_EQ(plain.exit, 1);
    EXPECT_NE(plain.out.find("run 1: 2 passed, 0 failed\nrun 1: record store " + damaged.string()),
              std::string::npos)
        << plain.out;
    EXPECT_NE(plain.out.find("2 entries wait in the spool"), std::string::npos) << plain.out;
}

TEST_F(TavoxStore, StoreReachedThroughASymlinkIsTheSameStore) {
    const fs::path real = dir_ / "line.db";
    // The numbers run on from 100 to 102 while the path changes from the file to the link and
    // back, so both names lead to one series. The link has to be a link afterwards: replaced by a
    // file, it would split the store in two.
    EXPECT_EQ(Program(1, {"--db", "sqlite:" + real.string()}), (Numbers{100}));
    fs::create_symlink(real, dir_ / "link.db");
    EXPECT_EQ(Program(1, {"--db", "sqlite:" + (dir_ / "link.db").string()}), (Numbers{101}));
    EXPECT_EQ(Program(1, {"--db", "sqlite:" + real.string()}), (Numbers{102}));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.db"));
}

TEST_F(TavoxStore, ImportTrustsNothingInTheOldStateFile) {
    struct Case {
        const char* contents;
        const char* message;
    };
    // Each state breaks one rule. 18446744073709551616 is 2 to the 64th, one more than 64 bits
    // hold; 115 is not on a series that goes 100, 110, 120; a returned 110 with next 110 was never
    // given out; and 105 listed twice would go to two chips.
    const Case cases[] = {
        {R"({"start":100,"step":1,"next":-5,"returned":[]})", "next is -5"},
        {R"({"start":100,"step":1,"next":18446744073709551616,"returned":[]})", "next is"},
        {R"({"start":100,"step":1,"next":110.5,"returned":[]})", "next is 110.5"},
        {R"({"start":100,"step":1,"next":"110","returned":[]})", "next is \"110\""},
        {R"({"start":100,"step":1,"next":110,"returned":[110]})", "returned number 110"},
        {R"({"start":100,"step":1,"next":110,"returned":[105,105]})", "listed twice"},
        {R"({"start":100,"step":10,"next":115,"returned":[]})", "next number 115"},
        {R"({"start":100,"step":0,"next":110,"returned":[]})", "step is 0"},
        {R"({"start":100,"step":1,"returned":[]})", "\"next\" is missing"},
        {R"([100, 1, 110])", "expected a JSON object"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir_ / "old.json") << c.contents;
        const Finished run = Tavox("", {"series", "import", "old.json", "--series", "board"});
        EXPECT_EQ(run.exit, 2) << c.contents;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.contents << "\n" << run.err;
    }
    // A valid state imported into the name the refused ones used. Since a second import into an
    // existing series is refused, this succeeds only if none of the attempts above left a series
    // behind.
    std::ofstream(dir_ / "old.json") << R"({"start":100,"step":1,"next":110,"returned":[104]})";
    const Finished imported = Tavox("", {"series", "import", "old.json", "--series", "board"});
    ASSERT_EQ(imported.exit, 0) << imported.err;
    EXPECT_NE(imported.out.find("next number 110"), std::string::npos) << imported.out;
    // Once: a second import into the same series is refused.
    EXPECT_EQ(Tavox("", {"series", "import", "old.json", "--series", "board"}).exit, 2);
    EXPECT_EQ(Program(3, {}, {}).size(), 3u);  // the default series, not this one
    const Finished run = Tavox(
        Bench(3), {"--json", "program", "Demo328P.PACK", "--serial", "100", "--series", "board"});
    ASSERT_EQ(run.exit, 0) << run.err;
    Numbers got;
    const json records = JsonLines(run.out).at(0)["records"];
    for (const json& r : records)
        got.push_back(r["serial"].get<std::uint64_t>());
    // The returned 104 is used up first, then the series goes on from its next number with 110 and
    // 111. The run on the default series in between took nothing from this one.
    EXPECT_EQ(got, (Numbers{104, 110, 111}));
}

TEST_F(TavoxStore, SeriesGivenWithAnotherStartIsAUsageErrorNamingTheStoredValues) {
    // Creates the default series with start 100. The command that follows disagrees in start, step
    // and end; going on with either set of values could repeat numbers or leave the intended
    // range, so it is refused and both sets are shown.
    EXPECT_EQ(Program(1), (Numbers{100}));
    const Finished run =
        Tavox(Bench(1), {"program", "Demo328P.PACK", "--serial", "500:2", "--serial-end", "600"});
    EXPECT_EQ(run.exit, 2);
    EXPECT_NE(run.err.find("has start 100, step 1, no end"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("asks for start 500, step 2, end 600"), std::string::npos) << run.err;
}

TEST_F(TavoxStore, EndOfTheSeriesIsAClearErrorBeforeAnyDevice) {
    // The series holds the numbers 1 to 3. The first run takes 1 and 2, so one is left where the
    // second needs two. That run is refused as a whole, instead of giving 3 to one device and
    // leaving the other without.
    const Finished first = Tavox(Bench(2), {"program", "Demo328P.PACK", "--serial", "1", "--series",
                                            "short", "--serial-end", "3"});
    ASSERT_EQ(first.exit, 0) << first.err;
    const Finished second = Tavox(Bench(2), {"program", "Demo328P.PACK", "--serial", "1",
                                             "--series", "short", "--serial-end", "3"});
    EXPECT_EQ(second.exit, 2);
    EXPECT_NE(second.err.find("has 1 of the 2 numbers this run needs left"), std::string::npos)
        << second.err;
    EXPECT_EQ(second.out.find("PASS"), std::string::npos) << second.out;
}

TEST_F(TavoxStore, SeriesListAndReportCountWhatWasDone) {
    const std::string bench = Bench(3, {{1, R"("faults": {"verify_error": true})"}});
    // Three devices with one verify error give two passed and one failed; the second run adds one
    // passed. The report below must add up both runs to 3 and 1, and the yield is 3 / 4 = 0.75.
    EXPECT_EQ(Tavox(bench, {"program", "Demo328P.PACK", "--serial", "1"}).exit, 1);
    EXPECT_EQ(Tavox(bench, {"-c", "0", "program", "Demo328P.PACK", "--serial", "1"}).exit, 0);

    const Finished list = Tavox("", {"series", "list"});
    ASSERT_EQ(list.exit, 0) << list.err;
    EXPECT_NE(
        list.out.find("store sqlite:" + (dir_ / "state/tavox/line.db").string() + " (default)"),
        std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("default"), std::string::npos) << list.out;

    // Made on virtual programmers: counted only when asked.
    const Finished report = Tavox("", {"--json", "report", "--since", "1h", "--include-simulated"});
    ASSERT_EQ(report.exit, 0) << report.err;
    const json doc = json::parse(report.out);
    ASSERT_EQ(doc["programming"].size(), 1u) << report.out;
    EXPECT_EQ(doc["programming"][0]["passed"], 3);
    EXPECT_EQ(doc["programming"][0]["failed"], 1);
    EXPECT_DOUBLE_EQ(doc["programming"][0]["first_pass_yield"].get<double>(), 0.75);
    // The number of the failed device counts as used too, because the chip had been written before
    // the verify found the error. With the three that passed, that makes four.
    EXPECT_EQ(doc["serial_numbers"][0]["used"], 4);

    // Here --db follows the subcommand instead of coming before it, and must be understood there
    // as well. The CSV lines group the records by project, action, result and outcome, with the
    // count at the end.
    const Finished csv =
        Tavox("", {"report", "--csv", "--project", "Demo328P.PACK", "--include-simulated", "--db",
                   "sqlite:" + (dir_ / "state/tavox/line.db").string()});
    ASSERT_EQ(csv.exit, 0) << csv.err;
    EXPECT_NE(csv.out.find("Demo328P.PACK,program,progDone,yes,3\n"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("Demo328P.PACK,program,VerifyErr,no,1\n"), std::string::npos) << csv.out;
    const Finished text = Tavox("", {"report", "--include-simulated"});
    EXPECT_NE(text.out.find("75.0 %"), std::string::npos) << text.out;
}

// A run on virtual programmers says so on start, warns when it uses up real serial numbers,
// marks its records, its summary and its JSON, and reports leave it out unless asked.
TEST_F(TavoxStore, SimulatedRunsAreMarkedAndNotCountedAsProduction) {
    const Finished text = Tavox(Bench(2), {"program", "Demo328P.PACK", "--serial", "240100"});
    ASSERT_EQ(text.exit, 0) << text.err;
    EXPECT_TRUE(text.notice) << text.err;
    EXPECT_NE(text.err.find("tavox: warning: this run is on virtual programmers (TAVOX_SIM), yet "
                            "it draws serial numbers from the series 'default' of sqlite:"),
              std::string::npos)
        << text.err;
    // The line of channel 1 follows directly after the mark, so it is the record of channel 0
    // itself that carries it, not just the summary.
    EXPECT_NE(text.out.find(" s  simulated\nch  1"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("line.db, marked simulated\n"), std::string::npos) << text.out;

    const Finished doc = Tavox(Bench(2), {"--json", "program", "Demo328P.PACK"});
    ASSERT_EQ(doc.exit, 0) << doc.err;
    const json run = JsonLines(doc.out).at(0);
    EXPECT_EQ(run["summary"]["simulated"], true);
    EXPECT_EQ(run["records"][0]["simulated"], true);

    struct Case {
        std::vector<std::string> args;
        int devices;
    };
    // Two runs of two devices make four. They are counted only with --include-simulated; without
    // it the sum is 0, and the report must still succeed. The last argument decides which value
    // `simulated_included` has to show.
    for (const Case& c :
         {Case{{"--json", "report"}, 0}, Case{{"--json", "report", "--include-simulated"}, 4},
          Case{{"--json", "report", "--until", "2000-01-01"}, 0}}) {
        const Finished report = Tavox("", c.args);
        ASSERT_EQ(report.exit, 0) << report.err;
        EXPECT_FALSE(report.notice);
        const json counted = json::parse(report.out);
        int devices = 0;
        for (const json& r : counted["results"])
            devices += r["devices"].get<int>();
        EXPECT_EQ(devices, c.devices) << c.args.back();
        EXPECT_EQ(counted["simulated_included"], c.args.back() == "--include-simulated");
    }
    // Leaving records out silently would look like a loss, so the plain report says that it did.
    const Finished shown = Tavox("", {"report"});
    EXPECT_NE(shown.out.find("records made on virtual programmers left out"), std::string::npos)
        << shown.out;
}

// Every time tavox writes for a machine is UTC, whatever the zone of the PC.
TEST_F(TavoxStore, TimesAreUtcInEveryTimeZone) {
    // Tokyo is nine hours ahead of UTC, so a local time written by mistake would lie far outside
    // the few seconds between `before` and `after`. The variable is set for tavox alone; the
    // test's own times come from IsoTime.
    env_ = "TZ=Asia/Tokyo";
    const std::string before = tavox::store::IsoTime(std::chrono::system_clock::now());
    const Finished run =
        Tavox(Bench(1), {"--json", "--log", "line.csv", "program", "Demo328P.PACK"});
    const std::string after = tavox::store::IsoTime(std::chrono::system_clock::now());
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::string time = JsonLines(run.out).at(0)["records"][0]["time"];
    // These times all have one format with a fixed length, largest unit first, so comparing them
    // as text compares them in time.
    EXPECT_TRUE(time >= before && time <= after) << before << " " << time << " " << after;
    const std::string log = ReadFile(dir_ / "line.csv");
    // Skips the header line and takes the first column of the first record, which is as long as
    // `before`.
    const std::string logged = log.substr(log.find('\n') + 1, before.size());
    EXPECT_TRUE(logged >= before && logged <= after) << log;
    // The report runs in the same zone and has to find the record within its last ten minutes. If
    // stored times and the start of the period were read in different zones, they would be hours
    // apart.
    const Finished report =
        Tavox("", {"--json", "report", "--since", "10m", "--include-simulated"});
    EXPECT_EQ(json::parse(report.out)["results"].size(), 1u) << report.out;
}

}  // namespace

namespace {

// An empty value (an unset shell variable) never quietly means "every programmer", "no serial
// number", "no log" or a default: every option and argument that takes a value, in every
// subcommand, refuses it before anything is touched.
TEST_F(TavoxBinary, AnEmptyValueOfAnyOptionIsAUsageError) {
    struct Case {
        std::vector<std::string> args;
        const char* name;  // what the message names
    };
    // Both spellings occur, the empty argument of its own and the form with `=`, since they take
    // different ways through the parsing of options. The other options in each case are valid, so
    // the empty value is the one thing to refuse.
    const Case cases[] = {
        {{"-c", "", "list"}, "--channels"},
        {{"-p", "", "list"}, "--programmer"},
        {{"list", "--programmer="}, "--programmer"},
        {{"--log", "", "list"}, "--log"},
        {{"--db", "", "list"}, "--db"},
        {{"--timeout", "", "list"}, "--timeout"},
        {{"--poll", "", "list"}, "--poll"},
        {{"params", ""}, "FILE"},
        {{"download", ""}, "PATH"},
        {{"delete", ""}, "FILE"},
        {{"program", ""}, "FILE"},
        {{"program", "Demo328P.PACK", "--serial", ""}, "--serial"},
        {{"program", "Demo328P.PACK", "--serial="}, "--serial"},
        {{"program", "Demo328P.PACK", "--serial", "1", "--serial-area", ""}, "--serial-area"},
        {{"program", "Demo328P.PACK", "--serial", "1", "--serial-address", ""}, "--serial-address"},
        {{"program", "Demo328P.PACK", "--serial", "1", "--serial-format", ""}, "--serial-format"},
        {{"program", "Demo328P.PACK", "--serial", "1", "--serial-width", ""}, "--serial-width"},
        {{"program", "Demo328P.PACK", "--serial", "1", "--serial-end", ""}, "--serial-end"},
        {{"program", "Demo328P.PACK", "--serial", "1", "--series", ""}, "--series"},
        {{"program", "Demo328P.PACK", "--serial-state", ""}, "--serial-state"},
        {{"verify", ""}, "FILE"},
        {{"erase", "-f", ""}, "--file"},
        {{"check", "-f", ""}, "--file"},
        {{"fuses", "-f", ""}, "--file"},
        {{"readback", "--out", "x.hex", "-f", ""}, "--file"},
        {{"readback", "--out", "x.hex", "--area", ""}, "--area"},
        {{"readback", "--out", ""}, "--out"},
        {{"readback", "--out", "x.hex", "--format", ""}, "--format"},
        {{"readback", "--out", "x.hex", "--address", ""}, "--address"},
        {{"readback", "--out", "x.hex", "--size", ""}, "--size"},
        {{"series", "show", ""}, "NAME"},
        {{"series", "import", "", "--series", "old"}, "FILE"},
        {{"series", "import", "old.json", "--series", ""}, "--series"},
        {{"report", "--since", ""}, "--since"},
        {{"report", "--project", ""}, "--project"},
        {{"report", "--series", ""}, "--series"},
        {{"auto", "program", ""}, "FILE"},
        {{"auto", "program", "Demo328P.PACK", "--serial", ""}, "--serial"},
    };
    // A line that starts all the same (auto) is stopped after a while instead of running on.
    env_ = "timeout -s INT 20";
    // The arguments are shown in quotes so that the empty one can be seen in a failure message.
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += "'" + a + "' ";
        SCOPED_TRACE(shown);
        const Finished run = Tavox(Bench(2), c.args);
        // A command that was stopped by `timeout` would end with another code than 2, so a line
        // that started despite the empty value fails here too.
        EXPECT_EQ(run.exit, 2) << run.err << run.out;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.name), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("PASS"), std::string::npos) << run.err;
    }
    EXPECT_EQ(FilesLeft(), std::set<std::string>()) << "no log, image or store was made";
}

// series and report write JSON as every other JSON of tavox: a text from the store that is not
// ASCII (a store's folder, a project's name) is escaped, so no C1 control reaches a terminal.
TEST_F(TavoxBinary, StoreCommandsEscapeTheirJsonAsEveryJsonIs) {
    // The folder has a letter outside ASCII and a C1 control in its name, and the name comes back
    // in the output as part of the store's location. The literal is split because `f` is a hex
    // digit and would otherwise belong to the escape before it.
    const fs::path folder = dir_ /
                            "Pr\xC3\xBC"
                            "f\xC2\x9B";
    fs::create_directories(folder);
    const std::string db = "sqlite:" + (folder / "line.db").string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"series", "list"}, std::vector<std::string>{"report"}}) {
        std::vector<std::string> command = {"--db", db, "--json"};
        command.insert(command.end(), args.begin(), args.end());
        const Finished run = Tavox("", command);
        ASSERT_EQ(run.exit, 0) << run.err;
        // The cast matters: where char is signed, a byte of 0x80 or more is negative and would
        // pass the comparison without it.
        EXPECT_TRUE(std::all_of(run.out.begin(), run.out.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        })) << run.out;
        // Both characters must be there in escaped form, so a program reading the JSON gets the
        // folder's true name back; dropping or replacing them would pass the check above but not
        // this one.
        EXPECT_NE(run.out.find("Pr\\u00fcf\\u009b"), std::string::npos) << run.out;
    }
}

// A number is used when its chip ended the cycle, returned when the start was refused before
// the chip was touched, and issued for good when the start got an answer that tells nothing;
// series show and report count them so.
TEST_F(TavoxBinary, SeriesShowAndReportCountEachNumberByWhatIsKnownOfIt) {
    // Each device stands for one outcome: channel 0 passes and uses its number, channel 1 gives an
    // odd answer to the start and leaves its number issued, and channel 2 refuses the wrong
    // signature and returns it. The three counts must each be 1.
    const std::string bench = Bench(3, {{1, R"("faults": {"start_answer": 8})"},
                                        {2, R"("faults": {"wrong_signature": true})"}});
    const Finished run = Tavox(bench, {"program", "Demo328P.PACK", "--serial", "10"});
    EXPECT_EQ(run.exit, 1) << run.err;
    const json series = Series();
    EXPECT_EQ(series["issued"], 1) << series;
    EXPECT_EQ(series["used"], 1) << series;
    EXPECT_EQ(series["returned"], 1) << series;
    EXPECT_NE(Tavox("", {"series", "show"}).out.find("\nissued    1 (outcome unknown"),
              std::string::npos);
    // The report is asked for without --include-simulated and still counts the numbers. Records of
    // virtual programmers can be left out of production figures, but numbers taken from a series
    // are gone whoever took them.
    const Finished report = Tavox("", {"--json", "report"});
    ASSERT_EQ(report.exit, 0) << report.err;
    const json numbers = json::parse(report.out)["serial_numbers"].at(0);
    EXPECT_EQ(numbers["issued"], 1) << numbers;
    EXPECT_EQ(numbers["used"], 1) << numbers;
    EXPECT_EQ(numbers["returned"], 1) << numbers;
}

}  // namespace

// Two releases of one card file name: images that differ in one byte, packed alike.
class TavoxReleases : public TavoxBinary {
  protected:
    // "Line Board.pack" of the image whose bytes are all `fill`, in folder `name`.
    std::string Release(const std::string& name, std::uint8_t fill) {
        // Each release has its own folder, because the files must have the same name on the PC to
        // get the same name on the card.
        const fs::path folder = dir_ / name;
        fs::create_directories(folder);
        EXPECT_TRUE(sim::WriteIntelHex(folder / "flash.hex", Bytes(600, fill)));
        // All fields besides the image are constant, the creation time too, so two releases differ
        // by `fill` alone, and building one again gives the same project.
        sim::PackOptions options;
        options.flashHex = folder / "flash.hex";
        options.name = "Line Board";
        options.cpu = "ATmega328P";
        options.clock = "16MHz";
        options.created = "2026-12-01 10:00:00";
        options.output = folder / "Line Board.pack";
        std::string error;
        const std::optional<sim::Project> project = sim::BuildProject(options, error);
        EXPECT_TRUE(project) << error;
        const Bytes file = sim::PackProject(*project);
        std::ofstream(options.output, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        // The path is returned with its folder, so it can be put into a bench file or given to
        // sha256sum whatever the current folder is.
        return options.output.string();
    }

    // A bench whose programmers' cards hold these files, one each.
    std::string CardsHolding(const std::vector<std::string>& files) {
        // The place in `files` becomes the channel, and a path given twice puts one release on two
        // cards. The path goes into the JSON as it is, so it must not contain a quote or a
        // backslash. Like every call of Bench, this replaces the test's bench file.
        std::map<int, std::string> cards;
        for (std::size_t i = 0; i < files.size(); ++i)
            cards[static_cast<int>(i)] = R"("card": {"files": [")" + files[i] + R"("]})";
        return Bench(static_cast<int>(files.size()), cards);
    }

    // The fingerprint `tavox params` shows on channel `ch`.
    std::string Fingerprint(const std::string& bench, int ch) {
        // One channel at a time, so that a bench with mixed releases can still be asked what each
        // card holds. A failed run is noted and gives an empty text, which the callers'
        // comparisons do not accept as a fingerprint.
        const Finished run =
            Tavox(bench, {"--json", "-c", std::to_string(ch), "params", "LineBoar.PACK"});
        EXPECT_EQ(run.exit, 0) << run.err;
        return run.exit == 0 ? JsonLines(run.out)
                                   .at(0)["records"][0]["data"]["parameters"]["Fingerprint, whole"]
                                   .get<std::string>()
                             : std::string();
    }

    // Takes the digest from the system's own tool, so the value tavox records is checked against a
    // second implementation. The output begins with 64 hex digits; the array has one byte more,
    // set to zero, which ends the text.
    static std::string Sha256Sum(const std::string& path) {
        const std::string command = "sha256sum " + Quote(path);
        FILE* pipe = popen(command.c_str(), "r");
        char digest[65] = {};
        if (pipe == nullptr || std::fread(digest, 1, 64, pipe) != 64)
            ADD_FAILURE() << command;
        if (pipe != nullptr)
            pclose(pipe);
        return digest;
    }
};

TEST_F(TavoxReleases, AGangStartsOnlyWhenEveryCardHoldsTheOneRelease) {
    const std::string one = Release("one", 0x11);
    const std::string two = Release("two", 0x22);
    // Channels 0 and 2 hold the first release and channel 1 the second, so the refusal has to
    // gather programmers that are not next to each other.
    const std::string bench = CardsHolding({one, two, one});
    const std::string first = Fingerprint(bench, 0);
    const std::string second = Fingerprint(bench, 1);
    ASSERT_EQ(first.size(), 64u);
    // The test means something only if the two releases can be told apart, so it stops here if
    // their fingerprints are equal.
    ASSERT_NE(first, second);
    EXPECT_EQ(Fingerprint(bench, 2), first);

    // Refused before any board is touched, naming which programmers hold which release.
    const Finished mixed = Tavox(bench, {"program", "LineBoar.PACK"});
    EXPECT_EQ(mixed.exit, 2) << mixed.out;
    EXPECT_EQ(mixed.out, "");
    // The whole text is compared: the groups come in the order of their first channel, each with
    // the short form of 12 digits, the whole fingerprint and its programmers.
    EXPECT_EQ(mixed.err, "tavox: the card files LineBoar.PACK are not one release:\n  " +
                             first.substr(0, 12) + " (" + first +
                             "): 5A170001 (channel 0), 5A170003 "
                             "(channel 2)\n  " +
                             second.substr(0, 12) + " (" + second + "): 5A170002 (channel 1)\n");
    // auto is refused alike.
    const Finished line = Tavox(bench, {"auto", "program", "LineBoar.PACK"});
    EXPECT_EQ(line.exit, 2) << line.out;
    EXPECT_NE(line.err.find("are not one release"), std::string::npos) << line.err;

    // The same release passes, and every record says which release it programmed.
    const Finished same = Tavox(bench, {"--json", "-p", "5A170001,5A170003", "program",
                                        "LineBoar.PACK", "verify", "LineBoar.PACK"});
    ASSERT_EQ(same.exit, 0) << same.err;
    const json records = JsonLines(same.out).at(0)["records"];
    ASSERT_EQ(records.size(), 4u);
    for (const json& r : records)
        EXPECT_EQ(r["fingerprint"], first) << r;

    // --expect pins the release, short or whole; a wrong one refuses even a single programmer.
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string says;
    };
    // The short form and the whole one are both accepted. Channel 1 alone cannot disagree with
    // another card, so only --expect can refuse it. Five digits are neither form. A download in
    // the same command would change the card after the check had passed, so that combination is
    // refused.
    const Case cases[] = {
        {{"-c", "0", "program", "LineBoar.PACK", "--expect", first.substr(0, 12)}, 0, ""},
        {{"-p", "5A170001,5A170003", "program", "LineBoar.PACK", "--expect", first}, 0, ""},
        {{"-c", "1", "program", "LineBoar.PACK", "--expect", first.substr(0, 12)},
         2,
         "tavox: the card files LineBoar.PACK are not the release " + first.substr(0, 12) +
             ":\n  " + second.substr(0, 12) + " (" + second + "): 5A170002 (channel 1)\n"},
        {{"-c", "0", "program", "LineBoar.PACK", "--expect", "12345"},
         2,
         "tavox: --expect: \"12345\" is no fingerprint: give its 12 hexadecimal digits shown "
         "short, or all 64\n"},
        {{"-c", "0", "download", "one/Line Board.pack", "program", "LineBoar.PACK", "--expect",
          first.substr(0, 12)},
         2,
         "tavox: --expect checks the card files before the run starts: download them in a "
         "command of its own first\n"},
    };
    for (const Case& c : cases) {
        const Finished run = Tavox(bench, c.args);
        EXPECT_EQ(run.exit, c.exit) << run.err << run.out;
        if (!c.says.empty()) {
            EXPECT_EQ(run.err, c.says);
        }
    }
}

TEST_F(TavoxReleases, ADownloadRecordsThePcFilesSha256WithTheNewReleaseOnTheCard) {
    const std::string one = Release("one", 0x11);
    const std::string two = Release("two", 0x22);
    const std::string bench = CardsHolding({one});
    // One process: the release read before the download is not taken for the new one.
    const Finished run = Tavox(bench, {"--json", "params", "LineBoar.PACK", "download", "--replace",
                                       "two/Line Board.pack", "program", "LineBoar.PACK"});
    ASSERT_EQ(run.exit, 0) << run.err << run.out;
    const json records = JsonLines(run.out).at(0)["records"];
    ASSERT_EQ(records.size(), 3u);
    const std::string before = records[0]["fingerprint"];
    const json& download = records[1];
    const std::string after = records[2]["fingerprint"];
    EXPECT_NE(before, after);
    // The expected value comes from a separate bench whose card held the second release from the
    // beginning, so it does not depend on the download being tested. From here on the bench file
    // is this new one.
    EXPECT_EQ(after, Fingerprint(CardsHolding({two}), 0));
    EXPECT_EQ(download["action"], "download");
    EXPECT_EQ(download["fingerprint"], after);
    // The download tells two different things: the fingerprint of the release now on the card, in
    // its short form, and the checksum of the file on the PC byte by byte, which sha256sum can
    // confirm.
    EXPECT_EQ(download["data"]["fingerprint"], after.substr(0, 12));
    EXPECT_EQ(download["data"]["file_sha256"], Sha256Sum(two));
}

// With a group of engineers named in the configuration, a user outside it may not change what
// the line programs: the engineering steps are refused before any programmer is touched, the
// production steps run as before.
TEST_F(TavoxBinary, OutsideTheEngineersGroupOnlyProductionStepsRun) {
    // The project, the old state file and the series `made` have to exist before the configuration
    // is written. Afterwards the user is no engineer, and making the series would be refused.
    WriteProject("Board.pack", DemoProject("Demo328P.PACK"));
    const std::string bench = Bench(1);
    std::ofstream(dir_ / "old.json") << R"({"start":100,"step":1,"next":110,"returned":[]})";
    // Made by an engineer (no group named yet): a series the line already has.
    ASSERT_EQ(Tavox(bench, {"program", "Demo328P.PACK", "--serial", "1", "--series", "made"}).exit,
              0);

    // A group the system does not have leaves no member, so the result does not depend on which
    // user runs the test or on the groups that user is in.
    const std::string group = "tavox-test-no-such-group";
    std::ofstream(dir_ / "tavox.conf") << "engineers = " << group << "\n";
    fs::permissions(dir_ / "tavox.conf", fs::perms::owner_read | fs::perms::owner_write);
    const std::string nobody = " (this system has no group " + group + ": nobody is an engineer)";
    struct Case {
        std::vector<std::string> args;
        const char* refused;  // the operation named in the refusal; null: it runs
    };
    // `files` alone is allowed, but followed by `erase` the whole command is refused before its
    // first step. The same program step is refused with the series `new`, which it would have to
    // create, and runs with `made`, which is there already.
    const Case cases[] = {
        {{"download", "Board.pack"}, "download"},
        {{"delete", "Demo328P.PACK"}, "delete"},
        {{"erase"}, "erase"},
        {{"files", "erase"}, "erase"},
        {{"series", "import", "old.json", "--series", "board"}, "series change"},
        {{"program", "Demo328P.PACK", "--serial", "1", "--series", "new"}, "new series"},
        {{"program", "Demo328P.PACK", "verify", "Demo328P.PACK"}, nullptr},
        {{"program", "Demo328P.PACK", "--serial", "1", "--series", "made"}, nullptr},
        {{"series", "list"}, nullptr},
    };
    for (const Case& c : cases) {
        const Finished run = Tavox(bench, c.args);
        if (c.refused == nullptr) {
            EXPECT_EQ(run.exit, 0) << c.args.at(0) << "\n" << run.err;
            continue;
        }
        EXPECT_EQ(run.exit, 2) << c.refused;
        // The message is compared whole, with the operation's name, the group and the reason, so
        // the user learns both what was refused and whom to ask.
        EXPECT_EQ(run.err, "tavox: " + std::string(c.refused) +
                               " is an engineering step: only members of " + group +
                               " may run it" + nobody + "\n");
        EXPECT_EQ(run.out, "") << c.refused;
    }
    // Nothing was created for the refused run's series.
    EXPECT_EQ(Tavox("", {"--json", "series", "show", "new"}).exit, 2);
}
