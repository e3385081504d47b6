// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Whether the size of the record store matters: stores of each given size (default 10^3 and
// 10^7 records, a year of a line of 16 sockets) are made in the store's own schema, then the
// same work is timed on each, turn about, and every figure is given as a ratio to the smallest
// store:
//   allocation   one number issued and settled (in process)
//   open series  opening the series with its counts (in process)
//   program      `tavox program --serial` on one virtual programmer (the installed command)
//   report 1d    `tavox report --since 1d`; report: the whole store, also `--by programmer`
//   latest       the last 20 records of one socket (in process)
//   auto         `tavox auto` on 16 virtual programmers with a seeded operator for AUTO_SECONDS
//                (boards passed)
// Usage: store_size_bench [SIZES] [STORE] [AUTO_SECONDS]  (SIZES as 1000,10000000; STORE
// "sqlite" for files in the scratch folder, or a PostgreSQL URI: each size gets a schema of its
// own, as in pg_virtualenv store_size_bench 1000,10000000 postgresql://). Everything it writes
// stays in a scratch folder of its own, which it removes.
#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "postgres_connection.h"
#include "record_store.h"
#include "sqlite_connection.h"

namespace {

namespace fs = std::filesystem;
using namespace tavox::store;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kYearMs = 365LL * 24 * 3600 * 1000;
constexpr int kSockets = 16;
constexpr std::int64_t kChunk = 500000;  // records per transaction while filling

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One store under test: where it is and a connection for filling it.
struct Store {
    std::int64_t size = 0;
    std::string location;
    std::unique_ptr<SqlConnection> raw;
    std::unique_ptr<RecordStore> store;
};

// The statements that make `count` records from number `from` on, spread evenly over the year
// that ends now: 16 sockets of one station, three projects, every tenth a verify, one in fifty
// failed; every program step has a serial number of the series "board", used.
struct FillStatements {
    std::string records;
    std::string numbers;
    std::string history;
};

FillStatements SqliteFill() {
    // $1 first row, $2 end, $3 first end time (ms since 1970), $4 ms between records.
    const std::string rows =
        "WITH RECURSIVE n(i) AS (SELECT $1 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < $2) ";
    const std::string at = "strftime('%Y-%m-%dT%H:%M:%fZ', ($3 + i * $4) / 1000.0, 'unixepoch')";
    const std::string start =
        "strftime('%Y-%m-%dT%H:%M:%fZ', ($3 + i * $4 - 2200) / 1000.0, 'unixepoch')";
    FillStatements f;
    f.records = rows +
                "INSERT INTO records (started_at, ended_at, station, operator, version, "
                "programmer, channel, action, project, series, serial, phases, result, code, "
                "text, passed, duration_ms, data, present_to_done_ms, done_to_gone_ms) SELECT " +
                start + ", " + at +
                ", 'line-1', 'anna', '1.0.0', printf('5A17%04X', i % 16 + 1), i % 16, "
                "CASE WHEN i % 10 = 9 THEN 'verify' ELSE 'program' END, "
                "CASE i % 3 WHEN 0 THEN 'Demo328P.PACK' WHEN 1 THEN 'DemoX128.PACK' "
                "ELSE 'Demo168.PACK' END, "
                "CASE WHEN i % 10 = 9 THEN NULL ELSE 'board' END, "
                "CASE WHEN i % 10 = 9 THEN NULL ELSE i + 1 END, "
                "'erase Chip;prog Flash;prog EEprom;verify Flash', "
                "CASE WHEN i % 50 = 7 THEN 'VerifyErr' ELSE 'progDone' END, "
                "CASE WHEN i % 50 = 7 THEN 27 ELSE 2 END, "
                "CASE WHEN i % 50 = 7 THEN 'verify error' ELSE 'operation successful' END, "
                "CASE WHEN i % 50 = 7 THEN 0 ELSE 1 END, 2200, '{}', 2400, 3100 FROM n";
    f.numbers = rows +
                "INSERT INTO serial_numbers (series, number, state, programmer, channel, station, "
                "project, issued_at, settled_at) SELECT 'board', i + 1, 'used', "
                "printf('5A17%04X', i % 16 + 1), i % 16, 'line-1', 'Demo328P.PACK', " +
                start + ", " + at + " FROM n WHERE i % 10 <> 9";
    f.history = rows +
                "INSERT INTO serial_history (series, number, state, at, programmer, channel, "
                "station, project) SELECT 'board', i + 1, 'used', " +
                at + ", '', NULL, '', '' FROM n WHERE i % 10 <> 9";
    return f;
}

FillStatements PostgresFill() {
    const std::string rows = " FROM generate_series($1::bigint, $2::bigint - 1) AS i";
    const std::string at = "to_timestamp(($3::bigint + i * $4::bigint) / 1000.0)";
    const std::string start = "to_timestamp(($3::bigint + i * $4::bigint - 2200) / 1000.0)";
    FillStatements f;
    f.records =
        "INSERT INTO records (started_at, ended_at, station, operator, version, "
        "programmer, channel, action, project, series, serial, phases, result, code, "
        "text, passed, duration_ms, data, present_to_done_ms, done_to_gone_ms) SELECT " +
        start + ", " + at +
        ", 'line-1', 'anna', '1.0.0', '5A17' || lpad(upper(to_hex(i % 16 + 1)), 4, '0'), "
        "i % 16, CASE WHEN i % 10 = 9 THEN 'verify' ELSE 'program' END, "
        "CASE i % 3 WHEN 0 THEN 'Demo328P.PACK' WHEN 1 THEN 'DemoX128.PACK' "
        "ELSE 'Demo168.PACK' END, "
        "CASE WHEN i % 10 = 9 THEN NULL ELSE 'board' END, "
        "CASE WHEN i % 10 = 9 THEN NULL ELSE i + 1 END, "
        "'erase Chip;prog Flash;prog EEprom;verify Flash', "
        "CASE WHEN i % 50 = 7 THEN 'VerifyErr' ELSE 'progDone' END, "
        "CASE WHEN i % 50 = 7 THEN 27 ELSE 2 END, "
        "CASE WHEN i % 50 = 7 THEN 'verify error' ELSE 'operation successful' END, "
        "CASE WHEN i % 50 = 7 THEN 0 ELSE 1 END, 2200, '{}', 2400, 3100" +
        rows;
    f.numbers =
        "INSERT INTO serial_numbers (series, number, state, programmer, channel, station, "
        "project, issued_at, settled_at) SELECT 'board', i + 1, 'used', "
        "'5A17' || lpad(upper(to_hex(i % 16 + 1)), 4, '0'), i % 16, 'line-1', "
        "'Demo328P.PACK', " +
        start + ", " + at + rows + " WHERE i % 10 <> 9";
    f.history =
        "INSERT INTO serial_history (series, number, state, at, programmer, channel, "
        "station, project) SELECT 'board', i + 1, 'used', " +
        at + ", '', NULL, '', ''" + rows + " WHERE i % 10 <> 9";
    return f;
}

void Fill(Store& s) {
    const auto began = Clock::now();
    s.store->OpenSeries({"board", 1, 1, std::nullopt});
    const FillStatements f = s.raw->dialect() == Dialect::sqlite ? SqliteFill() : PostgresFill();
    const std::int64_t spacing = kYearMs / s.size;
    const std::int64_t first = NowMs() - kYearMs;
    for (std::int64_t from = 0; from < s.size; from += kChunk) {
        const std::int64_t to = std::min(s.size, from + kChunk);
        const std::vector<SqlValue> params = {from, to, first, spacing};
        Transaction t(*s.raw, true);
        s.raw->Exec(f.records, params);
        s.raw->Exec(f.numbers, params);
        s.raw->Exec(f.history, params);
        t.Commit();
    }
    s.raw->Exec("UPDATE series SET next_number = $1 WHERE name = 'board'", {s.size + 1});
    if (s.raw->dialect() == Dialect::postgres)
        s.raw->Exec("VACUUM ANALYZE", {});
    else
        s.raw->Exec("ANALYZE", {});
    fmt::print("made a store of {} records in {:.0f} s\n", s.size, Seconds(Clock::now() - began));
}

// Runs a command, its output into `out`; returns the wall time and its exit status.
std::pair<double, int> Run(const std::vector<std::string>& args, const fs::path& out) {
    const auto began = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {Seconds(Clock::now() - began), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `tavox auto` on 16 virtual programmers whose boards a seeded operator swaps: the boards that
// passed in `seconds`.
int AutoBoards(const Store& s, const fs::path& dir, double seconds) {
    std::string list;
    for (int i = 0; i < kSockets; ++i) {
        list += fmt::format(
            "{}{{\"board\": {{\"present\": true, \"present_ms\": [3000, 6000], "
            "\"absent_ms\": [2000, 8000], \"seed\": 1}}}}",
            i ? "," : "");
    }
    const fs::path bench = dir / "line.json";
    std::ofstream(bench) << R"({"latency_ms": 1, "programmers": [)" << list << "]}";
    setenv("TAVOX_SIM", bench.c_str(), 1);
    const fs::path out = dir / "auto.out";
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        execl(TAVOX_BINARY, TAVOX_BINARY, "auto", "--plain", "--db", s.location.c_str(), "program",
              "Demo328P.PACK", "--serial", "1", "--series", "board", nullptr);
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    const std::string text = ReadAll(out);
    const std::size_t at = text.rfind("auto: ");
    int passed = -1;
    if (at == std::string::npos || std::sscanf(text.c_str() + at, "auto: %d passed", &passed) != 1)
        fmt::print(stderr, "tavox auto said:\n{}\n", text);
    return passed;
}

struct Measure {
    std::string name;
    std::function<double(Store&)> once;  // seconds, or a count for boards
    int runs = 0;
    bool count = false;  // a count, where more is better
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::int64_t> sizes;
    {
        std::stringstream list(argc > 1 ? argv[1] : "1000,10000000");
        for (std::string item; std::getline(list, item, ',');)
            sizes.push_back(std::max<std::int64_t>(16, std::stoll(item)));
    }
    const std::string where = argc > 2 ? argv[2] : "sqlite";
    const double autoSeconds = argc > 3 ? std::atof(argv[3]) : 120.0;

    char scratch[] = "/tmp/tavox-store-size-bench-XXXXXX";
    if (mkdtemp(scratch) == nullptr)
        return 1;
    const fs::path dir = scratch;
    // The commands run here keep their state in the scratch folder and read no settings.
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    setenv("TAVOX_CONFIG", (dir / "no-tavox.conf").c_str(), 1);
    unsetenv("TAVOX_DB");

    std::vector<Store> stores;
    for (const std::int64_t size : sizes) {
        Store s;
        s.size = size;
        if (where == "sqlite") {
            const fs::path file = dir / fmt::format("store-{}.db", size);
            s.location = "sqlite:" + file.string();
            s.store = OpenStore(s.location);
            s.raw = std::make_unique<SqliteConnection>(file);
            s.raw->Exec("PRAGMA cache_size = -400000", {});
        } else {
            const std::string schema = fmt::format("size{}_{}", size, getpid());
            PostgresConnection(where, where).Exec("CREATE SCHEMA " + schema, {});
            const char* separator = where.find('?') == std::string::npos ? "?" : "&";
            s.location = fmt::format("{}{}options=-csearch_path%3D{}", where, separator, schema);
            s.store = OpenStore(s.location);
            s.raw = std::make_unique<PostgresConnection>(s.location, s.location);
        }
        Fill(s);
        stores.push_back(std::move(s));
    }

    const fs::path out = dir / "command.out";
    const auto command = [&](std::vector<std::string> args) {
        return [args, &out](Store& s) {
            std::vector<std::string> full = {TAVOX_BINARY, "--db", s.location};
            full.insert(full.end(), args.begin(), args.end());
            const auto [seconds, status] = Run(full, out);
            if (status != 0)
                fmt::print(stderr, "{} ended with {}:\n{}\n", args.front(), status, ReadAll(out));
            return seconds;
        };
    };
    const std::vector<Measure> measures = {
        {"allocation",
         [](Store& s) {
             const auto began = Clock::now();
             const auto n = s.store->Issue("board", {{"5A170001", 0, "line-1", "Demo328P.PACK"}});
             s.store->Settle("board", {{n.at(0), NumberFate::used}});
             return Seconds(Clock::now() - began);
         },
         201},
        {"open series",
         [](Store& s) {
             const auto began = Clock::now();
             s.store->OpenSeries({"board", 1, 1, std::nullopt});
             return Seconds(Clock::now() - began);
         },
         201},
        {"latest 20 of a socket",
         [](Store& s) {
             const auto began = Clock::now();
             s.store->LatestRecords({"line-1", "5A170003", 2}, 20);
             return Seconds(Clock::now() - began);
         },
         201},
        {"program --serial, 1 device",
         [&](Store& s) {
             setenv("TAVOX_SIM", "1", 1);
             return command(
                 {"-q", "program", "Demo328P.PACK", "--serial", "1", "--series", "board"})(s);
         },
         21},
        {"report --since 1d", command({"report", "--since", "1d"}), 21},
        {"report, whole store", command({"report"}), 7},
        {"report --by programmer, whole store", command({"report", "--by", "programmer"}), 7},
        {"auto, 16 channels: boards passed",
         [&](Store& s) { return static_cast<double>(AutoBoards(s, dir, autoSeconds)); }, 1, true},
    };

    fmt::print("{} cores, {}, stores of {} records\n", std::thread::hardware_concurrency(),
               where == "sqlite" ? "SQLite" : "PostgreSQL", fmt::join(sizes, ", "));
    for (const Measure& m : measures) {
        std::vector<std::vector<double>> figures(stores.size());
        for (int run = 0; run < m.runs; ++run) {
            // Turn about, so that what drifts meanwhile falls on every store alike.
            for (std::size_t i = 0; i < stores.size(); ++i)
                figures[i].push_back(m.once(stores[i]));
        }
        std::string line = fmt::format("{:34}", m.name);
        const Spread base = SpreadOf(figures.front());
        for (std::size_t i = 0; i < stores.size(); ++i) {
            const Spread s = SpreadOf(figures[i]);
            if (m.count)
                line += fmt::format("  {}: {:.0f} (ratio {:.3f})", stores[i].size, s.median,
                                    s.median / base.median);
            else
                line +=
                    fmt::format("  {}: {:.2f} ms [{:.2f}-{:.2f}] (ratio {:.3f})", stores[i].size,
                                s.median * 1e3, s.low * 1e3, s.high * 1e3, s.median / base.median);
        }
        fmt::print("{}\n", line);
        std::fflush(stdout);
    }

    for (Store& s : stores) {
        s.store.reset();
        if (where != "sqlite") {
            const std::string schema = s.location.substr(s.location.rfind("%3D") + 3);
            s.raw->Exec("DROP SCHEMA " + schema + " CASCADE", {});
        }
        s.raw.reset();
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
