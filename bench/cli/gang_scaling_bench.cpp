// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Times `tavox program` and `tavox download` (a 64 KiB project) on 16 virtual programmers
// against one alone, at 1 ms link latency, and prints the ratios (goal: at most 1.10).
//
// Two figures per case: the whole command (search included; the search probes every device
// index and grows with the gang) and the gang step itself (the longest device record of the
// run, from --json). Each is the median of several runs.
#include <fmt/format.h>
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
#include <vector>

#include "sim/demo_projects.h"
#include "sim/project.h"

namespace {

namespace fs = std::filesystem;

struct Timing {
    double command = 0;  // seconds, the whole process
    double step = 0;     // seconds, the longest device record
};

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
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    std::ifstream in(g_dir / "out.json");
    const auto doc = nlohmann::json::parse(in);
    double longest = 0;
    for (const auto& r : doc["records"])
        longest = std::max(longest, r["duration_ms"].get<double>() / 1000.0);
    return {seconds, longest};
}

Timing Median(const std::string& bench, const std::string& args, int runs) {
    std::vector<double> commands;
    std::vector<double> steps;
    for (int i = 0; i < runs; ++i) {
        const Timing t = RunOnce(bench, args);
        commands.push_back(t.command);
        steps.push_back(t.step);
    }
    std::sort(commands.begin(), commands.end());
    std::sort(steps.begin(), steps.end());
    return {commands[commands.size() / 2], steps[steps.size() / 2]};
}

void Report(const char* what, const Timing& one, const Timing& gang) {
    fmt::print("{:<34} {:>8.3f} s {:>8.3f} s {:>7.3f}   step {:>7.3f} s {:>7.3f} s {:>7.3f}\n",
               what, one.command, gang.command, gang.command / one.command, one.step, gang.step,
               gang.step / one.step);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    g_dir = fs::temp_directory_path() / fmt::format("tavox-gang-bench-{}", ::getpid());
    fs::create_directories(g_dir);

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
    fmt::print("tavox on 1 and 16 virtual programmers, 1 ms latency, median of {} runs\n", runs);
    fmt::print("{:<34} {:>10} {:>10} {:>7}   {:>14} {:>9} {:>7}\n", "", "1", "16", "ratio",
               "step 1", "16", "ratio");
    Report("program Demo328P.PACK", Median(one, "program Demo328P.PACK", runs),
           Median(sixteen, "program Demo328P.PACK", runs));
    Report(fmt::format("download Big.pack ({} bytes)", file.size()).c_str(),
           Median(one, "download Big.pack", runs), Median(sixteen, "download Big.pack", runs));
    fs::remove_all(g_dir);
    return 0;
}
