// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The report's failures, releases and times kept by hour: the kept tables hold what a fresh
// count of the records holds, and a report made from them says what the records say, after
// boards are added, taken out (their done-to-gone time), removed by hand, and after a store of
// the version before them was migrated.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "schema.h"
#include "store_contract.h"

namespace tavox::store::test {
namespace {

// The times sit on hour borders: the second to fourth all fall in hour 08, while the first is a
// millisecond before it and must be counted under 07. The last two are a millisecond apart but
// differ in hour, day and year.
const std::vector<std::string> kTimes = {
    "2026-12-01T07:59:59.999Z", "2026-12-01T08:00:00.000Z", "2026-12-01T08:30:00.000Z",
    "2026-12-01T08:59:59.999Z", "2026-12-31T23:59:59.999Z", "2027-01-01T00:00:00.000Z",
};

// A board made from i alone, so calling it again with the same i gives the same board. The
// remainders by 3, 4, 5, 6 and 7 mix the properties differently from board to board. The seconds
// in started tell boards apart only while i stays below 60.
ProductionRecord TimedBoard(int i) {
    ProductionRecord r;
    r.started = fmt::format("2026-11-30T00:00:{:02}.000Z", i % 60);
    r.ended = kTimes[static_cast<std::size_t>(i) % kTimes.size()];
    r.station = "st1";
    r.operatorLogin = "anna";
    r.version = "1.0.0";
    r.programmer = fmt::format("0000{:04X}", i % 3 + 1);
    r.channel = i % 4;
    r.action = i % 3 == 0 ? "verify" : "program";
    r.project = i % 2 == 0 ? "A.PACK" : "B.PACK";
    // Every fifth board has no series, which the kept tables hold as an empty string and the
    // records as NULL.
    if (i % 5 != 0) {
        r.series = "board";
        r.serial = static_cast<std::uint64_t>(i);
    }
    // One board in four fails, with two kinds of failure and up to three texts each: i = 1 gives
    // VerifyErr 27 "at 0x0100", i = 5 gives ProgErr 19 "at 0x0200", i = 9 gives VerifyErr 27 "at
    // 0x0000".
    r.passed = i % 4 != 1;
    r.result = r.passed ? "progDone" : (i % 8 == 1 ? "VerifyErr" : "ProgErr");
    r.code = r.passed ? 2 : (i % 8 == 1 ? 27 : 19);
    r.text = r.passed ? "" : fmt::format("at 0x{:04X}", i % 3 * 0x100);
    r.phases = "erase Chip;prog Flash";
    r.data = "{}";
    r.simulated = i % 7 == 3;
    r.durationMs = 1000 + (i * 37) % 900;
    // Left out for i % 3 == 2, which includes every board of the last time (i % 6 == 5): that hour
    // has no such time at all, so its count and sum are 0 and its maximum is NULL.
    if (i % 3 != 2)
        r.presentToDoneMs = 200 + (i * 53) % 700;
    if (i % 6 == 0)
        r.fingerprint = i % 12 == 0 ? "ab12" : "cd34";
    return r;
}

// An empty longest means that no time was counted, which is not the same as a longest time of 0.
struct Totals {
    std::int64_t records = 0;
    std::int64_t sum = 0;
    std::optional<std::int64_t> longest;
    bool operator==(const Totals&) const = default;
};

// What the report's failures, releases and times say, in a form both sides can be put in.
struct Said {
    // By code, result and text. An entry with a count of 0 would differ from a missing one when
    // two maps are compared.
    std::map<std::tuple<int, std::string, std::string>, std::int64_t> failures;
    // By project and fingerprint: the passed, then the failed records.
    std::map<std::pair<std::string, std::string>, std::pair<std::int64_t, std::int64_t>> releases;
    // Duration, present to done, done to gone: both makers of a Said must fill them in this order.
    std::array<Totals, 3> times;
    bool operator==(const Said&) const = default;
};

void Count(Totals& t, std::optional<std::int64_t> ms) {
    if (!ms)
        return;
    // A record without the time is left out of the count too, so it does not pull the mean down.
    ++t.records;
    t.sum += *ms;
    // The first time is compared with itself and so becomes the longest.
    t.longest = std::max(t.longest.value_or(*ms), *ms);
}

Said FromRecords(RecordStore& store, const ReportFilter& filter) {
    Said s;
    for (const ProductionRecord& r : store.Records(filter)) {
        if (!r.passed)
            ++s.failures[{r.code, r.result, r.text}];
        // Looking the key up makes it with 0 and 0; the references then let the next line raise
        // either count in place.
        auto& [passed, failed] = s.releases[{r.project, r.fingerprint}];
        ++(r.passed ? passed : failed);
        Count(s.times[0], r.durationMs);
        Count(s.times[1], r.presentToDoneMs);
        Count(s.times[2], r.doneToGoneMs);
    }
    return s;
}

Said FromReport(const GroupedReport& report) {
    Said s;
    // Assigned, not added up: a report that listed one reason twice would lose a count here and
    // differ from the records.
    for (const FailureReason& f : report.failures)
        s.failures[{f.code, f.result, f.text}] = f.records;
    for (const FingerprintCount& f : report.fingerprints)
        s.releases[{f.project, f.fingerprint}] = {f.passed, f.failed};
    const TimeSpread* spreads[] = {&report.duration, &report.presentToDone, &report.doneToGone};
    // The report gives a mean, the records a sum. Mean times count, rounded, gives the whole sum
    // back: 1000, 1037 and 1111 ms have a mean of 1049.33, and three times that rounds to 3148.
    // Without any records the mean is empty and the sum 0.
    for (std::size_t i = 0; i < 3; ++i) {
        s.times[i].records = spreads[i]->records;
        s.times[i].sum =
            std::llround(spreads[i]->meanMs.value_or(0) * static_cast<double>(spreads[i]->records));
        s.times[i].longest = spreads[i]->longestMs;
    }
    return s;
}

// The kept tables against the same counts made afresh from the records.
void ExpectKeptTablesAsRecordsSay(const std::string& location) {
    const std::unique_ptr<SqlConnection> c = ConnectTo(location);
    // Both forms give the hour in UTC as 13 characters, such as 2026-12-01T08. PostgreSQL has to
    // format a timestamp, SQLite cuts the stored text.
    const std::string hour = c->dialect() == Dialect::postgres
                                 ? R"(to_char(ended_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24'))"
                                 : "substr(ended_at, 1, 13)";
    // In the order of the fresh query's columns, since the rows are compared column by column.
    const std::string releaseValues =
        "passed, failed, duration_n, duration_sum, duration_max, present_n, present_sum, "
        "present_max, gone_n, gone_sum, gone_max";
    // Each pair is the kept rows and the query that counts them afresh. Kept rows that have come
    // down to zero are skipped, because GROUP BY makes no row for a group without records. Both
    // sides are ordered by their whole key, so equal contents come in the same order. A sum over
    // nothing is NULL and becomes 0, but a maximum over nothing stays NULL, and the kept one must
    // be NULL too.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"SELECT hour, project, series, simulated, code, result, text, devices FROM "
         "failure_counts WHERE devices <> 0 ORDER BY 1, 2, 3, 4, 5, 6, 7",
         fmt::format("SELECT {}, project, coalesce(series, ''), simulated, code, result, text, "
                     "count(*) FROM records WHERE passed = 0 GROUP BY 1, 2, 3, 4, 5, 6, 7 "
                     "ORDER BY 1, 2, 3, 4, 5, 6, 7",
                     hour)},
        {fmt::format("SELECT hour, project, series, simulated, fingerprint, {} FROM "
                     "release_counts WHERE passed + failed <> 0 ORDER BY 1, 2, 3, 4, 5",
                     releaseValues),
         fmt::format("SELECT {}, project, coalesce(series, ''), simulated, "
                     "coalesce(fingerprint, ''), sum(passed), count(*) - sum(passed), "
                     "count(duration_ms), coalesce(sum(duration_ms), 0), max(duration_ms), "
                     "count(present_to_done_ms), coalesce(sum(present_to_done_ms), 0), "
                     "max(present_to_done_ms), count(done_to_gone_ms), "
                     "coalesce(sum(done_to_gone_ms), 0), max(done_to_gone_ms) FROM records "
                     "GROUP BY 1, 2, 3, 4, 5 ORDER BY 1, 2, 3, 4, 5",
                     hour)},
    };
    Transaction transaction(*c, false);
    for (const auto& [kept, fresh] : pairs)
        EXPECT_EQ(c->Query(kept), c->Query(fresh)) << kept;
    transaction.Commit();
}

