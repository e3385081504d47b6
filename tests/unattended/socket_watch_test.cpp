// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The line layer's own probing of an armed socket: the probe's rule through its calls, the watch
// that reads every 250 ms on the virtual clock and hands back only a change, and the channel
// that runs itself (stepped, and on its own thread).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "channel_runner.h"
#include "socket_watch.h"
#include "tavoxlink.h"

namespace tavox::unattended {
namespace {

using Kind = Happening::Kind;

// A programmer's answers to the probe, with every call it was asked. The socket holds a board
// from `in` until `out` on the test's clock; a self-supplied board reads 3.30 V.
class SocketCalls final : public ProbeCalls {
  public:
    explicit SocketCalls(const Millis& now) : now_(now) {}

    // The call is logged before an answer is chosen, so `asked` also holds calls that are answered
    // from `volts`. That override wins over the in/out window; without it the clock decides
    // between 330 and 0.
    tavoxlink::ValueResult GetTargVolt(std::int32_t) override {
        asked.push_back("GetTargVolt");
        if (volts)
            return *volts;
        return {BoardIn() ? 330 : 0, {resOk, "3.30"}};
    }
    // The selector is logged as a character, so a lock-bit read shows up as "GetFuses L". The
    // value is 255 on each path: a board and an empty socket differ in the result code alone,
    // resOk against progTimeOutErr.
    tavoxlink::ValueResult GetFuses(std::int32_t, std::uint32_t selector) override {
        asked.push_back(std::string("GetFuses ") + static_cast<char>(selector));
        if (fuses)
            return {255, *fuses};
        return BoardIn() ? tavoxlink::ValueResult{0xFF, {resOk, "FF"}}
                         : tavoxlink::ValueResult{255, {progTimeOutErr, "communication error"}};
    }
    // The time of the call is kept beside its name, so a test can check how far apart these
    // questions are and not just how many there were. The answer is `fileState`, whether a board
    // is in or not.
    tavoxlink::Result GetFileState(std::int32_t) override {
        asked.push_back("GetFileState");
        fileStateAt.push_back(static_cast<int>(now_.count()));
        return fileState;
    }
    tavoxlink::Result GetProgStatus(std::int32_t) override {
        asked.push_back("GetProgStatus");
        return status;
    }

    // The window is half open: with in = 0 and out = 1000, a read at 750 ms finds the board and a
    // read at 1000 ms does not.
    bool BoardIn() const { return now_ >= in && now_ < out; }

    // Both ends start at the largest time, so a new object has an empty socket, and setting `in`
    // alone puts a board in for good.
    Millis in{Millis::max()};
    Millis out{Millis::max()};
    std::optional<tavoxlink::ValueResult> volts;  // instead of the board's
    std::optional<tavoxlink::Result> fuses;       // instead of the board's
    tavoxlink::Result fileState{resOk, "file open"};
    tavoxlink::Result status{progDone, "operation successful"};
    std::vector<std::string> asked;
    std::vector<int> fileStateAt;

