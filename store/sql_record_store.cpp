// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "sql_record_store.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>

#include "record_time.h"
#include "schema.h"
#include "store_counts.h"
#include "store_error.h"
#include "utf8_statements.h"
#include "utf8_text.h"

namespace tavox::store {
namespace {

// Numbers are kept as signed 64-bit integers in both databases.
constexpr std::uint64_t kLargest = std::numeric_limits<std::int64_t>::max();

// Holds its value only up to kLargest; anything larger would turn negative in the database.
// CheckDefinition(), Issue() and Import() therefore bound a series' numbers before they are bound
// as parameters.
std::int64_t Signed(std::uint64_t value) {
    return static_cast<std::int64_t>(value);
}

// NULL reads as 0. std::stoull throws on text that does not begin with a number, an empty string
// included.
std::uint64_t Number(const std::optional<std::string>& field) {
    return field ? std::stoull(*field) : 0;
}

// Keeps NULL apart from 0, which matters for a series: no end is not the same as an end of 0.
std::optional<std::uint64_t> OptionalNumber(const std::optional<std::string>& field) {
    if (!field)
        return std::nullopt;
    return std::stoull(*field);
}

// NULL reads as an empty string. This undoes Add(), which writes NULL for an empty series, unit or
// fingerprint.
std::string Text(const std::optional<std::string>& field) {
    return field.value_or("");
}

// An absent time is bound as NULL rather than 0, and AddDoneToGone() relies on that with its IS
// NULL condition.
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

// Goes through a Series so that the stored and the wanted values read alike when a refusal shows
// both.
std::string Describe(const SeriesDefinition& s) {
    Series series;
    series.start = s.start;
    series.step = s.step;
    series.end = s.end;
    return Describe(series);
}

// Runs before any number is bound as a signed value. A step of 0 has to be refused here: Issue()
// would hand out the same number again and again, and Import() would divide by zero.
void CheckDefinition(const SeriesDefinition& wanted) {
    if (wanted.name.empty())
        throw StoreRefusal("a series needs a name");
    if (wanted.start > kLargest || wanted.step == 0 || wanted.step > kLargest)
        throw StoreRefusal(fmt::format("series '{}': start and step must lie within 0 to {}",
                                       wanted.name, kLargest));
    // The end is inclusive and may equal the start, which makes a series of one number. It need
    // not fall on a step: start 10, step 4, end 20 gives 10, 14 and 18, because 22 is past the
    // end.
    if (wanted.end && (*wanted.end < wanted.start || *wanted.end > kLargest))
        throw StoreRefusal(fmt::format("series '{}': the end {} lies outside {} to {}", wanted.name,
                                       *wanted.end, wanted.start, kLargest));
}

// Appends "AND column op $n" for each filter given, numbering on from `params`.
struct Where {
    // Each condition begins with " AND ", so this text must follow a WHERE that already holds a
    // condition, such as "series = $1" or "1 = 1".
    std::string sql;
    std::vector<SqlValue> params;
    void Add(std::string_view condition, const std::optional<std::string>& value) {
        if (!value)
            return;
        // The value goes in before the text is built, so that params.size() is its own 1-based
        // place. With the series name already in `params`, the next filter becomes $2.
        params.emplace_back(*value);
        sql += fmt::format(" AND {} ${}", condition, params.size());
    }
};

// Rows of a gang's size go in one statement each, so that a gang's numbers and their history
// cost a fixed number of round trips to the database.
constexpr std::size_t kRowsPerStatement = 64;

// `into` ("INSERT INTO t (a, b)") with one VALUES row per entry of `rows`.
void InsertRows(SqlConnection& connection, std::string_view into,
                const std::vector<std::vector<SqlValue>>& rows) {
    // 130 rows make statements of 64, 64 and 2 rows, and no rows make no statement. Callers with
    // more than one batch need an open transaction for the rows to arrive together.
    for (std::size_t first = 0; first < rows.size(); first += kRowsPerStatement) {
        std::string sql = std::string(into) + " VALUES ";
        // Starts empty for every statement, since the placeholders of each one count from $1
        // again.
        std::vector<SqlValue> params;
        for (std::size_t i = first; i < std::min(rows.size(), first + kRowsPerStatement); ++i) {
            sql += i == first ? "(" : ", (";
            // Two rows of two values become "($1, $2), ($3, $4)". Every row must have as many
            // values as `into` names columns, in the same order.
            for (std::size_t v = 0; v < rows[i].size(); ++v) {
                params.push_back(rows[i][v]);
                sql += fmt::format("{}${}", v == 0 ? "" : ", ", params.size());
            }
            sql += ")";
        }
        connection.Exec(sql, params);
    }
}

// The columns stand in the order in which HistoryRow() lists its values; change both together.
constexpr std::string_view kIntoHistory =
    "INSERT INTO serial_history (series, number, state, at, programmer, channel, station, "
    "project)";

}  // namespace

std::string UtcNow() {
    return IsoTime(std::chrono::system_clock::now());
}

// The wrapper takes over the connection, so the schema work and all later statements pass through
// it. The body uses the members because both arguments have been moved from by then. If
// PrepareSchema() throws, no store comes into being.
SqlRecordStore::SqlRecordStore(std::unique_ptr<SqlConnection> connection, std::string location)
    : connection_(std::make_unique<Utf8Statements>(std::move(connection))),
      location_(std::move(location)) {
    PrepareSchema(*connection_, location_);
}

// The leading space lets callers append the result directly to a query. PostgreSQL holds row locks
// until the transaction ends, so the lock is of use only inside an open Transaction.
std::string SqlRecordStore::ForUpdate() const {
    // SQLite has no row locks: BEGIN IMMEDIATE has locked the whole database already.
    return connection_->dialect() == Dialect::postgres ? " FOR UPDATE" : "";
}

// Gives PostgreSQL timestamps the same text form that UtcNow() writes; SQLite's column is returned
// as it stands. The column name is pasted into the SQL, so pass only names fixed in the code.
std::string SqlRecordStore::TimeColumn(std::string_view column) const {
    if (connection_->dialect() == Dialect::postgres)
        return fmt::format(R"(to_char({} AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'))",
                           column);
    return std::string(column);
}

// With `lock` the row stays locked on PostgreSQL until the caller's transaction ends, which keeps
// next_number from changing between reading and writing it. An unknown name gives nullopt, and
// each caller decides whether that is an error.
std::optional<Series> SqlRecordStore::ReadSeries(std::string_view name, bool lock) {
    const std::vector<SqlRow> rows = connection_->Query(
        "SELECT name, start_number, step, end_number, next_number, imported, issued_count, "
        "used_count, returned_count FROM series WHERE name = $1" +
            (lock ? ForUpdate() : std::string()),
        {std::string(name)});
    if (rows.empty())
        return std::nullopt;
    // The indexes below follow the order of the SELECT list, so a new column belongs at its end or
    // shifts them.
    const SqlRow& r = rows.front();
    Series s;
    s.name = Text(r[0]);
    s.start = Number(r[1]);
    s.step = Number(r[2]);
    s.end = OptionalNumber(r[3]);
    s.next = Number(r[4]);
    s.imported = Text(r[5]) == "1";
    // The counts the store keeps as numbers change.
    s.issued = Number(r[6]);
    s.used = Number(r[7]);
    s.returned = Number(r[8]);
    return s;
}

// Replaces the totals from ReadSeries() by those of a period or project. Only `since`, `until` and
// `project` count here; the period goes by the time of issue, with `since` included and `until`
// excluded. An empty filter leaves the series as it was read.
void SqlRecordStore::CountNumbers(Series& series, const ReportFilter& filter) {
    if (!filter.since && !filter.until && !filter.project)
        return;  // ReadSeries() has the counts of all its numbers
    // GROUP BY gives no row for a state without numbers, so the totals must be cleared first or
    // that state would keep its overall count.
    series.issued = series.used = series.returned = 0;
    Where where;
    where.params.emplace_back(series.name);
    where.Add("issued_at >=", filter.since);
    where.Add("issued_at <", filter.until);
    where.Add("project =", filter.project);
    // SQLite would rather walk all of the series' numbers in the order it groups them by.
    const bool inPeriod =
        (filter.since || filter.until) && connection_->dialect() == Dialect::sqlite;
    // $1 is the series name put into `params` first, and the filters number on from $2. SQLite
    // fails a statement whose INDEXED BY index does not exist, so the schema must keep an index of
    // this name.
    const std::vector<SqlRow> rows = connection_->Query(
        fmt::format("SELECT state, count(*) FROM serial_numbers{} WHERE series = $1{} GROUP BY "
                    "state",
                    inPeriod ? " INDEXED BY serial_numbers_by_issue" : "", where.sql),
        where.params);
    // Each state comes once, so its count is assigned rather than added. A state other than
    // "issued" and "used" counts as returned.
    for (const SqlRow& row : rows) {
        const std::string state = Text(row[0]);
        const std::uint64_t count = Number(row[1]);
        (state == "issued" ? series.issued
         : state == "used" ? series.used
                           : series.returned) = count;
    }
}

// Creates the series or finds it, and returns it with its row locked. The caller must have a write
// transaction open and must commit it; Import() builds on this to do more work under the same
// lock.
Series SqlRecordStore::OpenSeriesLocked(const SeriesDefinition& wanted) {
    CheckDefinition(wanted);
    // $2 serves twice, so a new series has its start as the next number. For a name that exists,
    // DO NOTHING leaves the stored row and its progress untouched.
    connection_->Exec(
        "INSERT INTO series (name, start_number, step, end_number, next_number, created_at) "
        "VALUES ($1, $2, $3, $4, $2, $5) ON CONFLICT (name) DO NOTHING",
        {wanted.name, Signed(wanted.start), Signed(wanted.step), OptionalValue(wanted.end),
         UtcNow()});
    // The insert leaves a row of this name whether or not it was there before, hence the
    // dereference without a test.
    Series stored = *ReadSeries(wanted.name, true);
    // A run with another start, step or end would draw numbers the stored series does not mean, so
    // any difference is refused rather than adopted.
    if (stored.start != wanted.start || stored.step != wanted.step || stored.end != wanted.end) {
        throw StoreRefusal(fmt::format(
            "the series '{}' in {} has {}; this run asks for {}: give the stored values or "
            "another series",
            wanted.name, location_, Describe(stored), Describe(wanted)));
    }
    return stored;
}

// Opening may insert, so this takes a write transaction even when the series turns out to exist.
Series SqlRecordStore::OpenSeries(const SeriesDefinition& wanted) {
    Transaction transaction(*connection_, true);
    Series series = OpenSeriesLocked(wanted);
    CountNumbers(series, {});
    transaction.Commit();
    return series;
}

// Never creates a series: an unknown name gives nullopt.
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
    InsertRows(*connection_, kIntoHistory, {HistoryRow(series, number, state, at, recipient)});
}

