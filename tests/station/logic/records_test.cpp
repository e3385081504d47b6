// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The station's production records: one per operation a panel ends, written by the record
// writer's thread into the store, never holding the window up.
#include <gmock/gmock.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <tuple>

#include <QCoreApplication>

#include "host_identity.h"
#include "logic/cycle_records.h"
#include "logic/record_writer.h"
#include "record_spool.h"
#include "record_store.h"
#include "station_fixture.h"
#include "store_error.h"
#include "store_location.h"
#include "tavoxlink.h"

namespace tavox::station::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// A store that keeps records in memory; while closed, Add waits for the gate to open (at most
// 10 s).
class GatedStore final : public store::RecordStore {
  public:
    // Shared by the test and the store, which the writer owns and uses on its own thread. The test
    // can therefore inspect the records whatever happens to the store. The mutex guards the other
    // members.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = true;
        // Counts calls of the opener, not records added.
        int opened = 0;
        std::vector<store::ProductionRecord> records;
        // One entry per record, at the same index as in records.
        std::vector<std::thread::id> writers;
    };
    explicit GatedStore(std::shared_ptr<State> state) : state_(std::move(state)) {}

    const std::string& Location() const override { return location_; }
    void Add(const store::ProductionRecord& record) override {
        std::unique_lock lock(state_->mutex);
        // Bounded, so that a writer on the window's thread fails the test instead of hanging it.
        state_->changed.wait_for(lock, 10s, [this] { return state_->open; });
        state_->records.push_back(record);
        state_->writers.push_back(std::this_thread::get_id());
    }
    void AddDoneToGone(const store::ProductionRecord& record, std::int64_t doneToGoneMs) override {
        std::scoped_lock lock(state_->mutex);
        for (store::ProductionRecord& r : state_->records) {
            if (r.started == record.started && r.channel == record.channel && !r.doneToGoneMs) {
                r.doneToGoneMs = doneToGoneMs;
            }
        }
    }
    store::Series OpenSeries(const store::SeriesDefinition&) override { throw Unused(); }
    std::optional<store::Series> FindSeries(std::string_view) override { throw Unused(); }
    std::vector<store::Series> ListSeries() override { throw Unused(); }
    std::vector<std::uint64_t> Issue(std::string_view,
                                     const std::vector<store::Recipient>&) override {
        throw Unused();
    }
    void Settle(std::string_view, const std::vector<store::Settlement>&) override {
        throw Unused();
    }
    void Import(const store::SeriesDefinition&, std::uint64_t,
                const std::vector<std::uint64_t>&) override {
        throw Unused();
    }
    std::vector<store::ProductionRecord> Records(const store::ReportFilter&) override {
        throw Unused();
    }
    store::Report MakeReport(const store::ReportFilter&) override { throw Unused(); }

  private:
    // Builds the exception for the overrides that only exist because the interface demands them;
    // the tests need just Location and Add.
    static store::StoreError Unused() { return store::StoreError("not used by the station"); }
    std::shared_ptr<State> state_;
    std::string location_ = "memory";
};

class StationRecords : public StationTest {
  protected:
    // The logic as Start() makes it, with a writer on `open`.
    void StartRecorded(int programmers, RecordWriter::StoreOpener open,
                       const std::string& fault = {}) {
        alpha_ = Pack({.file = "Alpha.pack"});
        std::string list;
        for (int i = 0; i < programmers; ++i) {
            list += (i == 0 ? "" : ",") + Programmer({alpha_}, i == 0 ? fault : std::string());
        }
        Start("[" + list + "]");
        writer_ = std::make_unique<RecordWriter>(
            std::move(open),
            [this](const QString& text) {
                failures_ << text;
                view_.SetRecordsState(text);
            },
            dir_ / "spool.db");
        main_ = std::make_unique<TProgMain>(view_, executor_, library_, *settings_, stationClock_,
                                            writer_.get());
        main_->Start();
        Search();
    }

    RecordWriter::StoreOpener Gated() {
        // Copies the shared pointer, not `this`: an opener stays with the gate it was made for,
        // even after a test puts a new one into gate_.
        return [state = gate_] {
            const std::lock_guard lock(state->mutex);
            ++state->opened;
            return std::make_unique<GatedStore>(state);
        };
    }

    // The panel's Prog button, and the cycle to its end.
    void Program(int ch) {
        Run(main_->StartProgramming(ch));
        PollUntilStopped();
    }

    // Waits for the writer, then lets the window's thread take what it was sent.
    void Settle() {
        // A failed ASSERT leaves only Settle(), not the test that called it. The order matters:
        // events are processed after the writer is idle, so a failure it has sent is already
        // waiting to be delivered.
        ASSERT_TRUE(writer_->WaitIdle(10s));
        QCoreApplication::processEvents();
    }