// A limit left out, or given as nullopt, does not restrict the records.
ReportFilter Filter(std::optional<std::string> since, std::optional<std::string> project = {},
                    std::optional<std::string> series = {}, bool excludeSimulated = false) {
    ReportFilter f;
    f.since = std::move(since);
    f.project = std::move(project);
    f.series = std::move(series);
    f.excludeSimulated = excludeSimulated;
    return f;
}

void ExpectReportsAsRecordsSay(RecordStore& store, const std::string& location) {
    ExpectKeptTablesAsRecordsSay(location);
    const std::optional<std::string> any;
    // A since within an hour is the hard case: the row of hour 08 lumps the ends 08:00, 08:30 and
    // 08:59:59.999 together, so it cannot by itself tell which of them come after 08:30.
    const std::vector<ReportFilter> filters = {
        Filter(any),
        Filter("2026-12-01T08:00:00.000Z"),  // at the start of an hour
        Filter("2026-12-01T08:30:00.000Z"),  // within one
        Filter("2026-12-31T23:30:00.000Z"),  // the next hour is in the next year
        Filter("2020-01-01T00:00:00.000Z"),  // before every record
        Filter("2030-01-01T00:00:00.000Z"),  // after every record
        Filter(any, "A.PACK"),
        Filter(any, any, "board"),
        Filter("2026-12-01T08:30:00.000Z", "B.PACK", "board"),
        Filter(any, any, any, true),
    };
    for (const ReportFilter& filter : filters) {
        // The same filter goes to both sides, so the records read back are the measure for the
        // report.
        EXPECT_EQ(FromReport(store.MakeGroupedReport(filter, {}, 3)), FromRecords(store, filter))
            << "since " << filter.since.value_or("-") << ", project "
            << filter.project.value_or("-") << ", series " << filter.series.value_or("-")
            << (filter.excludeSimulated ? ", real only" : "");
    }
}

