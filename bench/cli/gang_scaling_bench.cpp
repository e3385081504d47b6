// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Times `tavox program` and `tavox download` (a 64 KiB project) on 16 virtual programmers
// against one alone, at 1 ms link latency, and prints the ratios (goal: at most 1.10).
//
// Three figures per case: the whole command (search included; the search probes every device
// index and grows with the gang), the gang step itself (the longest device record of the run,
// from --json), and the processor time the command used (user and system, all its threads;
// goal for the download: 16 programmers at most 1.5 times one). Each is the median of several
// runs, with the lowest and highest. Everything the runs write stays in a scratch folder.
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"
#include "sim/demo_projects.h"
#include "sim/project.h"

namespace {

namespace fs = std::filesystem;

struct Timing {
    double command = 0;    // seconds, the whole process
    double step = 0;       // seconds, the longest device record
    double processor = 0;  // seconds of processor time, user and system
};

struct Spread {
    double median = 0, low = 0, high = 0;
};

struct Figures {
    Spread command, step, processor;
};

double ChildrenProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

fs::path g_dir;

std::string Bench(int count) {
    const fs::path path = g_dir / fmt::format("bench-{}.json", count);
    std::string list;
    for (int i = 0; i < count; ++i) {
        list += fmt::format(
            "{}{{\"timing\": {{\"erase_ms\": 10, \"flash_page_ms\": 5, \"verify_page_ms\": 2, "
            "\"eeprom_page_ms\": 4, \"userrow_ms\": 5, \"fuses_ms\": 5}}}}",
            i ? "," : "");
    }
    std::ofstream(path) << "{\"latency_ms\": 1, \"programmers\": [" << list << "]}";
    return path.string();
}

Timing RunOnce(const std::string& bench, const std::string& args) {
    const std::string command = fmt::format("cd '{}' && TAVOX_SIM='{}' '{}' --json {} >out.json",
                                            g_dir.string(), bench, TAVOX_BINARY, args);
    const double processorBefore = ChildrenProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double processor = ChildrenProcessorSeconds() - processorBefore;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s (its folder is kept)\n", command.c_str());
        std::exit(1);
    }
    std::ifstream in(g_dir / "out.json");
    const auto doc = nlohmann::json::parse(in);
    double longest = 0;
    for (const auto& r : doc["records"])
        longest = std::max(longest, r["duration_ms"].get<double>() / 1000.0);
    return {seconds, longest, processor};
}

Spread Of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

Figures Measure(const std::string& bench, const std::string& args, int runs) {
    std::vector<double> commands;
    std::vector<double> steps;
    std::vector<double> processor;
    for (int i = 0; i < runs; ++i) {
        const Timing t = RunOnce(bench, args);
        commands.push_back(t.command);
        steps.push_back(t.step);
        processor.push_back(t.processor);
    }
    return {Of(commands), Of(steps), Of(processor)};
}

void Report(const char* what, const Figures& one, const Figures& gang) {
    const auto line = [](const char* figure, const Spread& a, const Spread& b) {
        fmt::print(
            "  {:<16} {:>7.3f} s ({:.3f}-{:.3f})  {:>7.3f} s ({:.3f}-{:.3f})  ratio {:.3f}\n",
            figure, a.median, a.low, a.high, b.median, b.low, b.high, b.median / a.median);
    };
    fmt::print("{}\n", what);
    line("whole command", one.command, gang.command);
    line("gang step", one.step, gang.step);
    line("processor time", one.processor, gang.processor);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const tavox::bench::ScratchFolder scratch("tavox-gang-bench");
    g_dir = scratch.Path();

    // A project file of exactly 64 KiB.
    tavox::sim::Project project = tavox::sim::DemoProjects().at(0).second;
    project.eeprom.assign(256, 0x5A);
    project.flash.assign(64 * 1024 - 128 - project.eeprom.size() - project.userRow.size(), 0);
    for (std::size_t i = 0; i < project.flash.size(); ++i)
        project.flash[i] = static_cast<std::uint8_t>(i * 13);
    const auto file = tavox::sim::PackProject(project);
    std::ofstream(g_dir / "Big.pack", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    const std::string one = Bench(1);
    const std::string sixteen = Bench(16);
    fmt::print(
        "tavox on 1 and 16 virtual programmers, 1 ms link latency, {} processor cores; median "
        "of {} runs (lowest-highest), 1 programmer then 16\n",
        std::thread::hardware_concurrency(), runs);
    Report("program Demo328P.PACK", Measure(one, "program Demo328P.PACK", runs),
           Measure(sixteen, "program Demo328P.PACK", runs));
    Report(fmt::format("download Big.pack ({} bytes)", file.size()).c_str(),
           Measure(one, "download Big.pack", runs), Measure(sixteen, "download Big.pack", runs));
    return 0;
}
