// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sql_record_store.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <limits>
#include <set>

#include "record_time.h"
#include "schema.h"
#include "store_error.h"
#include "utf8_statements.h"
#include "utf8_text.h"

namespace tavox::store {
namespace {

// Numbers are kept as signed 64-bit integers in both databases.
constexpr std::uint64_t kLargest = std::numeric_limits<std::int64_t>::max();

std::int64_t Signed(std::uint64_t value) {
    return static_cast<std::int64_t>(value);
}

std::uint64_t Number(const std::optional<std::string>& field) {
    return field ? std::stoull(*field) : 0;
}

std::optional<std::uint64_t> OptionalNumber(const std::optional<std::string>& field) {
    if (!field)
        return std::nullopt;
    return std::stoull(*field);
}

std::string Text(const std::optional<std::string>& field) {
    return field.value_or("");
}

SqlValue OptionalMs(const std::optional<std::int64_t>& value) {
    return value ? SqlValue(*value) : SqlValue();
}

SqlValue OptionalValue(const std::optional<std::uint64_t>& value) {
    return value ? SqlValue(Signed(*value)) : SqlValue();
}

std::string Describe(const Series& s) {
    return fmt::format("start {}, step {}, {}", s.start, s.step,
                       s.end ? fmt::format("end {}", *s.end) : std::string("no end"));
}

std::string Describe(const SeriesDefinition& s) {
    Series series;
    series.start = s.start;
    series.step = s.step;
    series.end = s.end;
    return Describe(series);
}

void CheckDefinition(const SeriesDefinition& wanted) {
    if (wanted.name.empty())
        throw StoreRefusal("a series needs a name");
    if (wanted.start > kLargest || wanted.step == 0 || wanted.step > kLargest)
        throw StoreRefusal(fmt::format("series '{}': start and step must lie within 0 to {}",
                                       wanted.name, kLargest));
    if (wanted.end && (*wanted.end < wanted.start || *wanted.end > kLargest))
        throw StoreRefusal(fmt::format("series '{}': the end {} lies outside {} to {}", wanted.name,
                                       *wanted.end, wanted.start, kLargest));
}

// Appends "AND column op $n" for each filter given, numbering on from `params`.
struct Where {
    std::string sql;
    std::vector<SqlValue> params;
    void Add(std::string_view condition, const std::optional<std::string>& value) {
        if (!value)
            return;
        params.emplace_back(*value);
        sql += fmt::format(" AND {} ${}", condition, params.size());
    }
};

}  // namespace

std::string UtcNow() {
    return IsoTime(std::chrono::system_clock::now());
}

SqlRecordStore::SqlRecordStore(std::unique_ptr<SqlConnection> connection, std::string location)
    : connection_(std::make_unique<Utf8Statements>(std::move(connection))),
      location_(std::move(location)) {
    PrepareSchema(*connection_, location_);
}

std::string SqlRecordStore::ForUpdate() const {
    // SQLite has no row locks: BEGIN IMMEDIATE has locked the whole database already.
    return connection_->dialect() == Dialect::postgres ? " FOR UPDATE" : "";
}

std::string SqlRecordStore::TimeColumn(std::string_view column) const {
    if (connection_->dialect() == Dialect::postgres)
        return fmt::format(R"(to_char({} AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'))",
                           column);
    return std::string(column);
}

std::optional<Series> SqlRecordStore::ReadSeries(std::string_view name, bool lock) {
    const std::vector<SqlRow> rows = connection_->Query(
        "SELECT name, start_number, step, end_number, next_number, imported FROM series "
        "WHERE name = $1" +
            (lock ? ForUpdate() : std::string()),
        {std::string(name)});
    if (rows.empty())
        return std::nullopt;
    const SqlRow& r = rows.front();
    Series s;
    s.name = Text(r[0]);
    s.start = Number(r[1]);
    s.step = Number(r[2]);
    s.end = OptionalNumber(r[3]);
    s.next = Number(r[4]);
    s.imported = Text(r[5]) == "1";
    return s;
}

void SqlRecordStore::CountNumbers(Series& series, const ReportFilter& filter) {
    Where where;
    where.params.emplace_back(series.name);
    where.Add("issued_at >=", filter.since);
    where.Add("project =", filter.project);
    const std::vector<SqlRow> rows =
        connection_->Query("SELECT state, count(*) FROM serial_numbers WHERE series = $1" +
                               where.sql + " GROUP BY state",
                           where.params);
    for (const SqlRow& row : rows) {
        const std::string state = Text(row[0]);
        const std::uint64_t count = Number(row[1]);
        (state == "issued" ? series.issued
         : state == "used" ? series.used
                           : series.returned) = count;
    }
}

Series SqlRecordStore::OpenSeriesLocked(const SeriesDefinition& wanted) {
    CheckDefinition(wanted);
    connection_->Exec(
        "INSERT INTO series (name, start_number, step, end_number, next_number, created_at) "
        "VALUES ($1, $2, $3, $4, $2, $5) ON CONFLICT (name) DO NOTHING",
        {wanted.name, Signed(wanted.start), Signed(wanted.step), OptionalValue(wanted.end),
         UtcNow()});
    Series stored = *ReadSeries(wanted.name, true);
    if (stored.start != wanted.start || stored.step != wanted.step || stored.end != wanted.end) {
        throw StoreRefusal(fmt::format(
            "the series '{}' in {} has {}; this run asks for {}: give the stored values or "
            "another series",
            wanted.name, location_, Describe(stored), Describe(wanted)));
    }
    return stored;
}

Series SqlRecordStore::OpenSeries(const SeriesDefinition& wanted) {
    Transaction transaction(*connection_, true);
    Series series = OpenSeriesLocked(wanted);
    CountNumbers(series, {});
    transaction.Commit();
    return series;
}

std::optional<Series> SqlRecordStore::FindSeries(std::string_view name) {
    Transaction transaction(*connection_, false);
    std::optional<Series> series = ReadSeries(name, false);
    if (series)
        CountNumbers(*series, {});
    transaction.Commit();
    return series;
}

std::vector<Series> SqlRecordStore::ListSeries() {
    Transaction transaction(*connection_, false);
    std::vector<Series> all;
    for (const SqlRow& row : connection_->Query("SELECT name FROM series ORDER BY name")) {
        all.push_back(*ReadSeries(Text(row[0]), false));
        CountNumbers(all.back(), {});
    }
    transaction.Commit();
    return all;
}

void SqlRecordStore::AddHistory(std::string_view series, std::uint64_t number,
                                std::string_view state, const std::string& at,
                                const Recipient* recipient) {
    const Recipient none;
    const Recipient& r = recipient != nullptr ? *recipient : none;
    connection_->Exec(
        "INSERT INTO serial_history (series, number, state, at, programmer, channel, station, "
        "project) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
        {std::string(series), Signed(number), std::string(state), at, Utf8Text(r.programmer),
         recipient != nullptr ? SqlValue(std::int64_t{r.channel}) : SqlValue(), Utf8Text(r.station),
         Utf8Text(r.project)});
}

std::vector<std::uint64_t> SqlRecordStore::Issue(std::string_view name,
                                                 const std::vector<Recipient>& recipients) {
    if (recipients.empty())
        return {};
    Transaction transaction(*connection_, true);
    const std::optional<Series> series = ReadSeries(name, true);
    if (!series)
        throw StoreRefusal(fmt::format("there is no series '{}' in {}", name, location_));

    std::vector<std::uint64_t> numbers;
    for (const SqlRow& row : connection_->Query(
             "SELECT number FROM serial_numbers WHERE series = $1 AND state = 'returned' "
             "ORDER BY number LIMIT $2" +
                 ForUpdate(),
             {std::string(name), static_cast<std::int64_t>(recipients.size())}))
        numbers.push_back(Number(row[0]));
    const std::size_t reused = numbers.size();
    std::uint64_t next = series->next;
    const std::uint64_t last = series->end.value_or(kLargest - series->step);
    while (numbers.size() < recipients.size()) {
        if (next > last || next > kLargest - series->step) {
            throw StoreRefusal(
                fmt::format("the series '{}' ({}) has {} of the {} numbers this run needs left",
                            name, Describe(*series), numbers.size(), recipients.size()));
        }
        numbers.push_back(next);
        next += series->step;
    }

    const std::string now = UtcNow();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const Recipient& r = recipients[i];
        const std::vector<SqlValue> values = {
            std::string(name), Signed(numbers[i]), r.programmer, std::int64_t{r.channel},
            r.station,         r.project,          now};
        if (i < reused) {
            connection_->Exec(
                "UPDATE serial_numbers SET state = 'issued', programmer = $3, channel = $4, "
                "station = $5, project = $6, issued_at = $7, settled_at = NULL "
                "WHERE series = $1 AND number = $2 AND state = 'returned'",
                values);
        } else {
            connection_->Exec(
                "INSERT INTO serial_numbers (series, number, state, programmer, channel, station, "
                "project, issued_at) VALUES ($1, $2, 'issued', $3, $4, $5, $6, $7)",
                values);
        }
        AddHistory(name, numbers[i], "issued", now, &r);
    }
    connection_->Exec("UPDATE series SET next_number = $2 WHERE name = $1",
                      {std::string(name), Signed(next)});
    transaction.Commit();
    return numbers;
}

