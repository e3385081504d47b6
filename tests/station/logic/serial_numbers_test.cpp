// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Serial numbers in the station: each board gets its own number from the record store's series,
// written with the overwrite block before its cycle, verified in place, settled by how far it got
// and recorded; without the store no board is programmed.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include <QCoreApplication>
#include <QThread>

#include "api/channel_registry.h"
#include "logic/record_writer.h"
#include "logic/thread_executor.h"
#include "record_store.h"
#include "sim/board_hook.h"
#include "sim/sim_bus.h"
#include "socket_states.h"
#include "sockets/socket_publisher.h"
#include "station_fixture.h"
#include "tavoxlink.h"
#include "usb/device.h"

namespace tavox::station::test {
namespace {

using namespace std::chrono_literals;

// The settings of the tests' series: u32le numbers at EEprom address 32.
SerialSettings LineSeries(const QString& name = QStringLiteral("line")) {
    SerialSettings s;
    s.on = true;
    s.series = name;
    s.start = 1000;
    s.step = 1;
    s.area = Area::EEprom;
    s.address = 32;
    return s;
}

class StationSerials : public StationTest {
  protected:
    // `count` programmers with one project that has EEprom (bench keys `extra` on programmer
    // `faulty`), the serial settings in the settings file, the logic with a record writer into
    // the store at `location` (a SQLite file of the test when empty), searched.
    void StartNumbered(int count, const SerialSettings& serials, std::string location = {},
                       int faulty = -1, const std::string& extra = {}) {
        const std::string board = Pack({.file = "Board.pack", .flash = 2000, .eeprom = 64});
        std::string list;
        for (int i = 0; i < count; ++i) {
            list += (i == 0 ? "" : ",") + Programmer({board}, i == faulty ? extra : std::string());
        }
        Start("[" + list + "]");
        location_ = location.empty() ? "sqlite:" + (dir_ / "line.db").string() : location;
        serials.Write(settings_->Path());
        writer_ = std::make_unique<RecordWriter>(
            [location = location_] { return store::OpenStore(location); }, [](const QString&) {},
            dir_ / "spool.db");
        main_ = std::make_unique<TProgMain>(view_, executor_, library_, *settings_, stationClock_,
                                            writer_.get());
        main_->Start();
        Search();
    }
    void TearDown() override {
        main_.reset();
        writer_.reset();
    }

    void ProgramAll() {
        Run(main_->ProgramAll());
        PollUntilStopped();
    }
    // The number in panel ch's chip, read back from the virtual programmer's EEprom.
    std::uint32_t ChipNumber(int ch, int address = 32) {
        std::array<std::uint8_t, 4> bytes{};
        const Reply read = library_.ReadBackChip(ch, Area::EEprom, bytes.data(), address, 4);
        EXPECT_EQ(read.code, resOk) << read.text;
        return bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
               static_cast<std::uint32_t>(bytes[3]) << 24;
    }
    std::vector<store::ProductionRecord> Records() {
        EXPECT_TRUE(writer_->WaitIdle(10s));
        return store::OpenStore(location_)->Records({});
    }
    store::Series Series(const std::string& name = "line") {
        const auto series = store::OpenStore(location_)->FindSeries(name);
        EXPECT_TRUE(series.has_value()) << name;
        return series.value_or(store::Series{});
    }

    std::string location_;
    std::unique_ptr<RecordWriter> writer_;
};

TEST_F(StationSerials, ProgramAllOnEightGivesEachBoardItsOwnNumberWrittenVerifiedAndRecorded) {
    StartNumbered(8, LineSeries());
    ProgramAll();

    std::set<std::uint32_t> inChips;
    for (int ch = 0; ch < 8; ++ch) {
        const std::uint32_t number = ChipNumber(ch);
        inChips.insert(number);
        EXPECT_EQ(Shown(ch).boardNumber, QStringLiteral("No. %1").arg(number)) << "panel " << ch;
        EXPECT_EQ(Panel(ch).State, TPanelState::psIdle);
    }
    EXPECT_EQ(inChips, (std::set<std::uint32_t>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007}));