// Without a recipient, as when a number is settled or imported, the channel is bound as NULL
// instead of a default that could pass for a real channel. The values follow the columns of
// kIntoHistory.
std::vector<SqlValue> SqlRecordStore::HistoryRow(std::string_view series, std::uint64_t number,
                                                 std::string_view state, const std::string& at,
                                                 const Recipient* recipient) {
    const Recipient none;
    const Recipient& r = recipient != nullptr ? *recipient : none;
    return {std::string(series),
            Signed(number),
            std::string(state),
            at,
            Utf8Text(r.programmer),
            recipient != nullptr ? SqlValue(std::int64_t{r.channel}) : SqlValue(),
            Utf8Text(r.station),
            Utf8Text(r.project)};
}

// Gives recipients[i] the number at place i of the result. Returned numbers go out first, lowest
// first, and the rest come from the series' next number. With next 105, step 1 and 102 returned,
// three recipients get 102, 105 and 106, and next becomes 107. Either all of them get a number or
// the call throws before its first write.
std::vector<std::uint64_t> SqlRecordStore::Issue(std::string_view name,
                                                 const std::vector<Recipient>& recipients) {
    if (recipients.empty())
        return {};
    Transaction transaction(*connection_, true);
    // The lock makes other issuers of this series wait until the commit; without it two of them
    // could read the same next number.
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
    // Marks the border within `numbers`: entries before it already have a row to update, later
    // ones need a new row.
    const std::size_t reused = numbers.size();
    std::uint64_t next = series->next;
    // Without an end, the last number is the largest one that still leaves room for a step after
    // it.
    const std::uint64_t last = series->end.value_or(kLargest - series->step);
    while (numbers.size() < recipients.size()) {
        // The second test matters for an end close to kLargest: the number after the last one
        // issued is stored too, so it must also fit a signed 64-bit integer.
        if (next > last || next > kLargest - series->step) {
            throw StoreRefusal(
                fmt::format("the series '{}' ({}) has {} of the {} numbers this run needs left",
                            name, Describe(*series), numbers.size(), recipients.size()));
        }
        // Records the number before stepping, so that `next` ends on the first number not yet
        // handed out.
        numbers.push_back(next);
        next += series->step;
    }

    // One time for the whole call, so that a number and its history row agree.
    const std::string now = UtcNow();
    std::vector<std::vector<SqlValue>> added;
    std::vector<std::vector<SqlValue>> history;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const Recipient& r = recipients[i];
        if (i < reused) {
            // The row takes the new recipient and loses its settling time, so it looks like a
            // number issued for the first time. What happened to it earlier remains only in
            // serial_history.
            connection_->Exec(
                "UPDATE serial_numbers SET state = 'issued', programmer = $3, channel = $4, "
                "station = $5, project = $6, issued_at = $7, settled_at = NULL "
                "WHERE series = $1 AND number = $2 AND state = 'returned'",
                {std::string(name), Signed(numbers[i]), Utf8Text(r.programmer),
                 std::int64_t{r.channel}, Utf8Text(r.station), Utf8Text(r.project), now});
        } else {
            added.push_back({std::string(name), Signed(numbers[i]), std::string("issued"),
                             Utf8Text(r.programmer), std::int64_t{r.channel}, Utf8Text(r.station),
                             Utf8Text(r.project), now});
        }
        // Reused and new numbers alike get a history row, which is why this stands outside the
        // branches.
        history.push_back(HistoryRow(name, numbers[i], "issued", now, &r));
    }
    InsertRows(*connection_,
               "INSERT INTO serial_numbers (series, number, state, programmer, channel, station, "
               "project, issued_at)",
               added);
    InsertRows(*connection_, kIntoHistory, history);
    // Written in the same transaction as the numbers. If it were committed apart from them, an
    // interruption between the two could lead to the same numbers being drawn again.
    connection_->Exec("UPDATE series SET next_number = $2 WHERE name = $1",
                      {std::string(name), Signed(next)});
    transaction.Commit();
    return numbers;
}

