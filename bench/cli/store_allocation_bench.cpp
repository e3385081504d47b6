// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Serial number allocations per second from four processes at once against one record store:
// each process issues one number at a time and settles it, as a station with one programmer
// would. Usage: store_allocation_bench [SECONDS] [STORE] (default: a SQLite file in /tmp; for
// PostgreSQL: pg_virtualenv store_allocation_bench 5 postgresql://).
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "record_store.h"

namespace {

namespace fs = std::filesystem;
using namespace tavox::store;
using Clock = std::chrono::steady_clock;

constexpr int kProcesses = 4;

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const fs::path dir = fs::temp_directory_path() / fmt::format("tavox-alloc-bench-{}", getpid());
    fs::create_directories(dir);
    const std::string location =
        argc > 2 ? std::string(argv[2]) : "sqlite:" + (dir / "line.db").string();
    const std::string series = fmt::format("bench-{}", getpid());
    OpenStore(location)->OpenSeries({series, 1, 1, std::nullopt});

    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            const auto store = OpenStore(location);
            long count = 0;
            const auto end = Clock::now() + std::chrono::duration<double>(seconds);
            while (Clock::now() < end) {
                const auto n = store->Issue(series, {{"5A170001", p, "bench", "Demo328P.PACK"}});
                store->Settle(series, {{n.at(0), NumberFate::used}});
                ++count;
            }
            std::ofstream(dir / fmt::format("count-{}", p)) << count;
            std::_Exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children)
        waitpid(pid, nullptr, 0);
    long total = 0;
    for (int p = 0; p < kProcesses; ++p) {
        long count = 0;
        std::ifstream(dir / fmt::format("count-{}", p)) >> count;
        total += count;
    }
    const auto check = OpenStore(location)->FindSeries(series);
    fmt::print(
        "{} processes, {:.1f} s, store {}: {} allocations, {:.0f} per second; {} used, "
        "next {}\n",
        kProcesses, seconds, OpenStore(location)->Location(), total, total / seconds, check->used,
        check->next);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return check->used == static_cast<std::uint64_t>(total) ? 0 : 1;
}
