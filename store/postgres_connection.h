// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// PostgreSQL through libpqxx: a server that the stations of a line share.
#pragma once

#include <memory>
#include <string>

#include "sql_connection.h"

namespace tavox::store {

class PostgresConnection final : public SqlConnection {
  public:
    // `uri` must hold no password (libpq reads PGPASSWORD or ~/.pgpass); `shown` is what
    // messages name.
    PostgresConnection(const std::string& uri, std::string shown);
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
    struct Session;  // libpqxx's connection and open transaction
    std::unique_ptr<Session> session_;
    std::string shown_;
};

}  // namespace tavox::store