// Moves issued numbers to used or returned. Numbers that are not in the issued state, whether
// unknown or settled before, are passed over without an error, so repeating a call changes nothing
// and adds no history.
void SqlRecordStore::Settle(std::string_view series, const std::vector<Settlement>& settlements) {
    if (settlements.empty())
        return;
    // A number settled twice in one call takes its first fate.
    std::vector<Settlement> once;
    std::set<std::uint64_t> seen;
    for (const Settlement& s : settlements) {
        // insert() reports true only for a number not seen before, so later entries for it are
        // dropped and the caller's order is kept.
        if (seen.insert(s.number).second)
            once.push_back(s);
    }
    Transaction transaction(*connection_, true);
    const std::string now = UtcNow();
    const auto stateOf = [](NumberFate fate) {
        return fate == NumberFate::used ? "used" : "returned";
    };
    // The numbers the database really changed, collected from RETURNING. Only these get a history
    // row.
    std::set<std::uint64_t> changed;
    // One statement sets one state for its whole list, so the numbers are sorted by fate first.
    for (const NumberFate fate : {NumberFate::used, NumberFate::returned}) {
        std::vector<std::uint64_t> numbers;
        for (const Settlement& s : once) {
            if (s.fate == fate)
                numbers.push_back(s.number);
        }
        for (std::size_t first = 0; first < numbers.size(); first += kRowsPerStatement) {
            // Three parameters are fixed, so the list of numbers starts at $4: three numbers give
            // "$4, $5, $6".
            std::vector<SqlValue> params = {std::string(series), std::string(stateOf(fate)), now};
            std::string list;
            for (std::size_t i = first; i < std::min(numbers.size(), first + kRowsPerStatement);
                 ++i) {
                params.emplace_back(Signed(numbers[i]));
                list += fmt::format("{}${}", i == first ? "" : ", ", params.size());
            }
            // The condition on 'issued' lets only the first of two competing settlements change a
            // row; the other gets no number back for it.
            for (const SqlRow& row : connection_->Query(
                     "UPDATE serial_numbers SET state = $2, settled_at = $3 WHERE series = $1 AND "
                     "state = 'issued' AND number IN (" +
                         list + ") RETURNING number",
                     params))
                changed.insert(Number(row[0]));
        }
    }
    std::vector<std::vector<SqlValue>> history;
    // Goes through `once` rather than `changed`, because the set holds neither the fate nor the
    // caller's order.
    for (const Settlement& s : once) {
        if (changed.count(s.number) != 0)
            history.push_back(HistoryRow(series, s.number, stateOf(s.fate), now, nullptr));
    }
    InsertRows(*connection_, kIntoHistory, history);
    transaction.Commit();
}

