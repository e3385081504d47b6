// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "report_counts.h"

#include <fmt/format.h>

namespace tavox::store {
namespace {

// The key of both tables before what each counts. A record without a series counts under '',
// one without a release under ''.
constexpr const char* kFailureKey = "hour, project, series, simulated, code, result, text";
constexpr const char* kReleaseKey = "hour, project, series, simulated, fingerprint";
// The INSERT statements match these columns by position with what ReleasesOf() and the SQLite
// trigger select: passed, failed, then count, sum and maximum for each entry of kTimes in its
// order. A change to one must be made in all.
constexpr const char* kReleaseValues =
    "passed, failed, duration_n, duration_sum, duration_max, present_n, present_sum, "
    "present_max, gone_n, gone_sum, gone_max";

// The times counted per release: record column, kept prefix.
constexpr std::pair<const char*, const char*> kTimes[] = {
    {"duration_ms", "duration"}, {"present_to_done_ms", "present"}, {"done_to_gone_ms", "gone"}};

// Key columns are NOT NULL because NULLs never conflict in a key: a missing series kept as NULL
// would add a new row each time instead of raising a count. Only the _max columns may be NULL, for
// an hour in which no record has that time.
void CreateTables(SqlConnection& c) {
    c.Exec(fmt::format(R"(CREATE TABLE failure_counts (
        hour TEXT NOT NULL,
        project TEXT NOT NULL,
        series TEXT NOT NULL,
        simulated SMALLINT NOT NULL,
        code INTEGER NOT NULL,
        result TEXT NOT NULL,
        text TEXT NOT NULL,
        devices BIGINT NOT NULL,
        PRIMARY KEY ({})))",
                       kFailureKey));
    std::string times;
    for (const auto& [column, kept] : kTimes)
        times +=
            fmt::format("{0}_n BIGINT NOT NULL, {0}_sum BIGINT NOT NULL, {0}_max BIGINT, ", kept);
    c.Exec(fmt::format(R"(CREATE TABLE release_counts (
        hour TEXT NOT NULL,
        project TEXT NOT NULL,
        series TEXT NOT NULL,
        simulated SMALLINT NOT NULL,
        fingerprint TEXT NOT NULL,
        passed BIGINT NOT NULL,
        failed BIGINT NOT NULL,
        {}PRIMARY KEY ({})))",
                       times, kReleaseKey));
}

// The failures of a set of rows, grouped as failure_counts keeps them.
std::string FailuresOf(const std::string& hour, const std::string& rows) {
    // GROUP BY takes positions, not names: by the name `series` PostgreSQL would group on the
    // record's own column, and NULL and '' would come out as two rows with one key. `rows` is
    // `records` or a trigger's table of changed rows.
    return fmt::format(
        "SELECT {0} AS hour, project, coalesce(series, '') AS series, simulated, code, result, "
        "text, count(*) AS devices FROM {1} WHERE passed = 0 GROUP BY 1, 2, 3, 4, 5, 6, 7",
        hour, rows);
}

// The releases and times of a set of rows, grouped as release_counts keeps them.
std::string ReleasesOf(const std::string& hour, const std::string& rows) {
    // count() and max() pass over NULL, so records without a time do not distort its mean.
    // Durations of 100, NULL and 300 give _n 2, _sum 400 and _max 300; with none at all they give
    // 0, 0 and NULL.
    std::string times;
    for (const auto& [column, kept] : kTimes)
        times += fmt::format(
            ", count({0}) AS {1}_n, coalesce(sum({0}), 0) AS {1}_sum, "
            "max({0}) AS {1}_max",
            column, kept);
    // `passed` is 0 or 1, so its sum is the number that passed and the rest of count(*) failed.
    return fmt::format(
        "SELECT {0} AS hour, project, coalesce(series, '') AS series, simulated, "
        "coalesce(fingerprint, '') AS fingerprint, sum(passed) AS passed, "
        "count(*) - sum(passed) AS failed{2} FROM {1} GROUP BY 1, 2, 3, 4, 5",
        hour, rows, times);
}