void SqlRecordStore::Settle(std::string_view series, const std::vector<Settlement>& settlements) {
    if (settlements.empty())
        return;
    Transaction transaction(*connection_, true);
    const std::string now = UtcNow();
    for (const Settlement& s : settlements) {
        const std::string state = s.fate == NumberFate::used ? "used" : "returned";
        const std::vector<SqlRow> changed = connection_->Query(
            "UPDATE serial_numbers SET state = $3, settled_at = $4 "
            "WHERE series = $1 AND number = $2 AND state = 'issued' RETURNING number",
            {std::string(series), Signed(s.number), state, now});
        if (!changed.empty())
            AddHistory(series, s.number, state, now, nullptr);
    }
    transaction.Commit();
}

void SqlRecordStore::Import(const SeriesDefinition& wanted, std::uint64_t next,
                            const std::vector<std::uint64_t>& returned) {
    Transaction transaction(*connection_, true);
    Series series = OpenSeriesLocked(wanted);
    CountNumbers(series, {});
    if (series.imported || series.next != series.start ||
        series.issued + series.used + series.returned != 0) {
        throw StoreRefusal(fmt::format(
            "the series '{}' in {} has issued numbers already: import into a new series",
            wanted.name, location_));
    }
    const auto inSeries = [&](std::uint64_t n) {
        return n >= wanted.start && (n - wanted.start) % wanted.step == 0;
    };
    if (!inSeries(next) || next > kLargest - wanted.step ||
        (wanted.end && next > *wanted.end + wanted.step)) {
        throw StoreRefusal(fmt::format("the next number {} is no number of the series '{}' ({})",
                                       next, wanted.name, Describe(wanted)));
    }
    std::set<std::uint64_t> seen;
    for (const std::uint64_t n : returned) {
        if (!inSeries(n) || n >= next)
            throw StoreRefusal(
                fmt::format("the returned number {} is no number of the series '{}' below {}", n,
                            wanted.name, next));
        if (!seen.insert(n).second)
            throw StoreRefusal(fmt::format("the returned number {} is listed twice", n));
    }
    const std::string now = UtcNow();
    connection_->Exec("UPDATE series SET next_number = $2, imported = 1 WHERE name = $1",
                      {wanted.name, Signed(next)});
    for (const std::uint64_t n : seen) {
        connection_->Exec(
            "INSERT INTO serial_numbers (series, number, state, settled_at) "
            "VALUES ($1, $2, 'returned', $3)",
            {wanted.name, Signed(n), now});
        AddHistory(wanted.name, n, "returned", now, nullptr);
    }
    transaction.Commit();
}

