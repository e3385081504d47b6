// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Program All with a programmer slow to answer its start: the panels after it take their own
// answers, show their cycles and record them from their own start; and what the panels and the
// boxes say about a start or an open that went wrong.
#include <coroutine>
#include <deque>
#include <set>
#include <utility>

#include "logic/record_writer.h"
#include "record_store.h"
#include "station_fixture.h"
#include "tavoxlink.h"

namespace tavox::station::test {
namespace {

using namespace std::chrono_literals;

// Makes every call at once, except those of the held channels: they wait until the test lets
// the channel go, as a programmer that has not answered yet.
class HoldingExecutor final : public ChannelExecutor {
  public:
    QCoro::Task<> Run(int ch, std::function<void()> call) override {
        if (held.contains(ch)) {
            Queued queued{this, ch, std::move(call)};  // named: see channel_executor.h
            co_await queued;
            co_return;
        }
        call();
    }
    QCoro::Task<> RunAlone(std::function<void()> call) override {
        call();
        co_return;
    }
    // The held channel answers: its waiting calls run and their handlers go on.
    void Answer(int ch) {
        held.erase(ch);
        std::deque<Pending> waiting;
        waiting.swap(pending_);
        for (Pending& p : waiting) {
            if (p.ch == ch) {
                p.call();
                p.waiter.resume();
            } else {
                pending_.push_back(std::move(p));
            }
        }
    }
    std::set<int> held;

  private:
    struct Pending {
        int ch;
        std::function<void()> call;
        std::coroutine_handle<> waiter;
    };
    struct Queued {
        HoldingExecutor* executor;
        int ch;
        std::function<void()> call;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) {
            executor->pending_.push_back({ch, std::move(call), waiter});
        }
        void await_resume() const noexcept {}
    };
    std::deque<Pending> pending_;
};

class GangStart : public StationTest {
  protected:
    // `count` programmers with one project (bench keys `extra` on programmer `faulty`), the
    // logic on the holding executor with records into a SQLite file of the test, searched.
    void StartGang(int count, int faulty = -1, const std::string& extra = {}) {
        const std::string alpha = Pack({.file = "Alpha.pack", .flash = 4000});
        std::string list;
        for (int i = 0; i < count; ++i) {
            list += (i == 0 ? "" : ",") + Programmer({alpha}, i == faulty ? extra : std::string());
        }
        Start("[" + list + "]");
        db_ = (dir_ / "gang.db").string();
        writer_ = std::make_unique<RecordWriter>(
            [db = db_] { return store::OpenStore("sqlite:" + db); }, [](const QString&) {});
        main_ = std::make_unique<TProgMain>(view_, holding_, library_, *settings_, stationClock_,
                                            writer_.get());
        main_->Start();
        Search();
    }
    void TearDown() override {
        main_.reset();
        writer_.reset();
    }
    // Timer1's ticks for `span` of virtual time.
    void RunFor(std::chrono::milliseconds span) {
        for (auto t = 0ms; t < span; t += 100ms) {
            clock_->SleepFor(Millis{100});
            if (main_->Timer1Enabled()) {
                Run(main_->PollCycles());
            }
        }
    }
    std::vector<store::ProductionRecord> Records() {
        EXPECT_TRUE(writer_->WaitIdle(10s));
        return store::OpenStore("sqlite:" + db_)->Records({});
    }
    const store::ProductionRecord* RecordOf(const std::vector<store::ProductionRecord>& records,
                                            int ch) {
        for (const auto& r : records) {
            if (r.channel == ch) {
                return &r;
            }
        }
        return nullptr;
    }

    HoldingExecutor holding_;
    std::string db_;
    std::unique_ptr<RecordWriter> writer_;
};

TEST_F(GangStart, ASlowStartAnswerHoldsOnlyItsOwnPanel) {
    StartGang(3);
    holding_.held = {1};
    auto programAll = main_->ProgramAll();
    ASSERT_FALSE(programAll.isReady()) << "panel 2's start has not been answered";

    // Panel 3 programs meanwhile and shows it; the poll follows it.
    EXPECT_EQ(Panel(2).State, TPanelState::psProgram);
    EXPECT_EQ(Shown(2).status, QStringLiteral("programming"));
    EXPECT_TRUE(main_->Timer1Enabled());
    QStringList seen;
    for (int tick = 0; tick < 15; ++tick) {
        RunFor(100ms);
        seen << Shown(2).status;
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("prog Flash"))) << seen.join(", ").toStdString();
    EXPECT_EQ(Shown(1).status, QStringLiteral("Tavo found"));

    holding_.Answer(1);
    ASSERT_TRUE(programAll.isReady());
    EXPECT_EQ(Panel(1).State, TPanelState::psProgram);
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 3 programming")) << "the last panel's start";
    PollUntilStopped();
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(Shown(ch).status, QStringLiteral("operation successful")) << ch;
    }

    // Panel 3's record spans its own cycle, as long as panel 1's; panel 2's began late.
    const auto records = Records();
    ASSERT_EQ(records.size(), 3U);
    const auto* first = RecordOf(records, 0);
    const auto* third = RecordOf(records, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->passed);
    EXPECT_NEAR(static_cast<double>(third->durationMs), static_cast<double>(first->durationMs),
                300.0);
    EXPECT_LE(third->started, RecordOf(records, 1)->started);
}