    // Each board: a passed program and a passed verify, both with the board's own number.
    std::map<int, std::vector<std::string>> actions;
    for (const store::ProductionRecord& r : Records()) {
        EXPECT_TRUE(r.passed) << r.action << " on " << r.channel << ": " << r.text;
        EXPECT_EQ(r.series, "line");
        ASSERT_TRUE(r.serial.has_value()) << r.action << " on " << r.channel;
        EXPECT_EQ(*r.serial, ChipNumber(r.channel)) << r.action << " on " << r.channel;
        actions[r.channel].push_back(r.action);
    }
    for (int ch = 0; ch < 8; ++ch) {
        std::sort(actions[ch].begin(), actions[ch].end());
        EXPECT_EQ(actions[ch], (std::vector<std::string>{"program", "verify"})) << "panel " << ch;
    }
    const store::Series series = Series();
    EXPECT_EQ(series.used, 8U);
    EXPECT_EQ(series.issued, 0U);
    EXPECT_EQ(series.next, 1008U);
}

TEST_F(StationSerials, TheDashboardCountsANumberedBoardOnceWithTheNumberItGot) {
    StartNumbered(2, LineSeries());
    main_->PublishSockets(line::SocketPublisher::StoreWriter(location_), "numbered");
    ProgramAll();
    ProgramAll();
    std::vector<store::SocketState> rows;
    for (auto until = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(10ms)) {
        rows = store::ReadSocketStates(*store::ConnectToStore(location_));
        if (rows.size() == 2 && rows[0].passed + rows[1].passed >= 4)
            break;
    }
    ASSERT_EQ(rows.size(), 2U);
    for (const store::SocketState& row : rows) {
        EXPECT_EQ(row.state, "passed") << row.channel;
        EXPECT_EQ(row.passed, 2) << "program and verify are one board";
        ASSERT_TRUE(row.serial.has_value()) << row.channel;
        EXPECT_EQ(*row.serial, ChipNumber(row.channel)) << "the last board's number";
    }
}

TEST_F(StationSerials, ProgWritesTheNextNumberAndVerifiesWithIt) {
    SerialSettings hex = LineSeries();
    hex.format = QStringLiteral("hex");
    hex.width = 4;
    hex.start = 0xBEE;
    hex.address = 40;
    StartNumbered(2, hex);
    Run(main_->StartProgramming(1));
    PollUntilStopped();
    Run(main_->StartProgramming(1));
    PollUntilStopped();

    // The second board of panel 2 got the number after the first one's, as four digits.
    std::array<std::uint8_t, 4> digits{};
    ASSERT_EQ(library_.ReadBackChip(1, Area::EEprom, digits.data(), 40, 4).code, resOk);
    EXPECT_EQ(std::string(digits.begin(), digits.end()), "0BEF");
    EXPECT_EQ(Shown(1).boardNumber, QStringLiteral("No. 3055"));
    EXPECT_TRUE(Shown(0).boardNumber.isEmpty());
    const auto records = Records();
    ASSERT_EQ(records.size(), 4U);
    for (const auto& r : records) {
        EXPECT_TRUE(r.passed) << r.action << ": " << r.text;
    }
    EXPECT_EQ(Series().used, 2U);
}

// A failing panel's number is settled as tavox settles it: back to the series only when it
// provably never reached the chip (and the line does not burn those), used when the chip was
// reached, left issued for good when nobody knows.
struct FailingBoard {
    const char* name;
    const char* fault;  // bench keys of the failing programmer
    bool burnOnFail;
    enum Fate { returned, used, issued } fate;
    bool numberShown;  // the panel shows the number: the chip may hold it
    // Prog opens the project first and stops at the open's failure, before any number is drawn.
    bool progStopsAtTheOpen = false;
};

// Each row on Program All (three panels, the middle one failing) and on the failing panel's
// own Prog.
class StationSerialsFailing : public StationSerials,
                              public ::testing::WithParamInterface<std::tuple<FailingBoard, bool>> {
};

TEST_P(StationSerialsFailing, SettlesTheFailedBoardsNumberByHowFarItGot) {
    const auto& [row, gang] = GetParam();
    SerialSettings serials = LineSeries();
    serials.burnOnFail = row.burnOnFail;
    StartNumbered(3, serials, {}, 1, row.fault);
    if (gang) {
        ProgramAll();
        // The panels beside it pass with their own numbers.
        EXPECT_EQ(ChipNumber(0), 1000U);
        EXPECT_EQ(ChipNumber(2), 1002U);
    } else {
        Run(main_->StartProgramming(1));
        PollUntilStopped();
    }
    if (!gang && row.progStopsAtTheOpen) {
        EXPECT_EQ(Panel(1).State, TPanelState::psIdle);
        EXPECT_FALSE(store::OpenStore(location_)->FindSeries("line").has_value())
            << "no number drawn";
        return;
    }
    const std::uint64_t passed = gang ? 2 : 0;
    EXPECT_EQ(Shown(1).boardNumber.isEmpty(), !row.numberShown)
        << Shown(1).boardNumber.toStdString();
    const auto records = Records();
    int failed = 0;
    for (const auto& r : records) {
        if (r.channel == 1) {
            EXPECT_FALSE(r.passed) << r.action;
            failed += r.passed ? 0 : 1;
        }
    }
    EXPECT_EQ(failed, 1) << "one failed record of the failing board, no verify after it";

    const store::Series series = Series();
    EXPECT_EQ(series.used, passed + (row.fate == FailingBoard::used ? 1 : 0));
    EXPECT_EQ(series.returned, row.fate == FailingBoard::returned ? 1U : 0U);
    EXPECT_EQ(series.issued, row.fate == FailingBoard::issued ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StationSerialsFailing,
    ::testing::Combine(
        ::testing::Values(
            FailingBoard{"VerifyErrorFromTheChip", R"("faults":{"verify_error":true})", false,
                         FailingBoard::used, true},
            FailingBoard{"WrongSignatureRefusesTheBlock", R"("faults":{"wrong_signature":true})",
                         false, FailingBoard::returned, false, true},
            FailingBoard{"WrongSignatureBurnsOnFail", R"("faults":{"wrong_signature":true})", true,
                         FailingBoard::used, false, true},
            FailingBoard{"NoSupplyRefusesTheBlock", R"("faults":{"no_supply":true})", false,
                         FailingBoard::returned, false, true},
            FailingBoard{"StartRefusedWithPowerDown", R"("faults":{"start_answer":1})", false,
                         FailingBoard::returned, false},
            FailingBoard{"StartRefusedBurnsOnFail", R"("faults":{"start_answer":1})", true,
                         FailingBoard::used, false},
            FailingBoard{"NotEmptyEndsTheCycle", R"("faults":{"not_empty":true})", false,
                         FailingBoard::used, true},
            FailingBoard{"StartAnsweredWithACommunicationError", R"("faults":{"start_answer":8})",
                         false, FailingBoard::issued, true},
            FailingBoard{"StartNeverAnswered", R"("faults":{"start":"never"})", false,
                         FailingBoard::issued, true},
            FailingBoard{"BlockChecksumRefused", R"("faults":{"checksum_errors":true})", false,
                         FailingBoard::issued, false}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<FailingBoard, bool>>& row) {
        return std::string(std::get<0>(row.param).name) +
               (std::get<1>(row.param) ? "OnProgramAll" : "OnProg");
    });

// A panel shows the number of the board in its socket only: a board that failed before its
// number could reach the chip shows none, not the number of the board before it.
TEST_F(StationSerials, APanelNeverShowsANumberItsBoardDidNotGet) {
    StartNumbered(3, LineSeries());
    ProgramAll();
    ASSERT_EQ(Shown(1).boardNumber, QStringLiteral("No. 1001"));
    // The board of panel 2 taken out: its open reports power down.
    ASSERT_TRUE(
        sim::SetBoardPresent(std::stoul(Panel(1).ProgSerNum.toStdString(), nullptr, 16), false));

    Run(main_->StartProgramming(1));
    PollUntilStopped();
    EXPECT_TRUE(Shown(1).boardNumber.isEmpty()) << Shown(1).boardNumber.toStdString();

    ProgramAll();
    EXPECT_EQ(Shown(0).boardNumber, QStringLiteral("No. 1003"));
    EXPECT_TRUE(Shown(1).boardNumber.isEmpty()) << Shown(1).boardNumber.toStdString();
    // Panel 2's number went back to the series; the next board to come has it.
    EXPECT_EQ(Shown(2).boardNumber, QStringLiteral("No. 1005"));
    EXPECT_EQ(Series().returned, 1U);
}

TEST_F(StationSerials, WithTheStoreOutNoBoardIsProgrammed) {
    // A store that cannot be opened: a file in a folder that does not exist.
    StartNumbered(3, LineSeries(), "sqlite:" + (dir_ / "no/such/folder/line.db").string());
    // The chips as they were: read with the project open, as a read-back needs it.
    std::array<std::uint32_t, 3> before{};
    for (int ch = 0; ch < 3; ++ch) {
        ASSERT_EQ(library_.OpenAfile(ch, Panel(ch).FileList.value(0)).code, resOk);
        before[static_cast<std::size_t>(ch)] = ChipNumber(ch);
    }
    ProgramAll();
    Run(main_->StartProgramming(0));

    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(Shown(ch).status, QStringLiteral("no serial number")) << "panel " << ch;
        EXPECT_TRUE(Shown(ch).boardNumber.isEmpty());
        EXPECT_EQ(ChipNumber(ch), before[static_cast<std::size_t>(ch)]) << "panel " << ch;
        EXPECT_EQ(Panel(ch).State, TPanelState::psIdle);
    }
    ASSERT_EQ(view_.errorBoxes.size(), 2) << "one for Program All, one for Prog";
    EXPECT_THAT(view_.errorBoxes[0].toStdString(),
                ::testing::HasSubstr("Board.pack: no serial number issued: "));
    EXPECT_FALSE(main_->Timer1Enabled());
}

TEST_F(StationSerials, ANumberThePartCannotHoldIsNeverDrawn) {
    SerialSettings outside = LineSeries();
    outside.address = 2048;  // past the ATmega328P's 1 KiB of EEprom
    StartNumbered(2, outside);
    ProgramAll();
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(Shown(ch).status, QStringLiteral("no serial number")) << "panel " << ch;
    }
    ASSERT_EQ(view_.errorBoxes.size(), 1);
    EXPECT_THAT(view_.errorBoxes[0].toStdString(), ::testing::HasSubstr("cannot be written"));
    EXPECT_FALSE(store::OpenStore(location_)->FindSeries("line").has_value());
}

TEST_F(StationSerials, SettingsChosenInTheDialogAreUsedAndKept) {
    StartNumbered(1, SerialSettings{});
    EXPECT_FALSE(main_->SerialNumbering().on);
    view_.serialChoice = LineSeries(QStringLiteral("night"));
    Run(main_->ChooseSerialSettings());
    ASSERT_EQ(view_.serialSettingsShown.size(), 1U);
    EXPECT_FALSE(view_.serialSettingsShown[0].on);
    EXPECT_EQ(main_->SerialNumbering(), LineSeries(QStringLiteral("night")));
    EXPECT_EQ(SerialSettings::Read(settings_->Path()), LineSeries(QStringLiteral("night")));

    // Cancelled: nothing changes.
    view_.serialChoice.reset();
    Run(main_->ChooseSerialSettings());
    EXPECT_EQ(main_->SerialNumbering(), LineSeries(QStringLiteral("night")));

    Run(main_->StartProgramming(0));
    PollUntilStopped();
    EXPECT_EQ(ChipNumber(0), 1000U);
    EXPECT_EQ(Series("night").used, 1U);
}

// Unattended: every board put in gets its own number, verified with it in place and recorded;
// with the store out a board gets none and is not programmed.
TEST_F(StationSerials, UnattendedNumbersEachBoardOnce) {
    StartNumbered(2, LineSeries());
    Run(main_->SwitchUnattended(true));
    for (int tick = 0; tick < 600 && !(main_->Unattended().State(0) == UnattendedState::Passed &&
                                       main_->Unattended().State(1) == UnattendedState::Passed);
         ++tick) {
        clock_->SleepFor(Millis{100});
        Run(main_->PollCycles());
    }
    ASSERT_EQ(main_->Unattended().State(0), UnattendedState::Passed);
    ASSERT_EQ(main_->Unattended().State(1), UnattendedState::Passed);
    Run(main_->SwitchUnattended(false));

    EXPECT_EQ((std::set<std::uint32_t>{ChipNumber(0), ChipNumber(1)}),
              (std::set<std::uint32_t>{1000, 1001}));
    // Each board: a passed program and a passed verify, both with the board's own number, as
    // Program All and tavox record them.
    std::map<int, std::vector<std::string>> actions;
    for (const store::ProductionRecord& r : Records()) {
        EXPECT_TRUE(r.passed) << r.text;
        ASSERT_TRUE(r.serial.has_value());
        EXPECT_EQ(*r.serial, ChipNumber(r.channel));
        EXPECT_EQ(r.phases.find(r.action == "verify" ? "prog" : "verify"), std::string::npos)
            << r.action << ": " << r.phases;
        actions[r.channel].push_back(r.action);
    }
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(actions[ch], (std::vector<std::string>{"program", "verify"})) << "panel " << ch;
    }
    EXPECT_EQ(Series().used, 2U);
}

