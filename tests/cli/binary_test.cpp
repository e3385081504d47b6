// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The tavox binary as an operator runs it, on virtual programmers chosen with TAVOX_SIM.
// Every run searches the bus (about a second), so each test does its work in few runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "hex_image.h"
#include "sim/demo_projects.h"
#include "sim/project.h"

namespace {

namespace fs = std::filesystem;
namespace sim = tavox::sim;
using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;

struct Finished {
    int exit = -1;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (const char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TavoxBinary : public ::testing::Test {
  protected:
    TavoxBinary() {
        dir_ = fs::path(testing::TempDir()) /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    // Runs tavox in the test's folder with TAVOX_SIM=`sim` and `input` on stdin.
    Finished Tavox(const std::string& sim, const std::vector<std::string>& args,
                   const std::string& input = "") {
        std::ofstream(dir_ / "stdin") << input;
        std::string command = "cd " + Quote(dir_.string()) + " && TAVOX_SIM=" + Quote(sim) +
                              " TAVOX_SIM_LATENCY_MS=0 " + Quote(TAVOX_BINARY);
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        command += " <stdin >stdout 2>stderr";
        const int status = std::system(command.c_str());
        Finished run;
        run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(dir_ / "stdout");
        run.err = ReadFile(dir_ / "stderr");
        return run;
    }

    // A bench of `count` quick programmers; `faults` gives some of them a fault by position.
    std::string Bench(int count, const std::map<int, std::string>& faults = {}) {
        std::string list;
        for (int i = 0; i < count; ++i) {
            list += std::string(i ? "," : "") +
                    R"({"timing": {"erase_ms": 2, "flash_page_ms": 1, "verify_page_ms": 1,)"
                    R"( "eeprom_page_ms": 1, "userrow_ms": 1, "fuses_ms": 1})";
            if (faults.contains(i))
                list += ", " + faults.at(i);
            list += "}";
        }
        const fs::path path = dir_ / "bench.json";
        std::ofstream(path) << R"({"latency_ms": 0, "programmers": [)" << list << "]}";
        return path.string();
    }

    static std::vector<json> JsonLines(const std::string& text) {
        std::vector<json> docs;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            docs.push_back(json::parse(line));
        return docs;
    }

    static sim::Project DemoProject(const std::string& card) {
        for (const auto& [name, project] : sim::DemoProjects()) {
            if (name == card)
                return project;
        }
        throw std::runtime_error(card);
    }

    fs::path dir_;
};

TEST_F(TavoxBinary, ListOnTwoGivesSerialsVerdictsAndFilesAsJson) {
    const Finished run = Tavox("2", {"--json", "list"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::vector<json> docs = JsonLines(run.out);
    ASSERT_EQ(docs.size(), 1u) << run.out;
    const json& doc = docs[0];
    EXPECT_EQ(doc["programmers"], 2);
    EXPECT_EQ(doc["summary"]["passed"], 2);
    ASSERT_EQ(doc["records"].size(), 2u);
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

TEST_F(TavoxBinary, PlainOutputOffATerminalHasOneLinePerPhaseAndDevice) {
    const Finished run = Tavox(Bench(2), {"-c", "1", "program", "Demo328P.PACK"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.out.find("\x1b["), std::string::npos) << "no terminal codes into a pipe";
    EXPECT_NE(run.out.find("ch  1  5A170002  prog Flash\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ch  1  5A170002  program   Demo328P.PACK  PASS  progDone "
                           "\"operation successful\""),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("ch  0"), std::string::npos) << "only the chosen channel";
    EXPECT_NE(run.out.find("run 1: 1 passed, 0 failed\n"), std::string::npos);
}

TEST_F(TavoxBinary, DownloadsToFourAtOnceAndReplacesOnlyWhenAsked) {
    sim::Project project = DemoProject("Demo328P.PACK");
    const Bytes file = sim::PackProject(project);
    std::ofstream(dir_ / "Line Board.pack", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    const std::string bench = Bench(4);

    const Finished first = Tavox(bench, {"--json", "download", "Line Board.pack", "files"});
    ASSERT_EQ(first.exit, 0) << first.err << first.out;
    const json doc = JsonLines(first.out).at(0);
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
    const Finished refused = Tavox(bench, {"--json", "-c", "0", "download", "Demo328P.pack"});
    EXPECT_EQ(refused.exit, 1);
    const json record = JsonLines(refused.out).at(0)["records"].at(0);
    EXPECT_EQ(record["result"], "FileExist");
    EXPECT_EQ(record["text"], "File exists");
    const Finished replaced =
        Tavox(bench, {"--json", "-c", "0", "download", "--replace", "Demo328P.pack"});
    EXPECT_EQ(replaced.exit, 0) << replaced.out;
}

TEST_F(TavoxBinary, SerialNumbersGoOneToEachChipAndTheStateFileAdvances) {
    const std::string bench = Bench(4);
    const Finished run =
        Tavox(bench, {"--log", "line.csv", "program", "Demo328P.PACK", "--serial", "7000:2",
                      "--serial-address", "0x20", "--serial-state", "serials.json", "readback",
                      "--area", "eeprom", "--out", "ee-{channel}.hex"});
    ASSERT_EQ(run.exit, 0) << run.err << run.out;
    const json state = json::parse(ReadFile(dir_ / "serials.json"));
    EXPECT_EQ(state["next"], 7008);
    EXPECT_EQ(state["returned"], json::array());

    const Bytes eeprom = DemoProject("Demo328P.PACK").eeprom;
    for (int ch = 0; ch < 4; ++ch) {
        std::string error;
        const auto image =
            sim::ReadIntelHex(dir_ / ("ee-" + std::to_string(ch) + ".hex"), 4096, error);
        ASSERT_TRUE(image) << error;
        const std::uint32_t number = 7000 + 2 * static_cast<std::uint32_t>(ch);
        Bytes want = eeprom;
        for (int i = 0; i < 4; ++i)
            want[static_cast<std::size_t>(0x20 + i)] = static_cast<std::uint8_t>(number >> (8 * i));
        EXPECT_EQ(*image, want) << "channel " << ch;
    }
    const std::string log = ReadFile(dir_ / "line.csv");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 9) << log;
    EXPECT_NE(log.find(",5A170003,2,program,Demo328P.PACK,7004,erase Chip;prog Flash;prog "
                       "EEprom;operation successful,progDone,2,operation successful,yes,"),
              std::string::npos)
        << log;

    // The next run continues the series.
    const Finished next =
        Tavox(bench, {"--json", "-c", "1,3", "program", "Demo328P.PACK", "--serial", "7000:2",
                      "--serial-address", "0x20", "--serial-state", "serials.json"});
    ASSERT_EQ(next.exit, 0) << next.err;
    const json records = JsonLines(next.out).at(0)["records"];
    EXPECT_EQ(records.at(0)["serial"], 7008);
    EXPECT_EQ(records.at(1)["serial"], 7010);
}

TEST_F(TavoxBinary, AWrongSignatureFailsThatDeviceAloneAndSaysSoInItsRecord) {
    const std::string bench = Bench(4, {{2, R"("faults": {"wrong_signature": true})"}});
    const Finished run = Tavox(bench, {"--json", "--log", "line.jsonl", "program", "Demo328P.PACK",
                                       "--serial", "1", "--serial-state", "serials.json"});
    EXPECT_EQ(run.exit, 1) << run.err;
    const json doc = JsonLines(run.out).at(0);
    EXPECT_EQ(doc["summary"]["passed"], 3);
    EXPECT_EQ(doc["summary"]["failed"], 1);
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
    // Numbers in channel order; the failed device's number waits for the next device.
    EXPECT_EQ(log[3]["serial"], 4);
    const json state = json::parse(ReadFile(dir_ / "serials.json"));
    EXPECT_EQ(state["next"], 5);
    EXPECT_EQ(state["returned"], json({3}));
}

TEST_F(TavoxBinary, ReadbackSavesTheProgrammedImageAsIntelHex) {
    // A small project of its own keeps the read-back short.
    sim::Project project = DemoProject("Demo328P.PACK");
    project.flash.resize(1024);
    for (std::size_t i = 0; i < project.flash.size(); ++i)
        project.flash[i] = static_cast<std::uint8_t>(i * 7 + 3);
    project.params.name = "Small";
    const Bytes file = sim::PackProject(project);
    std::ofstream(dir_ / "small.pack", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    const Finished run = Tavox(Bench(1), {"download", "small.pack", "program", "small.PACK",
                                          "readback", "--area", "flash", "--out", "flash.hex"});
    ASSERT_EQ(run.exit, 0) << run.err << run.out;
    std::string error;
    const auto image = sim::ReadIntelHex(dir_ / "flash.hex", 1 << 20, error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(*image, project.flash);
    EXPECT_EQ(ReadFile(dir_ / "flash.hex").substr(0, 13), ":10000000030A");
}

TEST_F(TavoxBinary, RepeatWaitsForEnterAndKeepsCounting) {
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
        // Found only after the search: two channels cannot share one image file.
        {{"readback", "--out", "x.hex"}, "readback on several channels: put {channel}"},
    };
    for (const Case& c : cases) {
        const Finished run = Tavox("2", c.args);
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        EXPECT_EQ(run.exit, 2) << shown << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << shown << "\n" << run.err;
        EXPECT_EQ(run.out, "") << shown;
    }
}

TEST_F(TavoxBinary, NoProgrammerOrAMissingChannelExitsWithThree) {
    const Finished none = Tavox("0", {"list"});
    EXPECT_EQ(none.exit, 3);
    EXPECT_NE(none.err.find("no programmer found"), std::string::npos) << none.err;
    const Finished missing = Tavox("2", {"-c", "0,5", "list"});
    EXPECT_EQ(missing.exit, 3);
    EXPECT_NE(missing.err.find("no programmer on channel 5: 2 found (channels 0 to 1)"),
              std::string::npos)
        << missing.err;
}

TEST_F(TavoxBinary, EverySubcommandHasItsHelp) {
    for (const char* sub : {"list", "files", "params", "download", "delete", "program", "verify",
                            "erase", "check", "fuses", "voltage", "readback", "release"}) {
        const Finished run = Tavox("", {sub, "--help"});
        EXPECT_EQ(run.exit, 0) << sub;
        EXPECT_NE(run.out.find(std::string("Usage: tavox ") + sub), std::string::npos) << run.out;
    }
    EXPECT_NE(Tavox("", {"program", "--help"}).out.find("--serial-burn-on-fail"),
              std::string::npos);
}

}  // namespace
