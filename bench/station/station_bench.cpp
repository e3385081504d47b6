// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The station with eight programmers against one, the real window offscreen, 1 ms link
// latency: how much longer a search and a Program All take with eight, and the longest time
// the window's event loop was kept waiting during the search, Program All and its polling.
//
//   station_bench [repetitions]
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include "scratch_folder.h"
#include "station_driver.h"

namespace {

using tavox::station::bench::LoopWatchdog;
using tavox::station::bench::StationDriver;
using tavox::station::bench::TimedApplication;

// N ready programmers with the demo projects, cycles at the virtual programmer's bench pace.
std::string writeBench(const QString& folder, int count) {
    // The name depends only on the count, so later repetitions overwrite bench1.json and
    // bench8.json with the same content.
    const std::string path =
        QDir(folder).filePath(QStringLiteral("bench%1.json").arg(count)).toStdString();
    std::ofstream out(path);
    out << R"({"latency_ms": 1, "programmers": [)";
    for (int i = 0; i < count; ++i) {
        // The comma goes before each entry but the first, which keeps the array valid JSON. The
        // stream closes on return, so the file is complete before a station reads it.
        out << (i > 0 ? "," : "")
            << R"({"timing": {"erase_ms": 50, "flash_page_ms": 20, "verify_page_ms": 5,)"
            << R"( "eeprom_page_ms": 4, "userrow_ms": 5, "fuses_ms": 5}})";
    }
    out << "]}";
    return path;
}

// The search and programAll times are in seconds, or -1 if the time limit passed. The blocked and
// busy figures are in milliseconds.
struct Run {
    double search = 0;
    double programAll = 0;
    double blockedSearch = 0;
    double blockedProgram = 0;
    double busySearch = 0;
    double busyProgram = 0;
};

// Builds a fresh station for each call, so no window or channel state carries over from the
// previous run.
Run runOnce(const std::string& bench, const QString& folder, int count) {
    StationDriver station(bench, folder);
    LoopWatchdog watchdog;
    // The lambda holds a reference to the station, which is declared before the watchdog and so
    // outlives it.
    watchdog.describeWith([&station] {
        return station.window().statusText() + QStringLiteral(" | ") +
               station.panel(0)->status()->text();
    });
    Run run;
    run.search = station.search(watchdog);
    // The watchdog clears its maxima whenever it starts waiting again, so the search figures must
    // be read before programAll uses it.
    run.blockedSearch = watchdog.longestBlockMs();
    run.busySearch = watchdog.longestBusyMs();
    // Waits with a watchdog of its own, so stalls while selecting files don't enter the figures.
    station.select(count, QStringLiteral("Demo328P.PACK"));
    run.programAll = station.programAll(watchdog, count);
    run.blockedProgram = watchdog.longestBlockMs();
    run.busyProgram = watchdog.longestBusyMs();
    return run;
}

// Sorts its own copy and needs at least one value. For an even count it takes the upper of the two
// middle values: with 4 runs, index 2, the third smallest.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Settings, records and caches go into a folder of the benchmark's own, never the user's.
    const tavox::bench::ScratchFolder scratch("tavox-station-bench");
    // Has to happen before the application object exists, because Qt picks its platform plugin
    // while constructing it. A platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TimedApplication app(argc, argv);
    // Read after the application is constructed, since Qt removes the options it recognises from
    // argc and argv. Zero, a negative number or plain text gives one run, so the medians always
    // have a value.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // Qt replaces the X's with a unique suffix. Declared after scratch, this folder is removed
    // before its parent. The runs share it for bench files and settings.
    QTemporaryDir folder(QString::fromStdString((scratch.Path() / "run-XXXXXX").string()));

    struct Figures {
        std::vector<double> search, programAll;
        double blockedSearch = 0, blockedProgram = 0, busy = 0;
    };
    // Index 0 holds the runs with one programmer, index 1 those with eight. Times are all kept for
    // the median, while for stalls only the worst is kept.
    Figures figures[2];
    const int counts[2] = {1, 8};
    for (int r = 0; r < repetitions; ++r) {
        // Both counts run within each repetition, so a slow change in machine load affects both
        // sides of the ratio.
        for (int k = 0; k < 2; ++k) {
            const Run run = runOnce(writeBench(folder.path(), counts[k]), folder.path(), counts[k]);
            // A time of -1 would distort the median and the ratio, so one unfinished run ends the
            // whole benchmark.
            if (run.search < 0 || run.programAll < 0) {
                std::fprintf(stderr, "%d programmers: the station did not finish\n", counts[k]);
                return 1;
            }
            figures[k].search.push_back(run.search);
            figures[k].programAll.push_back(run.programAll);
            figures[k].blockedSearch = std::max(figures[k].blockedSearch, run.blockedSearch);
            figures[k].blockedProgram = std::max(figures[k].blockedProgram, run.blockedProgram);
            figures[k].busy = std::max({figures[k].busy, run.busySearch, run.busyProgram});
            std::printf(
                "run %d, %d programmer(s): search %.3f s, Program All %.3f s, "
                "event loop blocked at most %.1f ms (search) / %.1f ms (Program All)\n",
                r + 1, counts[k], run.search, run.programAll, run.blockedSearch,
                run.blockedProgram);
        }
    }
    const double search1 = median(figures[0].search), search8 = median(figures[1].search);
    const double prog1 = median(figures[0].programAll), prog8 = median(figures[1].programAll);
    // The worst stall over both counts and both phases, not a median: a single long one is enough
    // to miss the goal.
    const double blocked = std::max({figures[0].blockedSearch, figures[0].blockedProgram,
                                     figures[1].blockedSearch, figures[1].blockedProgram});
    std::printf("\nmedian of %d runs\n", repetitions);
    std::printf(
        "search:      1 programmer %.3f s, 8 programmers %.3f s, ratio %.3f (goal <= 1.15)\n",
        search1, search8, search8 / search1);
    // The ratio is eight over one: 2.0 s against 2.2 s gives 1.100, just within the goal. Goals
    // are only printed, and missing one doesn't change the exit status.
    std::printf(
        "Program All: 1 programmer %.3f s, 8 programmers %.3f s, ratio %.3f (goal <= 1.10)\n",
        prog1, prog8, prog8 / prog1);
    // Processor time and gap have separate maxima, so the two figures printed below may come from
    // different stalls.
    const double busy = std::max(figures[0].busy, figures[1].busy);
    std::printf(
        "event loop blocked at most %.1f ms (goal <= 16 ms); of one stall, the window "
        "thread's own processor time at most %.1f ms\n",
        blocked, busy);
    return 0;
}
