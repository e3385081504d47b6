// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "record_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "record_text.h"
#include "tavoxlink.h"
#include "usage_error.h"

namespace tavox::cli {
namespace {

namespace fs = std::filesystem;

DeviceRecord Sample() {
    DeviceRecord r;
    r.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'780'000'000'123));
    r.programmer = "5A170002";
    r.channel = 1;
    r.action = "program";
    r.project = "My, \"Board\".PACK";
    r.serial = 1001;
    r.phases = {"erase Chip", "prog Flash"};
    r.outcome = {SignatureErr, "wrong device ID"};
    r.duration = std::chrono::milliseconds(1234);
    return r;
}

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(RecordLog, CsvQuotesFieldsAndWritesTheHeaderOnce) {
    const fs::path path = fs::path(testing::TempDir()) / "records.csv";
    fs::remove(path);
    { RecordLog(path, LogFormat::csv).Append(Sample()); }
    { RecordLog(path, LogFormat::csv).Append(Sample()); }
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], CsvHeader());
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
        RecordLog log(path, LogFormat::jsonl);
        log.Append(Sample());
        log.Append(other);
    }
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    const auto first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first["time"], "2026-05-28T20:26:40.123Z");
    EXPECT_EQ(first["programmer"], "5A170002");
    EXPECT_EQ(first["channel"], 1);
    EXPECT_EQ(first["project"], "My, \"Board\".PACK");
    EXPECT_EQ(first["serial"], 1001);
    EXPECT_EQ(first["phases"], nlohmann::json({"erase Chip", "prog Flash"}));
    EXPECT_EQ(first["result"], "SignatureErr");
    EXPECT_EQ(first["code"], 12);
    EXPECT_EQ(first["text"], "wrong device ID");
    EXPECT_EQ(first["passed"], false);
    EXPECT_EQ(first["duration_ms"], 1234);
    const auto second = nlohmann::json::parse(lines[1]);
    EXPECT_TRUE(second["serial"].is_null());
    EXPECT_EQ(second["result"], "progDone");
    EXPECT_EQ(second["data"]["voltage"], "5");
}

TEST(RecordLog, FormatFollowsTheExtension) {
    EXPECT_EQ(LogFormatFor("line.csv"), LogFormat::csv);
    EXPECT_EQ(LogFormatFor("a/line.jsonl"), LogFormat::jsonl);
    EXPECT_EQ(LogFormatFor("line.json"), LogFormat::jsonl);
    EXPECT_THROW(LogFormatFor("line.txt"), UsageError);
    EXPECT_THROW(LogFormatFor("line"), UsageError);
    EXPECT_THROW(RecordLog(fs::path(testing::TempDir()) / "no/such/folder.csv", LogFormat::csv),
                 UsageError);
}

TEST(RecordText, OneLineWithTheVerdictThenWhatTheStepRead) {
    DeviceRecord r = Sample();
    r.data["parameters"] = {{"Project Name", "Demo 328P"}, {"CPU Name", "ATmega328P"}};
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
    const std::string text = RecordText(r);
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_NE(text.find("Evil?[2J.PACK"), std::string::npos) << text;
    EXPECT_NE(text.find("\"a?b?\""), std::string::npos) << text;
    EXPECT_NE(text.find("X?]0;owned?.PACK"), std::string::npos) << text;
}

}  // namespace
}  // namespace tavox::cli
