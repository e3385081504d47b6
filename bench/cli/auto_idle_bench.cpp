// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What `tavox auto` costs while its channels wait for boards: the real binary on eight virtual
// programmers (1 ms link latency) whose sockets stay empty, and the processor time of the whole
// process (all its threads, the virtual programmers' included) over a span, as a share of one
// core (goal: under 0.5 %). Each span is measured on its own; the median and the lowest and
// highest are printed. Everything the run writes stays in a scratch folder.
//
//   auto_idle_bench [SECONDS] [SPANS]
#include <fmt/format.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kChannels = 8;

// Processor time of every thread of `pid` so far, in seconds (the scheduler's own count, to the
// nanosecond).
double ProcessorSeconds(pid_t pid) {
    double total = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(fmt::format("/proc/{}/task", pid), ec)) {
        std::ifstream in(task.path() / "schedstat");
        double onCpuNs = 0;
        if (in >> onCpuNs)
            total += onCpuNs / 1e9;
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int spans = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const tavox::bench::ScratchFolder scratch("tavox-auto-idle-bench");
    const fs::path bench = scratch.Path() / "armed.json";
    {
        std::ofstream out(bench);
        out << R"({"latency_ms": 1, "programmers": [)";
        for (int i = 0; i < kChannels; ++i)
            out << (i > 0 ? "," : "") << R"({"board": {"present": false}})";
        out << "]}";
    }
    ::setenv("TAVOX_SIM", bench.c_str(), 1);
    const std::string log = (scratch.Path() / "auto.out").string();

    const pid_t child = ::fork();
    if (child == 0) {
        std::freopen(log.c_str(), "w", stdout);
        std::freopen(log.c_str(), "a", stderr);
        ::execl(TAVOX_BINARY, "tavox", "auto", "program", "Demo328P.PACK",
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));  // search, open, arm

    std::vector<double> shares;
    for (int span = 0; span < spans; ++span) {
        const double before = ProcessorSeconds(child);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double used = ProcessorSeconds(child) - before;
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        shares.push_back(100.0 * used / wall);
        fmt::print("span {}: {:.4f} s of processor time in {:.1f} s: {:.3f} % of a core\n",
                   span + 1, used, wall, shares.back());
        std::fflush(stdout);
    }
    ::kill(child, SIGINT);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::sort(shares.begin(), shares.end());
    fmt::print(
        "tavox auto, {} armed channels, {} processor cores: {:.3f} % of a core (median of {} "
        "spans of {} s; {:.3f}-{:.3f}) (goal < 0.5 %)\n",
        kChannels, std::thread::hardware_concurrency(), shares[shares.size() / 2], spans, seconds,
        shares.front(), shares.back());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream in(log);
        fmt::print(stderr, "tavox auto ended with status {}:\n{}\n", status,
                   std::string(std::istreambuf_iterator<char>(in), {}));
        return 1;
    }
    return 0;
}
