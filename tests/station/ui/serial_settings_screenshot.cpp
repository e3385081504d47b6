// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Draws the serial number settings over the station, for the documentation:
//   xvfb-run -a -s "-screen 0 1280x1024x24" station_serial_settings_screenshot OUT.png
// (docs/images/station-serial-settings.png).
// Eight virtual programmers have each programmed a board with its own number from the series
// (the panels show them); then "Serial No..." opens the settings.
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "logic/library.h"
#include "logic/prog_main.h"
#include "logic/serial_settings.h"
#include "logic/settings.h"
#include "logic/thread_executor.h"
#include "station/ui/channel_panel.h"
#include "station/ui/pictures.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/qt_view.h"
#include "station/ui/serial_settings_dialog.h"
#include "station/ui/station_app.h"

namespace {

// Runs the event loop in slices of up to 10 ms until the condition holds or the time is up, and
// tells which it was. main never calls exec(), so the window paints and reacts only while this
// runs. The condition is tested before the deadline, so one that already holds succeeds at once.
// With a condition that is never true it serves as a plain pause.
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    // The last argument 0 keeps a value the caller has already set, while the store's address
    // further down is always replaced.
    setenv("TAVOX_SIM", "8", 0);
    // The picture's records and numbers stay out of the user's own store and settings.
    const auto scratch = std::filesystem::temp_directory_path() / "tavox-serial-picture";
    // The folder's name is fixed, so what an earlier run left there must go before this one
    // starts.
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "bin");
    setenv("TAVOX_DB", ("sqlite:" + (scratch / "line.db").string()).c_str(), 1);

    QApplication app(argc, argv);
    tavox::station::ui::registerPictures();
    tavox::station::Library library;
    const tavox::station::HintSetting settings(
        QString::fromStdString((scratch / "bin/tavostation").string()),
        QString::fromStdString(scratch.string()));
    tavox::station::SerialSettings serials;
    serials.on = true;
    serials.series = QStringLiteral("controller-2027");
    serials.start = 27001;
    serials.end = 27999;
    serials.address = 16;
    serials.format = QStringLiteral("ascii");
    serials.width = 6;
    // StationApp is given only the HintSetting and not these values, so they have to be in its
    // file before the station is built.
    serials.Write(settings.Path());

    // Declared outside the block because the station holds on to it by reference: the station is
    // destroyed at the closing brace, the executor only at the end of main.
    auto executor = std::make_unique<tavox::station::ThreadExecutor>();
    bool saved = false;
    {
        tavox::station::ui::StationApp station(*executor, library, settings);
        QPointer<QWidget> box;
        QObject::connect(&station.view(), &tavox::station::ui::QtView::boxOpened,
                         [&box](QWidget* opened) { box = opened; });
        station.start();
        auto& window = station.window();
        window.searchButton()->click();
        WaitFor([&] { return window.programAllButton()->isEnabled(); }, 20000);
        window.programAllButton()->click();
        WaitFor(
            [&] {
                // The button alone is not enough, since it may still be enabled just after the
                // click. The panels' numbers show that the cycle really ran.
                if (!window.programAllButton()->isEnabled()) {
                    return false;
                }
                for (int ch = 0; ch < 8; ++ch) {
                    if (window.panel(ch)->boardNumber()->text().isEmpty()) {
                        return false;
                    }
                }
                return true;
            },
            60000);
        window.serialButton()->click();
        WaitFor([&] { return box != nullptr && box->isVisible(); }, 5000);
        // The cast gives null if no box came or if it is another kind of box; saved then stays
        // false and the program ends with 1.
        auto* dialog = qobject_cast<tavox::station::ui::SerialSettingsDialog*>(box.data());
        if (dialog != nullptr) {
            // Gives the dialog time to be painted before the screen is read.
            WaitFor([] { return false; }, 300);
            const QRect where = window.frameGeometry();
            // Window 0 means the whole screen, cut to the station's frame. The dialog is a window
            // of its own, so a grab of the station's window alone could leave it out.
            saved = window.screen()
                        ->grabWindow(0, where.x(), where.y(), where.width(), where.height())
                        .save(QString::fromLocal8Bit(argv[1]), "PNG");
            // Closes the dialog without taking its values, so the call waiting for it can end
            // before the station does.
            dialog->reject();
        }
        station.logic().EndTasks();
    }
    if (!saved) {
        std::fprintf(stderr, "the picture was not saved\n");
        return 1;
    }
    return 0;
}
