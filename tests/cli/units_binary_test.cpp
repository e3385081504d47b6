// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Boards named by their units in the tavox binary, on virtual programmers: the units go with
// their devices, a board that passed is refused unless the run is rework, `history` lists every
// attempt on it and `report --by` finds the socket that fails.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the real tavox binary through a shell and checks its exit code, output and stored records.
// The fixture gives each test a fresh folder with a simulated bench of three programmers, the last
// of which fails verify. Its Tavox() points the program at that folder through environment
// variables, so runs within one test share a record store and tests do not. History() and the
// report tests then read back what earlier runs stored, which makes the order of the runs matter.
struct Finished {
    // -1 stands for a run that did not exit by itself, for example one ended by a signal.
    int exit = -1;
    std::string out;
    std::string err;
};

// Makes one shell word of any text. Nothing is special between single quotes except the quote
// itself, so that one closes the word, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (const char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A missing file reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TavoxUnits : public ::testing::Test {
  protected:
    TavoxUnits() {
        // Named after the running test, so tests that run side by side do not share a store.
        dir_ = fs::path(testing::TempDir()) /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        // Records of an earlier run would count as attempts and could get a unit refused as
        // already passed.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Three quick programmers, 5A170001 to 5A170003; the third fails every verify.
        std::string list;
        for (int i = 0; i < 3; ++i) {
            list += std::string(i ? "," : "") +
                    R"({"timing": {"erase_ms": 2, "flash_page_ms": 1, "verify_page_ms": 1,)"
                    R"( "eeprom_page_ms": 1, "userrow_ms": 1, "fuses_ms": 1})";
            // The fault goes to the last entry only, so a run on all three programmers has one
            // failure, and a run on the first two has none.
            if (i == 2)
                list += R"(, "faults": {"verify_error": true})";
            list += "}";
        }
        std::ofstream(dir_ / "bench.json")
            << R"({"latency_ms": 0, "programmers": [)" << list << "]}";
    }

    // tavox on the bench, with a store of the test's own; records made there count in reports.
    Finished Tavox(const std::vector<std::string>& args, const std::string& input = "") {
        // Written on every call, so the program finds the end of its input at once and never waits
        // on the terminal.
        std::ofstream(dir_ / "stdin") << input;
        // The cd lets tests pass bare names such as units.txt. The variables are set for this one
        // command and leave the test process as it was.
        std::string command =
            "cd " + Quote(dir_.string()) +
            " && TAVOX_SIM=" + Quote((dir_ / "bench.json").string()) +
            " TAVOX_SIM_LATENCY_MS=0 XDG_STATE_HOME=" + Quote((dir_ / "state").string()) +
            " TAVOX_CONFIG=" + Quote((dir_ / "tavox.conf").string()) +
            " TAVOX_DB=" + Quote("sqlite:" + (dir_ / "line.db").string()) + " " +
            Quote(TAVOX_BINARY);
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        command += " <" + Quote((dir_ / "stdin").string()) + " >" +
                   Quote((dir_ / "stdout").string()) + " 2>" + Quote((dir_ / "stderr").string());
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code, so it has to be taken apart first.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir_ / "stdout"),
                ReadFile(dir_ / "stderr")};
    }

    json History(const std::string& unit) {
        const Finished run = Tavox({"--json", "history", unit});
        // An ASSERT cannot stand here, since it returns without a value. If the run failed and
        // printed nothing, the parse below throws and the test fails there.
        EXPECT_EQ(run.exit, 0) << run.err;
        return json::parse(run.out)["attempts"];
    }

    fs::path dir_;
};

TEST_F(TavoxUnits, UnitsGoWithTheirDevicesInTheOrderOfDashP) {
    // The stray spaces, the carriage return and the empty line are all to be dropped, which leaves
    // three units.
    std::ofstream(dir_ / "units.txt") << "  U-10 \r\n\nU-11\nU-12\n";
    // The programmers are named in reverse, so pairing units with the bench's own order would swap
    // U-1 and U-2.
    const Finished named = Tavox(
        {"--json", "-p", "5A170002,5A170001", "program", "Demo328P.PACK", "--unit", "U-2,U-1"});
    ASSERT_EQ(named.exit, 0) << named.err;
    const json records = json::parse(named.out)["records"];
    ASSERT_EQ(records.size(), 2u);
    for (const json& r : records)
        EXPECT_EQ(r["unit"], r["programmer"] == "5A170002" ? "U-2" : "U-1") << r;

    // A file's lines, trimmed, blank ones left out, taken in order run after run.
    const Finished fromFile = Tavox({"--json", "--repeat", "-p", "5A170001", "program",
                                     "Demo328P.PACK", "--units-from", "units.txt"},
                                    "\n\n\n\n");
    // Four line ends are sent for three units. Running out of units is a normal end of the runs,
    // hence exit code 0.
    EXPECT_EQ(fromFile.exit, 0) << fromFile.err;
    EXPECT_NE(fromFile.err.find("units.txt has 0 units left for 1 devices: the runs end"),
              std::string::npos)
        << fromFile.err;
    // One attempt for each unit shows that none was skipped or used twice.
    for (const std::string unit : {"U-10", "U-11", "U-12"})
        EXPECT_EQ(History(unit).size(), 1u) << unit;
}

