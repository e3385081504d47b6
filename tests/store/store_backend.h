// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A fresh, empty record store per test, on either back end: the contract tests run on both.
#pragma once

#include <memory>
#include <string>

#include "record_store.h"
#include "sql_connection.h"

namespace tavox::store::test {

class StoreBackend {
  public:
    virtual ~StoreBackend() = default;
    // The location of this test's empty store; OpenStore() on it gives another connection.
    virtual std::string Location() const = 0;
    // Runs one statement outside the store's interface (to fake a newer schema, say).
    virtual void Execute(const std::string& sql) = 0;
};

// A connection of the store's own to `location`, beside the store's interface (to make a store
// as an older version left it, say).
std::unique_ptr<SqlConnection> ConnectTo(const std::string& location);

// SQLite: a new file in the test's temporary folder.
std::unique_ptr<StoreBackend> MakeSqliteBackend();
// PostgreSQL: a schema of its own in the server that PGHOST (as pg_virtualenv sets it) or
// TAVOX_TEST_PG names; nullptr when neither is set.
std::unique_ptr<StoreBackend> MakePostgresBackend();

}  // namespace tavox::store::test
