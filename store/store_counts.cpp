// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "store_counts.h"

#include <fmt/format.h>

#include <chrono>
#include <regex>

namespace tavox::store {
namespace {

// What record_counts groups by, after its hour.
constexpr const char* kCountedColumns = "project, action, result, passed, series, simulated";

// The index names are new ones, and none of the statements says IF NOT EXISTS, so a second run on
// the same database fails instead of passing quietly.
void AddIndexes(SqlConnection& c) {
    // The latest records of one socket, newest first.
    c.Exec("CREATE INDEX records_by_socket ON records (station, programmer, channel, id)");
    // A board taken out finds its record by its start and socket (SQLite, without statistics,
    // takes the index that matches the most columns: this one, not the socket's).
    c.Exec("CREATE INDEX records_by_start ON records (started_at, station, programmer, channel)");
    // A report of a period counts the numbers issued in it without reading the others.
    c.Exec(
        "CREATE INDEX serial_numbers_by_issue ON serial_numbers (series, issued_at, state, "
        "project)");
}

// Adds the counts and fills them once from the rows already stored; from then on the triggers only
// add and subtract. hourOfEnd is a format text with one {} for the column that holds the time.
void AddCountTables(SqlConnection& c, const std::string& hourOfEnd) {
    // NOT NULL needs the default here: the rows that exist already get 0 until the UPDATE below
    // sets their real counts.
    c.Exec("ALTER TABLE series ADD COLUMN issued_count BIGINT NOT NULL DEFAULT 0");
    c.Exec("ALTER TABLE series ADD COLUMN used_count BIGINT NOT NULL DEFAULT 0");
    c.Exec("ALTER TABLE series ADD COLUMN returned_count BIGINT NOT NULL DEFAULT 0");
    // count(*) over no rows is 0, not NULL, so a series without numbers keeps to the NOT NULL
    // rule.
    c.Exec(
        "UPDATE series SET "
        "issued_count = (SELECT count(*) FROM serial_numbers n "
        "WHERE n.series = series.name AND n.state = 'issued'), "
        "used_count = (SELECT count(*) FROM serial_numbers n "
        "WHERE n.series = series.name AND n.state = 'used'), "
        "returned_count = (SELECT count(*) FROM serial_numbers n "
        "WHERE n.series = series.name AND n.state = 'returned')");
    // A record without a series counts under ''; no record has the series ''.
    c.Exec(fmt::format(R"(CREATE TABLE record_counts (
        hour TEXT NOT NULL,
        project TEXT NOT NULL,
        action TEXT NOT NULL,
        result TEXT NOT NULL,
        passed SMALLINT NOT NULL,
        series TEXT NOT NULL,
        simulated SMALLINT NOT NULL,
        devices BIGINT NOT NULL,
        PRIMARY KEY (hour, {})))",
                       kCountedColumns));
    // The selected columns must stand in the order of kCountedColumns, which names the target
    // columns; the list itself cannot serve on the right because series needs its coalesce. Two
    // records that end at 16:05 and 16:59 of one day and agree in all other columns become one row
    // with devices 2.
    c.Exec(fmt::format(
        "INSERT INTO record_counts (hour, {0}, devices) SELECT {1}, project, action, result, "
        "passed, coalesce(series, ''), simulated, count(*) FROM records "
        "GROUP BY {1}, project, action, result, passed, coalesce(series, ''), simulated",
        kCountedColumns, fmt::format(fmt::runtime(hourOfEnd), "ended_at")));
}

