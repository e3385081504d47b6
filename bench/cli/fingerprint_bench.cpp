// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the release fingerprint costs, on eight virtual programmers (1 ms link latency) whose
// cards hold a 64 KiB project, in this process on the real clock:
//  - its first use: every programmer's card file read whole, the eight at once, as a gang's
//    start check reads them; and a second use, from the cache;
//  - a gang run of eight boards with a known fingerprint (the start check and each board's
//    fingerprint from the cache) against the same run without any fingerprint (goal: at most
//    1.02). Each figure is the median of several runs, with the fastest and slowest.
// The chips program at a fast pace (a 64 KiB cycle under a second), which shows the check's own
// cost, or with `paced` at the virtual programmer's own pace (about 11 s for 64 KiB), as a line
// meets it. Usage: fingerprint_bench [RUNS] [FIRST_USES] [fast|paced]
#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cycle/board_cycle.h"
#include "fingerprint/fingerprint_cache.h"
#include "fingerprint/release_check.h"
#include "hex_image.h"
#include "pack_options.h"
#include "scratch_folder.h"
#include "sim/project.h"
#include "tavoxlink.h"

namespace {

namespace fs = std::filesystem;
using namespace tavox;

constexpr int kProgrammers = 8;
constexpr const char* kCardFile = "Release.PACK";

struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

std::string Shown(const Spread& s) {
    return fmt::format("{:.3f} s ({:.3f}-{:.3f})", s.median, s.low, s.high);
}

// A 64 KiB Flash image for an ATmega2560, packed as the packing tool packs it.
fs::path WriteProject(const fs::path& folder) {
    sim::Bytes image(65536);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    sim::WriteIntelHex(folder / "flash.hex", image);
    sim::PackOptions options;
    options.flashHex = folder / "flash.hex";
    options.name = "Release";
    options.cpu = "ATmega2560";
    options.clock = "16MHz";
    options.created = "2026-12-01 10:00:00";
    options.output = folder / "Release.pack";
    std::string error;
    const std::optional<sim::Project> project = sim::BuildProject(options, error);
    if (!project) {
        fmt::print(stderr, "cannot pack the project: {}\n", error);
        std::exit(2);
    }
    const sim::Bytes file = sim::PackProject(*project);
    std::ofstream(options.output, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return options.output;
}

// Each channel's job on a thread of its own, as a gang runs them.
void OnEachChannel(const std::function<void(int)>& job) {
    std::vector<std::thread> threads;
    for (int ch = 0; ch < kProgrammers; ++ch)
        threads.emplace_back(job, ch);
    for (std::thread& t : threads)
        t.join();
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Programmer(int ch) {
    return fmt::format("5A17{:04X}", ch + 1);
}

// The start check: every card's fingerprint, one release.
void CheckRelease(line::FingerprintCache& cache) {
    std::vector<line::CardRelease> cards(kProgrammers);
    OnEachChannel([&](int ch) {
        cards[static_cast<std::size_t>(ch)] = {Programmer(ch), ch,
                                               cache.Confirm(ch, Programmer(ch), kCardFile)};
    });
    if (const std::string problem = line::ReleaseProblem(kCardFile, cards); !problem.empty()) {
        fmt::print(stderr, "{}\n", problem);
        std::exit(1);
    }
}

// One board on every programmer; `releases` null: no fingerprint at all.
void GangRun(line::FingerprintCache* releases) {
    int passed = 0;
    std::mutex count;
    OnEachChannel([&](int ch) {
        line::SystemPacer pacer;
        line::BoardCycleRequest request;
        request.project = kCardFile;
        request.follow = {std::chrono::milliseconds(50), std::chrono::seconds(120)};
        request.releases = releases;
        request.programmer = Programmer(ch);
        const line::BoardCycleReport report = line::RunBoardCycle(ch, request, pacer, {});
        const std::lock_guard lock(count);
        passed += report.passed ? 1 : 0;
    });
    if (passed != kProgrammers)
        fmt::print(stderr, "warning: {} of {} passed\n", passed, kProgrammers);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int firstUses = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool paced = argc > 3 && std::string(argv[3]) == "paced";
    const bench::ScratchFolder scratch("tavox-fingerprint-bench");
    const fs::path project = WriteProject(scratch.Path());
    std::string list;
    for (int i = 0; i < kProgrammers; ++i) {
        list += fmt::format(
            "{}{{\"card\": {{\"demo_projects\": false, \"files\": [\"{}\"]}}{}}}", i ? "," : "",
            project.string(),
            paced ? ""
                  : ", \"timing\": {\"erase_ms\": 10, \"flash_page_ms\": 2, \"verify_page_ms\": 1, "
                    "\"eeprom_page_ms\": 2, \"userrow_ms\": 2, \"fuses_ms\": 2}");
    }
    std::ofstream(scratch.Path() / "bench.json")
        << R"({"latency_ms": 1, "programmers": [)" << list << "]}";
    setenv("TAVOX_SIM", (scratch.Path() / "bench.json").c_str(), 1);
    AbortAll();

    std::vector<double> first;
    std::vector<double> again;
    for (int i = 0; i < firstUses; ++i) {
        line::FingerprintCache cache;
        first.push_back(Seconds([&] { CheckRelease(cache); }));
        again.push_back(Seconds([&] { CheckRelease(cache); }));
    }
    fmt::print("a 64 KiB project on {} programmers at 1 ms link latency, {} first uses\n",
               kProgrammers, firstUses);
    fmt::print("first use (every card read, all at once): {}   known (from the cache): {}\n",
               Shown(SpreadOf(first)), Shown(SpreadOf(again)));

    line::FingerprintCache known;
    CheckRelease(known);
    GangRun(nullptr);  // warm-up
    std::vector<double> without;
    std::vector<double> with;
    for (int i = 0; i < runs; ++i) {
        without.push_back(Seconds([&] { GangRun(nullptr); }));
        with.push_back(Seconds([&] {
            CheckRelease(known);
            GangRun(&known);
        }));
    }
    const Spread a = SpreadOf(without);
    const Spread b = SpreadOf(with);
    fmt::print(
        "gang run of {} ({} chips), {} runs each: without a fingerprint {}   with the check on a "
        "known fingerprint {}   ratio {:.3f}\n",
        kProgrammers, paced ? "paced" : "fast", runs, Shown(a), Shown(b), b.median / a.median);
    return 0;
}
