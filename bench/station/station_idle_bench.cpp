// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What an armed unattended station costs while it waits: the real window offscreen on eight
// virtual programmers (1 ms link latency) whose sockets stay empty, Unattended switched on, and
// the processor time of the whole process (window, workers, virtual programmers) over a span,
// as a share of one core (goal: under 0.5 %). Each span is measured on its own; the median and
// the lowest and highest are printed. Everything the station writes stays in a scratch folder.
//
//   station_idle_bench [SECONDS] [SPANS]
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include "scratch_folder.h"
#include "station_driver.h"

namespace {

using tavox::station::bench::LoopWatchdog;
using tavox::station::bench::StationDriver;
using tavox::station::bench::TimedApplication;

constexpr int kProgrammers = 8;

std::string WriteBench(const std::string& folder) {
    const std::string path = folder + "/armed.json";
    std::ofstream out(path);
    out << R"({"latency_ms": 1, "programmers": [)";
    for (int i = 0; i < kProgrammers; ++i)
        out << (i > 0 ? "," : "") << R"({"board": {"present": false}})";
    out << "]}";
    return path;
}

double ProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The event loop alone for `ms`, nothing of the benchmark's own running meanwhile.
void Idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const tavox::bench::ScratchFolder scratch("tavox-station-idle-bench");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int spans = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const QString folder = QString::fromStdString(scratch.Path().string());

    StationDriver station(WriteBench(scratch.Path().string()), folder);
    {
        LoopWatchdog watchdog;
        if (station.search(watchdog) < 0) {
            std::fprintf(stderr, "the search did not end\n");
            return 1;
        }
    }
    station.select(kProgrammers, QStringLiteral("Demo328P.PACK"));
    station.window().unattendedCheck()->click();
    Idle(2000);  // the channels arm and settle
    if (!station.window().unattendedCheck()->isChecked()) {
        std::fprintf(stderr, "Unattended did not switch on\n");
        return 1;
    }

    std::vector<double> shares;
    for (int span = 0; span < spans; ++span) {
        const double before = ProcessorSeconds();
        QElapsedTimer wall;
        wall.start();
        Idle(seconds * 1000);
        const double used = ProcessorSeconds() - before;
        shares.push_back(100.0 * used / (static_cast<double>(wall.nsecsElapsed()) / 1e9));
        std::printf("span %d: %.3f s of processor time in %.1f s: %.3f %% of a core\n", span + 1,
                    used, static_cast<double>(wall.nsecsElapsed()) / 1e9, shares.back());
    }
    std::sort(shares.begin(), shares.end());
    std::printf(
        "armed unattended station, %d programmers, %u processor cores: %.3f %% of a core "
        "(median of %d spans of %d s; %.3f-%.3f) (goal < 0.5 %%)\n",
        kProgrammers, std::thread::hardware_concurrency(), shares[shares.size() / 2], spans,
        seconds, shares.front(), shares.back());
    station.window().unattendedCheck()->click();
    Idle(500);
    return 0;
}
