// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "store_contract.h"
#include "record_time.h"
#include "schema.h"
#include "store_error.h"
#include "time_zone.h"

namespace tavox::store::test {
namespace {

using Numbers = std::vector<std::uint64_t>;
using testing::HasSubstr;

// Holds a record store to its contract through the public interface alone, so the same tests run
// on either back end. One group follows serial numbers: a series is opened or imported, numbers
// are issued to devices, and each is later settled as used or returned. The other group adds
// production records and reads them back singly or as a report. Small builders supply the input,
// and a second connection to the same location shows what was really stored. The last tests open
// stores that an older or newer version left.
std::vector<Recipient> Devices(int count, const std::string& station = "st1") {
    std::vector<Recipient> devices;
    for (int ch = 0; ch < count; ++ch)
        devices.push_back({fmt::format("0000{:04X}", ch + 1), ch, station, "DEMO.PACK"});
    return devices;
}

// The defaults give an open-ended series "board" with step 1, so a test spells out only the values
// it depends on.
SeriesDefinition Definition(std::uint64_t start, std::uint64_t step = 1,
                            std::optional<std::uint64_t> end = std::nullopt,
                            std::string name = "board") {
    return {std::move(name), start, step, end};
}

TEST_P(RecordStoreContract, SeriesIsCreatedOnFirstUseAndKeptForTheNextRun) {
    EXPECT_FALSE(store_->FindSeries("board"));
    const Series created = store_->OpenSeries(Definition(1000, 10));
    EXPECT_EQ(created.next, 1000u);
    EXPECT_EQ(store_->Issue("board", Devices(3)), (Numbers{1000, 1010, 1020}));

    // The first connection stays open. What the second one sees must therefore come from the
    // database and not from memory of the first.
    const auto again = Another();
    // Opening with the same values again is no error and does not rewind: after 1000, 1010 and
    // 1020 the next number is still 1030.
    const Series reopened = again->OpenSeries(Definition(1000, 10));
    EXPECT_EQ(reopened.next, 1030u);
    EXPECT_EQ(reopened.issued, 3u);
    EXPECT_EQ(again->Issue("board", Devices(1)), (Numbers{1030}));
}

TEST_P(RecordStoreContract, SeriesGivenWithOtherValuesIsRefusedNamingTheStoredOnes) {
    store_->OpenSeries(Definition(100, 2, 200));
    struct Case {
        SeriesDefinition wanted;
        const char* asked;
    };
    // Each case differs from the stored 100, 2, 200 in exactly one value, so that value alone must
    // cause the refusal. The message has to name both sides, what is stored and what was asked
    // for.
    for (const Case& c :
         {Case{Definition(101, 2, 200), "start 101"}, Case{Definition(100, 1, 200), "step 1"},
          Case{Definition(100, 2), "no end"}}) {
        try {
            store_->OpenSeries(c.wanted);
            ADD_FAILURE() << c.asked << " was accepted";
        } catch (const StoreRefusal& e) {
            EXPECT_THAT(e.what(), HasSubstr("start 100, step 2, end 200"));
            EXPECT_THAT(e.what(), HasSubstr(c.asked));
        }
    }
    EXPECT_EQ(store_->FindSeries("board")->next, 100u);  // never a silent restart
}

TEST_P(RecordStoreContract, ReturnedNumbersAreReusedLowestFirstAndOthersNever) {
    store_->OpenSeries(Definition(1));
    const Numbers first = store_->Issue("board", Devices(5));
    ASSERT_EQ(first, (Numbers{1, 2, 3, 4, 5}));
    // 4 is returned before 2 on purpose: reuse goes by the number, not by the order of return. The
    // next three devices get 2 and 4, and only then the new number 6.
    store_->Settle("board", {{1, NumberFate::used},
                             {4, NumberFate::returned},
                             {2, NumberFate::returned},
                             {3, NumberFate::used}});
    // 5 stays issued: its outcome is unknown, so it is never handed out again.
    EXPECT_EQ(store_->Issue("board", Devices(3)), (Numbers{2, 4, 6}));
    const Series s = *store_->FindSeries("board");
    EXPECT_EQ(s.issued, 4u);  // 2, 4, 5, 6
    // 1 and 3 stay used. The returned count is back to 0 because issuing 2 and 4 again moved them
    // to issued.
    EXPECT_EQ(s.used, 2u);
    EXPECT_EQ(s.returned, 0u);
}

TEST_P(RecordStoreContract, OnlyAnIssuedNumberIsSettled) {
    store_->OpenSeries(Definition(1));
    store_->Issue("board", Devices(2));
    store_->Settle("board", {{1, NumberFate::used}, {2, NumberFate::returned}});
    // A late second word changes nothing: a used number never comes back, a returned one is
    // not used by nobody.
    store_->Settle("board",
                   {{1, NumberFate::returned}, {2, NumberFate::used}, {9, NumberFate::used}});
    // 1 stays used and 2 stays returned, since both were settled before. 9 was never issued, so it
    // is passed over without an error and without being created.
    const Series s = *store_->FindSeries("board");
    EXPECT_EQ(s.used, 1u);
    EXPECT_EQ(s.returned, 1u);
    // The late "used" for 2 did not take it out of the pool, so it is handed out before the new
    // number 3.
    EXPECT_EQ(store_->Issue("board", Devices(1)), (Numbers{2}));
}

TEST_P(RecordStoreContract, EndOfSeriesIsRefusedBeforeAnyNumberIsIssued) {
    store_->OpenSeries(Definition(10, 5, 30));  // 10 15 20 25 30
    EXPECT_EQ(store_->Issue("board", Devices(3)), (Numbers{10, 15, 20}));
    try {
        // Only 25 and 30 are left. A request is met in full or not at all, so three devices get
        // nothing rather than two numbers.
        store_->Issue("board", Devices(3));
        ADD_FAILURE() << "three numbers issued from two";
    } catch (const StoreRefusal& e) {
        EXPECT_THAT(e.what(), HasSubstr("2 of the 3"));
    }
    // The refusal moved nothing, so a smaller request can still have both numbers.
    EXPECT_EQ(store_->FindSeries("board")->next, 25u);
    // The end belongs to the series: 30 is issued, and only the request after it is refused.
    EXPECT_EQ(store_->Issue("board", Devices(2)), (Numbers{25, 30}));
    EXPECT_THROW(store_->Issue("board", Devices(1)), StoreRefusal);
}

TEST_P(RecordStoreContract, NumbersNearTheLargestStoredValueEndTheSeriesInsteadOfWrapping) {
    // The interface takes unsigned numbers, but the limit is the largest signed 64-bit value.
    // Adding 1 to it does not overflow here, as the constant is unsigned.
    constexpr std::uint64_t kLargest = std::numeric_limits<std::int64_t>::max();
    EXPECT_THROW(store_->OpenSeries(Definition(kLargest + 1)), StoreRefusal);
    store_->OpenSeries(Definition(kLargest - 3, 2, std::nullopt, "top"));
    EXPECT_EQ(store_->Issue("top", Devices(1)), (Numbers{kLargest - 3}));
    // After kLargest - 3 the next number is kLargest - 1, and the one after that would be kLargest
    // + 1. One number is left for two devices, so the request is refused although the series has
    // no end of its own.
    EXPECT_THROW(store_->Issue("top", Devices(2)), StoreRefusal);
}

TEST_P(RecordStoreContract, UnknownSeriesIsRefused) {
    // Issue() does not create a series. OpenSeries() or Import() has to come first.
    EXPECT_THROW(store_->Issue("nothing", Devices(1)), StoreRefusal);
}

TEST_P(RecordStoreContract, ConnectionsAllocatingAtOnceNeverShareANumber) {
    store_->OpenSeries(Definition(1));
    constexpr int kWorkers = 4;
    constexpr int kRuns = 25;
    std::vector<Numbers> got(kWorkers);
    std::atomic<std::uint64_t> returns{0};
    {
        // The threads join when this vector leaves its block, so the checks below read the results
        // only after every worker is done.
        std::vector<std::jthread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&, w] {
                // A connection for each worker, so that the workers meet in the database and not
                // in a shared object.
                const auto own = Another();
                for (int run = 0; run < kRuns; ++run) {
                    const Numbers n = own->Issue("board", Devices(4, fmt::format("st{}", w)));
                    // Each worker appends to its own element, and the outer vector has its full
                    // size before the first thread starts, so no lock is needed.
                    got[w].insert(got[w].end(), n.begin(), n.end());
                    // Every other run one device comes back, as a refused block would.
                    returns += run % 2 == 0 ? 1 : 0;
                    own->Settle("board",
                                {{n[0], run % 2 == 0 ? NumberFate::returned : NumberFate::used},
                                 {n[1], NumberFate::used}});
                }
            });
        }
    }
    // A multiset keeps the repeats: 4 workers, 25 runs and 4 devices make 400 entries, however
    // often a number came back.
    std::multiset<std::uint64_t> all;
    for (const Numbers& n : got)
        all.insert(n.begin(), n.end());
    const Series s = *store_->FindSeries("board");
    // A number is handed out again only after it was returned.
    std::set<std::uint64_t> distinct(all.begin(), all.end());
    // Each return was either followed by a new issue, which shows as one repeat, or is still
    // waiting as returned. The 13 even runs of 4 workers make 52 returns. If 2 numbers are still
    // waiting at the end, there must be 50 repeats and 350 distinct numbers.
    EXPECT_EQ(all.size() - distinct.size(), returns - s.returned);
    // Every number ever handed out is in exactly one of the three states.
    EXPECT_EQ(distinct.size(), s.issued + s.used + s.returned);
    // From start 1 with step 1 there may be no gaps, so 350 distinct numbers would put the next
    // one at 351.
    EXPECT_EQ(s.next, distinct.size() + 1);
}

