// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What becomes of a serial number from how far it got: the answers that prove it never left
// the PC, the ends that come from the chip, the fate each gives with and without burn-on-fail,
// and one settlement call for a gang whose store may fail.
#include "cycle/serial_settlement.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "store_error.h"
#include "tavoxlink.h"

namespace tavox::line {
namespace {

// Both sides of the table check go through these texts, so a failure prints a word and not an enum
// number. A value that is neither never nor chip reads as "unknown", so a reach added later would
// compare equal to unknown here.
const char* Name(SerialReach r) {
    return r == SerialReach::never ? "never" : r == SerialReach::chip ? "chip" : "unknown";
}

// One table drives three functions, because the same code means different things at different
// points. PwrDownErr as the start answer proves the number never left, but as the end of a cycle
// it comes from the chip. FileErr is never for the block and unknown for the start.
TEST(SerialReach, EachAnswerTellsHowFarTheNumberGot) {
    // The point selects the function a row asks. The last two both ask ReachAfterCycle and differ
    // only in its second argument, which says whether our own time-out had already struck.
    enum class Point { block, start, cycle, cycleTimedOut };
    struct Case {
        const char* what;
        Point point;
        std::int32_t code;
        SerialReach reach;
    };
    using R = SerialReach;
    const Case cases[] = {
        {"block refused: no open file", Point::block, FileErr, R::never},
        {"block refused: no programmer", Point::block, noProg, R::never},
        {"block refused: channel busy", Point::block, progBusy, R::never},
        {"block refused: bad arguments", Point::block, ParmErr, R::never},
        {"block without an answer: it may have arrived", Point::block, progTimeOutErr, R::unknown},
        {"block failed in transfer", Point::block, dwnLoadErrE, R::unknown},
        {"start refused: power down", Point::start, PwrDownErr, R::never},
        {"start refused: wrong signature", Point::start, SignatureErr, R::never},
        {"start refused: protected", Point::start, ProtectedErr, R::never},
        {"start refused: not empty", Point::start, NotEmptyErr, R::never},
        {"start refused: no programmer", Point::start, noProg, R::never},
        {"start refused: channel busy", Point::start, progBusy, R::never},
        // A missing start answer reads as FileErr: the programmer may run the cycle.
        {"start answer missing or late", Point::start, FileErr, R::unknown},
        {"start answered with a communication error", Point::start, progTimeOutErr, R::unknown},
        {"cycle done", Point::cycle, progDone, R::chip},
        {"cycle ended: verify error", Point::cycle, VerifyErr, R::chip},
        {"cycle ended: supply lost", Point::cycle, PwrDownErr, R::chip},
        {"cycle ended: supply too low", Point::cycle, PwrSupplyErr, R::chip},
        {"cycle ended: signature", Point::cycle, SignatureErr, R::chip},
        {"cycle ended: protected", Point::cycle, ProtectedErr, R::chip},
        {"cycle ended: not empty", Point::cycle, NotEmptyErr, R::chip},
        {"cycle ended: device limit", Point::cycle, limitExc, R::chip},
        {"programmer gone in the cycle", Point::cycle, progTimeOutErr, R::unknown},
        {"no channel list any more", Point::cycle, progBusy, R::unknown},
        {"a status no cycle gives", Point::cycle, FileErr, R::unknown},
        {"our own time-out", Point::cycleTimedOut, progTimeOutErr, R::unknown},
        {"done, but after the time-out", Point::cycleTimedOut, progDone, R::unknown},
    };
    // EXPECT, not ASSERT, lets the remaining rows run after a wrong one, and the streamed text
    // tells which row it was.
    for (const Case& c : cases) {
        // Each case of the switch overwrites this value. A Point added without its own case would
        // keep chip, and its rows would pass wherever chip is expected.
        SerialReach got = SerialReach::chip;
        switch (c.point) {
            case Point::block:
                got = ReachAfterBlock(c.code);
                break;
            case Point::start:
                got = ReachAfterStart(c.code);
                break;
            case Point::cycle:
                got = ReachAfterCycle(c.code, false);
                break;
            case Point::cycleTimedOut:
                // With true the code no longer decides: progDone gives chip one case up, but
                // unknown here.
                got = ReachAfterCycle(c.code, true);
                break;
        }
        EXPECT_STREQ(Name(got), Name(c.reach)) << c.what;
    }
    // ReachAfterOpen takes no answer code, so it has no row in the table.
    EXPECT_EQ(ReachAfterOpen(), SerialReach::never);
}

// The second argument is burn-on-fail. It changes one outcome only: a number that never left the
// PC becomes used where it would have been returned. A number that reached the chip is used either
// way.
TEST(SerialReach, OnlyANumberThatNeverLeftThePcGoesBack) {
    using F = store::NumberFate;
    EXPECT_EQ(FateOf(SerialReach::never, false), F::returned);
    EXPECT_EQ(FateOf(SerialReach::never, true), F::used);
    EXPECT_EQ(FateOf(SerialReach::chip, false), F::used);
    EXPECT_EQ(FateOf(SerialReach::chip, true), F::used);
    // No fate is an answer of its own, not an error. SettleNumbers leaves such a number out of its
    // call, so it stays issued in the store.
    EXPECT_EQ(FateOf(SerialReach::unknown, false), std::nullopt);
    EXPECT_EQ(FateOf(SerialReach::unknown, true), std::nullopt);
}

// A store that only settles, and can be made to fail.
class SettlingStore final : public store::RecordStore {
  public:
    // One entry for each Settle call that succeeded, so the size counts the calls and the entries
    // keep what each one carried.
    std::vector<std::vector<store::Settlement>> calls;
    // Makes Settle throw before it records anything, so a failed call leaves no entry in calls.
    bool fail = false;