// Counts the records that are already there. These are plain INSERTs without ON CONFLICT, so both
// tables must still be empty.
void Fill(SqlConnection& c, const std::string& hour) {
    c.Exec(fmt::format("INSERT INTO failure_counts ({}, devices) {}", kFailureKey,
                       FailuresOf(hour, "records")));
    c.Exec(fmt::format("INSERT INTO release_counts ({}, {}) {}", kReleaseKey, kReleaseValues,
                       ReleasesOf(hour, "records")));
}

// SQLite: row triggers. An update takes the old row out and puts the new one in.
void AddSqliteTriggers(SqlConnection& c) {
    // Gives the values in the order of kFailureKey, since they serve both as the inserted row and
    // as the right side of a row comparison.
    const auto failureKey = [](const char* row) {
        return fmt::format(
            "substr({0}.ended_at, 1, 13), {0}.project, coalesce({0}.series, ''), "
            "{0}.simulated, {0}.code, {0}.result, {0}.text",
            row);
    };
    // The coalesce() calls must mirror those of the insert: a NULL series compared directly would
    // match no row, and the count would never be taken back.
    const auto releaseMatch = [](const char* row) {
        return fmt::format(
            "hour = substr({0}.ended_at, 1, 13) AND project = {0}.project AND "
            "series = coalesce({0}.series, '') AND simulated = {0}.simulated AND "
            "fingerprint = coalesce({0}.fingerprint, '')",
            row);
    };
    // SELECT stands in place of VALUES so that WHERE can drop a passed record: it then yields no
    // row and nothing is inserted.
    const std::string addFailure = fmt::format(
        "INSERT INTO failure_counts ({}, devices) SELECT {}, 1 WHERE NEW.passed = 0 "
        "ON CONFLICT ({}) DO UPDATE SET devices = devices + 1;",
        kFailureKey, failureKey("NEW"), kFailureKey);
    // A count that falls to 0 keeps its row, so whoever reads the table can meet failures with no
    // devices.
    const std::string removeFailure = fmt::format(
        "UPDATE failure_counts SET devices = devices - 1 WHERE OLD.passed = 0 AND "
        "({}) = ({});",
        kFailureKey, failureKey("OLD"));

    std::string values;
    std::string sums;
    std::string less;
    for (const auto& [column, kept] : kTimes) {
        // What one record adds to count, sum and maximum: a time of 250 gives 1, 250, 250, and a
        // missing one gives 0, 0, NULL.
        values += fmt::format(", NEW.{0} IS NOT NULL, coalesce(NEW.{0}, 0), NEW.{0}", column);
        // SQLite's max() of NULL and a number is NULL: the greatest is taken by hand.
        sums += fmt::format(
            ", {0}_n = {0}_n + excluded.{0}_n, {0}_sum = {0}_sum + excluded.{0}_sum, "
            "{0}_max = CASE WHEN excluded.{0}_max IS NULL THEN {0}_max WHEN {0}_max IS NULL OR "
            "excluded.{0}_max > {0}_max THEN excluded.{0}_max ELSE {0}_max END",
            kept);
        // Subtraction cannot undo a maximum, so the _max columns are left out here; the delete
        // trigger reads them again from the records.
        less += fmt::format(
            ", {1}_n = {1}_n - (OLD.{0} IS NOT NULL), "
            "{1}_sum = {1}_sum - coalesce(OLD.{0}, 0)",
            column, kept);
    }
    const std::string addRelease = fmt::format(
        "INSERT INTO release_counts ({0}, {1}) VALUES (substr(NEW.ended_at, 1, 13), "
        "NEW.project, coalesce(NEW.series, ''), NEW.simulated, coalesce(NEW.fingerprint, ''), "
        "NEW.passed, 1 - NEW.passed{2}) ON CONFLICT ({0}) DO UPDATE SET "
        "passed = passed + excluded.passed, failed = failed + excluded.failed{3};",
        kReleaseKey, kReleaseValues, values, sums);
    const std::string removeRelease = fmt::format(
        "UPDATE release_counts SET passed = passed - OLD.passed, "
        "failed = failed - (1 - OLD.passed){} WHERE {};",
        less, releaseMatch("OLD"));
    // The longest times of the hour, read again from its remaining records.
    const std::string longestAgain = fmt::format(
        "UPDATE release_counts SET (duration_max, present_max, gone_max) = (SELECT "
        "max(r.duration_ms), max(r.present_to_done_ms), max(r.done_to_gone_ms) FROM records r "
        "WHERE r.ended_at >= release_counts.hour AND r.ended_at < release_counts.hour || ';' "
        "AND r.project = release_counts.project AND coalesce(r.series, '') = "
        "release_counts.series AND r.simulated = release_counts.simulated AND "
        "coalesce(r.fingerprint, '') = release_counts.fingerprint) WHERE {};",
        releaseMatch("OLD"));

    c.Exec("CREATE TRIGGER records_reported_on_insert AFTER INSERT ON records BEGIN " + addFailure +
           " " + addRelease + " END");
    // An update may move a record to another key, so the old row is taken out under OLD's key and
    // the new one added under NEW's. When done_to_gone_ms goes from NULL to 900, passed and failed
    // end unchanged, while gone_n rises by 1 and gone_sum by 900.
    c.Exec("CREATE TRIGGER records_reported_on_update AFTER UPDATE ON records BEGIN " +
           removeFailure + " " + removeRelease + " " + addFailure + " " + addRelease + " END");
    // The deleted row has already left `records` when this runs, so the maxima come from what
    // remains, or become NULL if nothing does. The search ends at the hour plus ';', the character
    // after ':', so '2026-12-14T16:05:05.123Z' lies between '2026-12-14T16' and '2026-12-14T16;'.
    c.Exec("CREATE TRIGGER records_reported_on_delete AFTER DELETE ON records BEGIN " +
           removeFailure + " " + removeRelease + " " + longestAgain + " END");
}