// Takes over a series begun elsewhere: `next` is the first number not yet handed out, and
// `returned` lists lower ones to be used again. The series is created if need be and must be
// untouched. All checks come before the commit, so a refused import does not reach it.
void SqlRecordStore::Import(const SeriesDefinition& wanted, std::uint64_t next,
                            const std::vector<std::uint64_t>& returned) {
    Transaction transaction(*connection_, true);
    Series series = OpenSeriesLocked(wanted);
    CountNumbers(series, {});
    // The `imported` flag is needed beside the other tests: an import with `next` at the start and
    // nothing returned leaves no other trace.
    if (series.imported || series.next != series.start ||
        series.issued + series.used + series.returned != 0) {
        throw StoreRefusal(fmt::format(
            "the series '{}' in {} has issued numbers already: import into a new series",
            wanted.name, location_));
    }
    // The comparison must come first, since n - start would wrap around for a smaller n. With
    // start 100 and step 5, 115 belongs to the series, while 117 and 95 do not.
    const auto inSeries = [&](std::uint64_t n) {
        return n >= wanted.start && (n - wanted.start) % wanted.step == 0;
    };
    // `next` may lie one step past the end, which means the series is used up: start 1, step 1,
    // end 100 accepts 101 but not 102. The sum of end and step cannot overflow, as both are at
    // most kLargest.
    if (!inSeries(next) || next > kLargest - wanted.step ||
        (wanted.end && next > *wanted.end + wanted.step)) {
        throw StoreRefusal(fmt::format("the next number {} is no number of the series '{}' ({})",
                                       next, wanted.name, Describe(wanted)));
    }
    std::set<std::uint64_t> seen;
    for (const std::uint64_t n : returned) {
        // A returned number at or above `next` would come up a second time when the series counts
        // on to it.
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
    // The set gives the numbers in ascending order, whatever order the caller listed them in.
    for (const std::uint64_t n : seen) {
        connection_->Exec(
            "INSERT INTO serial_numbers (series, number, state, settled_at) "
            "VALUES ($1, $2, 'returned', $3)",
            {wanted.name, Signed(n), now});
        AddHistory(wanted.name, n, "returned", now, nullptr);
    }
    transaction.Commit();
}

// The 25 values must keep the order of the column list. An empty id is bound as NULL, and NULLs do
// not conflict with each other under a unique constraint, so records without an id are all kept,
// repeats included.
void SqlRecordStore::Add(const ProductionRecord& r) {
    // A record that came before (its delivery's answer lost) is kept once.
    connection_->Exec(
        "INSERT INTO records (started_at, ended_at, station, operator, version, programmer, "
        "channel, action, project, series, serial, phases, result, code, text, passed, "
        "duration_ms, data, present_to_done_ms, done_to_gone_ms, record_id, simulated, unit, "
        "rework, fingerprint) VALUES "
        "($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, "
        "$20, $21, $22, $23, $24, $25) "
        "ON CONFLICT (record_id) DO NOTHING",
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
         OptionalMs(r.doneToGoneMs),
         r.id.empty() ? SqlValue() : SqlValue(r.id),
         std::int64_t{r.simulated ? 1 : 0},
         r.unit.empty() ? SqlValue() : SqlValue(Utf8Text(r.unit)),
         std::int64_t{r.rework ? 1 : 0},
         r.fingerprint.empty() ? SqlValue() : SqlValue(r.fingerprint)});
}

