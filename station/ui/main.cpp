// TavoStation: the gang programming station.

#include <QApplication>
#include <QIcon>

#include "logic/library.h"
#include "logic/settings.h"
#include "logic/thread_executor.h"
#include "station/ui/pictures.h"
#include "station/ui/station_app.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norwen Tavo-DLL Demo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tavostation"));
    tavox::station::ui::registerPictures();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/station/tavostation.svg")));

    // Destroyed in reverse order: the station (and its logic) before the executor, whose
    // destructor waits for the calls still running on its workers.
    tavox::station::ThreadExecutor executor;
    tavox::station::Library library;
    const tavox::station::HintSetting settings;
    tavox::station::ui::StationApp station(executor, library, settings);
    QObject::connect(&station, &tavox::station::ui::StationApp::exitRequested, &app,
                     &QApplication::quit, Qt::QueuedConnection);
    station.start();
    return QApplication::exec();
}
