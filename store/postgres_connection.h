// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// PostgreSQL through libpqxx: a server that the stations of a line share.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "sql_connection.h"
#include "store_settings.h"

namespace tavox::store {

class PostgresConnection final : public SqlConnection {
  public:
    // `uri` must hold no password (libpq reads PGPASSWORD or ~/.pgpass); `shown` is what
    // messages name. Connecting and every statement keep to the bounds of `settings`: a server
    // that is down, unreachable or frozen is a StoreError within them, and the connection is
    // of no further use after a statement that ran out of time.
    PostgresConnection(const std::string& uri, std::string shown,
                       const StoreSettings& settings = {});
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    Dialect dialect() const override { return Dialect::postgres; }
    void Begin(bool write) override;
    void Commit() override;
    void Rollback() noexcept override;
    void Exec(std::string_view sql, const std::vector<SqlValue>& params) override;
    std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlValue>& params) override;
    bool HasTable(std::string_view name) override;

  private:
    // Runs a call of libpqxx within the statement bound; its failure is a StoreError.
    template <typename Action>
    void Guarded(std::string_view what, const Action& action);

    struct Session;  // libpqxx's connection and open transaction
    class Watchdog;  // cuts the connection of a statement that runs out of time
    std::unique_ptr<Session> session_;
    std::unique_ptr<Watchdog> watchdog_;
    std::string shown_;
    std::chrono::milliseconds statementTimeout_;
};

}  // namespace tavox::store
