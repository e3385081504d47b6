// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// `tavox auto` on virtual programmers, in one process on the virtual clock: the channels take
// turns on the test's thread, so the clock has a single driver. Boards come and go by the
// bench's fixed times or the simulator's hook.
#include "auto_line.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "auto_live_view.h"
#include "end_to_end_fixture.h"
#include "progress_view.h"
#include "record_store.h"
#include "sim/board_hook.h"
#include "store_error.h"
#include "virtual_pacer.h"

namespace tavox::cli {
namespace {

namespace fs = std::filesystem;

// Demo328P (self-supplied target) programs in about 0.8 s at this pace.
constexpr const char* kTiming =
    R"("timing": {"erase_ms": 20, "flash_page_ms": 10, "verify_page_ms": 2, "eeprom_page_ms": 4})";

std::string Programmer(int serial, const std::string& board) {
    return "{\"serial\":" + std::to_string(serial) + "," + kTiming + ",\"board\":" + board + "}";
}

class AutoRun : public sim::test::EndToEnd {
  protected:
    void SetUp() override {
        const fs::path path =
            fs::path(testing::TempDir()) /
            (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db");
        fs::remove(path);
        store_ = store::OpenStore("sqlite:" + path.string());
        store_->OpenSeries({"board", 100, 1, std::nullopt});
    }

    GangPlan Plan() {
        Step program;
        program.kind = StepKind::program;
        program.file = "Demo328P.PACK";
        program.serial = SerialInjection{SerialArea::EEprom, 0x10, SerialFormat::u32le, 8};
        Step verify = program;
        verify.kind = StepKind::verify;
        verify.serial.reset();
        return {{program, verify}, {store_.get(), "board", "station-1"}, false};
    }

    std::unique_ptr<AutoLine> Line(int channels) {
        std::vector<Device> devices;
        for (int ch = 0; ch < channels; ++ch)
            devices.push_back({ch, fmt::format("{:08X}", ch + 1)});
        plan_ = Plan();
        return std::make_unique<AutoLine>(devices, plan_, unattended::TargetSupply::Itself,
                                          context_, store_.get(), RunIdentity{"st", "op", "1"},
                                          "board", AutoLine::Output{results_, nullptr, nullptr});
    }

    // Runs the line until `stopAt` of virtual time from now, then ends it as Ctrl-C does.
    void RunFor(AutoLine& line, std::chrono::milliseconds stopAt) {
        std::atomic<bool> stop{false};
        ActiveClock().Schedule(stopAt, [&stop] { stop.store(true); });
        line.Run(stop, false);
        line.Finish();
    }

    std::vector<store::ProductionRecord> Programs() {
        std::vector<store::ProductionRecord> out;
        for (store::ProductionRecord& r : store_->Records({})) {
            if (r.action == "program")
                out.push_back(std::move(r));
        }
        return out;
    }

    std::unique_ptr<store::RecordStore> store_;
    GangPlan plan_;
    VirtualPacer pacer_{*clock_};
    SilentProgress progress_;
    StepContext context_{
        pacer_, progress_, {std::chrono::milliseconds(50), std::chrono::seconds(60)}};
    std::ostringstream results_;
};

TEST_F(AutoRun, EachInsertionGetsOneCycleAndEachBoardItsRecordWithItsOperatorTimes) {
    // Channel 0: one board in all along. Channel 1: a board from 3 s to 9 s, another from 12 s.
    UseBench("[" + Programmer(1, "{}") + "," +
             Programmer(2, R"({"present":false,"toggle_at_ms":[3000,9000,12000]})") + "]");
    const auto line = Line(2);
    RunFor(*line, std::chrono::milliseconds(20000));

    const std::vector<store::ProductionRecord> programs = Programs();
    ASSERT_EQ(programs.size(), 3u) << results_.str();
    std::map<int, int> perChannel;
    std::set<std::uint64_t> serials;
    for (const store::ProductionRecord& r : programs) {
        EXPECT_TRUE(r.passed) << r.text;
        ++perChannel[r.channel];
        ASSERT_TRUE(r.serial);
        EXPECT_TRUE(serials.insert(*r.serial).second) << "serial " << *r.serial << " twice";
        ASSERT_TRUE(r.presentToDoneMs);
        // Two reads 250 ms apart, then a cycle of about a second: program and verify.
        EXPECT_GE(*r.presentToDoneMs, 500);
        EXPECT_LE(*r.presentToDoneMs, 3000);
    }
    EXPECT_EQ(perChannel, (std::map<int, int>{{0, 1}, {1, 2}})) << "never two cycles for a board";
    EXPECT_EQ(store_->Records({}).size(), 6u) << "program and verify of each board";
    // Channel 1's first board went out at 9 s: its time from done to gone is known; the boards
    // still in at the end have none.
    int withGone = 0;
    for (const store::ProductionRecord& r : programs) {
        if (r.doneToGoneMs) {
            ++withGone;
            EXPECT_EQ(r.channel, 1);
            EXPECT_GT(*r.doneToGoneMs, 3000);
            EXPECT_LT(*r.doneToGoneMs, 6000);
        }
    }
    EXPECT_EQ(withGone, 1);
    EXPECT_EQ(line->Passed(), 3);
    EXPECT_EQ(line->Failed(), 0);
}

TEST_F(AutoRun, ABoardPulledMidCycleFailsIsRecordedAndTheNextBoardIsProgrammed) {
    // A slow Flash: the board goes out while the cycle runs, a new one comes in 3 s later.
    UseBench(R"([{"serial":1,"timing":{"flash_page_ms":100},
                  "board":{"present":false,"toggle_at_ms":[1000,2500,5500]}}])");
    const auto line = Line(1);
    RunFor(*line, std::chrono::milliseconds(30000));

