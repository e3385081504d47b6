// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include <memory>

#include "postgres_connection.h"
#include "record_store.h"
#include "sql_record_store.h"
#include "sqlite_connection.h"
#include "store_location.h"
#include "store_settings.h"

namespace tavox::store {

// Turns a location text into a record store: the parsed kind picks a SQLite or PostgreSQL
// connection, which is handed to the same SqlRecordStore either way.
std::unique_ptr<RecordStore> OpenStore(std::string_view location) {
    return OpenStore(location, ReadStoreSettings());
}

std::unique_ptr<RecordStore> OpenStore(std::string_view location, const StoreSettings& settings) {
    const StoreLocation where = ParseLocation(location);
    std::string shown = Redacted(location);
    if (where.kind == StoreLocation::Kind::sqlite) {
        return std::make_unique<SqlRecordStore>(
            std::make_unique<SqliteConnection>(where.target, settings.statementTimeout),
            std::move(shown));
    }
    // The connection gets a copy of `shown`; std::move is only a cast here, so the text is still
    // whole when that copy is made.
    return std::make_unique<SqlRecordStore>(
        std::make_unique<PostgresConnection>(where.target, shown, settings), std::move(shown));
}

}  // namespace tavox::store