TEST_P(RecordStoreContract, ImportTakesTheOldStateOverOnce) {
    // The old state is the next new number, 160, and the numbers that came back before. Those are
    // issued first, lowest first, as if this store had taken them back itself.
    store_->Import(Definition(100, 10), 160, {110, 130});
    EXPECT_TRUE(store_->FindSeries("board")->imported);
    EXPECT_EQ(store_->Issue("board", Devices(3)), (Numbers{110, 130, 160}));
    // 200 would be a valid next number for this series, so it is the repeated import itself that
    // is refused.
    EXPECT_THROW(store_->Import(Definition(100, 10), 200, {}), StoreRefusal);
}

TEST_P(RecordStoreContract, ImportRefusesStateThatIsNoPartOfTheSeries) {
    struct Case {
        const char* what;
        std::uint64_t next;
        Numbers returned;
    };
    // The series runs 100, 110, 120 and so on, and each case breaks one rule. With 160 as the next
    // number, a returned one must lie on the step, from 100 up to 150, and occur once.
    for (const Case& c :
         {Case{"next off the step", 165, {}}, Case{"next below start", 90, {}},
          Case{"returned not yet issued", 160, {160}}, Case{"returned off the step", 160, {115}},
          Case{"returned below start", 160, {90}}, Case{"returned twice", 160, {110, 110}}}) {
        // A new store for each case, so that nothing left by one case can be the reason the next
        // is refused.
        const auto fresh = GetParam()();
        const auto store = OpenStore(fresh->Location());
        EXPECT_THROW(store->Import(Definition(100, 10), c.next, c.returned), StoreRefusal)
            << c.what;
        // Nothing of a refused import stays behind.
        const auto series = store->FindSeries("board");
        // Either outcome is accepted: no series at all, or one still at its start and not marked
        // as imported.
        EXPECT_TRUE(!series || (!series->imported && series->next == 100)) << c.what;
    }
    // A series that has issued a number here must not be overwritten by an import, even with
    // values that are valid in themselves.
    store_->OpenSeries(Definition(100, 10));
    store_->Issue("board", Devices(1));
    EXPECT_THROW(store_->Import(Definition(100, 10), 160, {}), StoreRefusal);
}

