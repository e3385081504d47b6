// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "postgres_connection.h"

#include <fmt/format.h>

#include <pqxx/pqxx>

#include "store_error.h"
#include "store_location.h"

namespace tavox::store {
namespace {

// libpq's messages name hosts and users, never the password; the location is redacted anyway.
[[noreturn]] void Rethrow(const std::string& shown, std::string_view what) {
    // The bare throw raises the exception being handled again so that its type can be examined.
    // This function may therefore be called only from a catch block; elsewhere the throw would
    // terminate the program. Something not derived from std::exception passes through unchanged.
    try {
        throw;
    } catch (const std::exception& e) {
        std::string why = e.what();
        // libpq ends its messages with a newline, which would otherwise break the combined
        // message.
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        throw StoreError(fmt::format("record store {}: {}: {}", shown, what, why));
    }
}

}  // namespace

// The transaction refers to the connection, so it is declared after it and destroyed first.
// Keeping both in this struct keeps libpqxx out of the header.
struct PostgresConnection::Session {
    explicit Session(const std::string& uri) : connection(uri) {}
    pqxx::connection connection;
    std::unique_ptr<pqxx::work> transaction;
};

// shown_ is set before the connection attempt because a failure message already needs it.
PostgresConnection::PostgresConnection(const std::string& uri, std::string shown)
    : shown_(std::move(shown)) {
    try {
        session_ = std::make_unique<Session>(uri);
    } catch (...) {
        Rethrow(shown_, "cannot connect");
    }
}

// Defined here, where Session is complete, as the unique_ptr needs the full type to delete it.
PostgresConnection::~PostgresConnection() = default;

// libpqxx allows one transaction at a time on a connection. The new one is built before the old
// pointer is replaced, so a Begin() while one is open ends in a StoreError.
void PostgresConnection::Begin(bool /*write*/) {
    try {
        // Row locks (SELECT ... FOR UPDATE) keep writers apart; read committed is enough.
        session_->transaction = std::make_unique<pqxx::work>(session_->connection);
    } catch (...) {
        Rethrow(shown_, "cannot begin a transaction");
    }
}

// Needs an open transaction. The pointer is cleared on success and on failure, so the next Begin()
// can start afresh and Query() does not use a finished transaction.
void PostgresConnection::Commit() {
    try {
        session_->transaction->commit();
        session_->transaction.reset();
    } catch (...) {
        session_->transaction.reset();
        Rethrow(shown_, "cannot commit");
    }
}

// Does nothing without an open transaction, so it may follow a failed Commit().
void PostgresConnection::Rollback() noexcept {
    try {
        if (session_->transaction)
            session_->transaction->abort();
    } catch (...) {
        // The connection is gone: the server rolls back on its own.
    }
    session_->transaction.reset();
}

void PostgresConnection::Exec(std::string_view sql, const std::vector<SqlValue>& params) {
    Query(sql, params);
}

// Parameters go to the server as text and come back as text, with SQL NULL kept apart from an
// empty string in both directions.
std::vector<SqlRow> PostgresConnection::Query(std::string_view sql,
                                              const std::vector<SqlValue>& params) {
    std::vector<std::string> texts;
    texts.reserve(params.size());
    std::vector<const char*> values;
    // A null parameter still adds an empty text, so both vectors keep the same index. The
    // parameters "A", 7 and null give the texts "A", "7" and "", and then the pointers to "A", to
    // "7" and nullptr.
    for (const SqlValue& value : params) {
        if (const auto* number = std::get_if<std::int64_t>(&value))
            texts.push_back(std::to_string(*number));
        else if (const auto* text = std::get_if<std::string>(&value))
            texts.push_back(*text);
        else
            texts.emplace_back();
    }
    // Pointers are taken in a second loop, once `texts` has stopped growing: a reallocation would
    // move the strings and leave earlier pointers dangling.
    for (std::size_t i = 0; i < params.size(); ++i)
        values.push_back(std::holds_alternative<std::monostate>(params[i]) ? nullptr
                                                                           : texts[i].c_str());
    try {
        pqxx::result result;
        if (session_->transaction) {
            result = session_->transaction->exec_params(std::string(sql),
                                                        pqxx::prepare::make_dynamic_params(values));
        } else {
            // Without Begin() the statement takes effect on its own, with no later commit. `once`
            // ends with this block and leaves the connection free for the next transaction.
            pqxx::nontransaction once(session_->connection);
            result = once.exec_params(std::string(sql), pqxx::prepare::make_dynamic_params(values));
        }
        std::vector<SqlRow> rows;
        rows.reserve(result.size());
        for (const pqxx::row& r : result) {
            SqlRow row;
            for (const pqxx::field& f : r) {
                if (f.is_null())
                    row.emplace_back();
                else
                    row.emplace_back(f.c_str());
            }
            rows.push_back(std::move(row));
        }
        return rows;
    } catch (...) {
        Rethrow(shown_, "a statement failed");
    }
}

bool PostgresConnection::HasTable(std::string_view name) {
    // to_regclass gives NULL for an unknown table instead of an error, which inside a transaction
    // would make PostgreSQL refuse the statements that follow.
    const std::vector<SqlRow> rows =
        Query("SELECT to_regclass($1) IS NOT NULL", {std::string(name)});
    // PostgreSQL writes a boolean as the text "t" or "f".
    return !rows.empty() && rows.front().front() == std::optional<std::string>("t");
}

}  // namespace tavox::store