TEST_F(StationSerials, UnattendedWithTheStoreOutProgramsNoBoard) {
    StartNumbered(1, LineSeries(), "sqlite:" + (dir_ / "no/such/folder/line.db").string());
    Run(main_->SwitchUnattended(true));
    for (int tick = 0; tick < 100 && main_->Unattended().State(0) != UnattendedState::Failed;
         ++tick) {
        clock_->SleepFor(Millis{100});
        Run(main_->PollCycles());
    }
    EXPECT_EQ(main_->Unattended().State(0), UnattendedState::Failed)
        << view_.log.join(QStringLiteral("\n")).toStdString();
    EXPECT_THAT(view_.status.toStdString(), ::testing::HasSubstr("no serial number issued"));
    Run(main_->SwitchUnattended(false));
    // The chip's EEprom is as a new chip's: nothing was programmed.
    ASSERT_EQ(library_.OpenAfile(0, Panel(0).FileList.value(0)).code, resOk);
    EXPECT_EQ(ChipNumber(0), 0xFFFFFFFFU);
}

// Settings that cannot number a board are refused with the reason, before anything is drawn.
TEST(SerialSettingsProblem, NamesWhatKeepsTheSettingsFromNumberingABoard) {
    struct Case {
        const char* name;
        std::function<void(SerialSettings&)> change;
        const char* problem;  // a part of the reason; empty: the settings are fine
    };
    const std::vector<Case> cases = {
        {"defaults", [](SerialSettings&) {}, ""},
        {"no name", [](SerialSettings& s) { s.series = QStringLiteral("  "); }, "a name"},
        {"step 0", [](SerialSettings& s) { s.step = 0; }, "step"},
        {"end before start", [](SerialSettings& s) { s.end = s.start - 1; }, "end"},
        {"end at start", [](SerialSettings& s) { s.end = s.start; }, ""},
        {"unknown format", [](SerialSettings& s) { s.format = QStringLiteral("bcd"); }, "format"},
        {"no width", [](SerialSettings& s) { s.width = 0; }, "width"},
        {"width 33", [](SerialSettings& s) { s.width = 33; }, "width"},
        {"start too wide",
         [](SerialSettings& s) {
             s.format = QStringLiteral("ascii");
             s.width = 3;
             s.start = 1000;
         },
         "digits"},
        {"start past 32 bits", [](SerialSettings& s) { s.start = 0x100000000ULL; }, "32 bits"},
        {"block across a page", [](SerialSettings& s) { s.address = 254; }, "256-byte page"},
        {"block at a page's end", [](SerialSettings& s) { s.address = 252; }, ""},
        {"block of 33 bytes",
         [](SerialSettings& s) {
             s.format = QStringLiteral("hex");
             s.width = 32;
             s.address = 0;
         },
         ""},
    };
    for (const Case& c : cases) {
        SerialSettings s = LineSeries();
        c.change(s);
        const std::string problem = s.Problem().toStdString();
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        }
    }
}

