// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "sqlite_connection.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <memory>
#include <thread>

#include "store_error.h"
#include "store_location.h"

namespace tavox::store {
namespace {

// Runs the store's statements on one SQLite handle that is opened by the constructor and closed by
// the destructor. Transactions, Exec and HasTable's lookup go through Query, which prepares a
// statement, binds its parameters by name, steps through the rows and returns them as text;
// Rollback alone calls SQLite directly, because it must not throw. Failures leave as StoreErrors
// carrying SQLite's own message. The closer below finalizes each statement on every way out of
// Query, which sqlite3_close depends on.
struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

}  // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& path,
                                   std::chrono::milliseconds busyTimeout)
    : path_(path.string()) {
    std::error_code ec;
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        // The user's own state folder is made whole; of any other path only the last folder,
        // so a mistyped path makes no tree of folders (as root: in anybody's home).
        const std::string defaultFolder = DefaultStateFolder();
        if (!defaultFolder.empty() &&
            folder.lexically_normal() == std::filesystem::path(defaultFolder).lexically_normal())
            std::filesystem::create_directories(folder, ec);
        else
            std::filesystem::create_directory(folder, ec);
        if (ec)
            throw StoreError(fmt::format("cannot make the folder of the record store {}: {}", path_,
                                         ec.message()));
        // A folder of the user's own: others have no business in it.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    }
    const int opened = sqlite3_open_v2(
        path_.c_str(), &db_,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_EXRESCODE,
        nullptr);
    if (opened != SQLITE_OK) {
        const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(fmt::format("cannot open the record store {}: {}", path_, why));
    }
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout.count()));
    try {
        // Reading the mode also reads the file: a damaged or unreadable one fails here.
        if (SwitchToWal(busyTimeout) != "wal")
            throw StoreError(fmt::format("the record store {} cannot use WAL mode", path_));
        Exec("PRAGMA synchronous=NORMAL", {});
        Exec("PRAGMA foreign_keys=ON", {});
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    sqlite3_close(db_);
}

std::string SqliteConnection::SwitchToWal(std::chrono::milliseconds busyTimeout) {
    // Stations that open a new file at the same moment race to switch it, and SQLite's busy
    // handler does not wait for that: the loser is told "locked" at once. It tries again here,
    // within the same bound as any other wait for the file.
    const auto giveUp = std::chrono::steady_clock::now() + busyTimeout;
    for (;;) {
        try {
            const std::vector<SqlRow> mode = Query("PRAGMA journal_mode=WAL", {});
            return mode.empty() ? "" : mode.front().front().value_or("");
        } catch (const StoreError&) {
            // The failed statement's code stays the connection's until its next call.
            if ((sqlite3_errcode(db_) & 0xff) != SQLITE_BUSY ||
                std::chrono::steady_clock::now() >= giveUp)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Must be called before any other use of the connection, since sqlite3_errmsg describes the latest
// call.
void SqliteConnection::Fail(std::string_view what) const {
    throw StoreError(fmt::format("record store {}: {}: {}", path_, what, sqlite3_errmsg(db_)));
}

// A plain BEGIN takes no lock until the first statement reads or writes.
void SqliteConnection::Begin(bool write) {
    Exec(write ? "BEGIN IMMEDIATE" : "BEGIN", {});
}

void SqliteConnection::Commit() {
    Exec("COMMIT", {});
}

void SqliteConnection::Rollback() noexcept {
    // After some errors SQLite has rolled back on its own already.
    if (sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteConnection::Exec(std::string_view sql, const std::vector<SqlValue>& params) {
    Query(sql, params);
}

// Runs one statement; SQLite would ignore text after the first. Integers too come back as decimal
// text.
std::vector<SqlRow> SqliteConnection::Query(std::string_view sql,
                                            const std::vector<SqlValue>& params) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK)
        Fail("cannot prepare a statement");
    const Statement statement(raw);
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers "$n" names by first appearance, not by their digits. In "SET next_number
        // = $2 WHERE name = $1", $2 has index 1, so binding by position would swap the two values.
        const std::string name = fmt::format("${}", i + 1);
        const int index = sqlite3_bind_parameter_index(raw, name.c_str());
        if (index == 0)
            continue;  // the statement does not use this one
        int bound = SQLITE_OK;
        if (const auto* number = std::get_if<std::int64_t>(&params[i]))
            bound = sqlite3_bind_int64(raw, index, *number);
        else if (const auto* text = std::get_if<std::string>(&params[i]))
            bound = sqlite3_bind_text(raw, index, text->data(), static_cast<int>(text->size()),
                                      SQLITE_TRANSIENT);
        else
            bound = sqlite3_bind_null(raw, index);
        if (bound != SQLITE_OK)
            Fail("cannot bind a value");
    }
    std::vector<SqlRow> rows;
    for (;;) {
        const int step = sqlite3_step(raw);
        if (step == SQLITE_DONE)
            break;
        // Rows gathered so far are dropped with the exception; a lock still held after the busy
        // time-out also ends here.
        if (step != SQLITE_ROW)
            Fail("a statement failed");
        SqlRow row;
        const int columns = sqlite3_column_count(raw);
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(raw, c) == SQLITE_NULL) {
                row.emplace_back();
                continue;
            }
            // The text is fetched before its length, so the byte count is that of the converted
            // UTF-8 form.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
            row.emplace_back(
                std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(raw, c))));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool SqliteConnection::HasTable(std::string_view name) {
    return !Query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = $1",
                  {std::string(name)})
                .empty();
}

}  // namespace tavox::store
