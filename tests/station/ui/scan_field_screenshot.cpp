// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Draws the station's scan field and the panels' units, for the documentation:
//   xvfb-run -a -s "-screen 0 1280x1024x24" station_scan_field_screenshot OUT.png
// (docs/images/station-scan-field.png).
// Eight virtual programmers: one unit scanned for panel 1, seven for any socket, Program All;
// then a unit scanned for panel 3's next board, and the next label half typed by the scanner.
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "logic/library.h"
#include "logic/prog_main.h"
#include "logic/settings.h"
#include "logic/thread_executor.h"
#include "station/ui/channel_panel.h"
#include "station/ui/pictures.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/station_app.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// What a keyboard-wedge scanner does: the label's text, then Enter.
void Scan(QLineEdit* field, const QString& label, bool enter = true) {
    field->insert(label);
    if (enter) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    setenv("TAVOX_SIM", "8", 0);
    // The picture's records stay out of the user's own store and settings.
    const auto scratch = std::filesystem::temp_directory_path() / "tavox-scan-picture";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "bin");
    setenv("TAVOX_DB", ("sqlite:" + (scratch / "line.db").string()).c_str(), 1);

    QApplication app(argc, argv);
    tavox::station::ui::registerPictures();
    tavox::station::Library library;
    const tavox::station::HintSetting settings(
        QString::fromStdString((scratch / "bin/tavostation").string()),
        QString::fromStdString(scratch.string()));
    auto executor = std::make_unique<tavox::station::ThreadExecutor>();
    bool saved = false;
    {
        tavox::station::ui::StationApp station(*executor, library, settings);
        station.start();
        auto& window = station.window();
        window.searchButton()->click();
        WaitFor([&] { return window.programAllButton()->isEnabled(); }, 20000);
        QLineEdit* field = window.scanField();
        Scan(field, QStringLiteral("1:LB27-00410"));
        for (int n = 411; n < 418; ++n) {
            Scan(field, QStringLiteral("LB27-00%1").arg(n));
        }
        window.programAllButton()->click();
        WaitFor(
            [&] {
                if (!window.programAllButton()->isEnabled()) {
                    return false;
                }
                return station.logic().Units().ForAnySocket().empty() &&
                       !window.panel(7)->unit()->text().isEmpty();
            },
            60000);
        Scan(field, QStringLiteral("3:LB27-00418"));
        Scan(field, QStringLiteral("LB27-004"), false);
        WaitFor([] { return false; }, 300);
        const QRect where = window.frameGeometry();
        saved = window.screen()
                    ->grabWindow(0, where.x(), where.y(), where.width(), where.height())
                    .save(QString::fromLocal8Bit(argv[1]), "PNG");
        station.logic().EndTasks();
    }
    std::filesystem::remove_all(scratch);
    if (!saved) {
        std::fprintf(stderr, "the picture was not saved\n");
        return 1;
    }
    return 0;
}
