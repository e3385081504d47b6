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

TEST_F(SqliteFile, MissingFolderIsMadeAndTheFileUsesWal) {
    const fs::path path = folder_ / "state" / "tavox" / "line.db";
    OpenStore(At(path))->OpenSeries({"default", 1, 1, {}});
    EXPECT_TRUE(fs::exists(path));
    SqliteConnection connection(path);
    EXPECT_EQ(connection.Query("PRAGMA journal_mode", {}).front().front(),
              std::optional<std::string>("wal"));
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