TEST(SerialSettingsFile, KeepsEveryValueAndDefaultsWhatIsMissingOrUnreadable) {
    const std::string path = testing::TempDir() + "/serial_settings.ini";
    std::remove(path.c_str());
    SerialSettings written = LineSeries(QStringLiteral("night shift"));
    written.end = 0xFFFFFFFF;
    written.area = Area::UserRow;
    written.format = QStringLiteral("hex");
    written.width = 12;
    written.burnOnFail = true;
    written.Write(QString::fromStdString(path));
    EXPECT_EQ(SerialSettings::Read(QString::fromStdString(path)), written);

    std::ofstream(path) << "[Serial]\nOn=1\nStart=12x\nStep=0x10\nEnd=\nArea=Q\n";
    const SerialSettings read = SerialSettings::Read(QString::fromStdString(path));
    EXPECT_TRUE(read.on);
    EXPECT_EQ(read.start, SerialSettings{}.start) << "a start that is no number";
    EXPECT_EQ(read.step, 16U);
    EXPECT_FALSE(read.end.has_value());
    EXPECT_EQ(read.area, SerialSettings{}.area) << "an area letter that names none";
}

// A store that notes the thread of every serial number call, over a SQLite file.
class ThreadNotingStore final : public store::RecordStore {
  public:
    // `beforeIssue` runs before each issue goes to the store (a slow store, say).
    ThreadNotingStore(std::unique_ptr<store::RecordStore> inner, std::mutex& mutex,
                      std::vector<std::thread::id>& threads, std::function<void()> beforeIssue = {})
        : inner_(std::move(inner)),
          mutex_(mutex),
          threads_(threads),
          beforeIssue_(std::move(beforeIssue)) {}
    const std::string& Location() const override { return inner_->Location(); }
    store::Series OpenSeries(const store::SeriesDefinition& wanted) override {
        Note();
        return inner_->OpenSeries(wanted);
    }
    std::optional<store::Series> FindSeries(std::string_view name) override {
        return inner_->FindSeries(name);
    }
    std::vector<store::Series> ListSeries() override { return inner_->ListSeries(); }
    std::vector<std::uint64_t> Issue(std::string_view series,
                                     const std::vector<store::Recipient>& recipients) override {
        Note();
        if (beforeIssue_) {
            beforeIssue_();
        }
        return inner_->Issue(series, recipients);
    }
    void Settle(std::string_view series, const std::vector<store::Settlement>& settled) override {
        Note();
        inner_->Settle(series, settled);
    }
    void Import(const store::SeriesDefinition& wanted, std::uint64_t next,
                const std::vector<std::uint64_t>& returned) override {
        inner_->Import(wanted, next, returned);
    }
    void Add(const store::ProductionRecord& record) override { inner_->Add(record); }
    void AddDoneToGone(const store::ProductionRecord& record, std::int64_t ms) override {
        inner_->AddDoneToGone(record, ms);
    }
    std::vector<store::ProductionRecord> Records(const store::ReportFilter& filter) override {
        return inner_->Records(filter);
    }
    store::Report MakeReport(const store::ReportFilter& filter) override {
        return inner_->MakeReport(filter);
    }