// Finds the record by its start time and socket instead of its id. A time already stored is left
// alone, and if no record matches, nothing changes.
void SqlRecordStore::AddDoneToGone(const ProductionRecord& r, std::int64_t doneToGoneMs) {
    connection_->Exec(
        "UPDATE records SET done_to_gone_ms = $1 WHERE started_at = $2 AND station = $3 AND "
        "channel = $4 AND programmer = $5 AND done_to_gone_ms IS NULL",
        {doneToGoneMs, r.started, Utf8Text(r.station), std::int64_t{r.channel},
         Utf8Text(r.programmer)});
}

// The period goes by the end of a record, with `since` included and `until` excluded, so two
// adjoining periods never share a record.
std::vector<ProductionRecord> SqlRecordStore::Records(const ReportFilter& filter) {
    Where where;
    where.Add("ended_at >=", filter.since);
    where.Add("ended_at <", filter.until);
    where.Add("project =", filter.project);
    where.Add("series =", filter.series);
    // A fixed condition without a parameter, so it leaves the placeholder numbers alone.
    if (filter.excludeSimulated)
        where.sql += " AND simulated = 0";
    return SelectRecords(where.sql + " ORDER BY id", where.params);
}

// Newest first, by descending id. A negative count becomes 0, because SQLite takes a negative
// LIMIT as no limit and PostgreSQL rejects it.
std::vector<ProductionRecord> SqlRecordStore::LatestRecords(const Socket& socket, int count) {
    return SelectRecords(
        " AND station = $1 AND programmer = $2 AND channel = $3 ORDER BY id DESC LIMIT $4",
        {Utf8Text(socket.station), Utf8Text(socket.programmer), std::int64_t{socket.channel},
         std::int64_t{std::max(count, 0)}});
}

