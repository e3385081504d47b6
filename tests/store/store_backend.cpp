// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store_backend.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <pqxx/pqxx>
#include <random>

#include "postgres_connection.h"
#include "sqlite_connection.h"
#include "store_location.h"

namespace tavox::store::test {
namespace {

// Gives every test a store of its own, so that tests cannot see each other's records. Constructing
// a backend makes the place for it, a new SQLite file name or a PostgreSQL schema with a random
// name, and Location() turns that place into the string a store is opened with. Execute() opens a
// connection for just one call, so it works beside stores that are already open.
std::string TestName() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = fmt::format("{}_{}", info->test_suite_name(), info->name());
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

class SqliteBackend final : public StoreBackend {
  public:
    SqliteBackend() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::path(testing::TempDir()) /
                fmt::format("{}-{}.db", TestName(), counter++);
        // The counter starts at 0 in each process, so an earlier run can have left a file of the
        // same name.
        std::filesystem::remove(path_);
    }
    std::string Location() const override { return "sqlite:" + path_.string(); }
    void Execute(const std::string& sql) override { SqliteConnection(path_).Exec(sql, {}); }

  private:
    std::filesystem::path path_;
};

class PostgresBackend final : public StoreBackend {
  public:
    explicit PostgresBackend(std::string server) : server_(std::move(server)) {
        std::random_device random;
        schema_ = fmt::format("t{:08x}{:08x}", random(), random());
        pqxx::connection c(server_);
        pqxx::work w(c);
        w.exec("CREATE SCHEMA " + schema_);
        w.commit();
    }
    ~PostgresBackend() override {
        try {
            pqxx::connection c(server_);
            pqxx::work w(c);
            // The schema is no longer empty once a store was opened in it, and without CASCADE
            // PostgreSQL refuses to drop it.
            w.exec("DROP SCHEMA " + schema_ + " CASCADE");
            w.commit();
        } catch (const std::exception&) {
            // The cluster is thrown away after the run anyway.
        }
    }
    std::string Location() const override {
        const char* separator = server_.find('?') == std::string::npos ? "?" : "&";
        return fmt::format("{}{}options=-csearch_path%3D{}", server_, separator, schema_);
    }
    void Execute(const std::string& sql) override {
        pqxx::connection c(server_);
        pqxx::work w(c);
        // Set on this same connection, so that unqualified table names in the statement mean this
        // test's tables.
        w.exec("SET search_path TO " + schema_);
        w.exec(sql);
        w.commit();
    }

  private:
    std::string server_;
    std::string schema_;
};

}  // namespace

std::unique_ptr<SqlConnection> ConnectTo(const std::string& location) {
    const StoreLocation where = ParseLocation(location);
    if (where.kind == StoreLocation::Kind::sqlite)
        return std::make_unique<SqliteConnection>(where.target);
    return std::make_unique<PostgresConnection>(where.target, location);
}

std::unique_ptr<StoreBackend> MakeSqliteBackend() {
    return std::make_unique<SqliteBackend>();
}

std::unique_ptr<StoreBackend> MakePostgresBackend() {
    // An empty variable counts as unset. With PGHOST alone the bare URI leaves libpq to take the
    // host and the rest from its environment.
    if (const char* server = std::getenv("TAVOX_TEST_PG"); server != nullptr && *server != 0)
        return std::make_unique<PostgresBackend>(server);
    if (const char* host = std::getenv("PGHOST"); host != nullptr && *host != 0)
        return std::make_unique<PostgresBackend>("postgresql://");
    return nullptr;
}

}  // namespace tavox::store::test