// SQLite: row triggers, run within the statement that fires them.
void AddSqliteTriggers(SqlConnection& c) {
    // Builds the UPDATE for one row of the change. SQLite gives a comparison as 1 or 0, so "NEW"
    // and "+" with the state 'used' add 1 to used_count and 0 to the two others.
    const auto countChange = [](const char* row, const char* sign) {
        return fmt::format(
            "UPDATE series SET issued_count = issued_count {1} ({0}.state = 'issued'), "
            "used_count = used_count {1} ({0}.state = 'used'), "
            "returned_count = returned_count {1} ({0}.state = 'returned') "
            "WHERE name = {0}.series;",
            row, sign);
    };
    // The row comes in with its state set, so the count that matches this state rises at once,
    // whichever state it is.
    c.Exec("CREATE TRIGGER serial_numbers_counted_on_insert AFTER INSERT ON serial_numbers BEGIN " +
           countChange("NEW", "+") + " END");
    // The old row is taken out and the new one put in, which covers a change of state and a move
    // to another series alike. From 'issued' to 'used' within one series, counts of 5 and 2 become
    // 4 and then 3. IS NOT compares NULL as a value, where <> would give NULL and skip the
    // trigger.
    c.Exec(
        "CREATE TRIGGER serial_numbers_counted_on_update AFTER UPDATE OF state, series ON "
        "serial_numbers WHEN OLD.state IS NOT NEW.state OR OLD.series IS NOT NEW.series BEGIN " +
        countChange("OLD", "-") + " " + countChange("NEW", "+") + " END");
    c.Exec("CREATE TRIGGER serial_numbers_counted_on_delete AFTER DELETE ON serial_numbers BEGIN " +
           countChange("OLD", "-") + " END");
    // The first record of a group in its hour inserts a row with 1; the next one meets the primary
    // key and adds 1 to it. The substr must cut the hour just as hourOfEnd does for SQLite, or new
    // records would count under other keys than the filled ones.
    c.Exec(fmt::format(
        "CREATE TRIGGER records_counted_on_insert AFTER INSERT ON records BEGIN "
        "INSERT INTO record_counts (hour, {}, devices) VALUES (substr(NEW.ended_at, 1, 13), "
        "NEW.project, NEW.action, NEW.result, NEW.passed, coalesce(NEW.series, ''), "
        "NEW.simulated, 1) ON CONFLICT (hour, {}) DO UPDATE SET devices = devices + 1; END",
        kCountedColumns, kCountedColumns));
    // Finds the count by the same key the insert used, with the same coalesce: a NULL series
    // compared directly would match no row. A count that falls to 0 stays as a row with devices 0.
    c.Exec(
        "CREATE TRIGGER records_counted_on_delete AFTER DELETE ON records BEGIN "
        "UPDATE record_counts SET devices = devices - 1 WHERE hour = substr(OLD.ended_at, 1, 13) "
        "AND project = OLD.project AND action = OLD.action AND result = OLD.result AND "
        "passed = OLD.passed AND series = coalesce(OLD.series, '') AND "
        "simulated = OLD.simulated; END");
}

// PostgreSQL: statement triggers over the changed rows, so a statement that changes many rows
// (a gang's numbers, a bulk load) updates each count once; the counts of a series change under
// the lock of its row, which every change of its numbers takes in the same order.
void AddPostgresTriggers(SqlConnection& c, const std::string& hourOfEnd) {
    // The {} stays open for the rows to count. They are summed to one row per series first,
    // because UPDATE ... FROM applies only one matching row to each target. Eight numbers of a
    // series that go from 'issued' to 'used' give issued -8 and used +8 in one update.
    const std::string deltas =
        "UPDATE series s SET issued_count = s.issued_count + d.issued, "
        "used_count = s.used_count + d.used, returned_count = s.returned_count + d.returned "
        "FROM (SELECT series, "
        "sum(CASE WHEN state = 'issued' THEN delta ELSE 0 END) AS issued, "
        "sum(CASE WHEN state = 'used' THEN delta ELSE 0 END) AS used, "
        "sum(CASE WHEN state = 'returned' THEN delta ELSE 0 END) AS returned "
        "FROM ({}) AS changes GROUP BY series ORDER BY series) AS d WHERE s.name = d.series";
    // The names added and removed are the transition tables, which the triggers below must declare
    // under these very names.
    const std::string added = "SELECT series, state, 1 AS delta FROM added";
    const std::string removed = "SELECT series, state, -1 AS delta FROM removed";
    // One function serves three triggers. Each event brings only its own transition tables, and
    // PL/pgSQL plans a statement when it first runs it, so the branches that name absent tables do
    // no harm. The result of an AFTER trigger is ignored, hence NULL.
    c.Exec(fmt::format(R"(CREATE FUNCTION tavox_count_numbers() RETURNS trigger
        LANGUAGE plpgsql AS $body$
        BEGIN
            IF TG_OP = 'INSERT' THEN
                {0};
            ELSIF TG_OP = 'UPDATE' THEN
                {1};
            ELSE
                {2};
            END IF;
            RETURN NULL;
        END $body$)",
                       fmt::format(fmt::runtime(deltas), added),
                       fmt::format(fmt::runtime(deltas), added + " UNION ALL " + removed),
                       fmt::format(fmt::runtime(deltas), removed)));
    c.Exec(
        "CREATE TRIGGER serial_numbers_counted_on_insert AFTER INSERT ON serial_numbers "
        "REFERENCING NEW TABLE AS added FOR EACH STATEMENT EXECUTE FUNCTION tavox_count_numbers()");
    // PostgreSQL allows no column list together with transition tables, so this fires on every
    // UPDATE; where state and series stay the same, the deltas cancel to 0.
    c.Exec(
        "CREATE TRIGGER serial_numbers_counted_on_update AFTER UPDATE ON serial_numbers "
        "REFERENCING OLD TABLE AS removed NEW TABLE AS added FOR EACH STATEMENT "
        "EXECUTE FUNCTION tavox_count_numbers()");
    c.Exec(
        "CREATE TRIGGER serial_numbers_counted_on_delete AFTER DELETE ON serial_numbers "
        "REFERENCING OLD TABLE AS removed FOR EACH STATEMENT EXECUTE FUNCTION "
        "tavox_count_numbers()");

    const std::string hour = fmt::format(fmt::runtime(hourOfEnd), "ended_at");
    // The doubled braces come out of this formatting as {}, which the next one fills with added or
    // removed. The order makes inserts that touch several counts take their rows in the same
    // sequence, so that two stations do not wait for each other.
    const std::string grouped = fmt::format(
        "SELECT {0} AS hour, project, action, result, passed, coalesce(series, '') AS series, "
        "simulated, count(*) AS devices FROM {{}} GROUP BY {0}, project, action, result, "
        "passed, coalesce(series, ''), simulated ORDER BY 1, 2, 3, 4, 5, 6, 7",
        hour);
    // Grouping before the insert is required: ON CONFLICT DO UPDATE fails when one statement meets
    // the same key twice. Three new records of a group that holds 10 arrive as one row with
    // devices 3 and make 13. The alias c tells the stored devices from those of EXCLUDED.
    c.Exec(fmt::format(R"(CREATE FUNCTION tavox_count_records() RETURNS trigger
        LANGUAGE plpgsql AS $body$
        BEGIN
            IF TG_OP = 'INSERT' THEN
                INSERT INTO record_counts AS c (hour, {0}, devices) {1}
                ON CONFLICT (hour, {0}) DO UPDATE SET devices = c.devices + EXCLUDED.devices;
            ELSE
                UPDATE record_counts c SET devices = c.devices - d.devices FROM ({2}) AS d
                WHERE c.hour = d.hour AND c.project = d.project AND c.action = d.action
                AND c.result = d.result AND c.passed = d.passed AND c.series = d.series
                AND c.simulated = d.simulated;
            END IF;
            RETURN NULL;
        END $body$)",
                       kCountedColumns, fmt::format(fmt::runtime(grouped), "added"),
                       fmt::format(fmt::runtime(grouped), "removed")));
    c.Exec(
        "CREATE TRIGGER records_counted_on_insert AFTER INSERT ON records "
        "REFERENCING NEW TABLE AS added FOR EACH STATEMENT EXECUTE FUNCTION tavox_count_records()");
    c.Exec(
        "CREATE TRIGGER records_counted_on_delete AFTER DELETE ON records "
        "REFERENCING OLD TABLE AS removed FOR EACH STATEMENT EXECUTE FUNCTION "
        "tavox_count_records()");
}

}  // namespace