// A serial number also puts the record into the series "board"; without one the series stays
// empty. Start and end are the same moment, so a test controls the time filters with one value.
ProductionRecord Record(const std::string& project, const std::string& action, bool passed,
                        const std::string& ended, std::optional<std::uint64_t> serial = {}) {
    ProductionRecord r;
    r.started = ended;
    r.ended = ended;
    r.station = "st1";
    r.operatorLogin = "anna";
    r.version = "1.0.0";
    r.programmer = "00000001";
    r.action = action;
    r.project = project;
    r.series = serial ? "board" : "";
    r.serial = serial;
    r.phases = "erase Chip;prog Flash";
    r.result = passed ? "progDone" : "VerifyErr";
    r.code = passed ? 2 : 27;
    r.text = "text, with \"quotes\"";
    r.passed = passed;
    r.durationMs = 2200;
    r.data = "{}";
    return r;
}

TEST_P(RecordStoreContract, RecordsComeBackAsWrittenAndByFilter) {
    // No series was opened and 7 was never issued: a record is stored with the number it states.
    store_->Add(Record("A.PACK", "program", true, "2026-12-01T08:00:00.000Z", 7));
    store_->Add(Record("B.PACK", "verify", false, "2026-12-02T08:00:00.000Z"));
    const std::vector<ProductionRecord> all = store_->Records({});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].ended, "2026-12-01T08:00:00.000Z");
    EXPECT_EQ(all[0].serial, std::optional<std::uint64_t>(7));
    EXPECT_EQ(all[0].text, "text, with \"quotes\"");
    EXPECT_EQ(all[0].operatorLogin, "anna");
    EXPECT_TRUE(all[0].passed);
    EXPECT_EQ(all[1].serial, std::nullopt);
    ReportFilter since;
    since.since = "2026-12-02T00:00:00.000Z";
    EXPECT_EQ(store_->Records(since).size(), 1u);
    ReportFilter project;
    project.project = "A.PACK";
    EXPECT_EQ(store_->Records(project).size(), 1u);
    ReportFilter series;
    // The second record has no serial number and therefore no series, so this filter leaves it
    // out.
    series.series = "board";
    EXPECT_EQ(store_->Records(series).size(), 1u);
    ReportFilter until;
    until.until = "2026-12-02T00:00:00.000Z";
    ASSERT_EQ(store_->Records(until).size(), 1u);
    EXPECT_EQ(store_->Records(until)[0].project, "A.PACK");
}