  private:
    // Held by reference, so the socket follows the clock as the test moves it. The clock must
    // outlive this object.
    const Millis& now_;
};

TEST(ProbeSocket, ReadsTheSocketWithTheCallsItsSupplyAsksFor) {
    struct Case {
        const char* what;
        TargetSupply supply;
        std::optional<tavoxlink::ValueResult> volts;
        std::optional<tavoxlink::Result> fuses;
        tavoxlink::Result fileState;
        tavoxlink::Result status;
        // With true, a 0 V read is followed by GetFileState before the socket counts as empty;
        // with false, the one voltage call decides.
        bool check;
        Presence presence;
        bool lost;
        // Compared for lost channels alone; the other cases leave it empty.
        const char* text;
        // The whole call list in order, so an extra call fails a case just as a left-out one does.
        std::vector<std::string> asked;
    };
    const tavoxlink::Result open{resOk, "file open"};
    const tavoxlink::Result idle{progDone, "operation successful"};
    const tavoxlink::Result gone{progTimeOutErr, "communication error"};
    const std::vector<std::string> volt{"GetTargVolt"};
    const std::vector<std::string> voltAndFile{"GetTargVolt", "GetFileState"};
    const std::vector<std::string> lock{"GetFuses L"};
    for (const Case& c : {
             // A voltage of 330 reads as present, 100 as unknown and 0 as absent. Once a loss is
             // seen, GetProgStatus comes last to name it: the status `gone` puts "communication
             // error" in place of "File Error", while the status `idle` leaves the first text,
             // such as "no file open", standing.
             Case{"a board's supply",
                  TargetSupply::Itself,
                  {{330, {resOk, ""}}},
                  {},
                  open,
                  idle,
                  true,
                  Presence::Present,
                  false,
                  "",
                  volt},
             Case{"a supply still ramping",
                  TargetSupply::Itself,
                  {{100, {resOk, ""}}},
                  {},
                  open,
                  idle,
                  true,
                  Presence::Unknown,
                  false,
                  "",
                  volt},
             Case{"0 V, the project still open",
                  TargetSupply::Itself,
                  {{0, {resOk, ""}}},
                  {},
                  open,
                  idle,
                  true,
                  Presence::Absent,
                  false,
                  "",
                  voltAndFile},
             Case{"0 V without the check",
                  TargetSupply::Itself,
                  {{0, {resOk, ""}}},
                  {},
                  open,
                  idle,
                  false,
                  Presence::Absent,
                  false,
                  "",
                  volt},
             Case{"0 V and the project gone",
                  TargetSupply::Itself,
                  {{0, {resOk, ""}}},
                  {},
                  {FileNotFound, "no file open"},
                  idle,
                  true,
                  Presence::Unknown,
                  true,
                  "no file open",
                  {"GetTargVolt", "GetFileState", "GetProgStatus"}},
             Case{"0 V and the programmer gone",
                  TargetSupply::Itself,
                  {{0, {resOk, ""}}},
                  {},
                  {FileErr, "File Error"},
                  gone,
                  true,
                  Presence::Unknown,
                  true,
                  "communication error",
                  {"GetTargVolt", "GetFileState", "GetProgStatus"}},
             Case{"a programmer that answers nothing",
                  TargetSupply::Itself,
                  {{0, {noProg, "Tavo not found"}}},
                  {},
                  open,
                  idle,
                  true,
                  Presence::Unknown,
                  true,
                  "Tavo not found",
                  {"GetTargVolt", "GetProgStatus"}},
             Case{"the lock bits of a board",
                  TargetSupply::Programmer,
                  {},
                  {{resOk, "FF"}},
                  open,
                  idle,
                  true,
                  Presence::Present,
                  false,
                  "",
                  lock},
             Case{"a board of another part",
                  TargetSupply::Programmer,
                  {},
                  {{SignatureErr, "wrong device ID"}},
                  open,
                  idle,
                  true,
                  Presence::Present,
                  false,
                  "",
                  lock},
             Case{"nothing to power",
                  TargetSupply::Programmer,
                  {},
                  {{PwrDownErr, ""}},
                  open,
                  idle,
                  true,
                  Presence::Absent,
                  false,
                  "",
                  lock},
             // The project the channel was armed with is no longer open: out with that
             // reason. Nothing opens it again (the probe's calls have no open at all).
             Case{"no project open",
                  TargetSupply::Programmer,
                  {},
                  {{FileNotFound, "no file open"}},
                  open,
                  idle,
                  true,
                  Presence::Unknown,
                  true,
                  "no file open",
                  {"GetFuses L", "GetProgStatus"}},
             Case{"a card gone",
                  TargetSupply::Programmer,
                  {},
                  {{MMCmissing, "no card"}},
                  open,
                  idle,
                  true,
                  Presence::Unknown,
                  true,
                  "no card",
                  {"GetFuses L", "GetProgStatus"}},
         }) {
        SCOPED_TRACE(c.what);
        // Time stands still here and the board's window plays no part: every case sets the
        // override, volts or fuses, for the reading call that its supply uses.
        const Millis now{0};
        SocketCalls calls(now);
        calls.volts = c.volts;
        calls.fuses = c.fuses;
        calls.fileState = c.fileState;
        calls.status = c.status;
        const ProbeRead read = ProbeSocket(calls, 0, c.supply, c.check);
        EXPECT_EQ(read.presence, c.presence);
        EXPECT_EQ(read.programmerLost, c.lost);
        if (c.lost) {
            EXPECT_EQ(read.text, c.text);
        }
        EXPECT_EQ(calls.asked, c.asked);
    }
}

// A pause on the test's clock: waiting moves it on. After `stopAfter` waits it ends the watch.
class ClockPause final : public WatchPause {
  public:
    explicit ClockPause(Millis& now) : now_(now) {}
    // A refused wait returns false without moving the clock or being counted, so the time and the
    // number of waits still match what the watch really waited.
    bool Wait(Millis span) override {
        if (stopAfter >= 0 && waits >= stopAfter)
            return false;
        ++waits;
        waited.push_back(static_cast<int>(span.count()));
        now_ += span;
        return true;
    }
    // Compared with the waits of the object's whole life, so a test that wants n more waits sets
    // it to waits + n. A negative value means no limit.
    int stopAfter = -1;
    int waits = 0;
    std::vector<int> waited;