    // The series name is checked on every call, the failing ones included. The vector is copied
    // because calls is read after SettleNumbers has returned.
    void Settle(std::string_view series, const std::vector<store::Settlement>& s) override {
        EXPECT_EQ(series, "board");
        if (fail)
            throw store::StoreError("the store went away");
        calls.push_back(s);
    }
    const std::string& Location() const override { return location_; }
    // The overrides that settling has no use for throw, so code that strays to another part of the
    // store gets an error and not an invented answer.
    store::Series OpenSeries(const store::SeriesDefinition&) override { throw Unused(); }
    std::optional<store::Series> FindSeries(std::string_view) override { throw Unused(); }
    std::vector<store::Series> ListSeries() override { throw Unused(); }
    std::vector<std::uint64_t> Issue(std::string_view,
                                     const std::vector<store::Recipient>&) override {
        throw Unused();
    }
    void Import(const store::SeriesDefinition&, std::uint64_t,
                const std::vector<std::uint64_t>&) override {
        throw Unused();
    }
    void Add(const store::ProductionRecord&) override { throw Unused(); }
    void AddDoneToGone(const store::ProductionRecord&, std::int64_t) override { throw Unused(); }
    std::vector<store::ProductionRecord> Records(const store::ReportFilter&) override {
        throw Unused();
    }
    store::Report MakeReport(const store::ReportFilter&) override { throw Unused(); }

  private:
    // Handing back the exception by value lets each override be a single throw, which also spares
    // those with a result type from making one up.
    static std::logic_error Unused() { return std::logic_error("not for settling"); }
    // Location returns a reference, so the text must live as long as the store.
    std::string location_ = "settling only";
};

// With burn-on-fail off, the gang 10 chip, 11 unknown, 12 never, 13 chip must become used 10,
// returned 12, used 13 in that order, with 11 left out. With it on, only the fate of 12 changes.
TEST(SettleNumbers, AGangSettlesInOneCallAndLeavesTheUnknownIssued) {
    SettlingStore numbers;
    const std::vector<NumberReach> gang = {{10, SerialReach::chip},
                                           {11, SerialReach::unknown},
                                           {12, SerialReach::never},
                                           {13, SerialReach::chip}};
    EXPECT_EQ(SettleNumbers(numbers, "board", gang, false), "");
    // ASSERT stops the test here, since the next line indexes calls and would read past an empty
    // vector.
    ASSERT_EQ(numbers.calls.size(), 1u);
    const std::vector<store::Settlement>& s = numbers.calls[0];
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].number, 10u);
    EXPECT_EQ(s[0].fate, store::NumberFate::used);
    EXPECT_EQ(s[1].number, 12u);
    EXPECT_EQ(s[1].fate, store::NumberFate::returned);
    EXPECT_EQ(s[2].number, 13u);

    // Without this the size below would count both runs. It also ends the life of the vector that
    // s refers to, so s must not be read from here on.
    numbers.calls.clear();
    EXPECT_EQ(SettleNumbers(numbers, "board", gang, true), "");
    ASSERT_EQ(numbers.calls.size(), 1u);
    // Index 1 is number 12, because 11 has no entry. It is the one number whose fate burn-on-fail
    // changes.
    EXPECT_EQ(numbers.calls[0][1].fate, store::NumberFate::used);

    // Nothing to settle: the store is not asked at all.
    numbers.calls.clear();
    EXPECT_EQ(SettleNumbers(numbers, "board", {{20, SerialReach::unknown}}, false), "");
    EXPECT_TRUE(numbers.calls.empty());
}

// SettleNumbers turns the StoreError into its return text and does not let it out. The text lists
// the numbers that had a fate to store, 5 as used and 7 as returned. Number 6 is unknown and was
// never part of the call, so it is not named.
TEST(SettleNumbers, AStoreThatFailsNamesTheNumbersLeftIssued) {
    SettlingStore numbers;
    numbers.fail = true;
    EXPECT_EQ(
        SettleNumbers(numbers, "board",
                      {{5, SerialReach::chip}, {6, SerialReach::unknown}, {7, SerialReach::never}},
                      false),
        "the store went away; the serial numbers 5, 7 stay issued");
}

}  // namespace
}  // namespace tavox::line
