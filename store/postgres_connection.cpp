// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "postgres_connection.h"

#include <sys/socket.h>

#include <fmt/format.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <pqxx/pqxx>
#include <thread>

#include "store_error.h"
#include "store_location.h"

namespace tavox::store {
namespace {

// libpq's messages name hosts and users, never the password; the location is redacted anyway.
[[noreturn]] void Rethrow(const std::string& shown, std::string_view what) {
    try {
        throw;
    } catch (const std::exception& e) {
        std::string why = e.what();
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        // libpq's messages run over lines ("Connection refused\n\tIs the server running...").
        for (std::size_t at = 0; (at = why.find_first_of("\n\t", at)) != std::string::npos;)
            why.replace(at, 1, at > 0 && why[at - 1] != ' ' ? " " : "");
        throw StoreError(fmt::format("record store {}: {}: {}", shown, what, why));
    }
}

bool HasQueryKey(std::string_view uri, std::string_view key) {
    const std::size_t query = uri.find('?');
    if (query == std::string_view::npos)
        return false;
    for (std::size_t at = query + 1; at < uri.size();) {
        const std::size_t end = std::min(uri.find('&', at), uri.size());
        const std::string_view pair = uri.substr(at, end - at);
        if (pair.substr(0, pair.find('=')) == key)
            return true;
        at = end + 1;
    }
    return false;
}

long WholeSeconds(std::chrono::milliseconds bound) {
    return static_cast<long>(std::ceil(static_cast<double>(bound.count()) / 1000.0));
}

// The URI with the line's bounds added, where it does not set them itself: the connect time-out
// (libpq's, which covers a server that takes the connection and never answers), and TCP
// keepalives that find a server whose host or network went away while nothing was asked.
std::string BoundedUri(const std::string& uri, const StoreSettings& settings) {
    std::string bounded = uri;
    const auto add = [&](std::string_view key, long value) {
        if (HasQueryKey(uri, key))
            return;
        bounded += bounded.find('?') == std::string::npos ? '?' : '&';
        bounded += fmt::format("{}={}", key, value);
    };
    add("connect_timeout", std::max(2L, WholeSeconds(settings.connectTimeout)));
    add("keepalives", 1);
    add("keepalives_idle", 30);
    add("keepalives_interval", 10);
    add("keepalives_count", 3);
    return bounded;
}

}  // namespace

struct PostgresConnection::Session {
    explicit Session(const std::string& uri) : connection(uri) {}
    pqxx::connection connection;
    std::unique_ptr<pqxx::work> transaction;
    bool broken = false;  // a statement ran out of time: its socket is cut
};

// A server that takes a statement and never answers (its processes stopped, a network that
// drops everything) leaves libpq waiting in poll() for ever, and a statement_timeout of the
// server's own does not fire in a server that does not run. While a statement runs this thread
// watches the clock, and when the bound has passed it shuts the connection's socket, which ends
// the wait at once with a broken connection.
class PostgresConnection::Watchdog {
  public:
    Watchdog() : thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            const std::scoped_lock lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void Arm(int socket, std::chrono::milliseconds bound) {
        {
            const std::scoped_lock lock(mutex_);
            socket_ = socket;
            deadline_ = std::chrono::steady_clock::now() + bound;
            fired_ = false;
        }
        wake_.notify_all();
    }
    // True when the bound passed and the socket was cut.
    bool Disarm() {
        const std::scoped_lock lock(mutex_);
        deadline_.reset();
        return fired_;
    }

