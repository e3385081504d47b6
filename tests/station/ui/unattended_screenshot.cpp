// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Draws the station running a line unattended, for the documentation:
//   QT_QPA_PLATFORM=offscreen station_unattended_screenshot docs/station-unattended.png
// Eight programmers: boards passed and waiting to be taken out, cycles running, a board that
// failed, and empty sockets armed for the next board.
#include <QApplication>
#include <QCheckBox>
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

namespace {

void RunUntil(const QElapsedTimer& clock, qint64 ms) {
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A programmer of the picture: its board's comings and goings and how fast it programs.
std::string Programmer(int n, const std::string& board, const std::string& extra = {}) {
    return R"({"serial":"5A1700)" + std::string(n < 10 ? "0" : "") + std::to_string(n) +
           R"(","board":)" + board + (extra.empty() ? "" : "," + extra) + "}";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const std::string quick =
        R"("timing":{"erase_ms":2,"flash_page_ms":1,"verify_page_ms":1,"eeprom_page_ms":1})";
    const std::string slow = R"("timing":{"erase_ms":200,"flash_page_ms":60})";
    const auto bench = std::filesystem::temp_directory_path() / "tavox-unattended-bench.json";
    std::ofstream(bench) << R"({"latency_ms":1,"programmers":[)"
                         << Programmer(1, R"({"present":true})", quick) << ","
                         << Programmer(2, R"({"present":false,"toggle_at_ms":[5500]})", slow) << ","
                         << Programmer(3, R"({"present":false})", quick) << ","
                         << Programmer(4, R"({"present":true})",
                                       quick + R"(,"faults":{"wrong_signature":true})")
                         << "," << Programmer(5, R"({"present":true})", quick) << ","
                         << Programmer(6, R"({"present":false,"toggle_at_ms":[5000]})", slow) << ","
                         << Programmer(7, R"({"present":true,"toggle_at_ms":[4500]})", quick) << ","
                         << Programmer(8, R"({"present":false})", quick) << "]}";
    setenv("TAVOX_SIM", bench.c_str(), 1);
    // The picture's records stay out of the user's own store.
    const auto db = std::filesystem::temp_directory_path() / "tavox-unattended-picture.db";
    std::filesystem::remove(db);
    setenv("TAVOX_DB", ("sqlite:" + db.string()).c_str(), 1);

    QApplication app(argc, argv);
    tavox::station::ui::registerPictures();
    tavox::station::Library library;
    const tavox::station::HintSetting settings;
    auto executor = std::make_unique<tavox::station::ThreadExecutor>();
    bool saved = false;
    {
        tavox::station::ui::StationApp station(*executor, library, settings);
        station.start();
        QElapsedTimer clock;
        clock.start();  // the bench starts with the first search
        station.window().searchButton()->click();
        while (!station.window().programAllButton()->isEnabled() && clock.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        station.window().unattendedCheck()->click();
        RunUntil(clock, 6500);
        QApplication::processEvents();
        saved = station.window().grab().save(QString::fromLatin1(argv[1]), "PNG");
    }
    executor.reset();
    std::filesystem::remove(bench);
    std::filesystem::remove(db);
    return saved ? 0 : 1;
}
