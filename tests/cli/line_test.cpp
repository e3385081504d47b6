// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// tavox as the stations of a production line see it: several processes programming against one
// record store at once, and processes killed (SIGKILL) at random points of their runs. Built
// twice: on SQLite (one PC) and, with TAVOX_LINE_ON_POSTGRES, on PostgreSQL (a line).
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "postgres_connection.h"
#include "record_store.h"
#include "sqlite_connection.h"
#include "store_backend.h"
#include "store_location.h"

// Starts real tavox processes that share one record store and checks what they leave behind. Each
// Station writes a bench and an input file into a folder of its own, spawns the program on them
// and reaps it; a test either waits for its stations or kills them. The result is then judged from
// two sides: by the counters and records the store reports, and by HistoryViolations, which
// replays the history table over its own SQL connection. The totals hold only once the stations
// have ended, so the tests reap them first.
extern char** environ;

namespace tavox::cli {
namespace {

namespace fs = std::filesystem;
using store::test::StoreBackend;

constexpr const char* kFastProgrammer =
    R"({"timing": {"erase_ms": 2, "flash_page_ms": 1, "verify_page_ms": 1, "eeprom_page_ms": 1,
                   "userrow_ms": 1, "fuses_ms": 1}})";

class Station {
  public:
    // Starts tavox with `args` on `programmers` quick virtual programmers (and one `odd` one
    // after them, if given); `runs` gang runs (--repeat answered with Enter).
    Station(const fs::path& folder, const std::string& location, int programmers, int runs,
            const std::vector<std::string>& args, const std::string& odd = "") {
        fs::create_directories(folder);
        std::string list;
        for (int i = 0; i < programmers; ++i)
            list += std::string(i ? "," : "") + kFastProgrammer;
        // The comma in front assumes at least one quick programmer before the odd one.
        if (!odd.empty())
            list += "," + odd;
        const fs::path bench = folder / "bench.json";
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the process starts.
        std::ofstream(bench) << R"({"latency_ms": 0, "programmers": [)" << list << "]}";
        // The first run needs no Enter, so 50 runs take 49 newlines. `runs` must be at least 1:
        // with 0 the cast would turn -1 into a huge length.
        std::ofstream(folder / "stdin") << std::string(static_cast<std::size_t>(runs - 1), '\n');

        std::vector<std::string> env = {"TAVOX_SIM=" + bench.string(), "TAVOX_DB=" + location,
                                        "XDG_STATE_HOME=" + (folder / "state").string(),
                                        "TAVOX_CONFIG=" + (folder / "none.conf").string()};
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view entry(*e);
            // Inherited TAVOX_ settings are dropped, because a second TAVOX_SIM or TAVOX_DB could
            // lead the station away from its virtual bench or the shared store.
            if (!entry.starts_with("TAVOX_"))
                env.emplace_back(entry);
        }
        std::vector<std::string> argv = {TAVOX_BINARY, "--plain", "--repeat", "--poll", "10"};
        argv.insert(argv.end(), args.begin(), args.end());

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, (folder / "stdin").c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, (folder / "stdout").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, (folder / "stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // posix_spawn wants arrays of writable pointers closed by a null. The pointers lead into
        // the strings of argv and env, so neither vector may change or go away before the call.
        const auto pointers = [](std::vector<std::string>& strings) {
            std::vector<char*> p;
            for (std::string& s : strings)
                p.push_back(s.data());
            p.push_back(nullptr);
            return p;
        };
        std::vector<char*> argp = pointers(argv);
        std::vector<char*> envp = pointers(env);
        // posix_spawn returns an error number and leaves the pid unspecified on failure; -1 marks
        // that there is no process to signal or reap.
        if (posix_spawn(&pid_, TAVOX_BINARY, &files, nullptr, argp.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
        folder_ = folder;
    }
    // Runs also when an ASSERT leaves the test early, so no station goes on writing to the store.
    ~Station() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    // A copy would signal and reap the same process a second time. This rules out moving too,
    // which is why the tests keep stations in unique_ptr.
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    bool Started() const { return pid_ > 0; }
    // Leaves pid_ set, so Wait can still reap the process afterwards.
    void Kill() {
        if (pid_ > 0)
            ::kill(pid_, SIGKILL);
    }
    // The exit status, or -1 for a process that did not exit on its own.
    int Wait() {
        // Clears pid_ in every case: a second Wait gives -1, and the destructor cannot hit another
        // process that has since been given the same pid.
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        pid_ = -1;
        return -1;
    }
    std::string Errors() const {
        std::ifstream in(folder_ / "stderr");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    pid_t pid_ = -1;
    fs::path folder_;
};

// The history of every number, read past the store's interface: a number is issued again only
// after it was returned, and never after it was used.
std::vector<std::string> HistoryViolations(const std::string& location) {
    const store::StoreLocation where = store::ParseLocation(location);
    std::unique_ptr<store::SqlConnection> db;
    if (where.kind == store::StoreLocation::Kind::sqlite)
        db = std::make_unique<store::SqliteConnection>(where.target);
    else
        db = std::make_unique<store::PostgresConnection>(where.target, location);
    // Only SQLite has this check. A damaged file is reported as a violation at once, since its
    // history would prove nothing.
    if (where.kind == store::StoreLocation::Kind::sqlite) {
        const auto check = db->Query("PRAGMA integrity_check", {});
        if (check.empty() || check.front().front() != std::optional<std::string>("ok"))
            return {"integrity_check failed"};
    }
    std::map<std::string, std::string> state;  // number -> its last state
    std::vector<std::string> violations;
    for (const store::SqlRow& row :
         db->Query("SELECT series, number, state FROM serial_history ORDER BY id", {})) {
        const std::string key = *row[0] + "/" + *row[1];
        const std::string next = *row[2];
        // "new" is not a state from the table; it stands for a number with no row so far.
        const std::string before = state.contains(key) ? state[key] : "new";
        // A number that goes issued, returned, issued, used passes. "used" has no way out, so a
        // further "issued" row for number 7 of the series line is reported as "line/7: used ->
        // issued".
        const bool allowed = (before == "new" && (next == "issued" || next == "returned")) ||
                             (before == "issued" && (next == "used" || next == "returned")) ||
                             (before == "returned" && next == "issued");
        if (!allowed)
            violations.push_back(key + ": " + before + " -> " + next);
        // Moves on even after a violation, so each later row is judged against the one directly
        // before it.
        state[key] = next;
    }
    return violations;
}

class Line : public testing::Test {
  protected:
    void SetUp() override {
#ifdef TAVOX_LINE_ON_POSTGRES
        backend_ = store::test::MakePostgresBackend();
        // GTEST_SKIP leaves SetUp here, and the test body does not run without a backend.
        if (!backend_)
            GTEST_SKIP() << "no PostgreSQL server: run under pg_virtualenv";
#else
        backend_ = store::test::MakeSqliteBackend();
#endif
        folder_ = fs::path(testing::TempDir()) /
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
    }

    std::unique_ptr<StoreBackend> backend_;
    fs::path folder_;
};

TEST_F(Line, FourStationsOnOneSeriesUseEveryNumberOnce) {
    constexpr int kStations = 4;
    constexpr int kRuns = 50;
    constexpr int kProgrammers = 4;
    {
        std::vector<std::unique_ptr<Station>> stations;
        for (int s = 0; s < kStations; ++s) {
            // All stations are started before the first is waited for, so that they compete for
            // the same series.
            stations.push_back(std::make_unique<Station>(
                folder_ / ("station" + std::to_string(s)), backend_->Location(), kProgrammers,
                kRuns,
                std::vector<std::string>{"program", "Demo328P.PACK", "--serial", "1", "--series",
                                         "line"}));
            ASSERT_TRUE(stations.back()->Started());
        }
        for (auto& station : stations)
            EXPECT_EQ(station->Wait(), 0) << station->Errors();
    }
    // 4 stations with 50 runs on 4 programmers make 800 devices, so the next number is 801.
    constexpr std::uint64_t kDevices = kStations * kRuns * kProgrammers;
    const auto records = store::OpenStore(backend_->Location());
    const store::Series line = *records->FindSeries("line");
    EXPECT_EQ(line.used, kDevices);
    // A number still counted as issued would be one whose end was never recorded.
    EXPECT_EQ(line.issued, 0u);
    EXPECT_EQ(line.returned, 0u);
    EXPECT_EQ(line.next, kDevices + 1);  // none skipped
    std::set<std::uint64_t> serials;
    std::set<std::string> stationsSeen;
    for (const store::ProductionRecord& r : records->Records({})) {
        ASSERT_TRUE(r.serial);
        EXPECT_TRUE(serials.insert(*r.serial).second) << "number " << *r.serial << " twice";
        EXPECT_TRUE(r.passed);
    }
    EXPECT_EQ(serials.size(), kDevices);
    EXPECT_EQ(HistoryViolations(backend_->Location()), std::vector<std::string>());
}

TEST_F(Line, StationsKilledAtRandomPointsNeverIssueANumberTwice) {
    constexpr int kKills = 100;
    constexpr int kAtOnce = 10;
    // A fresh seed for each run of the test, so the kills fall at other points every time.
    std::mt19937 random(std::random_device{}());
    // The search takes about a second; the runs after it about 50 ms each.
    std::uniform_int_distribution<int> delay(0, 2500);
    int killed = 0;
    for (int round = 0; killed < kKills; ++round) {
        std::vector<std::unique_ptr<Station>> stations;
        std::vector<int> after;
        // Ten rounds of ten make the 100 kills; the second condition would cut the last round
        // short if the numbers did not divide evenly.
        for (int s = 0; s < kAtOnce && killed + s < kKills; ++s) {
            // Every other station has a device that fails before its number is written, so
            // numbers are returned and issued again while others die.
            const std::string odd =
                s % 2 == 0 ? R"({"card": {"demo_projects": false}})" : std::string();
            // 1000 runs of some 50 ms last far longer than the longest delay of 2.5 s, so a kill
            // meets a station that is still at work.
            stations.push_back(std::make_unique<Station>(
                folder_ / fmt::format("r{}s{}", round, s), backend_->Location(), 2, 1000,
                std::vector<std::string>{"program", "Demo328P.PACK", "--serial", "1"}, odd));
            after.push_back(delay(random));
        }
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::size_t> order(stations.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Kills go by delay and not by index: with delays of 900 and 200 the second station comes
        // first. Otherwise the wait for the first would hold up the second by 700 ms.
        std::sort(order.begin(), order.end(), [&](auto a, auto b) { return after[a] < after[b]; });
        for (const std::size_t i : order) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(after[i]));
            stations[i]->Kill();
            stations[i]->Wait();
            ++killed;
        }
        // The store opens and answers after every round.
        ASSERT_NO_THROW(store::OpenStore(backend_->Location())->ListSeries()) << "round " << round;
    }
    const auto records = store::OpenStore(backend_->Location());
    // These stations name no series, so their numbers come from "default".
    const std::optional<store::Series> series = records->FindSeries("default");
    ASSERT_TRUE(series);
    EXPECT_GT(series->used, 0u) << "no kill came after a number was used";
    EXPECT_GT(series->used + series->issued, series->returned);
    EXPECT_EQ(HistoryViolations(backend_->Location()), std::vector<std::string>());
    std::set<std::uint64_t> written;
    for (const store::ProductionRecord& r : records->Records({})) {
        // Only passed devices count here, because the number of a failed one may rightly be issued
        // again.
        if (r.serial && r.passed) {
            EXPECT_TRUE(written.insert(*r.serial).second) << "number " << *r.serial << " twice";
        }
    }
    // A last station finds the series where the killed ones left it.
    Station last(folder_ / "last", backend_->Location(), 2, 1,
                 {"program", "Demo328P.PACK", "--serial", "1"});
    EXPECT_EQ(last.Wait(), 0) << last.Errors();
    // Returned numbers go first, then new ones.
    const store::Series after = *records->FindSeries("default");
    EXPECT_EQ(after.used, series->used + 2);
    // Two devices take up to two returned numbers before new ones. With none returned `next` moves
    // by 2, with one by 1, with two or more it stays.
    EXPECT_EQ(after.next, series->next + 2 - std::min<std::uint64_t>(2, series->returned));
    EXPECT_EQ(HistoryViolations(backend_->Location()), std::vector<std::string>());
}

}  // namespace
}  // namespace tavox::cli