TEST_F(TavoxUnits, UnitsThatCannotNameTheBoardsAreRefusedBeforeAnyDevice) {
    std::ofstream(dir_ / "empty.txt") << "\n \n";
    std::ofstream(dir_ / "twice.txt") << "A\nB\nA\n";
    std::ofstream(dir_ / "control.txt") << "A\x1b[2J\n";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Every case runs on two devices, so a single unit is one too few. Names on the command line
    // are not trimmed as a file's lines are: "A, B" is refused for its space. The message shows
    // the escape character as '?'.
    const std::vector<Case> cases = {
        {{"--unit", "A"}, "--unit names 1 unit for 2 devices"},
        {{"--unit", "A,A"}, "names the unit 'A' twice"},
        {{"--unit", "A,,B"}, "the unit '' must not be empty"},
        {{"--unit", "A, B"}, "must not begin or end with a space"},
        {{"--units-from", "missing.txt"}, "--units-from"},
        {{"--units-from", "empty.txt"}, "empty.txt names no unit"},
        {{"--units-from", "twice.txt"}, "twice.txt names the unit 'A' twice"},
        {{"--units-from", "control.txt"},
         "control.txt line 1: the unit 'A?[2J' must hold no "
         "control character"},
        {{"--unit", "A,B", "--units-from", "twice.txt"}, "excludes"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-p", "5A170001,5A170002", "program", "Demo328P.PACK"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Finished run = Tavox(args);
        EXPECT_EQ(run.exit, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.says << ": no device was touched";
    }
    // A fixed name would fit only the first run's board, so repeated runs need a file that
    // supplies a new one each time.
    const Finished repeated =
        Tavox({"--repeat", "-p", "5A170001", "program", "Demo328P.PACK", "--unit", "A"});
    EXPECT_EQ(repeated.exit, 2);
    EXPECT_NE(repeated.err.find("with --repeat give --units-from FILE"), std::string::npos)
        << repeated.err;
}

TEST_F(TavoxUnits, ABoardThatPassedIsRefusedWithItsHistoryUnlessTheRunIsRework) {
    // B-3 sits in the socket that fails verify: it may be programmed again at once.
    ASSERT_EQ(Tavox({"-q", "program", "Demo328P.PACK", "--unit", "B-1,B-2,B-3"}).exit, 1);
    // B-3 moves to a working programmer and would be allowed, but B-2 has passed. One refused unit
    // stops the whole run, so B-3 must not be programmed either.
    const Finished again =
        Tavox({"-q", "-p", "5A170001,5A170002", "program", "Demo328P.PACK", "--unit", "B-3,B-2"});
    EXPECT_EQ(again.exit, 2);
    EXPECT_NE(again.err.find("the unit 'B-2' passed already:\n  "), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("programmer 5A170002, channel 1"), std::string::npos) << again.err;
    // The message may name only the unit that is to blame.
    EXPECT_EQ(again.err.find("'B-3' passed"), std::string::npos) << "B-3 never passed";
    EXPECT_NE(again.err.find("--rework"), std::string::npos);
    EXPECT_EQ(History("B-3").size(), 1u) << "the refused run touched no board";

    const Finished rework = Tavox({"-q", "-p", "5A170001,5A170002", "program", "Demo328P.PACK",
                                   "--unit", "B-3,B-2", "--rework"});
    EXPECT_EQ(rework.exit, 0) << rework.err;
    const json b2 = History("B-2");
    // The refused run in between left no record, so there are two attempts, oldest first.
    ASSERT_EQ(b2.size(), 2u);
    EXPECT_EQ(b2[0]["rework"], false);
    EXPECT_EQ(b2[1]["rework"], true);
    EXPECT_EQ(b2[1]["programmer"], "5A170002");
    const json b3 = History("B-3");
    ASSERT_EQ(b3.size(), 2u);
    EXPECT_EQ(b3[0]["result"], "VerifyErr");
    // The flag is kept for each board: --rework covers the whole run, but marks only the units
    // that had passed before.
    EXPECT_EQ(b3[1]["rework"], false) << "B-3 had not passed: programmed again, not reworked";
    EXPECT_EQ(b3[1]["passed"], true);

    const Finished text = Tavox({"history", "B-2"});
    EXPECT_NE(text.out.find("2 attempts on B-2"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(", rework"), std::string::npos) << text.out;
    EXPECT_NE(Tavox({"history", "nobody"}).out.find("no attempt on nobody"), std::string::npos);
}

TEST_F(TavoxUnits, ReportByProgrammerNamesTheSocketThatAlwaysFailsVerify) {
    // Each run programs all three boards and one fails, so the exit code is 1. Three runs give
    // every socket three boards.
    for (int run = 0; run < 3; ++run)
        ASSERT_EQ(Tavox({"-q", "program", "Demo328P.PACK"}).exit, 1);

    const Finished text = Tavox({"report", "--include-simulated", "--by", "programmer"});
    ASSERT_EQ(text.exit, 0) << text.err;
    // Takes the text up to the first blank line: the warning has to be at the top of the report,
    // not somewhere below.
    const std::string top = text.out.substr(0, text.out.find("\n\n"));
    EXPECT_NE(top.find("FAILING SOCKET: station"), std::string::npos) << text.out;
    EXPECT_NE(top.find("programmer 5A170003, channel 2: its last 3 boards failed (VerifyErr"),
              std::string::npos)
        << text.out;
    // A socket whose boards passed must not be named there.
    EXPECT_EQ(top.find("5A170001"), std::string::npos) << text.out;

    const Finished doc =
        Tavox({"--json", "report", "--include-simulated", "--by", "programmer,channel"});
    ASSERT_EQ(doc.exit, 0) << doc.err;
    const json report = json::parse(doc.out);
    ASSERT_EQ(report["failing_sockets"].size(), 1u) << doc.out;
    EXPECT_EQ(report["failing_sockets"][0]["programmer"], "5A170003");
    // Three pairs of programmer and channel, in order, so index 2 is the failing one. Its channel
    // is the string "2" here, while a logged record holds a number.
    ASSERT_EQ(report["groups"].size(), 3u);
    EXPECT_EQ(report["groups"][2]["programmer"], "5A170003");
    EXPECT_EQ(report["groups"][2]["channel"], "2");
    EXPECT_EQ(report["groups"][2]["failed"], 3);
    EXPECT_EQ(report["failures"][0]["result"], "VerifyErr");
    EXPECT_EQ(report["failures"][0]["records"], 3);
    // No run gave --unit, so the first-pass figures count devices.
    EXPECT_EQ(report["first_pass"][0]["counted_by"], "devices");

    const Finished csv = Tavox({"report", "--include-simulated", "--csv", "--by", "station"});
    ASSERT_EQ(csv.exit, 0) << csv.err;
    // Most of these begin with a newline, which ties them to the start of a line; a match in the
    // middle of a row would prove nothing about the header.
    for (const std::string header :
         {"project,action,result,passed,devices\n", "failing socket station,",
          "\nstation,passed,failed,", "\ncode,result,text,records\n27,VerifyErr,",
          "\ntime,records,mean ms,longest ms\n", "\nproject,fingerprint,passed,failed\n",
          "\nseries,issued,used,returned\n"})
        EXPECT_NE(csv.out.find(header), std::string::npos) << header << "\n" << csv.out;

    // A setting of more boards than the socket made names none.
    std::ofstream(dir_ / "tavox.conf") << "failing_socket_boards = 4\n";
    // Each call is a new process, so the settings just written apply to it, and the same records
    // now give no warning.
    EXPECT_EQ(Tavox({"report", "--include-simulated"}).out.find("FAILING SOCKET"),
              std::string::npos);
    // An unknown grouping is a usage error, with exit code 2 and a message that lists the accepted
    // ones.
    const Finished wrong = Tavox({"report", "--by", "shift"});
    EXPECT_EQ(wrong.exit, 2);
    EXPECT_NE(wrong.err.find("--by takes programmer, station, operator, channel, day or hour, "
                             "not 'shift'"),
              std::string::npos)
        << wrong.err;
}

}  // namespace