  private:
    void Note() {
        const std::lock_guard lock(mutex_);
        threads_.push_back(std::this_thread::get_id());
    }
    std::unique_ptr<store::RecordStore> inner_;
    std::mutex& mutex_;
    std::vector<std::thread::id>& threads_;
    std::function<void()> beforeIssue_;
};

// Two fast virtual programmers for the threaded station, in a fresh folder; ends with the bus.
class ThreadedBench {
  public:
    explicit ThreadedBench(const std::string& name) : folder(testing::TempDir() + "/" + name) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/bin");
        const std::string bench = folder + "/bench.json";
        const std::string fast =
            R"({"timing":{"erase_ms":1,"flash_page_ms":1,"verify_page_ms":1,"eeprom_page_ms":1,)"
            R"("userrow_ms":1,"fuses_ms":1}})";
        std::ofstream(bench) << R"({"latency_ms":0,"programmers":[)" << fast << "," << fast << "]}";
        usb::SetBusForTesting(sim::CreateBus(bench));
    }
    ~ThreadedBench() {
        DropChannels();
        usb::SetBusForTesting(nullptr);
        usb::ResetProcessBusForTesting();
    }
    ThreadedBench(const ThreadedBench&) = delete;
    ThreadedBench& operator=(const ThreadedBench&) = delete;

    const std::string folder;
};