    const std::vector<store::ProductionRecord> programs = Programs();
    ASSERT_EQ(programs.size(), 2u) << results_.str();
    EXPECT_FALSE(programs[0].passed);
    EXPECT_EQ(programs[0].result, "PwrDownErr") << programs[0].text;
    EXPECT_TRUE(programs[0].doneToGoneMs) << "the pulled board was seen gone";
    EXPECT_TRUE(programs[1].passed) << programs[1].text;
    EXPECT_NE(programs[0].serial, programs[1].serial);
    // The failed board's number may have reached the chip: it is used, never issued again.
    const std::optional<store::Series> series = store_->FindSeries("board");
    ASSERT_TRUE(series);
    EXPECT_EQ(series->used, 2u);
    EXPECT_EQ(series->issued, 0u);
}

TEST_F(AutoRun, ABouncingBoardStartsNoCycle) {
    UseBench("[" + Programmer(1, R"({"present":false})") + "]");
    const auto line = Line(1);
    std::atomic<bool> stop{false};
    // The contact closes and opens from one read to the next: never two agreeing reads.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(sim::SetBoardPresent(1, i % 2 == 0));
        ActiveClock().Schedule(std::chrono::milliseconds(1), [&stop] { stop.store(true); });
        line->Run(stop, false);
        stop.store(false);
    }
    line->Finish();
    EXPECT_TRUE(store_->Records({}).empty()) << results_.str();
    EXPECT_EQ(store_->FindSeries("board")->next, 100u) << "no number issued";
}