// PostgreSQL: statement triggers over the changed rows, each count changed once per statement,
// the rows of the counts taken in the order of their key.
void AddPostgresTriggers(SqlConnection& c, const std::string& hour) {
    // Inserting in key order makes concurrent statements lock shared count rows in the same order,
    // so they do not deadlock over them. The prefix `c.` is needed because a bare column name in
    // DO UPDATE would be ambiguous between the stored row and EXCLUDED.
    const auto add = [&](const char* rows) {
        // PostgreSQL's greatest() ignores NULL, so the CASE of the SQLite trigger is not needed
        // here.
        std::string greatest;
        for (const auto& [column, kept] : kTimes)
            greatest += fmt::format(
                ", {0}_n = c.{0}_n + EXCLUDED.{0}_n, {0}_sum = c.{0}_sum + EXCLUDED.{0}_sum, "
                "{0}_max = greatest(c.{0}_max, EXCLUDED.{0}_max)",
                kept);
        return fmt::format(
            "INSERT INTO failure_counts AS c ({0}, devices) {1} ORDER BY 1, 2, 3, 4, 5, 6, 7 "
            "ON CONFLICT ({0}) DO UPDATE SET devices = c.devices + EXCLUDED.devices; "
            "INSERT INTO release_counts AS c ({2}, {3}) {4} ORDER BY 1, 2, 3, 4, 5 "
            "ON CONFLICT ({2}) DO UPDATE SET passed = c.passed + EXCLUDED.passed, "
            "failed = c.failed + EXCLUDED.failed{5};",
            kFailureKey, FailuresOf(hour, rows), kReleaseKey, kReleaseValues,
            ReleasesOf(hour, rows), greatest);
    };
    // The changed rows must be grouped before the join: UPDATE ... FROM changes a target row only
    // once, however many rows match it, so three removed failures with one key must arrive as a
    // single row with devices 3.
    const auto remove = [&](const char* rows) {
        std::string less;
        for (const auto& [column, kept] : kTimes)
            less +=
                fmt::format(", {0}_n = c.{0}_n - d.{0}_n, {0}_sum = c.{0}_sum - d.{0}_sum", kept);
        return fmt::format(
            "UPDATE failure_counts c SET devices = c.devices - d.devices FROM ({0} ORDER BY 1, "
            "2, 3, 4, 5, 6, 7) AS d WHERE ({1}) = (d.hour, d.project, d.series, d.simulated, "
            "d.code, d.result, d.text); "
            "UPDATE release_counts c SET passed = c.passed - d.passed, "
            "failed = c.failed - d.failed{2} FROM ({3} ORDER BY 1, 2, 3, 4, 5) AS d "
            "WHERE (c.hour, c.project, c.series, c.simulated, c.fingerprint) = (d.hour, "
            "d.project, d.series, d.simulated, d.fingerprint);",
            FailuresOf(hour, rows),
            "c.hour, c.project, c.series, c.simulated, c.code, "
            "c.result, c.text",
            less, ReleasesOf(hour, rows));
    };
    // Turns the key back into an instant: '2026-12-14T16' becomes '2026-12-14T16:00:00+00'. The
    // explicit offset keeps the session's time zone out of it.
    const std::string hourStart = "(c.hour || ':00:00+00')::timestamptz";
    const std::string longestAgain = fmt::format(
        "UPDATE release_counts c SET (duration_max, present_max, gone_max) = (SELECT "
        "max(r.duration_ms), max(r.present_to_done_ms), max(r.done_to_gone_ms) FROM records r "
        "WHERE r.ended_at >= {0} AND r.ended_at < {0} + interval '1 hour' AND r.project = "
        "c.project AND coalesce(r.series, '') = c.series AND r.simulated = c.simulated AND "
        "coalesce(r.fingerprint, '') = c.fingerprint) WHERE (c.hour, c.project, c.series, "
        "c.simulated, c.fingerprint) IN (SELECT {1}, project, coalesce(series, ''), simulated, "
        "coalesce(fingerprint, '') FROM removed);",
        hourStart, hour);
    // One function serves all three triggers. plpgsql plans a statement when it is first run, so a
    // branch may name `added` or `removed` although the other operations do not supply that table.
    // The result of an AFTER trigger is ignored, hence RETURN NULL.
    c.Exec(fmt::format(R"(CREATE FUNCTION tavox_count_report() RETURNS trigger
        LANGUAGE plpgsql AS $body$
        BEGIN
            IF TG_OP = 'INSERT' THEN
                {0}
            ELSIF TG_OP = 'UPDATE' THEN
                {1}
                {2}
            ELSE
                {3}
                {4}
            END IF;
            RETURN NULL;
        END $body$)",
                       add("added"), remove("removed"), add("added"), remove("removed"),
                       longestAgain));
    // PostgreSQL allows transition tables only on a trigger for a single event, so there are three
    // triggers. The names given after REFERENCING must be those passed to add() and remove()
    // above.
    c.Exec(
        "CREATE TRIGGER records_reported_on_insert AFTER INSERT ON records "
        "REFERENCING NEW TABLE AS added FOR EACH STATEMENT EXECUTE FUNCTION tavox_count_report()");
    c.Exec(
        "CREATE TRIGGER records_reported_on_update AFTER UPDATE ON records "
        "REFERENCING OLD TABLE AS removed NEW TABLE AS added FOR EACH STATEMENT "
        "EXECUTE FUNCTION tavox_count_report()");
    c.Exec(
        "CREATE TRIGGER records_reported_on_delete AFTER DELETE ON records "
        "REFERENCING OLD TABLE AS removed FOR EACH STATEMENT EXECUTE FUNCTION "
        "tavox_count_report()");
}

}  // namespace

// Needs a `records` table that already has the columns counted here, and runs once per database:
// the CREATE statements have no IF NOT EXISTS, so a second call fails.
void AddReportCounts(SqlConnection& c) {
    const bool pg = c.dialect() == Dialect::postgres;
    // The hour of a stored time, keyed as record_counts keys it.
    const std::string hour =
        pg ? R"(to_char({} AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24'))" : "substr({}, 1, 13)";
    CreateTables(c);
    // Both dialects must yield the same form of key, such as '2026-12-14T16', although SQLite cuts
    // it from text and PostgreSQL formats a timestamp. fmt::runtime is needed because the pattern
    // is chosen at run time.
    Fill(c, fmt::format(fmt::runtime(hour), "ended_at"));
    if (pg)
        AddPostgresTriggers(c, fmt::format(fmt::runtime(hour), "ended_at"));
    else
        AddSqliteTriggers(c);
}

}  // namespace tavox::store