    std::vector<store::ProductionRecord> Stored() {
        // Returns a copy made under the lock, so the caller can go through it while the writer
        // adds more.
        const std::lock_guard lock(gate_->mutex);
        return gate_->records;
    }

    void SetGate(bool open) {
        {
            // The inner scope releases the mutex before the notify, so a woken Add can take it at
            // once.
            const std::lock_guard lock(gate_->mutex);
            gate_->open = open;
        }
        gate_->changed.notify_all();
    }

    void TearDown() override {
        // The gate opens first, or a writer still waiting in Add could hold up the teardown for
        // its full 10 s. The logic goes before the writer because it holds a plain pointer to it.
        SetGate(true);
        main_.reset();
        writer_.reset();
    }

    std::string alpha_;
    std::shared_ptr<GatedStore::State> gate_ = std::make_shared<GatedStore::State>();
    std::unique_ptr<RecordWriter> writer_;
    QStringList failures_;
};

TEST_F(StationRecords, AProgrammedPanelWritesOneRecordIntoTheChosenStore) {
    const std::string db = (dir_ / "line.db").string();
    ::setenv("TAVOX_DB", ("sqlite:" + db).c_str(), 1);
    StartRecorded(2, RecordWriter::ChosenStore());
    ::unsetenv("TAVOX_DB");
    Program(1);
    Settle();

    const auto records = store::OpenStore("sqlite:" + db)->Records({});
    ASSERT_EQ(records.size(), 1U);
    const store::ProductionRecord& r = records[0];
    EXPECT_EQ(r.action, "program");
    EXPECT_EQ(r.project, "Alpha.pack");
    EXPECT_EQ(r.channel, 1);
    EXPECT_EQ(r.programmer, Panel(1).ProgSerNum.toStdString());
    EXPECT_FALSE(r.programmer.empty());
    EXPECT_TRUE(r.passed);
    EXPECT_EQ(r.code, progDone);
    EXPECT_EQ(r.result, "progDone");
    EXPECT_EQ(r.text, "operation successful");
    EXPECT_EQ(r.station, store::HostName());
    EXPECT_EQ(r.operatorLogin, store::LoginName());
    EXPECT_FALSE(r.version.empty());
    EXPECT_FALSE(r.serial.has_value());
    EXPECT_EQ(r.phases, "erase Chip;prog Flash");
    EXPECT_LE(r.started, r.ended);
    EXPECT_GT(r.durationMs, 0);  // the cycle's time on the station's clock
    EXPECT_FALSE(r.simulated);
    EXPECT_TRUE(failures_.isEmpty());

    // A station whose library plays the programmers (TAVOX_SIM) marks what it records.
    ::setenv("TAVOX_SIM", "2", 1);
    Program(1);
    Settle();
    ::unsetenv("TAVOX_SIM");
    const auto both = store::OpenStore("sqlite:" + db)->Records({});
    ASSERT_EQ(both.size(), 2U);
    EXPECT_TRUE(both[1].simulated);
}

TEST_F(StationRecords, AScannedUnitGoesWithItsBoardsProgramAndVerifyRecordsOnly) {
    StartRecorded(1, Gated());
    CycleRecords records(stationClock_, writer_.get());
    const auto operation = [&](std::string_view action) {
        records.Begin(0, action, QStringLiteral("TL000001"), QStringLiteral("Alpha.pack"));
        records.End(0, progDone, QStringLiteral("operation successful"));
    };
    records.BoardUnit(0, QStringLiteral("B-0001"), true);
    operation("program");
    operation("verify");
    // Another operation on the panel: the board may be another one from here on.
    operation("download");
    operation("verify");
    records.BoardUnit(0, QStringLiteral("B-0002"), false);
    records.BoardUnit(0, QString(), false);
    operation("program");
    Settle();

    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 5U);
    const std::pair<std::string, bool> expected[] = {
        {"B-0001", true}, {"B-0001", true}, {"", false}, {"", false}, {"", false}};
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].unit, expected[i].first) << i;
        EXPECT_EQ(stored[i].rework, expected[i].second) << i;
    }
}