TEST_F(AutoRun, StoppingDuringCyclesLosesNoNumberAndWritesEveryRecord) {
    UseBench("[" + Programmer(1, "{}") + "," + Programmer(2, "{}") + "," + Programmer(3, "{}") +
             "]");
    const auto line = Line(3);
    // Stopped half a second into the first cycle: it runs to its end, no other starts.
    RunFor(*line, std::chrono::milliseconds(800));

    const std::optional<store::Series> series = store_->FindSeries("board");
    ASSERT_TRUE(series);
    EXPECT_EQ(series->issued, 0u) << "no number left in doubt";
    EXPECT_EQ(series->returned, 0u);
    const std::vector<store::ProductionRecord> programs = Programs();
    EXPECT_EQ(programs.size(), series->used) << "a record for every number used";
    ASSERT_GE(programs.size(), 1u);
    for (const store::ProductionRecord& r : programs) {
        EXPECT_TRUE(r.passed) << r.text;
        EXPECT_FALSE(r.doneToGoneMs) << "still in the socket when the line stopped";
    }
}

TEST_F(AutoRun, ABoardsRecordIsWrittenWhenItsCycleEndsNotWhenItIsTakenOut) {
    UseBench("[" + Programmer(1, "{}") + "]");
    const auto line = Line(1);
    std::atomic<bool> stop{false};
    ActiveClock().Schedule(std::chrono::milliseconds(800), [&stop] { stop.store(true); });
    line->Run(stop, false);
    // No Finish: the run dies here, as in a crash, with the board still in its socket.
    const std::vector<store::ProductionRecord> programs = Programs();
    ASSERT_EQ(programs.size(), 1u) << results_.str();
    EXPECT_TRUE(programs[0].passed) << programs[0].text;
    EXPECT_TRUE(programs[0].presentToDoneMs);
    EXPECT_FALSE(programs[0].doneToGoneMs);
}

// A store that cannot issue numbers for a while: every other call goes through.
class NumbersOut final : public store::RecordStore {
  public:
    explicit NumbersOut(store::RecordStore& inner) : inner_(inner) {}
    std::atomic<bool> out{true};
    int refused = 0;
    const std::string& Location() const override { return inner_.Location(); }
    store::Series OpenSeries(const store::SeriesDefinition& w) override {
        return inner_.OpenSeries(w);
    }
    std::optional<store::Series> FindSeries(std::string_view n) override {
        return inner_.FindSeries(n);
    }
    std::vector<store::Series> ListSeries() override { return inner_.ListSeries(); }
    std::vector<std::uint64_t> Issue(std::string_view s,
                                     const std::vector<store::Recipient>& r) override {
        if (out) {
            ++refused;
            throw store::StoreError("record store postgresql://db/line: cannot connect");
        }
        return inner_.Issue(s, r);
    }
    void Settle(std::string_view s, const std::vector<store::Settlement>& t) override {
        inner_.Settle(s, t);
    }
    void Import(const store::SeriesDefinition& w, std::uint64_t n,
                const std::vector<std::uint64_t>& r) override {
        inner_.Import(w, n, r);
    }
    void Add(const store::ProductionRecord& r) override { inner_.Add(r); }
    void AddDoneToGone(const store::ProductionRecord& r, std::int64_t ms) override {
        inner_.AddDoneToGone(r, ms);
    }
    std::vector<store::ProductionRecord> Records(const store::ReportFilter& f) override {
        return inner_.Records(f);
    }
    store::Report MakeReport(const store::ReportFilter& f) override { return inner_.MakeReport(f); }

  private:
    store::RecordStore& inner_;
};