  private:
    Millis& now_;
};

class Watch : public ::testing::Test {
  protected:
    std::vector<Kind> Kinds(const std::vector<Happening>& hs) {
        std::vector<Kind> out;
        for (const Happening& h : hs)
            out.push_back(h.kind);
        return out;
    }
    // Counts over the whole log, so within a test the totals add up from one Watch call to the
    // next.
    int Reads(const std::string& call = "GetTargVolt") const {
        return static_cast<int>(std::count(calls_.asked.begin(), calls_.asked.end(), call));
    }
    // The watch works on calls_ and reads now_ through `this`, so it must not outlive the fixture.
    SocketWatch MakeWatch(TargetSupply supply = TargetSupply::Itself) {
        return SocketWatch(calls_, 0, supply, [this] { return now_; });
    }

    // calls_ and pause_ both refer to this one clock: a wait in pause_ moves the time by which
    // calls_ decides whether the board is in.
    Millis now_{0};
    SocketCalls calls_{now_};
    ClockPause pause_{now_};
    // Handed to each Watch call from outside, so its state lasts between calls, and a test can end
    // a cycle itself through OnCycleEnd.
    UnattendedChannel machine_;
};

// The reads fall at 0, 250 and so on up to 1500 ms, seven reads with six waits between them. The
// board comes at 1100, is first seen at 1250 and settles at 1500, where the watch returns long
// before its span of 60000 ms is used up.
TEST_F(Watch, ReadsEvery250MsAndHandsBackOnlyTheBoardThatCame) {
    calls_.in = Millis{1100};
    SocketWatch watch = MakeWatch();
    const std::vector<Happening> changed = watch.Watch(machine_, &pause_, Millis{60000});
    EXPECT_EQ(Kinds(changed), (std::vector<Kind>{Kind::BoardIn, Kind::StartCycle}));
    EXPECT_EQ(changed.at(0).at, Millis{1250}) << "from the first read that saw it";
    EXPECT_EQ(now_, Millis{1500}) << "the second read settled it";
    EXPECT_EQ(Reads(), 7);
    EXPECT_EQ(pause_.waited, std::vector<int>(6, 250));
    EXPECT_EQ(machine_.State(), ChannelState::Programming);
}

TEST_F(Watch, ADoneBoardIsWatchedUntilItIsOut) {
    calls_.in = Millis{0};
    calls_.out = Millis{3000};
    SocketWatch watch = MakeWatch(TargetSupply::Programmer);
    ASSERT_EQ(watch.Watch(machine_, &pause_, Millis{60000}).size(), 2u);
    // StartCycle is only handed back by the watch, so the test plays the cycle and reports its
    // end. The 400 ms are given by hand; now_ still stands at 250.
    machine_.OnCycleEnd({CycleEnd::Kind::Passed, progDone, "operation successful"}, Millis{400});
    const std::vector<Happening> out = watch.Watch(machine_, &pause_, Millis{60000});
    ASSERT_EQ(Kinds(out), std::vector<Kind>{Kind::BoardOut});
    EXPECT_EQ(out[0].doneToGone, Millis{3000 - 400});
    // The first watch reads at 0 and 250 ms. The second reads at once, again at 250, and goes on
    // to 3250, which makes 13 more. The board is first missed at 3000, so the time from done to
    // gone is 2600 ms, although the change settles one read later.
    EXPECT_EQ(Reads("GetFuses L"), 15);
    EXPECT_EQ(machine_.State(), ChannelState::Armed);
}

// One watch is used four times and the counts build on each other. In the first call a further
// wait would reach the end of the span at 1000 ms, so it ends at 750 without that wait.
TEST_F(Watch, EndsWithoutAChangeWhenItsSpanHasPassedOrItsPauseSaysSo) {
    SocketWatch watch = MakeWatch();
    EXPECT_TRUE(watch.Watch(machine_, &pause_, Millis{1000}).empty());
    EXPECT_EQ(Reads(), 4) << "at 0, 250, 500 and 750 ms";
    EXPECT_EQ(now_, Millis{750});

    // Two waits are allowed and the third is refused: reads at 750, 1000 and 1250 ms bring the
    // total from 4 to 7.
    pause_.stopAfter = pause_.waits + 2;
    EXPECT_TRUE(watch.Watch(machine_, &pause_, Millis{60000}).empty());
    EXPECT_EQ(Reads(), 7);

    EXPECT_TRUE(watch.Watch(machine_, nullptr, Millis{60000}).empty());
    EXPECT_EQ(Reads(), 8) << "without a pause: one read";

    // Stopped before the watch begins, which shows that a stop is remembered and not lost when
    // nobody is waiting yet.
    StoppablePause stopped;
    stopped.Stop();
    EXPECT_TRUE(watch.Watch(machine_, &stopped, Millis{60000}).empty());
    EXPECT_EQ(Reads(), 9) << "a stopped pause ends the watch after its read, at once";
}

// The five seconds are kept in the SocketWatch, not in one Watch call: the question at 1000 ms
// falls in the second call and those at 6000 and 11000 in the third. A new SocketWatch per call
// would lose that spacing.
TEST_F(Watch, AsksTheProgrammerOfAnEmptySocketOnItsFirstEmptyReadAndThenEveryFiveSeconds) {
    calls_.in = Millis{0};
    calls_.out = Millis{1000};
    SocketWatch watch = MakeWatch();
    watch.Watch(machine_, &pause_, Millis{60000});  // the board comes
    // Without this the machine would stay in its cycle and take no reads, so the board could not
    // be seen going out.
    machine_.OnCycleEnd({CycleEnd::Kind::Passed, progDone, ""}, now_);
    watch.Watch(machine_, &pause_, Millis{60000});  // and goes
    // The second watch returned at 1250 ms when the empty socket settled. Forty waits of 250 ms
    // carry the clock to 11250, just past the question at 11000.
    pause_.stopAfter = pause_.waits + 40;
    EXPECT_TRUE(watch.Watch(machine_, &pause_, Millis{60000}).empty());
    EXPECT_EQ(calls_.fileStateAt, (std::vector<int>{1000, 6000, 11000}));

    // Pulled from its empty socket: out at the next check, named by the status poll.
    calls_.fileState = {FileErr, "File Error"};
    calls_.status = {progTimeOutErr, "communication error"};
    // The limit of the last call is used up; left in place, it would end the next watch after its
    // first read.
    pause_.stopAfter = -1;
    const std::vector<Happening> lost = watch.Watch(machine_, &pause_, Millis{60000});
    ASSERT_EQ(Kinds(lost), std::vector<Kind>{Kind::ChannelLost});
    EXPECT_EQ(lost[0].text, "communication error");
    // The next question is due five seconds after the one at 11000. A single failed answer is
    // enough here: a loss is not debounced as presence is.
    EXPECT_EQ(lost[0].at, Millis{16000});
    EXPECT_FALSE(machine_.WantsPresence());
    EXPECT_TRUE(watch.Watch(machine_, &pause_, Millis{60000}).empty());
}

// The channel that runs itself, with a cycle of the test's making.
class Runner : public ::testing::Test {
  protected:
    // The callbacks capture `this` and can run on the runner's own thread, so what they share with
    // the test's thread is a mutex-guarded or atomic member, or is set before the runner starts.
    Runner()
        : runner_(
              SocketWatch(calls_, 0, TargetSupply::Itself, [this] { return Now(); }),
              [this] { return Cycle(); },
              [this](const Happening& h, const UnattendedChannel& channel) {
                  const std::scoped_lock lock(mutex_);
                  // The state is copied while the callback runs, because the channel may have
                  // moved on by the time the test looks at told_.
                  told_.push_back({h.kind, channel.State()});
                  changed_.notify_all();
              },
              [this] { return Now(); }) {}

