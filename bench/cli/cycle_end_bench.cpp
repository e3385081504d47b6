// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How soon tavox sees the end of a cycle on a fast chip: `tavox --poll P program` on one virtual
// programmer whose whole cycle (erase, Flash pages, EEprom pages, end) takes some tens of
// milliseconds, at poll periods of 10, 50 and 100 ms. Each status poll takes one change of
// phase; the goal is that the end shows within one poll period of the programmer's last status
// byte, however many phases came before: the step at --poll P is at most P longer than at
// --poll 10 (which sees the end within 10 ms). Each figure is the median of several runs, with
// the lowest and highest. Everything the runs write stays in a scratch folder.
//
//   cycle_end_bench [RUNS]
#include <fmt/format.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct Spread {
    double median = 0, low = 0, high = 0;
};

// The device record's duration of one run, in ms.
double StepMs(const fs::path& dir, int pollMs) {
    const std::string command = fmt::format(
        "cd '{}' && TAVOX_SIM='{}' '{}' --json --poll {} program Demo328P.PACK >out.json "
        "2>err.txt",
        dir.string(), (dir / "fast.json").string(), TAVOX_BINARY, pollMs);
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    std::ifstream in(dir / "out.json");
    const auto doc = nlohmann::json::parse(in);
    return doc["records"].at(0)["duration_ms"].get<double>();
}

Spread Measure(const fs::path& dir, int pollMs, int runs) {
    std::vector<double> steps;
    for (int i = 0; i < runs; ++i)
        steps.push_back(StepMs(dir, pollMs));
    std::sort(steps.begin(), steps.end());
    return {steps[steps.size() / 2], steps.front(), steps.back()};
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const tavox::bench::ScratchFolder scratch("tavox-cycle-end-bench");
    std::ofstream(scratch.Path() / "fast.json")
        << R"({"latency_ms": 1, "programmers": [{"timing": {"erase_ms": 2, "flash_page_ms": 1,)"
        << R"( "verify_page_ms": 1, "eeprom_page_ms": 1, "userrow_ms": 1, "fuses_ms": 1}}]})";

    fmt::print("tavox program Demo328P.PACK on a fast virtual chip, median of {} runs\n", runs);
    const Spread reference = Measure(scratch.Path(), 10, runs);
    fmt::print("--poll  10: step {:7.1f} ms ({:.1f}-{:.1f})\n", reference.median, reference.low,
               reference.high);
    for (const int poll : {50, 100}) {
        const Spread s = Measure(scratch.Path(), poll, runs);
        fmt::print(
            "--poll {:3}: step {:7.1f} ms ({:.1f}-{:.1f}), {:5.1f} ms more than at --poll 10 "
            "(goal: at most {} ms)\n",
            poll, s.median, s.low, s.high, s.median - reference.median, poll);
    }
    return 0;
}
