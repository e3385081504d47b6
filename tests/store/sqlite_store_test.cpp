// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The contract on SQLite, and what only a database file can get wrong.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <thread>

#include "sql_record_store.h"
#include "sqlite_connection.h"
#include "store_contract.h"
#include "store_error.h"

namespace tavox::store::test {

INSTANTIATE_TEST_SUITE_P(Sqlite, RecordStoreContract, testing::Values(MakeSqliteBackend));

namespace {

namespace fs = std::filesystem;
using Numbers = std::vector<std::uint64_t>;

class SqliteFile : public testing::Test {
  protected:
    SqliteFile() {
        folder_ = fs::path(testing::TempDir()) /
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    std::string At(const fs::path& path) const { return "sqlite:" + path.string(); }
    static std::vector<Recipient> One() { return {{"00000001", 0, "st1", "DEMO.PACK"}}; }

    fs::path folder_;
};

// The default state folder is made whole; of any other path only its last folder, so a
// mistyped --db makes no tree of folders.
TEST_F(SqliteFile, MissingFoldersAreMadeOnlyForTheDefaultOrTheLastOneAndTheFileUsesWal) {
    const char* before = std::getenv("XDG_STATE_HOME");
    const std::string kept = before != nullptr ? before : "";
    setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
    struct Case {
        fs::path path;
        bool made;
        fs::path notMade;  // a folder that must not exist afterwards
    };
    for (const Case& c : {
             Case{folder_ / "state" / "tavox" / "line.db", true, {}},
             Case{folder_ / "last" / "line.db", true, {}},
             Case{folder_ / "no" / "such" / "line.db", false, folder_ / "no"},
             Case{folder_ / "state" / "other" / "deeper" / "line.db", false,
                  folder_ / "state" / "other"},
         }) {
        if (c.made) {
            OpenStore(At(c.path))->OpenSeries({"default", 1, 1, {}});
            EXPECT_TRUE(fs::exists(c.path)) << c.path;
            EXPECT_EQ(fs::status(c.path.parent_path()).permissions(), fs::perms::owner_all);
            SqliteConnection connection(c.path);
            EXPECT_EQ(connection.Query("PRAGMA journal_mode", {}).front().front(),
                      std::optional<std::string>("wal"));
        } else {
            try {
                OpenStore(At(c.path));
                ADD_FAILURE() << c.path << " was made";
            } catch (const StoreError& e) {
                EXPECT_THAT(e.what(), testing::HasSubstr("cannot make the folder")) << c.path;
            }
            EXPECT_FALSE(fs::exists(c.notMade)) << c.notMade;
        }
    }
    if (before != nullptr)
        setenv("XDG_STATE_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

TEST_F(SqliteFile, FileThatIsNoDatabaseIsAnErrorNotANewSeries) {
    const fs::path path = folder_ / "line.db";
    std::ofstream(path) << R"({"start":1,"step":1,"next":50,"returned":[]})";
    EXPECT_THROW(OpenStore(At(path)), StoreError);
    // The file is left as it was.
    EXPECT_EQ(fs::file_size(path), 44u);
}

TEST_F(SqliteFile, UnreadableFileIsAnErrorNotANewSeries) {
    const fs::path path = folder_ / "line.db";
    {
        const auto store = OpenStore(At(path));
        store->OpenSeries({"default", 1, 1, {}});
        store->Issue("default", One());
    }
    fs::permissions(path, fs::perms::none);
    if (::access(path.c_str(), R_OK) == 0)
        GTEST_SKIP() << "running as root: mode 000 does not stop this process";
    EXPECT_THROW(OpenStore(At(path)), StoreError);
}

TEST_F(SqliteFile, PathsThroughASymlinkShareOneSeries) {
    const fs::path real = folder_ / "line.db";
    const fs::path link = folder_ / "link.db";
    const auto direct = OpenStore(At(real));
    direct->OpenSeries({"default", 1, 1, {}});
    fs::create_symlink(real, link);
    const auto linked = OpenStore(At(link));
    Numbers all;
    for (int run = 0; run < 3; ++run) {
        for (RecordStore* store : {direct.get(), linked.get()}) {
            const Numbers n = store->Issue("default", One());
            all.insert(all.end(), n.begin(), n.end());
        }
    }
    EXPECT_EQ(all, (Numbers{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(SqliteFile, WriterHoldingTheLockMakesTheNextWaitNotFail) {
    const fs::path path = folder_ / "line.db";
    OpenStore(At(path))->OpenSeries({"default", 1, 1, {}});
    SqliteConnection holder(path);
    holder.Begin(true);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.Commit();
    });
    EXPECT_EQ(OpenStore(At(path))->Issue("default", One()), (Numbers{1}));
    release.join();
}

// Another process holds a write transaction (a station in the middle of issuing numbers): a
// report, a list of the series and a read of the records go ahead in WAL mode, with what was
// committed before, instead of waiting for the lock.
TEST_F(SqliteFile, ReadersDoNotWaitForAWriter) {
    const fs::path path = folder_ / "line.db";
    {
        const auto store = OpenStore(At(path));
        store->OpenSeries({"default", 1, 1, {}});
        store->Issue("default", One());
    }
    SqliteConnection writer(path);
    writer.Begin(true);  // BEGIN IMMEDIATE
    writer.Exec("UPDATE series SET next_number = 99", {});
    // A short busy bound, so a reader that waits fails at once instead of after the default.
    SqlRecordStore reader(std::make_unique<SqliteConnection>(path, std::chrono::milliseconds(50)),
                          "line.db");
    const Report report = reader.MakeReport({});
    ASSERT_EQ(report.series.size(), 1u);
    EXPECT_EQ(report.series[0].issued, 1u);
    EXPECT_EQ(reader.ListSeries().at(0).next, 2u) << "the writer's change is not committed";
    EXPECT_TRUE(reader.Records({}).empty());
    writer.Rollback();
}

// A line's stations started together on a store nobody has opened yet: each of them gets it.
TEST_F(SqliteFile, StationsOpeningANewFileAtOnceAllGetIt) {
    constexpr int kRounds = 30;
    constexpr int kStations = 6;
    std::vector<std::string> errors;
    std::mutex errorsLock;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path path = folder_ / ("line" + std::to_string(round) + ".db");
        std::latch start(kStations);
        std::vector<std::thread> stations;
        for (int s = 0; s < kStations; ++s) {
            stations.emplace_back([&] {
                start.arrive_and_wait();
                try {
                    OpenStore(At(path))->OpenSeries({"default", 1, 1, {}});
                } catch (const std::exception& e) {
                    const std::lock_guard hold(errorsLock);
                    errors.emplace_back(e.what());
                }
            });
        }
        for (std::thread& station : stations)
            station.join();
    }
    EXPECT_THAT(errors, testing::IsEmpty());
}

}  // namespace
}  // namespace tavox::store::test