void SqlRecordStore::Add(const ProductionRecord& r) {
    connection_->Exec(
        "INSERT INTO records (started_at, ended_at, station, operator, version, programmer, "
        "channel, action, project, series, serial, phases, result, code, text, passed, "
        "duration_ms, data, present_to_done_ms, done_to_gone_ms) VALUES ($1, $2, $3, $4, $5, $6, "
        "$7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20)",
        {r.started,
         r.ended,
         Utf8Text(r.station),
         Utf8Text(r.operatorLogin),
         r.version,
         Utf8Text(r.programmer),
         std::int64_t{r.channel},
         r.action,
         Utf8Text(r.project),
         r.series.empty() ? SqlValue() : SqlValue(r.series),
         OptionalValue(r.serial),
         Utf8Text(r.phases),
         r.result,
         std::int64_t{r.code},
         Utf8Text(r.text),
         std::int64_t{r.passed ? 1 : 0},
         r.durationMs,
         Utf8Text(r.data),
         OptionalMs(r.presentToDoneMs),
         OptionalMs(r.doneToGoneMs)});
}

void SqlRecordStore::AddDoneToGone(const ProductionRecord& r, std::int64_t doneToGoneMs) {
    connection_->Exec(
        "UPDATE records SET done_to_gone_ms = $1 WHERE started_at = $2 AND station = $3 AND "
        "channel = $4 AND programmer = $5 AND done_to_gone_ms IS NULL",
        {doneToGoneMs, r.started, Utf8Text(r.station), std::int64_t{r.channel},
         Utf8Text(r.programmer)});
}