// On the threaded executor the window's thread never waits for the store: every draw and
// settlement runs on a channel's worker.
TEST(ThreadedStation, SerialNumbersAreDrawnAndSettledOffTheWindowsThread) {
    const ThreadedBench bench("threaded_serials");
    const std::string& folder = bench.folder;
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    {
        const std::string db = "sqlite:" + folder + "/line.db";
        RecordWriter writer(
            [&] {
                return std::make_unique<ThreadNotingStore>(store::OpenStore(db), mutex, threads);
            },
            [](const QString&) {}, folder + "/spool.db");
        RecordingView view;
        ThreadExecutor executor;
        Library library;
        const HintSetting settings(QString::fromStdString(folder + "/bin/tavostation"),
                                   QString::fromStdString(folder));
        LineSeries().Write(settings.Path());
        TProgMain station(view, executor, library, settings, SteadyStationClock(), &writer);
        station.Start();
        QCoro::waitFor(station.SearchProgrammers());
        ASSERT_EQ(station.ReadyCount(), 2);

        QCoro::waitFor(station.ProgramAll());
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (station.Timer1Enabled() && std::chrono::steady_clock::now() < deadline) {
            QThread::msleep(20);
            // The window's events: the verifies' starts come back through them.
            QCoreApplication::processEvents();
            QCoro::waitFor(station.PollCycles());
        }
        EXPECT_FALSE(station.Timer1Enabled()) << "the cycles and their verifies ended";
        EXPECT_EQ(view.panels[0].status, QStringLiteral("operation successful"));
        EXPECT_EQ((std::set<QString>{view.panels[0].boardNumber, view.panels[1].boardNumber}),
                  (std::set<QString>{QStringLiteral("No. 1000"), QStringLiteral("No. 1001")}));
        station.EndTasks();
        EXPECT_TRUE(writer.WaitIdle(10s));
    }
    {
        const std::lock_guard lock(mutex);
        // One open and one issue for Program All, a settlement per board.
        EXPECT_EQ(threads.size(), 4U);
        for (const std::thread::id id : threads) {
            EXPECT_NE(id, std::this_thread::get_id());
        }
    }
}

