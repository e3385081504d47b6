// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Draws the station in operator mode, for the documentation:
//   xvfb-run -a station_operator_mode_screenshot docs/images/station-operator-mode.png
// A configuration that names a group of engineers the user is not in; four programmers found
// and programmed with Program All; the engineering controls greyed, "Unlock" offered.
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
#include "station/ui/pictures.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/station_app.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "tavox-operator-mode-picture";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    std::ofstream(folder / "tavox.conf") << "engineers = tavox-eng\n";
    fs::permissions(folder / "tavox.conf", fs::perms::owner_read | fs::perms::owner_write);
    setenv("TAVOX_CONFIG", (folder / "tavox.conf").c_str(), 1);
    setenv("TAVOX_SIM", "4", 1);
    // The picture's records stay out of the user's own store.
    setenv("TAVOX_DB", ("sqlite:" + (folder / "line.db").string()).c_str(), 1);

    QApplication app(argc, argv);
    tavox::station::ui::registerPictures();
    tavox::station::Library library;
    const tavox::station::HintSetting settings(QString(), QString::fromStdString(folder.string()));
    auto executor = std::make_unique<tavox::station::ThreadExecutor>();
    bool saved = false;
    {
        tavox::station::ui::StationApp station(*executor, library, settings);
        station.start();
        QElapsedTimer clock;
        clock.start();
        station.window().searchButton()->click();
        while (!station.window().programAllButton()->isEnabled() && clock.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        station.window().programAllButton()->click();
        while (station.logic().Working() && clock.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
        saved = station.window().grab().save(QString::fromLatin1(argv[1]), "PNG");
    }
    executor.reset();
    fs::remove_all(folder);
    return saved ? 0 : 1;
}