std::vector<ProductionRecord> SqlRecordStore::Records(const ReportFilter& filter) {
    Where where;
    where.Add("ended_at >=", filter.since);
    where.Add("project =", filter.project);
    where.Add("series =", filter.series);
    Transaction transaction(*connection_, false);
    const std::vector<SqlRow> rows = connection_->Query(
        fmt::format(
            "SELECT {}, {}, station, operator, version, programmer, channel, action, "
            "project, series, serial, phases, result, code, text, passed, duration_ms, "
            "data, present_to_done_ms, done_to_gone_ms FROM records WHERE 1 = 1{} ORDER BY id",
            TimeColumn("started_at"), TimeColumn("ended_at"), where.sql),
        where.params);
    transaction.Commit();
    std::vector<ProductionRecord> records;
    for (const SqlRow& row : rows) {
        ProductionRecord r;
        r.started = Text(row[0]);
        r.ended = Text(row[1]);
        r.station = Text(row[2]);
        r.operatorLogin = Text(row[3]);
        r.version = Text(row[4]);
        r.programmer = Text(row[5]);
        r.channel = std::stoi(Text(row[6]));
        r.action = Text(row[7]);
        r.project = Text(row[8]);
        r.series = Text(row[9]);
        r.serial = OptionalNumber(row[10]);
        r.phases = Text(row[11]);
        r.result = Text(row[12]);
        r.code = std::stoi(Text(row[13]));
        r.text = Text(row[14]);
        r.passed = Text(row[15]) == "1";
        r.durationMs = std::stoll(Text(row[16]));
        r.data = Text(row[17]);
        if (row[18])
            r.presentToDoneMs = std::stoll(*row[18]);
        if (row[19])
            r.doneToGoneMs = std::stoll(*row[19]);
        records.push_back(std::move(r));
    }
    return records;
}

Report SqlRecordStore::MakeReport(const ReportFilter& filter) {
    Where where;
    where.Add("ended_at >=", filter.since);
    where.Add("project =", filter.project);
    where.Add("series =", filter.series);
    Report report;
    Transaction transaction(*connection_, false);
    for (const SqlRow& row : connection_->Query(
             "SELECT project, action, result, passed, count(*) FROM records WHERE 1 = 1" +
                 where.sql +
                 " GROUP BY project, action, result, passed "
                 "ORDER BY project, action, passed DESC, result",
             where.params)) {
        report.results.push_back({Text(row[0]), Text(row[1]), Text(row[2]), Text(row[3]) == "1",
                                  std::stoll(Text(row[4]))});
    }
    for (const SqlRow& row : connection_->Query(
             "SELECT project, sum(passed), count(*) FROM records WHERE action = 'program'" +
                 where.sql + " GROUP BY project ORDER BY project",
             where.params)) {
        const std::int64_t passed = std::stoll(Text(row[1]));
        report.projects.push_back({Text(row[0]), passed, std::stoll(Text(row[2])) - passed});
    }
    std::vector<SqlRow> names;
    if (filter.series)
        names.push_back(SqlRow{*filter.series});
    else
        names = connection_->Query("SELECT name FROM series ORDER BY name");
    for (const SqlRow& row : names) {
        std::optional<Series> series = ReadSeries(Text(row[0]), false);
        if (!series)
            continue;
        CountNumbers(*series, filter);
        report.series.push_back(*series);
    }
    transaction.Commit();
    return report;
}

}  // namespace tavox::store