// With a store slow to draw the numbers, Program All clicked again (or a panel's Prog) while the
// first draw is out starts nothing: each board gets one number, and none is left issued.
TEST(ThreadedStation, ProgramAllAgainWhileTheNumbersAreDrawnStartsNothingTwice) {
    const ThreadedBench bench("serials_drawn_slowly");
    std::promise<void> answer;
    const std::shared_future<void> answered = answer.get_future().share();
    std::atomic<int> issues{0};
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    const std::string db = "sqlite:" + bench.folder + "/line.db";
    {
        RecordWriter writer(
            [&] {
                return std::make_unique<ThreadNotingStore>(store::OpenStore(db), mutex, threads,
                                                           [&] {
                                                               ++issues;
                                                               answered.wait();
                                                           });
            },
            [](const QString&) {}, bench.folder + "/spool.db");
        RecordingView view;
        ThreadExecutor executor;
        Library library;
        const HintSetting settings(QString::fromStdString(bench.folder + "/bin/tavostation"),
                                   QString::fromStdString(bench.folder));
        LineSeries().Write(settings.Path());
        TProgMain station(view, executor, library, settings, SteadyStationClock(), &writer);
        station.Start();
        QCoro::waitFor(station.SearchProgrammers());
        ASSERT_EQ(station.ReadyCount(), 2);

        QCoro::Task<> first = station.ProgramAll();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (issues == 0 && std::chrono::steady_clock::now() < deadline) {
            QThread::msleep(5);
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(issues, 1) << "the first draw is out";
        QCoro::Task<> again = station.ProgramAll();
        QCoro::Task<> prog = station.StartProgramming(1);
        EXPECT_TRUE(again.isReady()) << "Program All again waits for a draw of its own";
        EXPECT_TRUE(prog.isReady()) << "Prog waits for a draw of its own";
        answer.set_value();
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(again));
        QCoro::waitFor(std::move(prog));
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (station.Timer1Enabled() && std::chrono::steady_clock::now() < end) {
            QThread::msleep(20);
            QCoreApplication::processEvents();
            QCoro::waitFor(station.PollCycles());
        }
        EXPECT_FALSE(station.Timer1Enabled()) << "the cycles and their verifies ended";
        station.EndTasks();
        EXPECT_TRUE(writer.WaitIdle(10s));
    }
    EXPECT_EQ(issues, 1);
    const auto series = store::OpenStore(db)->FindSeries("line");
    ASSERT_TRUE(series.has_value());
    EXPECT_EQ(series->used, 2U);
    EXPECT_EQ(series->issued, 0U) << "numbers drawn for boards that were never started";
}

