// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The counts the store keeps as records and numbers change: a report made from them says what
// the records and numbers themselves say, for every filter, under stations writing at once,
// after a writer was killed, and after a store of an older version was migrated.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <thread>
#include <tuple>

#include "schema.h"
#include "store_contract.h"
#include "store_counts.h"

namespace tavox::store::test {
namespace {

using Counted = std::map<std::tuple<std::string, std::string, std::string, bool>, std::int64_t>;
using Yields = std::map<std::string, std::pair<std::int64_t, std::int64_t>>;

// Times on both sides of hour, day and year boundaries.
const std::vector<std::string> kTimes = {
    "2026-12-01T07:59:59.999Z", "2026-12-01T08:00:00.000Z", "2026-12-01T08:30:00.000Z",
    "2026-12-01T08:59:59.999Z", "2026-12-01T09:00:00.000Z", "2026-12-31T23:59:59.999Z",
    "2027-01-01T00:00:00.000Z",
};

ProductionRecord Board(int i, const std::string& station = "st1") {
    ProductionRecord r;
    r.started = r.ended = kTimes[static_cast<std::size_t>(i) % kTimes.size()];
    r.station = station;
    r.operatorLogin = "anna";
    r.version = "1.0.0";
    r.programmer = fmt::format("0000{:04X}", i % 4 + 1);
    r.channel = i % 4;
    r.action = i % 3 == 0 ? "verify" : "program";
    r.project = i % 2 == 0 ? "A.PACK" : "B.PACK";
    if (i % 5 != 0) {
        r.series = "board";
        r.serial = static_cast<std::uint64_t>(i);
    }
    r.passed = i % 4 != 1;
    r.result = r.passed ? "progDone" : "VerifyErr";
    r.code = r.passed ? 2 : 27;
    r.phases = "erase Chip;prog Flash";
    r.data = "{}";
    r.simulated = i % 7 == 3;
    return r;
}

// What the report must say, counted from the records the filter lets through.
std::pair<Counted, Yields> Expected(RecordStore& store, const ReportFilter& filter) {
    Counted results;
    Yields yields;
    for (const ProductionRecord& r : store.Records(filter)) {
        ++results[{r.project, r.action, r.result, r.passed}];
        if (r.action == "program")
            ++(r.passed ? yields[r.project].first : yields[r.project].second);
    }
    return {results, yields};
}

std::pair<Counted, Yields> Reported(const Report& report) {
    Counted results;
    Yields yields;
    for (const ResultCount& r : report.results)
        results[{r.project, r.action, r.result, r.passed}] += r.devices;
    for (const ProjectYield& p : report.projects)
        yields[p.project] = {p.passed, p.failed};
    return {results, yields};
}

ReportFilter Filter(std::optional<std::string> since, std::optional<std::string> project = {},
                    std::optional<std::string> series = {}, bool excludeSimulated = false) {
    ReportFilter f;
    f.since = std::move(since);
    f.project = std::move(project);
    f.series = std::move(series);
    f.excludeSimulated = excludeSimulated;
    return f;
}

std::string Describe(const ReportFilter& f) {
    return fmt::format("since {}, project {}, series {}, simulated {}", f.since.value_or("-"),
                       f.project.value_or("-"), f.series.value_or("-"),
                       f.excludeSimulated ? "left out" : "counted");
}

void ExpectReportsAsRecordsSay(RecordStore& store) {
    const std::optional<std::string> any;
    const std::vector<ReportFilter> filters = {
        Filter(any),
        Filter("2026-12-01T08:00:00.000Z"),  // at the start of an hour
        Filter("2026-12-01T08:30:00.000Z"),  // within one
        Filter("2026-12-01T08:59:59.999Z"),  // at its last moment
        Filter("2026-12-31T23:30:00.000Z"),  // the next hour is in the next year
        Filter("2020-01-01T00:00:00.000Z"),  // before every record
        Filter("2030-01-01T00:00:00.000Z"),  // after every record
        Filter(any, "A.PACK"),
        Filter(any, any, "board"),
        Filter("2026-12-01T08:30:00.000Z", "B.PACK", "board"),
        Filter(any, any, any, true),
        Filter("2026-12-01T08:30:00.000Z", "A.PACK", any, true),
    };
    for (const ReportFilter& filter : filters)
        EXPECT_EQ(Reported(store.MakeReport(filter)), Expected(store, filter)) << Describe(filter);
}

// Every number of the series counted one by one (a filter that lets all of them through makes
// the report count them), against the counts the series keeps.
void ExpectSeriesCountsAsNumbersSay(RecordStore& store) {
    const std::optional<Series> kept = store.FindSeries("board");
    ASSERT_TRUE(kept);
    const Report counted = store.MakeReport(Filter("1970-01-01T00:00:00.000Z", {}, "board"));
    ASSERT_EQ(counted.series.size(), 1u);
    EXPECT_EQ(kept->issued, counted.series[0].issued);
    EXPECT_EQ(kept->used, counted.series[0].used);
    EXPECT_EQ(kept->returned, counted.series[0].returned);
}

// One station's work on a board: a number issued, used or returned, and a record.
void WorkOnBoards(RecordStore& store, const std::string& station, int boards) {
    for (int i = 0; i < boards; ++i) {
        const std::vector<std::uint64_t> n = store.Issue(
            "board", {{"00000001", 0, station, "A.PACK"}, {"00000002", 1, station, "A.PACK"}});
        store.Settle("board", {{n[0], NumberFate::used}, {n[1], NumberFate::returned}});
        store.Add(Board(i, station));
    }
}

TEST_P(RecordStoreContract, ReportsFromTheKeptCountsSayWhatTheRecordsSay) {
    store_->OpenSeries({"board", 1, 1, std::nullopt});
    WorkOnBoards(*store_, "st1", 3);
    for (int i = 0; i < 60; ++i)
        store_->Add(Board(i));
    ExpectReportsAsRecordsSay(*store_);
    ExpectSeriesCountsAsNumbersSay(*store_);

    // Records removed by hand (a plant that prunes its store) leave the counts right.
    backend_->Execute("DELETE FROM records WHERE channel = 2");
    ExpectReportsAsRecordsSay(*store_);
}

TEST_P(RecordStoreContract, CountsStayRightWhenStationsWriteAtOnce) {
    store_->OpenSeries({"board", 1, 1, std::nullopt});
    std::vector<std::thread> stations;
    for (int s = 0; s < 4; ++s) {
        stations.emplace_back([this, s] {
            const std::unique_ptr<RecordStore> own = Another();
            WorkOnBoards(*own, fmt::format("st{}", s), 20);
        });
    }
    for (std::thread& t : stations)
        t.join();
    ExpectReportsAsRecordsSay(*store_);
    ExpectSeriesCountsAsNumbersSay(*store_);
    EXPECT_EQ(store_->FindSeries("board")->used, 80u);
}

TEST_P(RecordStoreContract, CountsStayRightWhenAWriterIsKilled) {
    store_->OpenSeries({"board", 1, 1, std::nullopt});
    for (const int afterMs : {30, 70, 110}) {
        const pid_t child = fork();
        if (child == 0) {
            // A station that works until it is killed, wherever it is then.
            const std::unique_ptr<RecordStore> own = Another();
            WorkOnBoards(*own, "killed", 1000000);
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ExpectReportsAsRecordsSay(*store_);
    ExpectSeriesCountsAsNumbersSay(*store_);
}

TEST_P(RecordStoreContract, AStoreOfAnOlderVersionGetsItsCountsFromWhatItHolds) {
    // A store of the version before the counts, with what it held then.
    backend_ = GetParam()();
    {
        const std::unique_ptr<SqlConnection> old = ConnectTo(backend_->Location());
        PrepareSchema(*old, "old", kSchemaWithoutCounts);
    }
    backend_->Execute(
        "INSERT INTO series (name, start_number, step, next_number, created_at) "
        "VALUES ('board', 1, 1, 5, '2026-12-01T07:00:00.000Z')");
    for (const auto& [number, state] : std::vector<std::pair<int, const char*>>{
             {1, "used"}, {2, "used"}, {3, "returned"}, {4, "issued"}}) {
        backend_->Execute(fmt::format(
            "INSERT INTO serial_numbers (series, number, state, issued_at) VALUES ('board', {}, "
            "'{}', '2026-12-01T07:00:00.000Z')",
            number, state));
    }
    for (int i = 0; i < 20; ++i) {
        const ProductionRecord r = Board(i);
        backend_->Execute(fmt::format(
            "INSERT INTO records (started_at, ended_at, station, operator, version, programmer, "
            "channel, action, project, series, serial, phases, result, code, text, passed, "
            "duration_ms, data) VALUES ('{0}', '{0}', 'st1', 'anna', '1.0.0', '{1}', {2}, '{3}', "
            "'{4}', {5}, {6}, '', '{7}', {8}, '', {9}, 2000, '{{}}')",
            r.ended, r.programmer, r.channel, r.action, r.project, r.serial ? "'board'" : "NULL",
            r.serial ? std::to_string(*r.serial) : "NULL", r.result, r.code, r.passed ? 1 : 0));
    }
    const std::unique_ptr<RecordStore> migrated = OpenStore(backend_->Location());
    const std::optional<Series> series = migrated->FindSeries("board");
    ASSERT_TRUE(series);
    EXPECT_EQ(series->used, 2u);
    EXPECT_EQ(series->returned, 1u);
    EXPECT_EQ(series->issued, 1u);
    ExpectReportsAsRecordsSay(*migrated);
    migrated->Add(Board(1));
    ExpectReportsAsRecordsSay(*migrated);
}

}  // namespace
}  // namespace tavox::store::test
