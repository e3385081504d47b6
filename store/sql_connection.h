// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The little the store needs of a database: transactions and statements with parameters. The
// two drivers (SQLite, PostgreSQL) differ only in what this hides and in their Dialect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavox::store {

enum class Dialect { sqlite, postgres };

using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;
// Every column as text; NULL is nullopt.
using SqlRow = std::vector<std::optional<std::string>>;

class SqlConnection {
  public:
    virtual ~SqlConnection() = default;
    virtual Dialect dialect() const = 0;

    // A write transaction takes the database's write lock at once (BEGIN IMMEDIATE in SQLite),
    // so two writers never both read a state that one of them is about to change.
    virtual void Begin(bool write) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;

    // Parameters are $1, $2 ... in both dialects. Errors are StoreErrors.
    virtual void Exec(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
    virtual std::vector<SqlRow> Query(std::string_view sql,
                                      const std::vector<SqlValue>& params = {}) = 0;
    virtual bool HasTable(std::string_view name) = 0;
};

// Runs the rest of a scope in a transaction: committed by Commit(), rolled back otherwise.
class Transaction {
  public:
    Transaction(SqlConnection& connection, bool write) : connection_(connection) {
        connection_.Begin(write);
    }
    ~Transaction() {
        if (!done_)
            connection_.Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        connection_.Commit();
        done_ = true;
    }

  private:
    SqlConnection& connection_;
    bool done_ = false;
};

}  // namespace tavox::store
