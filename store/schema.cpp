// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "schema.h"

#include <fmt/format.h>

#include <array>
#include <functional>

#include "report_counts.h"
#include "socket_states.h"
#include "store_counts.h"
#include "store_error.h"

namespace tavox::store {
namespace {

// Brings a database to the schema this program knows. PrepareSchema() opens one transaction, reads
// the stored version, runs the missing migrations in order and records each new version before it
// commits them together. A database that is already current is left alone, and a newer one is
// refused. The migrations share one SQL text for both databases, with the column types that differ
// filled in from here.
struct Types {
    const char* id;    // a row number the database counts
    const char* time;  // a moment, UTC
};

// SQLite numbers the rows of an INTEGER PRIMARY KEY column by itself; PostgreSQL needs the
// identity clause for that.
Types TypesOf(Dialect dialect) {
    if (dialect == Dialect::postgres)
        return {"BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY", "TIMESTAMPTZ"};
    return {"INTEGER PRIMARY KEY", "TEXT"};
}

// Version 0 to 1: series, their numbers with a history of every change, and the records.
void CreateFirstTables(SqlConnection& c) {
    const Types t = TypesOf(c.dialect());
    // This table comes first because serial_numbers refers to it. A null end_number means that the
    // series has no upper limit.
    c.Exec(fmt::format(R"(CREATE TABLE series (
        name TEXT PRIMARY KEY,
        start_number BIGINT NOT NULL CHECK (start_number >= 0),
        step BIGINT NOT NULL CHECK (step >= 1),
        end_number BIGINT,
        next_number BIGINT NOT NULL,
        imported SMALLINT NOT NULL DEFAULT 0,
        created_at {0} NOT NULL))",
                       t.time));
    // One row per number holds its present state. The key covers the series too, so number 5 can
    // exist in two series but only once in each.
    c.Exec(fmt::format(R"(CREATE TABLE serial_numbers (
        series TEXT NOT NULL REFERENCES series(name),
        number BIGINT NOT NULL,
        state TEXT NOT NULL CHECK (state IN ('issued', 'used', 'returned')),
        programmer TEXT NOT NULL DEFAULT '',
        channel INTEGER,
        station TEXT NOT NULL DEFAULT '',
        project TEXT NOT NULL DEFAULT '',
        issued_at {0},
        settled_at {0},
        PRIMARY KEY (series, number)))",
                       t.time));
    // With the number last, the lowest one in a given state, such as 'returned', can be found
    // without sorting.
    c.Exec("CREATE INDEX serial_numbers_by_state ON serial_numbers (series, state, number)");
    // A number may appear here many times, once per change, so the key is a row id of its own and
    // not the series and number.
    c.Exec(fmt::format(R"(CREATE TABLE serial_history (
        id {0},
        series TEXT NOT NULL,
        number BIGINT NOT NULL,
        state TEXT NOT NULL,
        at {1} NOT NULL,
        programmer TEXT NOT NULL DEFAULT '',
        channel INTEGER,
        station TEXT NOT NULL DEFAULT '',
        project TEXT NOT NULL DEFAULT ''))",
                       t.id, t.time));
    c.Exec("CREATE INDEX serial_history_by_number ON serial_history (series, number)");
    // series and serial may be null, for a step without a serial number; the other columns must be
    // filled, if only with an empty text.
    c.Exec(fmt::format(R"(CREATE TABLE records (
        id {0},
        started_at {1} NOT NULL,
        ended_at {1} NOT NULL,
        station TEXT NOT NULL,
        operator TEXT NOT NULL,
        version TEXT NOT NULL,
        programmer TEXT NOT NULL,
        channel INTEGER NOT NULL,
        action TEXT NOT NULL,
        project TEXT NOT NULL,
        series TEXT,
        serial BIGINT,
        phases TEXT NOT NULL,
        result TEXT NOT NULL,
        code INTEGER NOT NULL,
        text TEXT NOT NULL,
        passed SMALLINT NOT NULL,
        duration_ms BIGINT NOT NULL,
        data TEXT NOT NULL))",
                       t.id, t.time));
    c.Exec("CREATE INDEX records_by_end ON records (ended_at)");
    c.Exec("CREATE INDEX records_by_project ON records (project, action)");
}

