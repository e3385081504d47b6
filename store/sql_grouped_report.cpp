// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// What went wrong, from the records: every attempt on one board, and the records grouped by
// socket, station, operator or time with their failures, times, units and releases.
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

#include "sql_record_store.h"
#include "store_counts.h"
#include "utf8_text.h"

namespace tavox::store {
namespace {

std::string Text(const std::optional<std::string>& field) {
    return field.value_or("");
}

// SQL gives NULL, not 0, for a sum or maximum over no values, and that reads as 0 here.
std::int64_t Whole(const std::optional<std::string>& field) {
    return field ? std::stoll(*field) : 0;
}

// An average is NULL when no record of the group has the time. It stays empty, so that "not
// measured" is not shown as a mean of 0 ms.
std::optional<double> Mean(const std::optional<std::string>& field) {
    if (!field)
        return std::nullopt;
    return std::stod(*field);
}

// The filter's conditions, as "AND ..." with their parameters.
struct Conditions {
    // Values go into params and only their placeholders into sql. The text starts with " AND", so
    // the statements put it after a condition of their own, such as WHERE 1 = 1.
    std::string sql;
    std::vector<SqlValue> params;
    void Add(std::string_view condition, const std::optional<std::string>& value) {
        if (!value)
            return;
        // The value is pushed first, so the size of params is its $ number: the first is $1.
        // Conditions that are not set take no number.
        params.emplace_back(*value);
        sql += fmt::format(" AND {} ${}", condition, params.size());
    }
};

// The period includes `since` and excludes `until`, so two adjoining periods count no record
// twice.
Conditions Of(const ReportFilter& filter) {
    Conditions c;
    c.Add("ended_at >=", filter.since);
    c.Add("ended_at <", filter.until);
    c.Add("project =", filter.project);
    c.Add("series =", filter.series);
    if (filter.excludeSimulated)
        c.sql += " AND simulated = 0";
    return c;
}

// Gives the SQL expression that MakeGroupedReport both selects and groups by. For times SQLite
// cuts the stored text: 2026-03-04T05:06:07 becomes 2026-03-04 for a day and 2026-03-04T05 for an
// hour. PostgreSQL builds the same forms and converts to UTC first, as the session's time zone
// would otherwise move records to another day or hour.
std::string KeyOf(Grouping g, Dialect dialect) {
    const bool pg = dialect == Dialect::postgres;
    switch (g) {
        case Grouping::programmer:
            return "programmer";
        case Grouping::station:
            return "station";
        case Grouping::operatorLogin:
            return "operator";
        case Grouping::channel:
            return "channel";
        case Grouping::day:
            return pg ? "to_char(ended_at AT TIME ZONE 'UTC', 'YYYY-MM-DD')"
                      : "substr(ended_at, 1, 10)";
        case Grouping::hour:
            return pg ? R"(to_char(ended_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24'))"
                      : "substr(ended_at, 1, 13)";
    }
    return "''";
}

// What a release counts of a set of records, as release_counts keeps it.
constexpr const char* kReleaseTotals =
    "sum(passed), count(*) - sum(passed), count(duration_ms), sum(duration_ms), "
    "max(duration_ms), count(present_to_done_ms), sum(present_to_done_ms), "
    "max(present_to_done_ms), count(done_to_gone_ms), sum(done_to_gone_ms), "
    "max(done_to_gone_ms)";

// The failures and the releases of a report from the counts kept by hour, for the hours after
// the one `since` falls in, and from the records of that hour from `since` on; empty when the
// filter needs the records themselves (an end, or a time in another form than the store's).
struct CountedQueries {
    // An empty text here is how MakeGroupedReport learns that it must read the records.
    std::string failures;
    std::string releases;
    std::vector<SqlValue> params;
};

// With `since` at 10:20, the kept counts serve the hours after 10 and the records serve 10:20 up
// to 11:00, so no record is counted in both halves. Without `since` the kept counts serve alone.
// Both queries share one parameter list.
CountedQueries CountedFromKeptHours(const ReportFilter& filter, Dialect dialect) {
    const std::optional<HourSplit> split =
        filter.since ? SplitAtHour(*filter.since) : std::optional<HourSplit>();
    if ((filter.since && !split) || filter.until)
        return {};
    const std::string real = filter.excludeSimulated ? " AND simulated = 0" : "";
    Conditions c;
    // Strictly greater: the counts of the hour that holds `since` also include records from before
    // it, and cannot be divided.
    if (split)
        c.Add("hour >", split->hour);
    c.Add("project =", filter.project);
    c.Add("series =", filter.series);
    if (filter.series)
        c.sql += " AND series <> ''";  // the counts of the records without one
    c.sql += real;
    // Copied because c.sql is cleared below to build the conditions for the records.
    const std::string kept = c.sql;
    std::string failures =
        "SELECT code, result, text, devices AS n FROM failure_counts WHERE 1 = 1" + kept;
    std::string releases =
        "SELECT project, fingerprint, passed, failed, duration_n, duration_sum, duration_max, "
        "present_n, present_sum, present_max, gone_n, gone_sum, gone_max FROM release_counts "
        "WHERE 1 = 1" +
        kept;
    if (split) {
        // Only the text is cleared. Both halves are in one statement with one parameter list, so
        // the numbering must go on: with `since` and a project the kept half uses $1 and $2, and
        // this half $3 to $5.
        c.sql.clear();
        c.Add("ended_at >=", filter.since);
        c.Add("ended_at <", split->nextHourStart);
        c.Add("project =", filter.project);
        c.Add("series =", filter.series);
        c.sql += real;
        const std::string edge =
            dialect == Dialect::sqlite ? "records INDEXED BY records_by_end" : "records";
        // Each failed record counts as 1, which the outer sum adds to the devices of the kept
        // rows.
        failures += fmt::format(
            " UNION ALL SELECT code, result, text, 1 FROM {} WHERE passed = 0{}", edge, c.sql);
        // A UNION matches columns by position, so kReleaseTotals must keep the order of the
        // release_counts columns selected above. The coalesce puts records without a fingerprint
        // in the same group as kept rows with an empty one.
        releases += fmt::format(
            " UNION ALL SELECT project, coalesce(fingerprint, ''), {} FROM {} WHERE 1 = 1{} "
            "GROUP BY 1, 2",
            kReleaseTotals, edge, c.sql);
    }
    // The outer queries merge the kept hours and the records into one row per failure or release.
    // HAVING drops groups whose counts add up to zero. Times travel as a number, a sum and a
    // maximum, since averages of single hours could not be merged correctly.
    return {"SELECT code, result, text, sum(n) FROM (" + failures +
                ") AS f GROUP BY code, result, text HAVING sum(n) > 0 ORDER BY 4 DESC, 1, 3",
            "SELECT project, fingerprint, sum(passed), sum(failed), sum(duration_n), "
            "sum(duration_sum), max(duration_max), sum(present_n), sum(present_sum), "
            "max(present_max), sum(gone_n), sum(gone_sum), max(gone_max) FROM (" +
                releases +
                ") AS r GROUP BY project, fingerprint HAVING sum(passed) + sum(failed) > 0 "
                "ORDER BY project, fingerprint",
            c.params};
}

// Reads three columns from `at` on: how many records have the time, their sum and the longest. The
// sum stays with the caller, which divides once at the end: releases with 3 records of 300 ms
// together and 1 record of 500 ms give 800 / 4 = 200 ms, not the 300 ms that averaging their means
// would give.
void AddTime(TimeSpread& spread, const SqlRow& row, std::size_t at, double& sum) {
    const std::int64_t records = Whole(row[at]);
    if (records == 0)
        return;
    spread.records += records;
    sum += std::stod(Text(row[at + 1]));
    const std::int64_t longest = Whole(row[at + 2]);
    // The first release with times sets the longest, as value_or then compares it with itself.
    spread.longestMs = std::max(spread.longestMs.value_or(longest), longest);
}

}  // namespace

// A text that also reads as a serial number finds both the boards labelled with it and the records
// with that serial, oldest first by id.
std::vector<ProductionRecord> SqlRecordStore::History(std::string_view unitOrSerial) {
    const std::optional<std::uint64_t> serial = SerialNamed(unitOrSerial);
    // The serial column is a signed 64-bit number, so a greater serial cannot be in it and only
    // the label is searched.
    if (serial && *serial <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return SelectRecords(" AND (unit = $1 OR serial = $2) ORDER BY id",
                             {Utf8Text(unitOrSerial), static_cast<std::int64_t>(*serial)});
    return SelectRecords(" AND unit = $1 ORDER BY id", {Utf8Text(unitOrSerial)});
}

GroupedReport SqlRecordStore::MakeGroupedReport(const ReportFilter& filter,
                                                const std::vector<Grouping>& by,
                                                int failingBoards) {
    GroupedReport report;
    report.by = by;
    const Conditions where = Of(filter);
    // SQLite, without statistics, would rather walk a whole index than the records of a period.
    const std::string from =
        (filter.since || filter.until) && connection_->dialect() == Dialect::sqlite
            ? "records INDEXED BY records_by_end"
            : "records";
    // If a query below throws, the scope is left without Commit and the destructor rolls back.
    Transaction transaction(*connection_, false);

    // Without groupings only the groups are left out; the rest of the report is made all the same.
    if (!by.empty()) {
        std::string keys;
        for (const Grouping g : by)
            keys += (keys.empty() ? "" : ", ") + KeyOf(g, connection_->dialect());
        // Sorts by column position, in the order the caller gave the groupings: two of them give
        // "1, 2".
        std::string positions;
        for (std::size_t i = 1; i <= by.size(); ++i)
            positions += fmt::format("{}{}", i == 1 ? "" : ", ", i);
        for (const SqlRow& row : connection_->Query(
                 fmt::format("SELECT {0}, sum(passed), count(*) - sum(passed), avg(duration_ms), "
                             "avg(present_to_done_ms), avg(done_to_gone_ms) FROM {3} "
                             "WHERE 1 = 1{1} GROUP BY {0} ORDER BY {2}",
                             keys, where.sql, positions, from),
                 where.params)) {
            GroupCount g;
            // The keys come first, so the place of the figures depends on their number: with two
            // groupings passed is column 2, failed column 3 and the means columns 4 to 6.
            for (std::size_t i = 0; i < by.size(); ++i)
                g.keys.push_back(Text(row[i]));
            g.passed = Whole(row[by.size()]);
            g.failed = Whole(row[by.size() + 1]);
            g.meanDurationMs = Mean(row[by.size() + 2]);
            g.meanPresentToDoneMs = Mean(row[by.size() + 3]);
            g.meanDoneToGoneMs = Mean(row[by.size() + 4]);
            report.groups.push_back(std::move(g));
        }
    }

    // Either source gives the same columns in the same order, so the loops below read both alike.
    // The parameters must come from the same source as the text, because their numbering differs.
    const CountedQueries kept = CountedFromKeptHours(filter, connection_->dialect());
    const bool fromRecords = kept.failures.empty();
    for (const SqlRow& row :
         connection_->Query(fromRecords ? "SELECT code, result, text, count(*) FROM " + from +
                                              " WHERE passed = 0" + where.sql +
                                              " GROUP BY code, result, text ORDER BY 4 DESC, 1, 3"
                                        : kept.failures,
                            fromRecords ? where.params : kept.params)) {
        report.failures.push_back(
            {static_cast<int>(Whole(row[0])), Text(row[1]), Text(row[2]), Whole(row[3])});
    }

    // The releases and the times in one pass over the records.
    double duration = 0;
    double presentToDone = 0;
    double doneToGone = 0;
    for (const SqlRow& row : connection_->Query(
             fromRecords ? "SELECT project, fingerprint, " + std::string(kReleaseTotals) +
                               " FROM " + from + " WHERE 1 = 1" + where.sql +
                               " GROUP BY project, fingerprint ORDER BY project, fingerprint"
                         : kept.releases,
             fromRecords ? where.params : kept.params)) {
        report.fingerprints.push_back({Text(row[0]), Text(row[1]), Whole(row[2]), Whole(row[3])});
        // After project, fingerprint, passed and failed, each time takes three columns: 4 to 6, 7
        // to 9 and 10 to 12.
        AddTime(report.duration, row, 4, duration);
        AddTime(report.presentToDone, row, 7, presentToDone);
        AddTime(report.doneToGone, row, 10, doneToGone);
    }
    // The records that name no release first, whichever way the database sorts NULL.
    std::stable_sort(report.fingerprints.begin(), report.fingerprints.end(),
                     [](const FingerprintCount& a, const FingerprintCount& b) {
                         return std::tie(a.project, a.fingerprint) <
                                std::tie(b.project, b.fingerprint);
                     });
    // Each pair holds a pointer to the spread, so the mean is written into the report although the
    // pair itself is a copy. A time that no record has keeps no mean, which also avoids dividing
    // by zero.
    for (auto [spread, sum] :
         {std::pair{&report.duration, duration}, std::pair{&report.presentToDone, presentToDone},
          std::pair{&report.doneToGone, doneToGone}}) {
        if (spread->records != 0)
            spread->meanMs = sum / static_cast<double>(spread->records);
    }

    // Units by their first program attempt ever; the program steps without a unit from the
    // counts the store keeps, less those on units.
    Report counted;
    CountResults(counted, filter);
    std::map<std::string, UnitYield> yields;
    for (const ProjectYield& p : counted.projects) {
        UnitYield& y = yields[p.project];
        y.project = p.project;
        // For now this holds all devices of the project; the loop below takes off the attempts on
        // units.
        y.devices = p.passed + p.failed;
        y.devicesPassed = p.passed;
    }
    const std::string earlierOwnSimulated = filter.excludeSimulated ? " AND e.simulated = 0" : "";
    // SQLite, without statistics, would walk every record of a project for the few on units.
    std::string attempts = "records";
    // When a period is given, `from` already names the index on the end time, and a table can name
    // only one.
    if (connection_->dialect() == Dialect::sqlite)
        attempts = from != "records" ? from : "records INDEXED BY records_by_unit";
    // An attempt is first when no program record of the same unit has a smaller id. That inner
    // search ignores the period, project and series. A board that fails as id 5 and passes as id 9
    // counts as two attempts, one unit and no first pass; if the period starts after id 5, it
    // counts as one attempt and no unit.
    for (const SqlRow& row : connection_->Query(
             fmt::format("SELECT project, count(*), sum(passed), sum(rework), sum(first), "
                         "sum(first * passed) FROM (SELECT project, passed, rework, CASE WHEN "
                         "EXISTS (SELECT 1 FROM records e WHERE e.unit = records.unit AND "
                         "e.action = 'program' AND e.id < records.id{0}) THEN 0 ELSE 1 END "
                         "AS first FROM {2} WHERE unit IS NOT NULL AND action = 'program'{1}) "
                         "AS attempts GROUP BY project ORDER BY project",
                         earlierOwnSimulated, where.sql, attempts),
             where.params)) {
        // Creates the entry when CountResults gave none for this project.
        UnitYield& y = yields[Text(row[0])];
        y.project = Text(row[0]);
        y.unitAttempts = Whole(row[1]);
        const std::int64_t passed = Whole(row[2]);
        y.reworks = Whole(row[3]);
        y.units = Whole(row[4]);
        y.unitsFirstPassed = Whole(row[5]);
        // With 100 devices counted and 20 attempts on units, 80 remain. The floor keeps the result
        // at zero when more is taken off than was counted.
        y.devices = std::max<std::int64_t>(0, y.devices - y.unitAttempts);
        y.devicesPassed = std::max<std::int64_t>(0, y.devicesPassed - passed);
    }
    for (auto& [project, y] : yields)
        report.yields.push_back(y);

    // The sockets whose latest boards all failed.
    const std::string real = filter.excludeSimulated ? " AND simulated = 0" : "";
    // Each socket found from the one before along their index, not by reading every record.
    std::vector<SqlRow> sockets = connection_->Query(
        "SELECT station, programmer, channel FROM records ORDER BY station, programmer, channel "
        "LIMIT 1");
    // Each query takes the smallest socket greater than the last one, compared by station, then
    // programmer, then channel. It runs once per socket and once more to find the end; an empty
    // store skips the loop. `last` points into the vector and must not be used after push_back,
    // which may move the rows.
    while (!sockets.empty()) {
        const SqlRow& last = sockets.back();
        std::vector<SqlRow> next = connection_->Query(
            "SELECT station, programmer, channel FROM records WHERE (station, programmer, "
            "channel) > ($1, $2, $3) ORDER BY station, programmer, channel LIMIT 1",
            {Text(last[0]), Text(last[1]), Whole(last[2])});
        if (next.empty())
            break;
        sockets.push_back(std::move(next.front()));
    }
    for (const SqlRow& socket : sockets) {
        // The newest records of the socket, whatever the period, project or series of the filter;
        // only the exclusion of simulated records applies.
        const std::vector<SqlRow> latest = connection_->Query(
            "SELECT passed, result, text FROM records WHERE station = $1 AND programmer = $2 AND "
            "channel = $3" +
                real + " ORDER BY id DESC LIMIT $4",
            {Text(socket[0]), Text(socket[1]), Whole(socket[2]),
             std::int64_t{std::max(failingBoards, 1)}});
        // A socket with fewer records than asked for is not reported: with failingBoards 3, two
        // failures and nothing else are not enough. Zero or less counts as 1, which also keeps
        // `latest` from being empty here, where all_of would be true and front() below invalid.
        const bool allFailed = std::ssize(latest) == std::max(failingBoards, 1) &&
                               std::all_of(latest.begin(), latest.end(),
                                           [](const SqlRow& r) { return Text(r[0]) != "1"; });
        if (allFailed) {
            // The number given is the count that was checked, not the length of the whole run:
            // seven failures in a row with failingBoards 3 give 3. The result and text are those
            // of the newest record, which the descending order puts first.
            report.failingSockets.push_back(
                {{Text(socket[0]), Text(socket[1]), static_cast<int>(Whole(socket[2]))},
                 std::ssize(latest),
                 Text(latest.front()[1]),
                 Text(latest.front()[2])});
        }
    }
    transaction.Commit();
    return report;
}

}  // namespace tavox::store
