// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Draws the station while programmers come and go, for the documentation:
//   QT_QPA_PLATFORM=offscreen station_plugging_screenshot docs/station-plugging
// writes PREFIX-removed.png (a programmer pulled after the search), PREFIX-arrived.png (another
// plugged in) and PREFIX-searched.png (the search that takes the change in).
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "logic/library.h"
#include "logic/prog_main.h"
#include "logic/settings.h"
#include "logic/thread_executor.h"
#include "station/ui/device_change_relay.h"
#include "station/ui/pictures.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/station_app.h"

namespace {

// Lets the window run until `ms` have passed since `clock` started.
void RunUntil(const QElapsedTimer& clock, qint64 ms) {
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(tavox::station::ui::StationApp& station, const std::string& path) {
    QApplication::processEvents();
    return station.window().grab().save(QString::fromStdString(path), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-PREFIX\n", argv[0]);
        return 2;
    }
    const std::string prefix = argv[1];
    const auto bench = std::filesystem::temp_directory_path() / "tavox-plugging-bench.json";
    std::ofstream(bench) << R"({"programmers":[{"serial":"00000001"},)"
                            R"({"serial":"00000002","unplug_at_ms":6000},)"
                            R"({"serial":"00000003"},)"
                            R"({"serial":"00000004","plug_in_at_ms":9000}]})";
    setenv("TAVOX_SIM", bench.c_str(), 1);

    QApplication app(argc, argv);
    tavox::station::ui::registerPictures();
    tavox::station::Library library;
    const tavox::station::HintSetting settings;
    auto executor = std::make_unique<tavox::station::ThreadExecutor>();
    bool saved = true;
    {
        tavox::station::ui::StationApp station(*executor, library, settings);
        const tavox::station::ui::DeviceChangeRelay relay(station);
        station.start();
        QElapsedTimer clock;
        clock.start();  // the bench starts with the first search
        station.window().searchButton()->click();
        RunUntil(clock, 7500);
        saved = Save(station, prefix + "-removed.png") && saved;
        RunUntil(clock, 10000);
        saved = Save(station, prefix + "-arrived.png") && saved;
        station.window().searchButton()->click();
        RunUntil(clock, 16000);
        saved = Save(station, prefix + "-searched.png") && saved;
    }
    executor.reset();
    std::filesystem::remove(bench);
    return saved ? 0 : 1;
}