// `condition` follows "WHERE 1 = 1", so it must begin with " AND" or " ORDER BY", and its
// placeholders must match `params` from $1 on.
std::vector<ProductionRecord> SqlRecordStore::SelectRecords(const std::string& condition,
                                                            const std::vector<SqlValue>& params) {
    Transaction transaction(*connection_, false);
    const std::vector<SqlRow> rows = connection_->Query(
        fmt::format(
            "SELECT {}, {}, station, operator, version, programmer, channel, action, "
            "project, series, serial, phases, result, code, text, passed, duration_ms, "
            "data, present_to_done_ms, done_to_gone_ms, simulated, unit, rework, fingerprint "
            "FROM records WHERE 1 = 1{}",
            TimeColumn("started_at"), TimeColumn("ended_at"), condition),
        params);
    // The rows are already held in memory, so the transaction need not stay open while they are
    // converted.
    transaction.Commit();
    std::vector<ProductionRecord> records;
    for (const SqlRow& row : rows) {
        // The indexes follow the SELECT list above. record_id is not among its columns, so `id`
        // keeps its default.
        ProductionRecord r;
        r.started = Text(row[0]);
        r.ended = Text(row[1]);
        r.station = Text(row[2]);
        r.operatorLogin = Text(row[3]);
        r.version = Text(row[4]);
        r.programmer = Text(row[5]);
        // std::stoi throws on empty text, so a NULL here would fail the whole call; the same goes
        // for the code and the duration.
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
        // NULL leaves the field unset, which keeps a time not known apart from 0 ms.
        if (row[18])
            r.presentToDoneMs = std::stoll(*row[18]);
        if (row[19])
            r.doneToGoneMs = std::stoll(*row[19]);
        r.simulated = Text(row[20]) == "1";
        r.unit = Text(row[21]);
        r.rework = Text(row[22]) == "1";
        r.fingerprint = Text(row[23]);
        records.push_back(std::move(r));
    }
    return records;
}