// Run beside tavox and a pytest tester by the shared-store test: Program All on 8 again and
// again, drawing from the series TAVOX_SHARED_SERIES of the store TAVOX_SHARED_STORE_TEST.
TEST_F(StationSerials, ProgramAllOnSharedStore) {
    const char* location = std::getenv("TAVOX_SHARED_STORE_TEST");
    const char* name = std::getenv("TAVOX_SHARED_SERIES");
    if (location == nullptr || name == nullptr || *location == '\0' || *name == '\0') {
        GTEST_SKIP() << "set TAVOX_SHARED_STORE_TEST and TAVOX_SHARED_SERIES to draw from a "
                        "shared store";
    }
    const char* roundsText = std::getenv("TAVOX_SHARED_ROUNDS");
    const int rounds = roundsText != nullptr ? std::atoi(roundsText) : 5;
    const auto stored = store::OpenStore(location)->FindSeries(name);
    ASSERT_TRUE(stored.has_value()) << "no series " << name << " in " << location;
    SerialSettings serials = LineSeries(QString::fromUtf8(name));
    serials.start = stored->start;
    serials.step = stored->step;
    serials.end = stored->end;
    StartNumbered(8, serials, location);

    std::set<std::uint32_t> drawn;
    for (int round = 0; round < rounds; ++round) {
        ProgramAll();
        std::string line = "station drew:";
        for (int ch = 0; ch < 8; ++ch) {
            const std::uint32_t number = ChipNumber(ch);
            EXPECT_TRUE(drawn.insert(number).second) << number << " twice";
            EXPECT_EQ(Shown(ch).boardNumber, QStringLiteral("No. %1").arg(number));
            line += " " + std::to_string(number);
        }
        std::cout << line << std::endl;
    }
    EXPECT_TRUE(writer_->WaitIdle(10s));
}

}  // namespace
}  // namespace tavox::station::test