TEST_P(RecordStoreContract, EightBitDeviceTextsAreKept) {
    ProductionRecord r = Record("M\xFC.PACK", "program", false, "2026-12-01T08:00:00.000Z");
    // The literal is split because a hex escape takes every hex digit that follows, and "C" is
    // one: unsplit, it would be read as part of the escape.
    r.text =
        "Fehler \xB5"
        "C";
    // These bytes cannot occur in UTF-8. The test asks only that the record is still stored, not
    // what this text becomes.
    r.programmer = "\xFF\xFE";
    store_->Add(r);
    const std::vector<ProductionRecord> back = store_->Records({});
    ASSERT_EQ(back.size(), 1u);
    // The single byte FC comes back as the two bytes C3 BC, the same Latin-1 character in UTF-8.
    EXPECT_EQ(back[0].project, "M\xC3\xBC.PACK");
    EXPECT_EQ(back[0].text,
              "Fehler \xC2\xB5"
              "C");
}

TEST_P(RecordStoreContract, ReportCountsResultsYieldAndNumbers) {
    store_->OpenSeries(Definition(1));
    store_->Issue("board", Devices(4));
    // Number 4 is left unsettled, so that each of the three states has a count to check.
    store_->Settle("board",
                   {{1, NumberFate::used}, {2, NumberFate::used}, {3, NumberFate::returned}});
    const char* day = "2026-12-01T08:00:00.000Z";
    for (int i = 0; i < 3; ++i)
        store_->Add(Record("A.PACK", "program", true, day));
    store_->Add(Record("A.PACK", "program", false, day));
    store_->Add(Record("A.PACK", "verify", true, day));
    store_->Add(Record("B.PACK", "program", false, "2026-12-03T08:00:00.000Z"));

    const Report all = store_->MakeReport({});
    ASSERT_EQ(all.projects.size(), 2u);
    EXPECT_EQ(all.projects[0].project, "A.PACK");
    // Only "program" steps count towards the yield. The passed "verify" record is left out, which
    // gives 3 passed, 1 failed and 3 / 4 = 0.75.
    EXPECT_EQ(all.projects[0].passed, 3);
    EXPECT_EQ(all.projects[0].failed, 1);
    EXPECT_DOUBLE_EQ(all.projects[0].FirstPassYield(), 0.75);
    EXPECT_DOUBLE_EQ(all.projects[1].FirstPassYield(), 0.0);
    // One row for each combination that occurs: for A.PACK program passed, program failed and
    // verify passed, for B.PACK program failed.
    ASSERT_EQ(all.results.size(), 4u);
    EXPECT_EQ(all.results[0].action, "program");
    EXPECT_EQ(all.results[0].result, "progDone");
    EXPECT_EQ(all.results[0].devices, 3);
    ASSERT_EQ(all.series.size(), 1u);
    EXPECT_EQ(all.series[0].used, 2u);
    EXPECT_EQ(all.series[0].returned, 1u);
    EXPECT_EQ(all.series[0].issued, 1u);

    ReportFilter since;
    since.since = "2026-12-02T00:00:00.000Z";
    const Report later = store_->MakeReport(since);
    // A project without records in the period is missing from the report, not listed with zeros.
    ASSERT_EQ(later.projects.size(), 1u);
    EXPECT_EQ(later.projects[0].project, "B.PACK");
}

