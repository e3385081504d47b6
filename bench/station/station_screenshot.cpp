// A picture of the station during a gang cycle: eight virtual programmers found by the search,
// "Program All" started, the window grabbed while the cycles run.
//
//   station_screenshot OUTPUT.png [milliseconds into the cycle]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: station_screenshot OUTPUT.png [ms into the cycle]\n");
        return 2;
    }
    const int intoCycleMs = argc > 2 ? std::atoi(argv[2]) : 1500;
    QTemporaryDir folder;
    tavox::station::bench::StationDriver station(writeBench(folder.path()), folder.path());
    tavox::station::bench::LoopWatchdog watchdog;
    if (station.search(watchdog) < 0) {
        std::fprintf(stderr, "the search did not end\n");
        return 1;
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
