// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Unattended Program All on virtual programmers whose sockets the test fills and empties: one
// cycle per board, bounce, boards pulled mid-cycle, lost programmers, the switch and the records.
#include <array>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "logic/record_writer.h"
#include "record_store.h"
#include "socket_states.h"
#include "sockets/socket_publisher.h"
#include "station_fixture.h"
#include "tavoxlink.h"

namespace tavox::station::test {
namespace {

using namespace std::chrono_literals;

// The real library, with a socket per channel: without a board the target has no supply, a
// running cycle ends in "device power down", and a pulled programmer answers nothing.
class SocketLibrary final : public TestLibrary {
  public:
    ValueReply GetTargVolt(int ch) override {
        if (pulled.contains(ch)) {
            return {0, {noProg, "programmer not found"}};
        }
        ValueReply reply = TestLibrary::GetTargVolt(ch);
        if (!boardIn.at(ch)) {
            reply.value = 0;
        }
        return reply;
    }
    Reply ProgDevice(int ch) override {
        ++starts.at(ch);
        return TestLibrary::ProgDevice(ch);
    }
    Reply GetProgStatus(int ch) override {
        const Reply reply = TestLibrary::GetProgStatus(ch);
        if (!boardIn.at(ch) && TavoxLinkCycleRunning(reply.code)) {
            return {PwrDownErr, "device power down"};
        }
        return reply;
    }

    // With `programmerSupplied` the projects say the programmer supplies the target, so the
    // probe is the lock-bit read; `projectGone` channels answer it as without an open project.
    Reply GetProjParams(int ch, const QString& name) override {
        Reply reply = TestLibrary::GetProjParams(ch, name);
        if (programmerSupplied) {
            const std::size_t at = reply.text.find("Target itself");
            if (at != std::string::npos) {
                reply.text.replace(at, 13, "Tavo  3.30V  max 30mA");
            }
        }
        return reply;
    }
    ValueReply GetFuses(int ch, std::uint32_t selector) override {
        if (projectGone.contains(ch)) {
            return {255, {FileNotFound, "no file open"}};
        }
        ValueReply reply = TestLibrary::GetFuses(ch, selector);
        if (!boardIn.at(ch)) {
            reply.result = {PwrDownErr, "device power down"};
        }
        return reply;
    }
    Reply OpenAfile(int ch, const QString& name) override {
        ++opens.at(ch);
        return TestLibrary::OpenAfile(ch, name);
    }

    std::array<bool, kPanelCount> boardIn{};
    std::array<int, kPanelCount> starts{};
    std::array<int, kPanelCount> opens{};
    std::set<int> pulled;
    bool programmerSupplied = false;
    std::set<int> projectGone;
};

class Unattended : public StationTest {
  protected:
    // `count` programmers with a project each (and `extra` bench keys on the first); panel
    // `noProject` gets an empty card. The logic records into a SQLite file of the test.
    void StartLine(int count, int noProject = -1, const std::string& extra = {}) {
        const std::string alpha = Pack({.file = "Alpha.pack", .flash = 4000});
        std::string list;
        for (int i = 0; i < count; ++i) {
            const std::vector<std::string> files =
                i == noProject ? std::vector<std::string>{} : std::vector<std::string>{alpha};
            list += (i == 0 ? "" : ",") + Programmer(files, i == 0 ? extra : std::string());
        }
        Start("[" + list + "]");
        db_ = (dir_ / "line.db").string();
        writer_ = std::make_unique<RecordWriter>(
            [db = db_] { return store::OpenStore("sqlite:" + db); }, [](const QString&) {});
        main_ = std::make_unique<TProgMain>(view_, executor_, sockets_, *settings_, stationClock_,
                                            writer_.get());
        main_->Start();
        Search();
    }

    void TearDown() override {
        main_.reset();
        writer_.reset();
    }

    void SwitchOn() { Run(main_->SwitchUnattended(true)); }
    void SwitchOff() { Run(main_->SwitchUnattended(false)); }

    // Timer1's ticks for `span` of virtual time.
    void RunFor(std::chrono::milliseconds span) {
        for (auto t = 0ms; t < span; t += 100ms) {
            clock_->SleepFor(Millis{100});
            if (main_->Timer1Enabled()) {
                Run(main_->PollCycles());
            }
        }
    }

