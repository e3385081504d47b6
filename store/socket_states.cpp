// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "socket_states.h"

#include <array>
#include <string_view>

#include "postgres_connection.h"
#include "schema.h"
#include "sqlite_connection.h"
#include "store_location.h"
#include "store_settings.h"

namespace tavox::store {

// The match is exact and case-sensitive, so "Armed" and an empty name are refused. The list holds
// the same six names as the CHECK on the state column in AddSocketStates: a name added only here
// would pass this test and then make the INSERT in WriteSocketStates fail.
bool IsSocketStateName(std::string_view state) {
    static constexpr std::array<std::string_view, 6> kStates = {"armed",  "programming", "passed",
                                                                "failed", "lost",        "idle"};
    for (const std::string_view known : kStates) {
        if (state == known)
            return true;
    }
    return false;
}

// Times are kept as the store's UTC text in both databases: the table is rewritten all the
// time and only ever compared with the reader's clock, never summed.
void AddSocketStates(SqlConnection& c) {
    // The primary key is also what ON CONFLICT in WriteSocketStates relies on, and it has to name
    // the same three columns. Only serial may be NULL. As a step of kMigrations this runs once for
    // a database, so an edit here does not reach one already past version 7; a change of the table
    // needs a step of its own.
    c.Exec(R"(CREATE TABLE socket_states (
        station TEXT NOT NULL,
        programmer TEXT NOT NULL,
        channel INTEGER NOT NULL,
        state TEXT NOT NULL CHECK (state IN ('armed', 'programming', 'passed', 'failed', 'lost', 'idle')),
        phase TEXT NOT NULL DEFAULT '',
        text TEXT NOT NULL DEFAULT '',
        project TEXT NOT NULL DEFAULT '',
        fingerprint TEXT NOT NULL DEFAULT '',
        unit TEXT NOT NULL DEFAULT '',
        serial BIGINT,
        passed BIGINT NOT NULL DEFAULT 0,
        failed BIGINT NOT NULL DEFAULT 0,
        simulated SMALLINT NOT NULL DEFAULT 0,
        since TEXT NOT NULL,
        updated_at TEXT NOT NULL,
        PRIMARY KEY (station, programmer, channel)))");
}

std::unique_ptr<SqlConnection> ConnectToStore(std::string_view location) {
    const StoreLocation where = ParseLocation(location);
    // Messages about the store, from PrepareSchema and the PostgreSQL driver, get this form of the
    // location and not the one passed in.
    const std::string shown = Redacted(location);
    const StoreSettings settings = ReadStoreSettings();
    std::unique_ptr<SqlConnection> connection;
    if (where.kind == StoreLocation::Kind::sqlite)
        connection = std::make_unique<SqliteConnection>(where.target, settings.statementTimeout);
    else
        connection = std::make_unique<PostgresConnection>(where.target, shown, settings);
    // Throws when the database has a newer schema than this program knows; the unique_ptr then
    // destroys the connection, and the caller gets none.
    PrepareSchema(*connection, shown);
    return connection;
}

void WriteSocketStates(SqlConnection& connection, const std::vector<SocketState>& states) {
    // With nothing to write, no write lock is taken and no notification goes out.
    if (states.empty())
        return;
    // One transaction covers the whole batch, so an error in any row rolls back the rows written
    // before it.
    Transaction transaction(connection, true);
    for (const SocketState& s : states) {
        std::vector<SqlValue> params = {
            s.station, s.programmer,  static_cast<std::int64_t>(s.channel),
            s.state,   s.phase,       s.text,
            s.project, s.fingerprint, s.unit};
        // The empty value is pushed even when there is no serial, because parameters are matched
        // by position: this is $10, and leaving it out would shift the counts and times after it.
        params.emplace_back();  // the serial: NULL when none
        if (s.serial)
            params.back() = static_cast<std::int64_t>(*s.serial);
        // These become $11 to $13. The flag is spelled as a std::int64_t because the braced list
        // needs one common element type.
        for (const std::int64_t n : {s.passed, s.failed, std::int64_t{s.simulated ? 1 : 0}})
            params.emplace_back(n);
        params.emplace_back(s.since);
        params.emplace_back(s.updatedAt);
        // A first write inserts the row, a later one updates it. The CASE compares the stored
        // state with the new one; SQL evaluates the right-hand sides against the old row, so
        // setting state in the same statement does not disturb it. If a row is "armed" since
        // 10:00, a heartbeat "armed" with since 10:05 keeps 10:00, while "programming" with since
        // 10:06 stores 10:06.
        connection.Exec(
            R"(INSERT INTO socket_states (station, programmer, channel, state, phase, text,
                project, fingerprint, unit, serial, passed, failed, simulated, since, updated_at)
               VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15)
               ON CONFLICT (station, programmer, channel) DO UPDATE SET
                 since = CASE WHEN socket_states.state = excluded.state
                              THEN socket_states.since ELSE excluded.since END,
                 state = excluded.state, phase = excluded.phase, text = excluded.text,
                 project = excluded.project, fingerprint = excluded.fingerprint,
                 unit = excluded.unit, serial = excluded.serial, passed = excluded.passed,
                 failed = excluded.failed, simulated = excluded.simulated,
                 updated_at = excluded.updated_at)",
            params);
    }
    // PostgreSQL delivers a notification when its transaction commits, so a listener that reads on
    // receiving it finds the new rows, and a rollback sends nothing. One goes out for the batch,
    // not one for each row.
    if (connection.dialect() == Dialect::postgres)
        connection.Exec("SELECT pg_notify($1, '')", {std::string(kSocketChannel)});
    transaction.Commit();
}

std::vector<SocketState> ReadSocketStates(SqlConnection& connection) {
    Transaction transaction(connection, false);
    const std::vector<SqlRow> rows = connection.Query(
        R"(SELECT station, programmer, channel, state, phase, text, project, fingerprint, unit,
                  serial, passed, failed, simulated, since, updated_at
           FROM socket_states ORDER BY station, programmer, channel)");
    // The rows are already copied out as text, so the transaction ends before they are parsed.
    transaction.Commit();
    std::vector<SocketState> states;
    states.reserve(rows.size());
    for (const SqlRow& row : rows) {
        // The indexes used below follow the column order of the SELECT; a column added in the
        // middle moves those after it.
        const auto text = [&](std::size_t i) { return row[i].value_or(""); };
        SocketState s;
        s.station = text(0);
        s.programmer = text(1);
        s.channel = std::stoi(text(2));
        s.state = text(3);
        s.phase = text(4);
        s.text = text(5);
        s.project = text(6);
        s.fingerprint = text(7);
        s.unit = text(8);
        // Tested on the field itself: through text() a NULL would become an empty string, on which
        // std::stoull throws.
        if (row[9])
            s.serial = std::stoull(*row[9]);
        s.passed = std::stoll(text(10));
        s.failed = std::stoll(text(11));
        s.simulated = text(12) != "0";
        s.since = text(13);
        s.updatedAt = text(14);
        states.push_back(std::move(s));
    }
    return states;
}

}  // namespace tavox::store
