// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Every text a statement of the store carries is valid UTF-8, whichever path it came by (a
// host name, a programmer's serial, a project file name, a series): PostgreSQL refuses a
// statement with any other byte, and would so stop a line's serial numbers.
#pragma once

#include <memory>

#include "sql_connection.h"

namespace tavox::store {

// Passes everything on to `inner`, with each text parameter made UTF-8 by Utf8Text().
class Utf8Statements final : public SqlConnection {
  public:
    explicit Utf8Statements(std::unique_ptr<SqlConnection> inner) : inner_(std::move(inner)) {}

    Dialect dialect() const override { return inner_->dialect(); }
    void Begin(bool write) override { inner_->Begin(write); }
    void Commit() override { inner_->Commit(); }
    void Rollback() noexcept override { inner_->Rollback(); }
    void Exec(std::string_view sql, const std::vector<SqlValue>& params) override;
    std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlValue>& params) override;
    bool HasTable(std::string_view name) override { return inner_->HasTable(name); }

  private:
    std::unique_ptr<SqlConnection> inner_;
};

}  // namespace tavox::store