  private:
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!ending_) {
            if (!deadline_) {
                wake_.wait(lock);
                continue;
            }
            const auto deadline = *deadline_;
            if (wake_.wait_until(lock, deadline) == std::cv_status::timeout && deadline_ &&
                *deadline_ == deadline) {
                ::shutdown(socket_, SHUT_RDWR);
                fired_ = true;
                deadline_.reset();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    int socket_ = -1;
    bool fired_ = false;
    bool ending_ = false;
    std::thread thread_;
};

PostgresConnection::PostgresConnection(const std::string& uri, std::string shown,
                                       const StoreSettings& settings)
    : shown_(std::move(shown)), statementTimeout_(settings.statementTimeout) {
    try {
        session_ = std::make_unique<Session>(BoundedUri(uri, settings));
    } catch (...) {
        Rethrow(shown_, "cannot connect");
    }
    watchdog_ = std::make_unique<Watchdog>();
    // The server ends a statement that waits too long for a lock on its own, too.
    Guarded("cannot set the statement time-out", [&] {
        pqxx::nontransaction once(session_->connection);
        once.exec(fmt::format("SET statement_timeout = {}", statementTimeout_.count()));
    });
}

// Defined here, where Session is complete, as the unique_ptr needs the full type to delete it.
PostgresConnection::~PostgresConnection() = default;

template <typename Action>
void PostgresConnection::Guarded(std::string_view what, const Action& action) {
    if (session_->broken)
        throw StoreError(
            fmt::format("record store {}: the connection was cut after a time-out", shown_));
    watchdog_->Arm(session_->connection.sock(), statementTimeout_);
    try {
        action();
    } catch (...) {
        if (watchdog_->Disarm()) {
            session_->broken = true;
            session_->transaction.reset();
            throw StoreError(fmt::format("record store {}: {}: the server did not answer within {}",
                                         shown_, what, DescribeBound(statementTimeout_)));
        }
        Rethrow(shown_, what);
    }
    watchdog_->Disarm();
}

void PostgresConnection::Begin(bool /*write*/) {
    // Row locks (SELECT ... FOR UPDATE) keep writers apart; read committed is enough.
    Guarded("cannot begin a transaction",
            [&] { session_->transaction = std::make_unique<pqxx::work>(session_->connection); });
}

void PostgresConnection::Commit() {
    Guarded("cannot commit", [&] {
        try {
            session_->transaction->commit();
            session_->transaction.reset();
        } catch (...) {
            session_->transaction.reset();
            throw;
        }
    });
}

void PostgresConnection::Rollback() noexcept {
    try {
        if (session_->transaction && !session_->broken) {
            watchdog_->Arm(session_->connection.sock(), statementTimeout_);
            session_->transaction->abort();
            watchdog_->Disarm();
        }
    } catch (...) {
        // The connection is gone: the server rolls back on its own.
        session_->broken = watchdog_->Disarm() || session_->broken;
    }
    session_->transaction.reset();
}

void PostgresConnection::Exec(std::string_view sql, const std::vector<SqlValue>& params) {
    Query(sql, params);
}

std::vector<SqlRow> PostgresConnection::Query(std::string_view sql,
                                              const std::vector<SqlValue>& params) {
    std::vector<std::string> texts;
    texts.reserve(params.size());
    std::vector<const char*> values;
    for (const SqlValue& value : params) {
        if (const auto* number = std::get_if<std::int64_t>(&value))
            texts.push_back(std::to_string(*number));
        else if (const auto* text = std::get_if<std::string>(&value))
            texts.push_back(*text);
        else
            texts.emplace_back();
    }
    for (std::size_t i = 0; i < params.size(); ++i)
        values.push_back(std::holds_alternative<std::monostate>(params[i]) ? nullptr
                                                                           : texts[i].c_str());
    std::vector<SqlRow> rows;
    Guarded("a statement failed", [&] {
        pqxx::result result;
        if (session_->transaction) {
            result = session_->transaction->exec_params(std::string(sql),
                                                        pqxx::prepare::make_dynamic_params(values));
        } else {
            pqxx::nontransaction once(session_->connection);
            result = once.exec_params(std::string(sql), pqxx::prepare::make_dynamic_params(values));
        }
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
    });
    return rows;
}

bool PostgresConnection::HasTable(std::string_view name) {
    // Read from the catalog's rows, not through to_regclass(): that looks in the backend's
    // catalog cache, which may still hold "no such table" from a look before another station
    // made it (an advisory lock brings no news of it), and two stations would both create it.
    const std::vector<SqlRow> rows = Query(
        "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON "
        "n.oid = c.relnamespace WHERE c.relname = $1 AND n.nspname = ANY (current_schemas(false)))",
        {std::string(name)});
    return !rows.empty() && rows.front().front() == std::optional<std::string>("t");
}

}  // namespace tavox::store