TEST_F(StationRecords, AScannedUnitIsRecordedAndOnceItPassedIsRefusedUnlessRework) {
    const std::string db = (dir_ / "units.db").string();
    StartRecorded(2, [db] { return store::OpenStore("sqlite:" + db); });
    // Bound to the next board in any socket: panel 1's.
    ASSERT_EQ(main_->ScanUnit(QStringLiteral("B-0001\r\n"), UnitScan::kAnySocket, false),
              QString());
    Program(1);
    Settle();
    EXPECT_EQ(view_.panels[1].unit, QStringLiteral("B-0001"));

    // The same board again, in panel 0: refused with its history, nothing programmed.
    ASSERT_EQ(main_->ScanUnit(QStringLiteral("B-0001"), 0, false), QString());
    EXPECT_EQ(view_.panels[0].unit, QStringLiteral("B-0001"));
    Program(0);
    Settle();
    ASSERT_EQ(view_.errorBoxes.size(), 1);
    EXPECT_THAT(view_.errorBoxes[0].toStdString(), HasSubstr("'B-0001' passed already"));
    EXPECT_THAT(view_.errorBoxes[0].toStdString(), HasSubstr("program  passed"));
    EXPECT_EQ(view_.panels[0].unit, QString());

    // Scanned as rework it is programmed, and its record says so.
    ASSERT_EQ(main_->ScanUnit(QStringLiteral("B-0001"), 0, true), QString());
    Program(0);
    // A board without a scan has no unit.
    Program(1);
    Settle();
    EXPECT_EQ(view_.errorBoxes.size(), 1);
    const auto records = store::OpenStore("sqlite:" + db)->Records({});
    ASSERT_EQ(records.size(), 3U);
    const std::tuple<int, std::string, bool> expected[] = {
        {1, "B-0001", false}, {0, "B-0001", true}, {1, "", false}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].channel, std::get<0>(expected[i])) << i;
        EXPECT_EQ(records[i].unit, std::get<1>(expected[i])) << i;
        EXPECT_EQ(records[i].rework, std::get<2>(expected[i])) << i;
        EXPECT_TRUE(records[i].passed) << i;
    }
}

TEST_F(StationRecords, ARefusedStartOrOpenWritesAFailedRecord) {
    const struct {
        const char* fault;
        bool programAll;   // else the panel's Prog button
        const char* text;  // of the record; the panel's status when null
    } cases[] = {
        {R"("faults":{"start":"never"})", false, nullptr},
        {R"("faults":{"start":"never"})", true, nullptr},
        // The wrong chip already refuses the project's open.
        {R"("faults":{"wrong_signature":true})", false, "wrong device ID"},
        {R"("faults":{"wrong_signature":true})", true, "wrong device ID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.programAll ? " Program All" : " Prog"));
        gate_ = std::make_shared<GatedStore::State>();
        StartRecorded(1, Gated(), c.fault);
        Run(c.programAll ? main_->ProgramAll() : main_->StartProgramming(0));
        PollUntilStopped();
        Settle();
        const auto records = Stored();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0].action, "program");
        EXPECT_EQ(records[0].project, "Alpha.pack");
        EXPECT_FALSE(records[0].passed);
        EXPECT_NE(records[0].code, resOk);
        EXPECT_NE(records[0].code, progDone);
        EXPECT_EQ(records[0].result, TPrgResultName(records[0].code));
        EXPECT_EQ(QString::fromStdString(records[0].text),
                  c.text != nullptr ? QLatin1String(c.text) : Shown(0).status);
        writer_.reset();
    }
}

TEST_F(StationRecords, ACycleTheStationEndsAtItsBoundIsRecordedAsFailed) {
    // Start answer 2 is taken as accepted, yet no cycle runs.
    StartRecorded(1, Gated(), R"("faults":{"start_answer":2})");
    Run(main_->StartProgramming(0));
    clock_->SleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(TProgMain::kCycleBound));
    PollUntilStopped();
    Settle();
    const auto records = Stored();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_FALSE(records[0].passed);
    EXPECT_EQ(records[0].code, progTimeOutErr);
    EXPECT_EQ(records[0].text, "cycle time-out");
    EXPECT_GE(records[0].durationMs, std::chrono::milliseconds(TProgMain::kCycleBound).count());
}

TEST_F(StationRecords, TheOperationsOfTheMenuAreNamedInTheirRecords) {
    using Handler = QCoro::Task<> (TProgMain::*)();
    const struct {
        Handler handler;
        const char* action;
        bool passes;  // on a chip the steps before left as it is now
    } cases[] = {
        {&TProgMain::EraseDevice, "erase", true},
        {&TProgMain::ProgramFlash, "program flash", true},
        {&TProgMain::VerifyFlash, "verify flash", true},
        {&TProgMain::EraseDevice, "erase", true},
        {&TProgMain::VerifyDevice, "verify", false},
    };
    StartRecorded(1, Gated());
    main_->OpenChannelMenu(0);
    for (const auto& c : cases) {
        Run((main_.get()->*c.handler)());
        PollUntilStopped();
    }
    Settle();
    const auto records = Stored();
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].action, cases[i].action);
        EXPECT_EQ(records[i].passed, cases[i].passes)
            << records[i].action << ": " << records[i].text;
    }
}