// Version 1 to 2: the operator time of boards on an unattended line.
void AddPresenceTimes(SqlConnection& c) {
    c.Exec("ALTER TABLE records ADD COLUMN present_to_done_ms BIGINT");
    c.Exec("ALTER TABLE records ADD COLUMN done_to_gone_ms BIGINT");
}

// Version 2 to 3: whether a record was made on virtual programmers. Rows from before are not.
void AddSimulatedFlag(SqlConnection& c) {
    c.Exec("ALTER TABLE records ADD COLUMN simulated SMALLINT NOT NULL DEFAULT 0");
}

// Version 4 to 5: a record's own id, so one delivered twice from a spool is kept once. Rows
// from before have none (NULL, which the unique index lets repeat).
void AddRecordIds(SqlConnection& c) {
    c.Exec("ALTER TABLE records ADD COLUMN record_id TEXT");
    c.Exec("CREATE UNIQUE INDEX records_by_record_id ON records (record_id)");
}

// Version 5 to 6: which board a record is of (the text of its label, NULL when none was
// given), whether it was programmed again on purpose, and which release the card held. The
// indexes find every attempt on one board or one serial number.
void AddUnitsAndFingerprints(SqlConnection& c) {
    c.Exec("ALTER TABLE records ADD COLUMN unit TEXT");
    c.Exec("ALTER TABLE records ADD COLUMN rework SMALLINT NOT NULL DEFAULT 0");
    c.Exec("ALTER TABLE records ADD COLUMN fingerprint TEXT");
    c.Exec("CREATE INDEX records_by_unit ON records (unit, id)");
    c.Exec("CREATE INDEX records_by_serial ON records (serial, id)");
    // A report counts the releases and times of a whole store from this index alone.
    c.Exec(
        "CREATE INDEX records_by_release ON records (project, fingerprint, simulated, passed, "
        "duration_ms, present_to_done_ms, done_to_gone_ms)");
}

// Version 6 to 7: the live state of every socket (AddSocketStates, socket_states.cpp).
// Version 7 to 8: the report's failures, releases and times by hour (AddReportCounts,
// report_counts.cpp).

// migrations[i] brings a database from version i to i + 1.
const std::array<std::function<void(SqlConnection&)>, kSchemaVersion> kMigrations = {
    CreateFirstTables, AddPresenceTimes,        AddSimulatedFlag, AddCountsAndIndexes,
    AddRecordIds,      AddUnitsAndFingerprints, AddSocketStates,  AddReportCounts,
};

}  // namespace

// A missing table counts as version 0 and has to be tested first, since the query would fail on
// it. An empty table also gives 0, because max() then returns one row holding NULL. With rows 1
// and 2 the result is 2.
int SchemaVersion(SqlConnection& connection) {
    if (!connection.HasTable("tavox_schema"))
        return 0;
    const std::vector<SqlRow> rows = connection.Query("SELECT max(version) FROM tavox_schema");
    return rows.empty() || !rows.front().front() ? 0 : std::stoi(*rows.front().front());
}

void PrepareSchema(SqlConnection& connection, const std::string& shown, int upTo) {
    {
        // A store that is up to date needs no write lock, so a reader (a report) never waits
        // for another process's write transaction.
        Transaction look(connection, false);
        const int found = SchemaVersion(connection);
        look.Commit();
        if (found >= upTo && found <= kSchemaVersion)
            return;
    }
    Transaction transaction(connection, true);
    if (connection.dialect() == Dialect::postgres) {
        // DDL takes no row lock: stations that open a new database at once wait here instead.
        connection.Exec("SELECT pg_advisory_xact_lock(74617678)");
    }
    int version = SchemaVersion(connection);
    if (version > kSchemaVersion) {
        throw StoreRefusal(fmt::format(
            "the record store {} has schema version {}, newer than the {} this tavox knows: "
            "update tavox",
            shown, version, kSchemaVersion));
    }
    if (version >= upTo)
        return;  // rolled back: nothing was changed
    if (version == 0)
        connection.Exec("CREATE TABLE tavox_schema (version INTEGER NOT NULL)");
    for (; version < upTo; ++version) {
        kMigrations[static_cast<std::size_t>(version)](connection);
        connection.Exec("INSERT INTO tavox_schema (version) VALUES ($1)",
                        {static_cast<std::int64_t>(version + 1)});
    }
    transaction.Commit();
}

}  // namespace tavox::store