// Fills the report's results and then derives the yield per project from them. It reads the hourly
// counts where the filter allows and single records for the rest, and sums both in one query.
void SqlRecordStore::CountResults(Report& report, const ReportFilter& filter) {
    const std::optional<HourSplit> split =
        filter.since ? SplitAtHour(*filter.since) : std::optional<HourSplit>();
    Where where;
    std::string counted;
    const std::string real = filter.excludeSimulated ? " AND simulated = 0" : "";
    // Hourly counts cannot be cut at an arbitrary time. An end, or a start that does not split
    // into hours, therefore sends the whole period to the records.
    if ((filter.since && !split) || filter.until) {
        // A time in another form than the store's, or an end: the records are counted one by
        // one.
        where.Add("ended_at >=", filter.since);
        where.Add("ended_at <", filter.until);
        where.Add("project =", filter.project);
        where.Add("series =", filter.series);
        where.sql += real;
        counted =
            "SELECT project, action, result, passed, 1 AS n FROM records WHERE 1 = 1" + where.sql;
    } else {
        // The counts kept by hour, for the hours after the one `since` falls in; the records of
        // that hour from `since` on are counted one by one.
        if (split)
            where.Add("hour >", split->hour);
        where.Add("project =", filter.project);
        where.Add("series =", filter.series);
        // Add() stores NULL for a missing series, so an empty series name matches nothing in
        // `records`. This condition gives the same answer for the hourly counts.
        if (filter.series)
            where.sql += " AND series <> ''";  // the counts of the records without one
        where.sql += real;
        counted =
            "SELECT project, action, result, passed, devices AS n FROM record_counts WHERE 1 = 1" +
            where.sql;
        // For a `since` of 16:20 the hourly counts cover 17:00 onwards, and this part adds the
        // records from 16:20 up to 17:00. Only the SQL text is cleared: the parameters stay, so
        // with a project given, the first part uses $1 and $2 and this one goes on with $3 to $5.
        // It takes UNION ALL because plain UNION would merge records with equal columns into one.
        if (split) {
            where.sql.clear();
            where.Add("ended_at >=", filter.since);
            where.Add("ended_at <", split->nextHourStart);
            where.Add("project =", filter.project);
            where.Add("series =", filter.series);
            where.sql += real;
            // SQLite would rather walk a project's records in the order it groups them by.
            counted += fmt::format(
                " UNION ALL SELECT project, action, result, passed, 1 FROM records{} WHERE 1 = 1{}",
                connection_->dialect() == Dialect::sqlite ? " INDEXED BY records_by_end" : "",
                where.sql);
        }
    }
    // The outer query adds the hourly counts and the single records of each group together. HAVING
    // drops groups whose counts come to zero.
    for (const SqlRow& row : connection_->Query(
             "SELECT project, action, result, passed, sum(n) FROM (" + counted +
                 ") AS counted GROUP BY project, action, result, passed HAVING sum(n) > 0 "
                 "ORDER BY project, action, passed DESC, result",
             where.params)) {
        report.results.push_back({Text(row[0]), Text(row[1]), Text(row[2]), Text(row[3]) == "1",
                                  std::stoll(Text(row[4]))});
    }
    // The yield of each project from its program steps, in the order of the results.
    for (const ResultCount& r : report.results) {
        if (r.action != "program")
            continue;
        // Comparing with the last entry is enough because the results are ordered by project
        // first; in another order a project could appear more than once.
        if (report.projects.empty() || report.projects.back().project != r.project)
            report.projects.push_back({r.project, 0, 0});
        (r.passed ? report.projects.back().passed : report.projects.back().failed) += r.devices;
    }
}

// Results and series are read within one transaction. The period and project narrow both, while
// excludeSimulated affects only the results.
Report SqlRecordStore::MakeReport(const ReportFilter& filter) {
    Report report;
    Transaction transaction(*connection_, false);
    CountResults(report, filter);
    std::vector<SqlRow> names;
    // The named series is put in the shape of a query row so that one loop serves both cases.
    if (filter.series)
        names.push_back(SqlRow{*filter.series});
    else
        names = connection_->Query("SELECT name FROM series ORDER BY name");
    for (const SqlRow& row : names) {
        std::optional<Series> series = ReadSeries(Text(row[0]), false);
        // A series named in the filter may not exist; the report then simply lists none.
        if (!series)
            continue;
        CountNumbers(*series, filter);
        report.series.push_back(*series);
    }
    transaction.Commit();
    return report;
}

}  // namespace tavox::store