    Millis Now() {
        const std::scoped_lock lock(clockMutex_);
        return now_;
    }
    void Advance(Millis span) {
        const std::scoped_lock lock(clockMutex_);
        now_ += span;
    }
    // Takes no time on the test's clock and answers with end_, so a test picks how the cycle ends
    // by setting end_ before the step that starts it.
    CycleEnd Cycle() {
        ++cycles_;
        return end_;
    }
    // Waits (at most 10 s) until `kind` has been told.
    bool WaitFor(Kind kind) {
        // told_ is not cleared, so a kind told before this call counts at once. The limit is in
        // real time and keeps a stuck thread from hanging the test.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::any_of(told_.begin(), told_.end(),
                               [kind](const auto& t) { return t.first == kind; });
        });
    }

    std::mutex clockMutex_;
    Millis now_{0};
    SocketCalls calls_{now_};
    CycleEnd end_{CycleEnd::Kind::Passed, progDone, "operation successful"};
    std::atomic<int> cycles_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<Kind, ChannelState>> told_;
    // Declared last, so it is built after the members its callbacks use and destroyed before them.
    // Keep it below them.
    ChannelRunner runner_;
};

TEST_F(Runner, AStepRunsTheCycleItsReadBringsAndTellsEachHappeningWithTheStateAfterIt) {
    calls_.in = Millis{0};
    runner_.Step();
    EXPECT_TRUE(told_.empty());
    Advance(Millis{250});
    // The second agreeing read settles the board, and the cycle runs inside this same Step.
    // BoardIn is already told with Programming because both happenings of one read are told after
    // the machine has taken it.
    runner_.Step();
    EXPECT_EQ(told_, (std::vector<std::pair<Kind, ChannelState>>{
                         {Kind::BoardIn, ChannelState::Programming},
                         {Kind::StartCycle, ChannelState::Programming},
                         {Kind::BoardDone, ChannelState::Passed}}));
    EXPECT_EQ(cycles_, 1);
    EXPECT_EQ(runner_.Summary().passed, 1);
    EXPECT_EQ(runner_.Summary().state, ChannelState::Passed);
}