TEST_F(StationRecords, AStoreThatHangsDoesNotHoldTheWindow) {
    StartRecorded(2, Gated());
    // Closed only after the start, and before the first cycle can produce a record.
    SetGate(false);
    // Both cycles start and end, and the window is usable, while the store holds the first
    // record: Run() fails on any handler that waits.
    Program(0);
    Program(1);
    EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));
    EXPECT_EQ(Shown(1).status, QStringLiteral("operation successful"));
    // A zero time-out asks without waiting. The first record is still inside Add, which stores it
    // only after the gate opens, so nothing is stored either.
    EXPECT_FALSE(writer_->WaitIdle(0ms));
    EXPECT_TRUE(Stored().empty());

    SetGate(true);
    Settle();
    const auto records = Stored();
    ASSERT_EQ(records.size(), 2U);
    // The records come out in the order the cycles ended, though both piled up behind the gate.
    EXPECT_EQ(records[0].channel, 0);
    EXPECT_EQ(records[1].channel, 1);
    for (const std::thread::id writer : gate_->writers) {
        EXPECT_NE(writer, std::this_thread::get_id());
    }
}

TEST_F(StationRecords, RecordsStillQueuedWhenTheStationEndsGoToTheSpool) {
    StartRecorded(2, Gated());
    SetGate(false);  // the store takes the first record and does not answer
    Program(0);
    Program(1);
    main_.reset();
    writer_.reset();  // waits its drain bound, then spools what it could not write
    store::RecordSpool spool(dir_ / "spool.db");
    const std::vector<store::SpoolEntry> kept =
        spool.Oldest(store::ChooseLocation(std::nullopt).location, 10);
    ASSERT_EQ(kept.size(), 2U);  // the one in flight too: the store keeps it once by its id
    EXPECT_EQ(kept[0].record.channel, 0);
    EXPECT_EQ(kept[1].record.channel, 1);
    EXPECT_FALSE(kept[0].record.id.empty());
}

TEST_F(StationRecords, TheIniSettingSwitchesRecordsOff) {
    std::ofstream(settings_->Path().toStdString()) << "[Setup]\r\nRecords=0\r\n";
    StartRecorded(1, Gated());
    Program(0);
    Run(main_->ProgramAll());
    PollUntilStopped();
    Settle();
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(gate_->opened, 0);
    EXPECT_FALSE(main_->ShowHint());  // the other key is read as before
    EXPECT_EQ(view_.recordsState, QStringLiteral("Records: off (Records=0 in the settings)"));
}

TEST_F(StationRecords, RecordsOfAStoreThatIsOutWaitInTheSpoolAndGoThroughOnceWhenItIsBack) {
    // A short pause between tries, so that the test need not wait for the default.
    ::setenv("TAVOX_CONNECT_TIMEOUT", "0.01", 1);
    bool out = true;
    int attempts = 0;
    const std::string db = (dir_ / "line.db").string();
    StartRecorded(1, [&out, &attempts, db]() -> std::unique_ptr<store::RecordStore> {
        ++attempts;
        if (out)
            throw store::StoreError("cannot open /nowhere/line.db: permission denied");
        return store::OpenStore("sqlite:" + db);
    });
    Program(0);
    Settle();  // in the spool counts as written
    Program(0);
    Settle();
    EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));
    EXPECT_EQ(view_.recordsState,
              QStringLiteral("Records: store out (cannot open /nowhere/line.db: permission "
                             "denied), 2 waiting in the spool"));
    EXPECT_GE(attempts, 1);

    out = false;
    std::this_thread::sleep_for(20ms);
    Program(0);
    Settle();
    ::unsetenv("TAVOX_CONNECT_TIMEOUT");
    EXPECT_THAT(view_.recordsState.toStdString(),
                testing::MatchesRegex("Records: store back, 2 from the spool stored, the last at "
                                      "[0-9:]+ \\(local time\\)"));
    const auto records = store::OpenStore("sqlite:" + db)->Records({});
    ASSERT_EQ(records.size(), 3U);  // each once, in the order of their cycles
    EXPECT_LT(records[0].started, records[1].started);
    EXPECT_LT(records[1].started, records[2].started);
    // Every state the window was told is one line.
    for (const QString& text : failures_)
        EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << text.toStdString();
}

}  // namespace
}  // namespace tavox::station::test
