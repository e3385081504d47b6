// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// SQLite: one database file, in WAL mode with a busy time-out, so that several processes on one
// PC share it safely.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "sql_connection.h"

struct sqlite3;

namespace tavox::store {

class SqliteConnection final : public SqlConnection {
  public:
    // Creates the file when it does not exist, and its folder when that is missing: the whole
    // default state folder (DefaultStateFolder), else only the last folder of the path. A file
    // that exists but cannot be opened or is no database is a StoreError.
    explicit SqliteConnection(const std::filesystem::path& path,
                              std::chrono::milliseconds busyTimeout = std::chrono::seconds(30));
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Dialect dialect() const override { return Dialect::sqlite; }
    void Begin(bool write) override;
    void Commit() override;
    void Rollback() noexcept override;
    void Exec(std::string_view sql, const std::vector<SqlValue>& params) override;
    std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlValue>& params) override;
    bool HasTable(std::string_view name) override;

  private:
    // Returns the journal mode the file has afterwards.
    std::string SwitchToWal(std::chrono::milliseconds busyTimeout);
    [[noreturn]] void Fail(std::string_view what) const;

    sqlite3* db_ = nullptr;
    std::string path_;
};

}  // namespace tavox::store