// Records made on virtual programmers are kept and marked, and a report that asks to leave
// them out counts only the boards that were there, by the hour's counts and record by record.
TEST_P(RecordStoreContract, SimulatedRecordsAreMarkedAndLeftOutWhenAsked) {
    const char* hour = "2026-12-01T08:10:00.000Z";
    const char* later = "2026-12-01T11:00:00.000Z";
    store_->Add(Record("A.PACK", "program", true, hour));
    store_->Add(Record("A.PACK", "program", true, later));
    for (const char* ended : {hour, later, later}) {
        ProductionRecord simulated = Record("A.PACK", "program", true, ended);
        simulated.simulated = true;
        store_->Add(simulated);
    }
    const std::vector<ProductionRecord> all = store_->Records({});
    ASSERT_EQ(all.size(), 5u);
    EXPECT_FALSE(all[0].simulated);
    // Records come back in the order they were added, not by time: this simulated one ended at
    // 08:10 but stands after the real one of 11:00.
    EXPECT_TRUE(all[2].simulated);

    struct Case {
        const char* name;
        std::optional<std::string> since;
        std::optional<std::string> until;
        std::int64_t real;  // passed program steps without the simulated ones
        std::int64_t every;
    };
    // At 08:10 there are one real and one simulated record, at 11:00 one real and two simulated. A
    // start at 08:15 cuts through the first hour and must drop both records in it, which leaves 1
    // real of 3; an end at 09:00 leaves 1 of 2.
    for (const Case& c : {
             Case{"all", {}, {}, 2, 5},
             Case{"since within an hour", "2026-12-01T08:05:00.000Z", {}, 2, 5},
             Case{"since after the first", "2026-12-01T08:15:00.000Z", {}, 1, 3},
             Case{"until", {}, "2026-12-01T09:00:00.000Z", 1, 2},
             Case{"since and until", "2026-12-01T08:15:00.000Z", "2026-12-01T12:00:00.000Z", 1,
                  3},
         }) {
        ReportFilter filter;
        filter.since = c.since;
        filter.until = c.until;
        const Report every = store_->MakeReport(filter);
        ASSERT_EQ(every.projects.size(), 1u) << c.name;
        EXPECT_EQ(every.projects[0].passed, c.every) << c.name;
        // The report and the list of records must agree under the same filter, before and after
        // the simulated ones are left out.
        EXPECT_EQ(std::ssize(store_->Records(filter)), c.every) << c.name;
        filter.excludeSimulated = true;
        const Report real = store_->MakeReport(filter);
        ASSERT_EQ(real.projects.size(), 1u) << c.name;
        EXPECT_EQ(real.projects[0].passed, c.real) << c.name;
        // All records share project, action and result, so they fall into one row.
        ASSERT_EQ(real.results.size(), 1u) << c.name;
        EXPECT_EQ(real.results[0].devices, c.real) << c.name;
        EXPECT_EQ(std::ssize(store_->Records(filter)), c.real) << c.name;
    }
}