TEST_F(GangStart, AStartWithoutAnswerSaysSoAndNotFileError) {
    StartGang(2, 1, R"("faults":{"start":"never"})");
    Run(main_->ProgramAll());
    EXPECT_EQ(Shown(1).status, QStringLiteral("no answer to the start"));
    EXPECT_EQ(Panel(1).State, TPanelState::psIdle);
    PollUntilStopped();
    const auto records = Records();
    const auto* refused = RecordOf(records, 1);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->code, FileErr);
    EXPECT_EQ(refused->text, "no answer to the start");
    // The record spans the wait for the answer.
    EXPECT_GE(refused->durationMs, 3000);

    // The same on a single panel.
    Run(main_->StartProgramming(1));
    EXPECT_EQ(Shown(1).status, QStringLiteral("no answer to the start"));
}

TEST_F(GangStart, AnOpenFailureBoxNamesItsPanelAndProgrammer) {
    StartGang(3, 2, R"("faults":{"wrong_signature":true})");
    view_.holdBoxes = true;
    auto programAll = main_->ProgramAll();
    ASSERT_EQ(view_.errorBoxes.size(), 1);
    EXPECT_EQ(view_.errorBoxes[0],
              QStringLiteral("Tavo 3 (5A170003): Alpha.pack: wrong device ID"));
    view_.CloseHeldBoxes();
    ASSERT_TRUE(programAll.isReady());
    PollUntilStopped();

    view_.errorBoxes.clear();
    view_.holdBoxes = false;
    Run(main_->StartProgramming(2));
    EXPECT_EQ(view_.errorBoxes,
              QStringList{QStringLiteral("Tavo 3 (5A170003): Alpha.pack: wrong device ID")});
}

// A status byte the library reports by its result's name reaches no panel as a name.
TEST_F(GangStart, ACycleThatStopsWithATimeOutShowsTheResultsText) {
    StartGang(2, 0, R"("faults":{"cycle_error":8})");
    Run(main_->ProgramAll());
    PollUntilStopped();
    EXPECT_EQ(Shown(0).status, QStringLiteral("communication error"));
    EXPECT_EQ(Shown(1).status, QStringLiteral("operation successful"));
    for (const QString& entry : view_.log) {
        EXPECT_FALSE(entry.contains(QStringLiteral("progTimeOutError"))) << entry.toStdString();
    }
    const auto records = Records();
    const auto* failed = RecordOf(records, 0);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->code, progTimeOutErr);
    EXPECT_EQ(failed->text, "communication error");
}

// "exit" during Program All on eight panels: asked first; no leaves everything running; yes waits
// for every cycle, lets nothing new start meanwhile and writes every record before it closes.
TEST_F(GangStart, ExitDuringProgramAllWaitsForEveryCycleAndItsRecord) {
    StartGang(8);
    Run(main_->ProgramAll());
    RunFor(200ms);
    ASSERT_TRUE(main_->Working());

    view_.answers = {false};
    auto stay = main_->Exit();
    ASSERT_TRUE(stay.isReady());
    EXPECT_FALSE(QCoro::waitFor(std::move(stay)));
    ASSERT_EQ(view_.questions.size(), 1);
    EXPECT_EQ(view_.questions[0],
              QStringLiteral("Cycles are running (Tavo 1, 2, 3, 4, 5, 6, 7, 8).\rExit once they "
                             "have ended and their records are written?"));
    EXPECT_FALSE(main_->Exiting());
    EXPECT_TRUE(main_->Working());

    // Yes: the window's events go on in every pause; a search tried meanwhile is refused.
    bool searched = false;
    view_.onPause = [&](std::chrono::milliseconds) {
        clock_->SleepFor(Millis{100});
        if (main_->Timer1Enabled()) {
            Run(main_->PollCycles());
        }
        if (!std::exchange(searched, true)) {
            Run(main_->SearchProgrammers());
        }
    };
    view_.answers = {true};
    auto leave = main_->Exit();
    ASSERT_TRUE(leave.isReady());
    EXPECT_TRUE(QCoro::waitFor(std::move(leave)));
    EXPECT_TRUE(view_.log.contains(QStringLiteral(
        "status: exit: waiting for the running cycles of Tavo 1, 2, 3, 4, 5, 6, 7, 8")));
    EXPECT_FALSE(main_->Working());
    // Every record is written before the window may close.
    EXPECT_TRUE(writer_->WaitIdle(0ms));
    const auto records = Records();
    ASSERT_EQ(records.size(), 8U);
    for (const auto& r : records) {
        EXPECT_TRUE(r.passed) << r.channel << ": " << r.text;
    }
}

TEST_F(GangStart, ExitWithNothingRunningAsksNothing) {
    StartGang(2);
    auto leave = main_->Exit();
    ASSERT_TRUE(leave.isReady());
    EXPECT_TRUE(QCoro::waitFor(std::move(leave)));
    EXPECT_TRUE(view_.questions.isEmpty());
}

}  // namespace
}  // namespace tavox::station::test