TEST_F(AutoRun, AChannelWithoutNumbersWaitsAndProgramsItsBoardWhenTheStoreIsBack) {
    UseBench("[" + Programmer(1, "{}") + "]");
    NumbersOut numbers(*store_);
    plan_ = Plan();
    plan_.serials.store = &numbers;
    AutoLine line({{0, "00000001"}}, plan_, unattended::TargetSupply::Itself, context_, &numbers,
                  RunIdentity{"st", "op", "1"}, "board",
                  AutoLine::Output{results_, nullptr, nullptr});
    ActiveClock().Schedule(std::chrono::milliseconds(7000), [&numbers] { numbers.out = false; });
    RunFor(line, std::chrono::milliseconds(15000));

    // Tried again every 2 s or so while the store was out, never taken out of the line.
    EXPECT_GE(numbers.refused, 2);
    EXPECT_LE(numbers.refused, 4);
    EXPECT_TRUE(line.Problems().empty()) << line.Problems().front();
    // The board was touched once, when it had its number; the tries before left no record.
    const std::vector<store::ProductionRecord> programs = Programs();
    ASSERT_EQ(programs.size(), 1u) << results_.str();
    EXPECT_TRUE(programs[0].passed) << programs[0].text;
    EXPECT_EQ(programs[0].serial, 100u);
    EXPECT_EQ(line.Passed(), 1);
    EXPECT_EQ(line.Failed(), 0);
    const std::optional<store::Series> series = store_->FindSeries("board");
    EXPECT_EQ(series->used, 1u);
    EXPECT_EQ(series->issued, 0u);
}

// Every channel's counts stand in the same columns whatever its state says, and the reason of a
// failure, however long, comes last.
TEST(AutoLiveLine, CountsKeepTheirColumnsAndAFailuresReasonComesLast) {
    using unattended::ChannelState;
    const Device device{3, "5A170004"};
    const std::vector<ChannelLine> lines{
        {device, ChannelState::Armed, 0, 0, std::nullopt, "", ""},
        {device, ChannelState::Programming, 1, 0, 1001, "", ""},
        {device, ChannelState::Passed, 2, 0, 1002, "", ""},
        {device, ChannelState::Failed, 2, 1, 1003, "Verify error", ""},
        {device, ChannelState::Lost, 2, 1, 1003,
         "communication error: the programmer does not answer any more", ""},
        // Armed again after a board that got no serial number: the store's reason comes last.
        {device, ChannelState::Armed, 2, 1, 1003, "",
         "no serial number issued: record store postgresql://db/line: cannot connect"},
    };
    const std::size_t column = LiveLineText(lines.front()).find("  ok ");
    ASSERT_NE(column, std::string::npos);
    for (const ChannelLine& line : lines) {
        const std::string text = LiveLineText(line);
        EXPECT_EQ(text.find("  ok "), column) << text;
        if (!line.reason.empty()) {
            EXPECT_TRUE(text.ends_with("  (" + line.reason + ")")) << text;
        }
        if (!line.storeWait.empty()) {
            EXPECT_TRUE(text.ends_with("  (" + line.storeWait + ")")) << text;
            EXPECT_NE(text.find("waiting for store"), std::string::npos) << text;
        }
    }
    EXPECT_EQ(LiveLineText(lines[3]),
              "ch  3  5A170004  failed: take out   ok 2  fail 1  #1003  (Verify error)");
}