TEST_F(Runner, ACycleThatEndsWithTheChannelGoneFailsItsBoardAndTakesTheChannelOut) {
    calls_.in = Millis{0};
    end_ = {CycleEnd::Kind::ChannelLost, MMCnoMedia, "no media"};
    runner_.Step();
    // The clock has not moved between the two steps: settling counts agreeing reads, not the time
    // between them.
    runner_.Step();
    EXPECT_EQ(told_, (std::vector<std::pair<Kind, ChannelState>>{
                         {Kind::BoardIn, ChannelState::Programming},
                         {Kind::StartCycle, ChannelState::Programming},
                         {Kind::BoardDone, ChannelState::Lost},
                         {Kind::ChannelLost, ChannelState::Lost}}));
    // Taken after the loss, so that the next Step can be shown to add no call to the log.
    const std::size_t reads = calls_.asked.size();
    runner_.Step();
    EXPECT_EQ(calls_.asked.size(), reads) << "a channel that is out reads nothing";
    EXPECT_EQ(runner_.Summary().reason, "no media");
    // Start still succeeds on a channel that is out. The thread finds nothing to watch and ends
    // without Stop, so Join returns.
    ASSERT_TRUE(runner_.Start());
    runner_.Join();
    EXPECT_FALSE(runner_.Running()) << "an out channel's thread ends at once";
}

// The test's clock stays at 0 throughout; the thread settles the board by its reads alone.
TEST_F(Runner, OnItsThreadItProgramsTheBoardThatComesAndStopsPromptly) {
    calls_.in = Millis{0};
    ASSERT_TRUE(runner_.Start());
    EXPECT_FALSE(runner_.Start()) << "it runs already";
    ASSERT_TRUE(WaitFor(Kind::BoardDone));
    // Stop only asks the thread to end; Join waits until it has, and the checks below rely on
    // that.
    runner_.Stop();  // its watch of the socket ends at once
    runner_.Join();
    EXPECT_FALSE(runner_.Running());
    // The board stays in the socket after its cycle, and the thread goes on watching until Stop,
    // yet no second cycle starts.
    EXPECT_EQ(cycles_, 1);
    EXPECT_EQ(runner_.Summary().state, ChannelState::Passed);
}

}  // namespace
}  // namespace tavox::unattended