void AddCountsAndIndexes(SqlConnection& c) {
    // The hour of a stored time, as text that sorts as time does.
    const std::string hourOfEnd = c.dialect() == Dialect::postgres
                                      ? R"(to_char({} AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24'))"
                                      : "substr({}, 1, 13)";
    // Made first, so that the counting of numbers per series can already use the index that begins
    // with series.
    AddIndexes(c);
    // The tables must stand before the triggers that write into them: a trigger that fired without
    // them would fail the statement that set it off.
    AddCountTables(c, hourOfEnd);
    if (c.dialect() == Dialect::postgres)
        AddPostgresTriggers(c, hourOfEnd);
    else
        AddSqliteTriggers(c);
}

// Matches the whole text, so a time without the final Z, or with anything around it, gives
// nullopt. The pattern is compiled once, on the first call.
std::optional<HourSplit> SplitAtHour(const std::string& time) {
    static const std::regex form(R"((\d{4})-(\d{2})-(\d{2})T(\d{2}):\d{2}:\d{2}(\.\d+)?Z)");
    std::smatch m;
    if (!std::regex_match(time, m, form))
        return std::nullopt;
    using namespace std::chrono;
    // The variable hides the type of the same name already inside its own initializer, hence the
    // full std::chrono::day.
    const year_month_day day{year{std::stoi(m[1])}, month{static_cast<unsigned>(std::stoi(m[2]))},
                             std::chrono::day{static_cast<unsigned>(std::stoi(m[3]))}};
    const int hour = std::stoi(m[4]);
    // The pattern checks digits only; this refuses a date such as 2026-02-30 and an hour such as
    // 24.
    if (!day.ok() || hour > 23)
        return std::nullopt;
    // Adding to a point in time carries over day, month and year: 2026-12-31T23:10:00Z becomes
    // midnight of 2027-01-01, so the next hour starts at 2027-01-01T00:00:00.000Z.
    const sys_time<hours> next = sys_days{day} + hours{hour + 1};
    const year_month_day nextDay{floor<days>(next)};
    const auto nextHour = (next - floor<days>(next)).count();
    // The first 13 characters are the key itself, the same cut the SQLite triggers make.
    return HourSplit{
        time.substr(0, 13),
        fmt::format("{:04}-{:02}-{:02}T{:02}:00:00.000Z", static_cast<int>(nextDay.year()),
                    static_cast<unsigned>(nextDay.month()), static_cast<unsigned>(nextDay.day()),
                    nextHour)};
}

}  // namespace tavox::store