TEST_P(RecordStoreContract, TheReportsKeptFailuresReleasesAndTimesSayWhatTheRecordsSay) {
    std::vector<ProductionRecord> boards;
    // Eight rounds of the six times, so every hour gets several boards.
    for (int i = 0; i < 48; ++i) {
        boards.push_back(TimedBoard(i));
        store_->Add(boards.back());
    }
    ExpectReportsAsRecordsSay(*store_, backend_->Location());

    // Boards taken out: their time from done to gone, the longest among them a new maximum.
    for (int i = 0; i < 48; i += 5)
        store_->AddDoneToGone(boards[static_cast<std::size_t>(i)], 300 + i * 11);
    ExpectReportsAsRecordsSay(*store_, backend_->Location());

    // Records removed by hand, the longest times of their hours among them.
    backend_->Execute("DELETE FROM records WHERE channel = 2 OR duration_ms > 1800");
    // Counts and sums can be lowered by what was removed, but a lost maximum has to be found again
    // among the rows left. Board 23, for one, went with its 1000 + 23 * 37 = 1851 ms.
    ExpectReportsAsRecordsSay(*store_, backend_->Location());
}

TEST_P(RecordStoreContract, AStoreOfTheVersionBeforeGetsItsReportCountsFromWhatItHolds) {
    // A new, empty backend from the suite's factory, in which the older schema can be built.
    backend_ = GetParam()();
    {
        const std::unique_ptr<SqlConnection> old = ConnectTo(backend_->Location());
        PrepareSchema(*old, "old", kSchemaVersion - 1);
    }
    // Written as plain SQL, not through a store, because opening one would migrate the schema
    // before there is anything to count. Every fourth board already has a done-to-gone time, from
    // 100 to 128 ms.
    for (int i = 0; i < 30; ++i) {
        const ProductionRecord r = TimedBoard(i);
        backend_->Execute(fmt::format(
            "INSERT INTO records (started_at, ended_at, station, operator, version, programmer, "
            "channel, action, project, series, serial, phases, result, code, text, passed, "
            "duration_ms, data, present_to_done_ms, done_to_gone_ms, simulated, fingerprint) "
            "VALUES ('{0}', '{1}', 'st1', 'anna', '1.0.0', '{2}', {3}, '{4}', '{5}', {6}, {7}, "
            "'', '{8}', {9}, '{10}', {11}, {12}, '{{}}', {13}, {14}, {15}, {16})",
            r.started, r.ended, r.programmer, r.channel, r.action, r.project,
            r.serial ? "'board'" : "NULL", r.serial ? std::to_string(*r.serial) : "NULL", r.result,
            r.code, r.text, r.passed ? 1 : 0, r.durationMs,
            r.presentToDoneMs ? std::to_string(*r.presentToDoneMs) : "NULL",
            i % 4 == 0 ? std::to_string(100 + i) : "NULL", r.simulated ? 1 : 0,
            r.fingerprint.empty() ? "NULL" : "'" + r.fingerprint + "'"));
    }
    // Opening the store migrates it, and the kept tables must then cover all 30 records.
    const std::unique_ptr<RecordStore> migrated = OpenStore(backend_->Location());
    ExpectReportsAsRecordsSay(*migrated, backend_->Location());
    // The migrated counts must also go on being kept: one board is new, and board 1, stored
    // without a done-to-gone time, gets one longer than any migrated.
    migrated->Add(TimedBoard(31));
    migrated->AddDoneToGone(TimedBoard(1), 5000);
    ExpectReportsAsRecordsSay(*migrated, backend_->Location());
}

}  // namespace
}  // namespace tavox::store::test
