// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// TavoStation: the gang programming station.

#include <iostream>
#include <memory>
#include <string>

#include <QApplication>
#include <QIcon>

#include "logic/library.h"
#include "logic/settings.h"
#include "logic/thread_executor.h"
#include "station/ui/device_change_relay.h"
#include "station/ui/pictures.h"
#include "station/ui/station_app.h"
#include "tavoxlink.hpp"

int main(int argc, char** argv) {
    if (const std::string notice = tavoxlink::VirtualProgrammersNotice("tavostation");
        !notice.empty())
        std::cerr << notice << '\n';
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norwen Tavo-DLL Demo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tavostation"));
    tavox::station::ui::registerPictures();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/station/tavostation.svg")));

    tavox::station::Library library;
    const tavox::station::HintSetting settings;
    auto executor = std::make_unique<tavox::station::ThreadExecutor>();
    tavox::station::ui::StationApp station(*executor, library, settings);
    QObject::connect(&station, &tavox::station::ui::StationApp::exitRequested, &app,
                     &QApplication::quit, Qt::QueuedConnection);
    const tavox::station::ui::DeviceChangeRelay relay(station);
    station.start();
    const int status = QApplication::exec();
    // Library calls still on their way reach into the logic: let the workers finish them
    // before the station and its logic go.
    executor.reset();
    return status;
}