// The times the store writes itself (issued_at) are UTC in every time zone: numbers issued a
// moment ago count from a minute ago on, and not from a minute ahead.
TEST_P(RecordStoreContract, NumbersIssuedNowCountFromNowOnInEveryTimeZone) {
    // One zone lies ahead of UTC and one behind. A local time stored as UTC would fail the second
    // check in Tokyo, where it lies hours ahead, and the first in New York, where it lies hours
    // back.
    for (const char* zone : {"Asia/Tokyo", "America/New_York"}) {
        const tavox::test::TimeZone inZone(zone);
        const auto store = Another();
        // The zone's name serves as the series name, so the second round starts with a series of
        // its own and not with the numbers of the first.
        store->OpenSeries(Definition(1, 1, std::nullopt, zone));
        store->Issue(zone, Devices(2));
        const auto now = std::chrono::system_clock::now();
        ReportFilter filter;
        filter.series = zone;
        filter.since = IsoTime(now - std::chrono::minutes(1));
        ASSERT_EQ(store->MakeReport(filter).series.size(), 1u);
        EXPECT_EQ(store->MakeReport(filter).series[0].issued, 2u) << zone;
        filter.since = IsoTime(now + std::chrono::minutes(1));
        // Unlike a project without records, a series without numbers in the period stays in the
        // report, with a count of 0.
        EXPECT_EQ(store->MakeReport(filter).series[0].issued, 0u) << zone;
    }
}

// PostgreSQL takes only UTF-8: a host name or programmer text with other bytes must not stop
// the serial numbers.
TEST_P(RecordStoreContract, RecipientTextsThatAreNotUtf8StillGetNumbers) {
    store_->OpenSeries(Definition(1));
    std::vector<Recipient> recipients = Devices(2);
    // Three ways to break UTF-8: a byte that never occurs in it, a lead byte with nothing after
    // it, and a Latin-1 letter in the middle of a text.
    recipients[0].station = "line-\xFF";
    recipients[1].programmer = "\xC3";
    recipients[1].project = "M\xFC.PACK";
    EXPECT_EQ(store_->Issue("board", recipients), (Numbers{1, 2}));
    EXPECT_EQ(store_->FindSeries("board")->issued, 2u);
}

TEST_P(RecordStoreContract, OperatorTimesOfAnUnattendedLineComeBackAsWritten) {
    ProductionRecord r = Record("A.PACK", "program", true, "2026-12-01T08:00:00.000Z");
    // The two times are independent and may each be missing. The three records cover both present,
    // only the first present, and neither.
    r.presentToDoneMs = 2450;
    r.doneToGoneMs = 5120;
    store_->Add(r);
    r.doneToGoneMs.reset();  // still in the socket when the run ended
    store_->Add(r);
    store_->Add(Record("A.PACK", "program", true, "2026-12-01T08:00:00.000Z"));
    const std::vector<ProductionRecord> back = store_->Records({});
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].presentToDoneMs, std::optional<std::int64_t>(2450));
    EXPECT_EQ(back[0].doneToGoneMs, std::optional<std::int64_t>(5120));
    EXPECT_EQ(back[1].presentToDoneMs, std::optional<std::int64_t>(2450));
    EXPECT_EQ(back[1].doneToGoneMs, std::nullopt);
    EXPECT_EQ(back[2].presentToDoneMs, std::nullopt) << "a clicked run has no operator time";
}

