// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A picture of the station during a gang cycle: eight virtual programmers found by the search,
// "Program All" started, the window grabbed while the cycles run.
//
//   station_screenshot OUTPUT.png [milliseconds into the cycle]
//   station_screenshot --dialogs FOLDER   (the operations menu and both dialogs, for a look)
//   station_screenshot --faults OUTPUT.png [unplug ms]  (a gang with the faults of a line, at
//                                            the end of Program All)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QToolButton>

#include "scratch_folder.h"
#include "station/ui/fuses_dialog.h"
#include "station/ui/parm_list_dialog.h"
#include "station/ui/prog_pop_menu.h"
#include "station_driver.h"

namespace {

// Eight programmers whose erase times differ, so that their gauges stand at different heights.
std::string writeBench(const QString& folder) {
    const std::string path = QDir(folder).filePath(QStringLiteral("gang.json")).toStdString();
    std::ofstream out(path);
    out << R"({"latency_ms": 1, "programmers": [)";
    for (int i = 0; i < 8; ++i) {
        out << (i > 0 ? "," : "") << R"({"timing": {"erase_ms": )" << 60 + 170 * ((i * 5) % 8)
            << R"(, "flash_page_ms": 40, "verify_page_ms": 10, "eeprom_page_ms": 10,)"
            << R"( "userrow_ms": 10, "fuses_ms": 10}})";
    }
    out << "]}";
    return path;
}

// A gang with the faults a line meets: a programmer without serial number, no card, a card
// check failure, a wrong chip, a refused start, a cycle that stops with code 8; with a delay,
// one more is unplugged that long after the search opened it.
std::string writeFaultBench(const QString& folder, int unplugMs) {
    const std::string path = QDir(folder).filePath(QStringLiteral("faults.json")).toStdString();
    const std::string quick = R"("timing": {"erase_ms": 20, "flash_page_ms": 20})";
    std::ofstream out(path);
    out << R"({"latency_ms": 1, "programmers": [)"
        << R"({"serial": "00B00001", )" << quick << "},"
        << R"({"serial": 0, )" << quick << "},"
        << R"({"serial": "00B00003", "faults": {"wrong_signature": true}},)"
        << R"({"serial": "00B00004", "card": {"state": "missing"}},)"
        << R"({"serial": "00B00005", "faults": {"start_answer": 8}},)"
        << R"({"serial": "00B00006", "faults": {"cycle_error": 8}},)";
    if (unplugMs > 0) {
        out << R"({"serial": "00B00007", "timing": {"flash_page_ms": 400}, "faults": )"
            << R"({"unplug_after_ms": )" << unplugMs << "}},";
    } else {
        out << R"({"serial": "00B00007", "card": {"state": "check_failed"}},)";
    }
    out << R"({"serial": "00B00008", )" << quick << "}]}";
    return path;
}

// Program All on the fault bench, grabbed once every panel has come to rest (or after a
// minute, which the picture then shows).
int grabFaults(const char* output, int unplugMs) {
    QTemporaryDir folder;
    tavox::station::bench::StationDriver station(writeFaultBench(folder.path(), unplugMs),
                                                 folder.path());
    tavox::station::bench::LoopWatchdog wait;
    if (station.search(wait) < 0) {
        return 1;
    }
    station.select(8, QStringLiteral("DemoX128.PACK"));
    // "Program All" stays off after a card error before the last panel: its handler directly.
    auto programAll = station.logic().ProgramAll();
    wait.runUntil([&] { return programAll.isReady() && !station.logic().Timer1Enabled(); }, 60000);
    const bool saved = station.window().grab().save(QString::fromLocal8Bit(output));
    for (int ch = 0; ch < 8; ++ch) {
        std::printf("panel %d: %-10s %-24s %s\n", ch,
                    qPrintable(station.panel(ch)->serial()->text()),
                    qPrintable(station.panel(ch)->status()->text()),
                    qPrintable(station.panel(ch)->fileName()->text()));
    }
    std::printf("status bar: %s\n", qPrintable(station.window().statusText()));
    return saved ? 0 : 1;
}

}  // namespace

// Grabs the operations menu, the parameter list and the fuse dialog of panel 0 into a folder.
int grabDialogs(tavox::station::bench::StationDriver& station, const QString& folder) {
    tavox::station::bench::LoopWatchdog wait;
    auto& window = station.window();
    station.panel(0)->checkButton()->click();
    if (!wait.runUntil([&] { return window.parmListDialog()->isVisible(); }, 10000)) {
        return 1;
    }
    window.parmListDialog()->grab().save(folder + QStringLiteral("/parameters.png"));
    window.parmListDialog()->okButton()->click();
    wait.runUntil([] { return false; }, 500);

    station.logic().OpenChannelMenu(0);
    wait.runUntil([&] { return window.popMenu()->isVisible(); }, 2000);
    window.popMenu()->grab().save(folder + QStringLiteral("/menu.png"));
    window.popMenu()->close();

    window.popMenu()->entry(QStringLiteral("ReadbackFuses1"))->trigger();
    if (!wait.runUntil([&] { return window.fusesDialog()->isVisible(); }, 10000)) {
        return 1;
    }
    window.fusesDialog()->grab().save(folder + QStringLiteral("/fuses.png"));
    window.fusesDialog()->okButton()->click();
    return 0;
}

int main(int argc, char** argv) {
    // Settings, records and caches go into a folder of the program's own; only the picture is
    // written where it is asked for.
    const tavox::bench::ScratchFolder scratch("tavox-station-screenshot");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: station_screenshot OUTPUT.png [ms into the cycle]\n");
        return 2;
    }
    if (QString::fromLocal8Bit(argv[1]) == QStringLiteral("--faults") && argc > 2) {
        return grabFaults(argv[2], argc > 3 ? std::atoi(argv[3]) : 0);
    }
    const int intoCycleMs = argc > 2 ? std::atoi(argv[2]) : 1500;
    QTemporaryDir folder;
    tavox::station::bench::StationDriver station(writeBench(folder.path()), folder.path());
    tavox::station::bench::LoopWatchdog watchdog;
    if (station.search(watchdog) < 0) {
        std::fprintf(stderr, "the search did not end\n");
        return 1;
    }
    if (QString::fromLocal8Bit(argv[1]) == QStringLiteral("--dialogs") && argc > 2) {
        return grabDialogs(station, QString::fromLocal8Bit(argv[2]));
    }
    station.select(8, QStringLiteral("Demo328P.PACK"));
    station.startProgramAll();
    watchdog.runUntil([] { return false; }, intoCycleMs);
    if (!station.window().grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