    // Runs until panel ch shows `state` (at most a minute of virtual time).
    void RunUntil(int ch, UnattendedState state) {
        for (int tick = 0; tick < 600 && Gang().State(ch) != state; ++tick) {
            RunFor(100ms);
        }
        ASSERT_EQ(Gang().State(ch), state);
    }

    const UnattendedGang& Gang() const { return main_->Unattended(); }

    std::vector<store::ProductionRecord> Records() {
        EXPECT_TRUE(writer_->WaitIdle(10s));
        return store::OpenStore("sqlite:" + db_)->Records({});
    }

    SocketLibrary sockets_;
    std::string db_;
    std::unique_ptr<RecordWriter> writer_;
};

TEST_F(Unattended, SwitchArmsEveryReadyPanelWithAProjectAndHoldsItsOperations) {
    StartLine(3, 1);
    SwitchOn();

    EXPECT_EQ(Gang().State(0), UnattendedState::Armed);
    EXPECT_EQ(Gang().State(1), UnattendedState::Off);
    EXPECT_EQ(Gang().State(2), UnattendedState::Armed);
    EXPECT_EQ(Shown(0).status, "armed");
    EXPECT_EQ(Shown(0).fname, "Alpha.pack");
    EXPECT_TRUE(main_->Timer1Enabled());
    EXPECT_FALSE(view_.Main(MainButton::ProgAllBtn));
    EXPECT_FALSE(view_.Main(MainButton::SearchBtn));
    EXPECT_TRUE(view_.unattendedSwitch);

    // The operator's own operations and the search keep off the armed panels.
    Run(main_->StartProgramming(0));
    EXPECT_EQ(view_.status, "Tavo 1 busy");
    EXPECT_EQ(sockets_.starts[0], 0);

    // Armed: LED lit steady.
    main_->BlinkLeds(false);
    EXPECT_TRUE(Shown(0).led);
}

// An armed station's LEDs are steady, so its blinking rests; each change of a socket's state
// wakes it, the one from passed back to armed too, where the panel stays idle.
TEST_F(Unattended, BlinkingRestsWhileEveryArmedLedIsSteady) {
    StartLine(2);
    SwitchOn();
    EXPECT_FALSE(main_->BlinkLeds(true)) << "armed: lit steady";
    struct Step {
        bool boardIn;
        UnattendedState state;
        bool blinks;
    };
    for (const Step step :
         {Step{true, UnattendedState::Programming, true},
          Step{true, UnattendedState::Passed, false}, Step{false, UnattendedState::Armed, false}}) {
        const int wakes = view_.lampWakes;
        sockets_.boardIn[0] = step.boardIn;
        RunUntil(0, step.state);
        EXPECT_GT(view_.lampWakes, wakes) << static_cast<int>(step.state);
        EXPECT_EQ(main_->BlinkLeds(true), step.blinks) << static_cast<int>(step.state);
    }
}

TEST_F(Unattended, SwitchIsRefusedWithoutAReadyPanelWithAProject) {
    StartLine(1, 0);
    view_.unattendedSwitch = true;  // the operator ticked it
    SwitchOn();
    EXPECT_FALSE(Gang().On());
    EXPECT_FALSE(view_.unattendedSwitch);
    EXPECT_FALSE(main_->Timer1Enabled());
}

TEST_F(Unattended, EachBoardIsProgrammedOnceAndTheChannelReArmsWhenItIsTakenOut) {
    StartLine(2);
    SwitchOn();
    RunFor(1s);
    EXPECT_EQ(sockets_.starts[0], 0) << "no board, no cycle";

    sockets_.boardIn[0] = true;
    RunUntil(0, UnattendedState::Passed);
    EXPECT_EQ(Shown(0).status, "passed: take the board out");
    EXPECT_EQ(Shown(0).gauge, Panel(0).GaugeMax);
    RunFor(10s);  // the board stays in: no second cycle
    EXPECT_EQ(sockets_.starts[0], 1);
    EXPECT_EQ(Gang().State(1), UnattendedState::Armed) << "the other socket stayed empty";

    sockets_.boardIn[0] = false;
    RunUntil(0, UnattendedState::Armed);
    EXPECT_EQ(Shown(0).status, "armed");
    EXPECT_EQ(Shown(0).gauge, 0);
    sockets_.boardIn[0] = true;
    RunUntil(0, UnattendedState::Passed);
    EXPECT_EQ(sockets_.starts[0], 2);
    EXPECT_EQ(Gang().PassedCount(0), 2);

    // The second board is still in, and its record is written already: a station that dies now
    // loses none. Only the time until it is taken out is missing.
    const auto whileIn = Records();
    ASSERT_EQ(whileIn.size(), 2U);
    EXPECT_TRUE(whileIn[1].presentToDoneMs.has_value());
    EXPECT_FALSE(whileIn[1].doneToGoneMs.has_value());
    SwitchOff();
    const auto records = Records();
    ASSERT_EQ(records.size(), 2U);
    for (const auto& r : records) {
        EXPECT_EQ(r.channel, 0);
        EXPECT_EQ(r.action, "program");
        EXPECT_EQ(r.project, "Alpha.pack");
        EXPECT_TRUE(r.passed);
        ASSERT_TRUE(r.presentToDoneMs.has_value());
        // From the first present read: the cycle and one probe interval at least.
        EXPECT_GE(*r.presentToDoneMs, r.durationMs + UnattendedGang::kProbeInterval.count());
    }
    // The first board was seen go, after at least two reads; the second was still in.
    ASSERT_TRUE(records[0].doneToGoneMs.has_value());
    EXPECT_GE(*records[0].doneToGoneMs, 0);
    EXPECT_FALSE(records[1].doneToGoneMs.has_value());
}

TEST_F(Unattended, ClosingTheStationWritesTheRecordsOfBoardsStillIn) {
    StartLine(1);
    SwitchOn();
    sockets_.boardIn[0] = true;
    RunUntil(0, UnattendedState::Passed);
    EXPECT_TRUE(main_->PrepareToClose());
    const auto records = Records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_TRUE(records[0].passed);
    EXPECT_FALSE(records[0].doneToGoneMs.has_value());
}

TEST_F(Unattended, ABoardThatBouncesInItsSocketStartsNoCycle) {
    StartLine(1);
    SwitchOn();
    // In for one probe, out for one, in again: never two agreeing reads in a row.
    for (int bounce = 0; bounce < 10; ++bounce) {
        sockets_.boardIn[0] = bounce % 2 == 0;
        RunFor(UnattendedGang::kProbeInterval);
    }
    EXPECT_EQ(sockets_.starts[0], 0);
    EXPECT_EQ(Gang().State(0), UnattendedState::Armed);
}

TEST_F(Unattended, ABoardPulledMidCycleFailsIsRecordedAndTheNextBoardIsProgrammed) {
    StartLine(1);
    SwitchOn();
    sockets_.boardIn[0] = true;
    RunUntil(0, UnattendedState::Programming);
    RunFor(300ms);
    sockets_.boardIn[0] = false;
    RunUntil(0, UnattendedState::Failed);
    EXPECT_EQ(Shown(0).status, "failed: take the board out");
    EXPECT_EQ(view_.status, "Tavo 1: device power down");
    // Failed: the LED blinks.
    main_->BlinkLeds(true);
    EXPECT_TRUE(Shown(0).led);
    main_->BlinkLeds(false);
    EXPECT_FALSE(Shown(0).led);

    RunUntil(0, UnattendedState::Armed);
    sockets_.boardIn[0] = true;
    RunUntil(0, UnattendedState::Passed);
    EXPECT_EQ(sockets_.starts[0], 2);
    EXPECT_EQ(Gang().FailedCount(0), 1);

    SwitchOff();
    const auto records = Records();
    ASSERT_EQ(records.size(), 2U);
    EXPECT_FALSE(records[0].passed);
    EXPECT_EQ(records[0].code, PwrDownErr);
    EXPECT_TRUE(records[1].passed);
}

TEST_F(Unattended, AFailedBoardLeftInItsSocketIsNotRetried) {
    StartLine(1, -1, R"("faults":{"wrong_signature":true})");
    SwitchOn();
    sockets_.boardIn[0] = true;
    RunUntil(0, UnattendedState::Failed);
    RunFor(5s);
    EXPECT_EQ(Gang().FailedCount(0), 1);
    EXPECT_EQ(Gang().State(0), UnattendedState::Failed);
    EXPECT_EQ(view_.status, "Tavo 1: wrong device ID");
    SwitchOff();
    ASSERT_EQ(Records().size(), 1U);
    EXPECT_EQ(Records()[0].code, SignatureErr);
}

TEST_F(Unattended, ALostProgrammerTakesOnlyItsPanelOut) {
    StartLine(2);
    SwitchOn();
    sockets_.pulled.insert(1);
    RunFor(1s);
    EXPECT_EQ(Gang().State(1), UnattendedState::Lost);
    EXPECT_EQ(Panel(1).State, TPanelState::psNone);
    EXPECT_EQ(Shown(1).status, "programmer not found");

    sockets_.boardIn[0] = true;
    RunUntil(0, UnattendedState::Passed);
    EXPECT_TRUE(Gang().On());
}

TEST_F(Unattended, AProgrammerUnpluggedWhileArmedIsOutForItsProgrammerNotItsFile) {
    StartLine(2, -1, R"("unplug_at_ms":10000)");
    SwitchOn();
    RunUntil(0, UnattendedState::Lost);
    EXPECT_EQ(Shown(0).status, "communication error");
    EXPECT_EQ(Gang().State(1), UnattendedState::Armed);
}

// A programmer-supplied socket is read by the lock bits of the open project. A project that is
// no longer open takes the panel out with that reason: the probe never opens whatever the card
// now holds under its name.
TEST_F(Unattended, AProjectNoLongerOpenTakesThePanelOutAndIsNotOpenedAgain) {
    sockets_.programmerSupplied = true;
    StartLine(2);
    SwitchOn();
    sockets_.boardIn[1] = true;
    RunUntil(1, UnattendedState::Passed);
    const int opened = sockets_.opens[0];
    sockets_.projectGone.insert(0);
    RunUntil(0, UnattendedState::Lost);
    EXPECT_EQ(Shown(0).status, "no file open");
    RunFor(2s);
    EXPECT_EQ(sockets_.opens[0], opened);
    EXPECT_EQ(sockets_.starts[0], 0);
    EXPECT_EQ(Gang().State(1), UnattendedState::Passed) << "the other panel goes on";
}

TEST_F(Unattended, SwitchingOffLetsTheRunningCycleEndAndArmsNoMore) {
    StartLine(2);
    SwitchOn();
    sockets_.boardIn[0] = true;
    RunUntil(0, UnattendedState::Programming);
    SwitchOff();
    EXPECT_EQ(Gang().State(1), UnattendedState::Off) << "an idle panel is given back at once";
    EXPECT_EQ(Shown(1).status, "ready");
    EXPECT_TRUE(main_->Timer1Enabled()) << "the running cycle is still followed";
    EXPECT_FALSE(view_.Main(MainButton::ProgAllBtn));

    RunUntil(0, UnattendedState::Off);
    EXPECT_EQ(Shown(0).status, "passed: take the board out") << "the cycle's result, not ready";
    EXPECT_EQ(Records().size(), 1U);
    EXPECT_TRUE(Records()[0].passed);
    EXPECT_FALSE(main_->Timer1Enabled());
    EXPECT_TRUE(view_.Main(MainButton::ProgAllBtn));
    EXPECT_FALSE(view_.unattendedSwitch);

    sockets_.boardIn[1] = true;
    RunFor(2s);
    EXPECT_EQ(sockets_.starts[1], 0);
    // The panel is the operator's again.
    Run(main_->StartProgramming(1));
    EXPECT_EQ(sockets_.starts[1], 1);
}

// Off and on again with the boards still in: the failed board is not retried, the passed one is
// not programmed again, and both panels keep saying what to do with their board meanwhile.
TEST_F(Unattended, OffAndOnAgainWithBoardsInProgramsNoBoardTwice) {
    StartLine(2, -1, R"("faults":{"wrong_signature":true})");
    SwitchOn();
    sockets_.boardIn = {true, true};
    RunUntil(0, UnattendedState::Failed);
    RunUntil(1, UnattendedState::Passed);

    SwitchOff();
    EXPECT_FALSE(Gang().Active());
    EXPECT_EQ(Shown(0).status, "failed: take the board out");
    EXPECT_EQ(Shown(1).status, "passed: take the board out");
    RunFor(2s);
    SwitchOn();
    RunFor(10s);
    EXPECT_EQ(sockets_.starts[0], 1) << "a failed board is not retried";
    EXPECT_EQ(sockets_.starts[1], 1) << "a passed board is not programmed again";
    EXPECT_EQ(Gang().State(0), UnattendedState::Failed);
    EXPECT_EQ(Gang().State(1), UnattendedState::Passed);
    EXPECT_EQ(Shown(1).status, "passed: take the board out");

    // Taken out and a new one put in: that one is programmed.
    sockets_.boardIn[1] = false;
    RunUntil(1, UnattendedState::Armed);
    sockets_.boardIn[1] = true;
    RunUntil(1, UnattendedState::Passed);
    EXPECT_EQ(sockets_.starts[1], 2);
    SwitchOff();
    RunUntil(1, UnattendedState::Off);
    EXPECT_EQ(Records().size(), 3U);
}

// The latest state the station published of each channel's socket, as its publisher wrote it.
class PublishedSockets : public std::enable_shared_from_this<PublishedSockets> {
  public:
    // Keeps the record alive for as long as the publisher may write.
    line::SocketPublisher::Writer Writer() {
        return [self = shared_from_this()](const std::vector<store::SocketState>& states) {
            std::lock_guard lock(self->mutex_);
            for (const store::SocketState& s : states) {
                self->latest_[s.channel] = s;
            }
            self->changed_.notify_all();
        };
    }
    // Channel ch's socket once it shows `state`, within a few seconds of real time; what it
    // showed last otherwise.
    store::SocketState Shown(int ch, const std::string& state) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 5s,
                          [&] { return latest_.contains(ch) && latest_.at(ch).state == state; });
        if (latest_.contains(ch)) {
            return latest_.at(ch);
        }
        store::SocketState none;
        none.state = "none";
        return none;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, store::SocketState> latest_;
};

TEST_F(Unattended, TheDashboardSeesEachSocketArmedProgrammingPassedAndLost) {
    const auto published = std::make_shared<PublishedSockets>();
    StartLine(2);
    main_->PublishSockets(published->Writer(), "gang B");
    SwitchOn();
    RunFor(1s);
    EXPECT_EQ(published->Shown(0, "armed").state, "armed");
    EXPECT_EQ(published->Shown(1, "armed").state, "armed");

    sockets_.boardIn[0] = true;
    RunUntil(0, UnattendedState::Programming);
    const store::SocketState programming = published->Shown(0, "programming");
    EXPECT_EQ(programming.state, "programming");
    EXPECT_EQ(programming.project, "Alpha.pack");
    EXPECT_EQ(programming.station, "gang B");
    RunUntil(0, UnattendedState::Passed);
    const store::SocketState passed = published->Shown(0, "passed");
    EXPECT_EQ(passed.state, "passed");
    EXPECT_EQ(passed.passed, 1);
    EXPECT_EQ(passed.programmer, Panel(0).ProgSerNum.toStdString());

    sockets_.boardIn[0] = false;
    RunUntil(0, UnattendedState::Armed);
    const store::SocketState again = published->Shown(0, "armed");
    EXPECT_EQ(again.state, "armed") << "the board was taken out";
    EXPECT_EQ(again.passed, 1);

    sockets_.pulled.insert(1);
    RunUntil(1, UnattendedState::Lost);
    EXPECT_EQ(published->Shown(1, "lost").state, "lost");

    SwitchOff();
    EXPECT_EQ(published->Shown(0, "idle").state, "idle") << "an armed socket the gang gave back";
    EXPECT_EQ(published->Shown(1, "lost").state, "lost");
}

}  // namespace
}  // namespace tavox::station::test