TEST(AutoLiveLine, ALineIsCutShortOfTheTerminalsWidthAtACharacter) {
    const struct {
        std::string line;
        int columns;
        std::string shown;
    } cases[] = {
        {"ch  0  armed", 0, "ch  0  armed"},  // width unknown
        {"ch  0  armed", 80, "ch  0  armed"},       {"ch  0  armed", 13, "ch  0  armed"},
        {"ch  0  armed", 12, "ch  0  arme"},  // the last column stays free
        {"ch  0  (Prüffehler)", 12, "ch  0  (Prü"}, {"ch  0  (Prüffehler)", 11, "ch  0  (Pr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitToColumns(c.line, c.columns), c.shown) << c.line << " in " << c.columns;
}

// Redrawn in place, every line fits the terminal, so moving up one row per channel lands on the
// first line again.
TEST(AutoLiveLine, RedrawnLinesFitANarrowTerminal) {
    std::ostringstream err;
    const std::vector<Device> devices{{0, "5A170001"}, {1, "5A170002"}};
    AutoLiveView live(err, true, devices, [] { return 40; });
    live.Update({devices[1], unattended::ChannelState::Failed, 0, 1, 1003, "Verify error", ""});
    live.Stop();
    std::istringstream drawn(err.str());
    std::string row;
    int rows = 0;
    while (std::getline(drawn, row)) {
        const std::size_t start = row.rfind("\x1b[K");
        ASSERT_NE(start, std::string::npos) << row;
        EXPECT_LE(row.size() - (start + 3), 39U) << row;
        ++rows;
    }
    EXPECT_EQ(rows, 6);  // three draws of two lines
    EXPECT_NE(err.str().find("\x1b[2A"), std::string::npos);
}

// What a terminal shows after `written`: enough of a terminal for the live lines (text, CR, LF,
// cursor up, erase to the end of the line and of the screen).
std::vector<std::string> Screen(const std::string& written) {
    std::vector<std::string> rows(1);
    std::size_t row = 0;
    std::size_t column = 0;
    for (std::size_t at = 0; at < written.size(); ++at) {
        const char c = written[at];
        if (c == '\x1b') {
            const std::size_t end = written.find_first_of("AJK", at);
            const std::string count = written.substr(at + 2, end - at - 2);
            if (written[end] == 'A')
                row -=
                    std::min(row, static_cast<std::size_t>(count.empty() ? 1 : std::stoi(count)));
            if (written[end] == 'J')
                rows.resize(row + 1);
            if (written[end] == 'J' || written[end] == 'K')
                rows[row].resize(std::min(rows[row].size(), column));
            at = end;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            if (++row == rows.size())
                rows.emplace_back();
            column = 0;
        } else {
            if (rows[row].size() <= column)
                rows[row].resize(column + 1, ' ');
            rows[row][column++] = c;
        }
    }
    if (rows.back().empty())
        rows.pop_back();
    return rows;
}

// The record lines on stdout and the live lines on stderr share one terminal: every record line
// stays on the screen, above the live lines, which show once each.
TEST(AutoLiveLine, RecordLinesOnTheSameTerminalGoAboveTheLiveLines) {
    std::ostringstream screen;  // stdout and stderr on one terminal
    const std::vector<Device> devices{{0, "5A170001"}, {1, "5A170002"}};
    AutoLiveView live(
        screen, true, devices, [] { return 0; }, true);
    live.Update({devices[0], unattended::ChannelState::Programming, 0, 0, 1000, "", ""});
    live.WriteAbove(screen, "ch  0  5A170001  program  PASS\n      note: verified\n");
    live.Update({devices[0], unattended::ChannelState::Passed, 1, 0, 1000, "", ""});
    live.WriteAbove(screen, "ch  1  5A170002  program  FAIL\n");
    live.Stop();

    const std::vector<std::string> shown = Screen(screen.str());
    ASSERT_EQ(shown.size(), 5U) << screen.str();
    EXPECT_EQ(shown[0], "ch  0  5A170001  program  PASS");
    EXPECT_EQ(shown[1], "      note: verified");
    EXPECT_EQ(shown[2], "ch  1  5A170002  program  FAIL");
    EXPECT_TRUE(shown[3].starts_with("ch  0  5A170001  passed: take out")) << shown[3];
    EXPECT_TRUE(shown[4].starts_with("ch  1  5A170002  armed")) << shown[4];
}

// Results written to a file or a pipe leave the live lines where they are.
TEST(AutoLiveLine, RecordLinesElsewhereLeaveTheLiveLinesAlone) {
    std::ostringstream err;
    std::ostringstream results;
    const std::vector<Device> devices{{0, "5A170001"}};
    AutoLiveView live(
        err, true, devices, [] { return 0; }, false);
    const std::string drawn = err.str();
    live.WriteAbove(results, "ch  0  5A170001  program  PASS\n");
    EXPECT_EQ(err.str(), drawn);
    EXPECT_EQ(results.str(), "ch  0  5A170001  program  PASS\n");
}

}  // namespace
}  // namespace tavox::cli
