// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A panel with an operation in flight refuses a second one, and a poll tick never overlaps the
// one before. The calls wait in a queue until the test lets them run, one at a time.
#include <coroutine>
#include <deque>

#include "station_fixture.h"

namespace tavox::station::test {
namespace {

class SteppedExecutor final : public ChannelExecutor {
  public:
    QCoro::Task<> Run(int /*ch*/, std::function<void()> call) override {
        Queued queued{this, std::move(call)};  // named: see channel_executor.h
        co_await queued;
    }
    QCoro::Task<> RunAlone(std::function<void()> call) override {
        Queued queued{this, std::move(call)};
        co_await queued;
    }
    // Runs the oldest waiting call and resumes its handler.
    void Step() {
        Pending next = std::move(pending_.front());
        pending_.pop_front();
        next.call();
        next.waiter.resume();
    }
    void RunAll() {
        while (!pending_.empty()) {
            Step();
        }
    }
    std::size_t Waiting() const { return pending_.size(); }

  private:
    struct Pending {
        std::function<void()> call;
        std::coroutine_handle<> waiter;
    };
    struct Queued {
        SteppedExecutor* executor;
        std::function<void()> call;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) {
            executor->pending_.push_back({std::move(call), waiter});
        }
        void await_resume() const noexcept {}
    };
    std::deque<Pending> pending_;
};

class InFlight : public StationTest {
  protected:
    void StartStepped(int programmers) {
        StartReady(programmers, {Pack({.file = "Alpha.pack"}), Pack({.file = "Beta.pack"})});
        stepped_ = std::make_unique<TProgMain>(view_, executor_, library_, *settings_);
        stepped_->Start();
        auto search = stepped_->SearchProgrammers();
        executor_.RunAll();
        ASSERT_TRUE(search.isReady());
    }
    SteppedExecutor executor_;
    std::unique_ptr<TProgMain> stepped_;
};

TEST_F(InFlight, ASecondOperationOnTheSamePanelIsRefusedForTheWholeRun) {
    StartStepped(2);
    ASSERT_EQ(stepped_->ReadyCount(), 2);
    stepped_->OpenChannelMenu(0);
    auto readBack = stepped_->ReadBackFlash();
    ASSERT_EQ(executor_.Waiting(), 1u);

    using Handler = QCoro::Task<> (TProgMain::*)();
    for (Handler handler :
         {&TProgMain::StartProgramming, &TProgMain::CheckCardFile, &TProgMain::DeleteCardFile,
          &TProgMain::CloseCardFile, &TProgMain::ReadBackEEprom, &TProgMain::ReadFuses,
          &TProgMain::EraseDevice, &TProgMain::DownloadProject, &TProgMain::TestFlashFileBlock}) {
        view_.status.clear();
        auto refused = (stepped_.get()->*handler)();
        EXPECT_TRUE(refused.isReady());
        EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 busy"));
        EXPECT_EQ(executor_.Waiting(), 1u);  // nothing reached the library
    }
    // A selection made meanwhile is taken back.
    view_.panels[0].selected = 1;
    auto select = stepped_->SelectCardFile(0, 1);
    EXPECT_TRUE(select.isReady());
    EXPECT_EQ(view_.panels[0].selected, 0);
    EXPECT_EQ(executor_.Waiting(), 1u);

    // The other panel works meanwhile.
    auto other = stepped_->StartProgramming(1);
    EXPECT_EQ(executor_.Waiting(), 2u);

    // Step by step the read-back goes on, still holding its panel between blocks.
    while (true) {
        executor_.Step();
        if (readBack.isReady()) {
            break;
        }
        auto again = stepped_->StartProgramming(0);
        EXPECT_TRUE(again.isReady());
    }
    executor_.RunAll();
    EXPECT_TRUE(other.isReady());
    EXPECT_EQ(view_.panels[0].fname, QStringLiteral("read flash OK"));
    EXPECT_EQ(stepped_->Panel(1).State, TPanelState::psProgram);

    auto program = stepped_->StartProgramming(0);
    executor_.RunAll();
    ASSERT_TRUE(program.isReady());
    EXPECT_EQ(stepped_->Panel(0).State, TPanelState::psProgram);
}

TEST_F(InFlight, ATickStartsOnlyAfterThePreviousOneEnded) {
    StartStepped(2);
    auto start0 = stepped_->StartProgramming(0);
    executor_.RunAll();
    auto start1 = stepped_->StartProgramming(1);
    executor_.RunAll();
    ASSERT_TRUE(stepped_->Timer1Enabled());

    auto tick = stepped_->PollCycles();
    EXPECT_EQ(executor_.Waiting(), 2u);  // both running channels asked at once
    auto overlapping = stepped_->PollCycles();
    EXPECT_TRUE(overlapping.isReady());
    EXPECT_EQ(executor_.Waiting(), 2u);
    executor_.RunAll();
    EXPECT_TRUE(tick.isReady());

    auto next = stepped_->PollCycles();
    EXPECT_EQ(executor_.Waiting(), 2u);
    executor_.RunAll();
    EXPECT_TRUE(next.isReady());
}

TEST_F(InFlight, ASearchWaitsForNoPanelAndDropsTheRepliesOfAnEarlierTick) {
    StartStepped(1);
    auto start = stepped_->StartProgramming(0);
    executor_.RunAll();
    auto tick = stepped_->PollCycles();
    ASSERT_EQ(executor_.Waiting(), 1u);
    auto search = stepped_->SearchProgrammers();
    executor_.RunAll();
    ASSERT_TRUE(tick.isReady());
    ASSERT_TRUE(search.isReady());
    // The panel was searched anew; the tick's reply did not touch it.
    EXPECT_EQ(stepped_->Panel(0).State, TPanelState::psIdle);
    EXPECT_EQ(view_.panels[0].status, QStringLiteral("Tavo found"));
}

}  // namespace
}  // namespace tavox::station::test