TEST_P(RecordStoreContract, TheGoneTimeReachesOnlyItsOwnRecordAndOnlyOnce) {
    ProductionRecord board = Record("A.PACK", "program", true, "2026-12-01T08:00:00.000Z");
    board.presentToDoneMs = 2450;
    store_->Add(board);
    ProductionRecord otherChannel = board;
    // Differs from the first board in the channel alone, so a match that ignored the channel would
    // change this record too.
    otherChannel.channel = 1;
    store_->Add(otherChannel);
    // Same station and project, but it ended nine seconds later, so the time has to be part of the
    // match as well.
    ProductionRecord laterBoard = Record("A.PACK", "program", true, "2026-12-01T08:00:09.000Z");
    store_->Add(laterBoard);

    // The record passed in serves as the key to the stored one; the caller needs no id from Add().
    store_->AddDoneToGone(board, 5120);
    store_->AddDoneToGone(board, 9999);  // a second report of the same board changes nothing
    ProductionRecord unknown = board;
    unknown.station = "st2";
    store_->AddDoneToGone(unknown, 1);  // no such record: nothing happens

    const std::vector<ProductionRecord> back = store_->Records({});
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].doneToGoneMs, std::optional<std::int64_t>(5120));
    // Filling in the second time leaves the first as it was written.
    EXPECT_EQ(back[0].presentToDoneMs, std::optional<std::int64_t>(2450));
    EXPECT_EQ(back[1].doneToGoneMs, std::nullopt) << "another channel's board";
    EXPECT_EQ(back[2].doneToGoneMs, std::nullopt) << "a later board";
}

TEST_P(RecordStoreContract, AStoreOfTheFirstVersionIsMigratedAndKeepsItsRecords) {
    // The store as the first version left it: no operator times, nothing of later versions.
    backend_ = GetParam()();
    // The fixture has already opened its store with the current schema, so this test needs a new
    // backend. From here on store_ still belongs to the replaced one and must not be used. The
    // connection made here lasts only for this statement.
    PrepareSchema(*ConnectTo(backend_->Location()), "old", 1);
    // Written as plain SQL with the columns of the first version, because Add() writes a record as
    // the current version does.
    backend_->Execute(
        "INSERT INTO records (started_at, ended_at, station, operator, version, programmer, "
        "channel, action, project, series, serial, phases, result, code, text, passed, "
        "duration_ms, data) VALUES ('2026-12-01T08:00:00.000Z', '2026-12-01T08:00:02.000Z', "
        "'st1', 'anna', '1.0.0', '00000001', 0, 'program', 'A.PACK', NULL, NULL, '', "
        "'progDone', 2, 'operation successful', 1, 2000, '{}')");
    // Opening the store is what migrates it; there is no separate step to call.
    const std::unique_ptr<RecordStore> migrated = Another();
    // A new record with an operator time shows that the migrated table takes the later fields, not
    // just that the old row can still be read.
    ProductionRecord r = Record("A.PACK", "program", true, "2026-12-02T08:00:00.000Z");
    r.presentToDoneMs = 1000;
    migrated->Add(r);
    const std::vector<ProductionRecord> back = migrated->Records({});
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].text, "operation successful");
    EXPECT_EQ(back[0].presentToDoneMs, std::nullopt);
    EXPECT_EQ(back[1].presentToDoneMs, std::optional<std::int64_t>(1000));
    EXPECT_FALSE(back[0].simulated) << "a record from before was made on a real programmer";
}

TEST_P(RecordStoreContract, NewerSchemaIsRefusedWithAClearMessage) {
    // The version table is there because the fixture has opened the store once; on an empty
    // location this statement would fail.
    backend_->Execute("INSERT INTO tavox_schema (version) VALUES (99)");
    try {
        // The version is checked on opening, so a new connection is needed to meet the refusal.
        Another();
        ADD_FAILURE() << "a store of version 99 was opened";
    } catch (const StoreRefusal& e) {
        EXPECT_THAT(e.what(), HasSubstr("schema version 99"));
        EXPECT_THAT(e.what(), HasSubstr("update tavox"));
    }
}

}  // namespace
}  // namespace tavox::store::test
