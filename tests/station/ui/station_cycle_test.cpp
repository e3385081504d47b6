// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The whole station offscreen on virtual programmers: the real window, the logic and one worker
// thread per channel, in real time. A search and a programming cycle go through the window's
// own buttons, and an awaited dialog lets the handler finish once the operator closes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "kit/gauge/gauge.h"
#include "logic/library.h"
#include "logic/prog_main.h"
#include "logic/settings.h"
#include "logic/thread_executor.h"
#include "station/ui/channel_panel.h"
#include "station/ui/parm_list_dialog.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/prog_pop_menu.h"
#include "station/ui/qt_view.h"
#include "station/ui/station_app.h"
#include "ui_test_support.h"

namespace tavox::station::ui {
namespace {

using test::waitUntil;

// Two ready programmers with the demo projects, quick cycles and a 1 ms link.
constexpr const char* kBench = R"({
  "latency_ms": 1,
  "programmers": [
    { "serial": "5A170001",
      "timing": { "erase_ms": 2, "flash_page_ms": 1, "verify_page_ms": 1,
                  "eeprom_page_ms": 1, "userrow_ms": 1, "fuses_ms": 1 } },
    { "serial": "5A170002",
      "timing": { "erase_ms": 2, "flash_page_ms": 1, "verify_page_ms": 1,
                  "eeprom_page_ms": 1, "userrow_ms": 1, "fuses_ms": 1 } }
  ]
})";

constexpr int kSearchMs = 15000;
constexpr int kCycleMs = 10000;

class StationCycleTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The library reads TAVOX_SIM at its first search, once per process.
        const std::string bench = ::testing::TempDir() + "/station_cycle_bench.json";
        std::ofstream(bench) << kBench;
        setenv("TAVOX_SIM", bench.c_str(), 1);
    }

    ~StationCycleTest() override {
        // Calls still on the workers reach into the logic: they end before the station goes.
        executor.reset();
    }

    ProgMainWindow& window() { return station.window(); }
    ChannelPanel* panel(int ch) { return window().panel(ch); }

    // The settings file lies beside a program in a folder of this test's own.
    QString settingsFile() const { return folder.filePath(QStringLiteral("Tavo_DLLdemo.ini")); }

    QTemporaryDir folder;
    std::unique_ptr<ThreadExecutor> executor = std::make_unique<ThreadExecutor>();
    Library library;
    HintSetting settings{folder.filePath(QStringLiteral("tavostation")), folder.path()};
    StationApp station{*executor, library, settings};
};

TEST_F(StationCycleTest, SearchProgramAndCheckThroughTheWindow) {
    station.start();
    EXPECT_EQ(window().statusText(), QStringLiteral("ready"));

    // The search: the window keeps running and shows it searching until the reports are in.
    bool sawSearching = false;
    window().searchButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] {
            if (window().statusText() == QStringLiteral("searching Tavox") &&
                !window().searchButton()->isEnabled()) {
                sawSearching = true;
            }
            return sawSearching && window().searchButton()->isEnabled();
        },
        kSearchMs));
    EXPECT_TRUE(sawSearching);
    EXPECT_EQ(window().statusText(), QStringLiteral("Tavo 2 found"));
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(panel(ch)->serial()->text(), QStringLiteral("5A17000%1").arg(ch + 1));
        EXPECT_EQ(panel(ch)->status()->text(), QStringLiteral("Tavo found"));
        EXPECT_GE(panel(ch)->fileList()->count(), 3);
        EXPECT_EQ(panel(ch)->fileList()->currentIndex(), 0);
        EXPECT_TRUE(panel(ch)->programButton()->isEnabled());
        EXPECT_TRUE(panel(ch)->checkButton()->isEnabled());
    }
    EXPECT_EQ(panel(2)->status()->text(), QStringLiteral("?"));
    EXPECT_TRUE(window().programAllButton()->isEnabled());
    EXPECT_EQ(station.logic().ReadyCount(), 2);

    // Select the plain ATmega project, then program it with the panel's "Prog" button.
    const int plain =
        panel(0)->fileList()->findText(QStringLiteral("Demo328P.PACK"), Qt::MatchFixedString);
    ASSERT_GE(plain, 0);
    panel(0)->fileList()->setCurrentIndex(plain);
    emit panel(0)->fileList()->activated(plain);
    ASSERT_TRUE(waitUntil(
        [&] { return panel(0)->fileName()->text() == QStringLiteral("Demo328P.PACK"); }, kCycleMs));

    double highestGauge = 0;
    panel(0)->programButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] {
            highestGauge = std::max(highestGauge, panel(0)->gauge()->Value());
            return panel(0)->status()->text() == QStringLiteral("operation successful") &&
                   window().statusText() == QStringLiteral("ready");
        },
        kCycleMs))
        << panel(0)->status()->text().toStdString();
    EXPECT_GT(highestGauge, 0);
    EXPECT_EQ(panel(0)->gauge()->Value(), 0);
    EXPECT_FALSE(station.view().timer1()->isActive());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window().searchButton()->isEnabled());
    EXPECT_TRUE(window().programAllButton()->isEnabled());
    EXPECT_EQ(panel(1)->status()->text(), QStringLiteral("Tavo found"));  // untouched

    // A right click on a file list opens the operations menu for that panel.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5),
                                 panel(1)->fileList()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(panel(1)->fileList(), &rightClick);
    ProgPopMenu* menu = window().popMenu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, kCycleMs));
    EXPECT_EQ(station.logic().ActiveChannel(), 1);
    EXPECT_TRUE(menu->entry(QStringLiteral("progdeviceItem"))->isEnabled());
    EXPECT_TRUE(menu->entry(QStringLiteral("checkTavoItem"))->isEnabled());
    menu->close();

    // Program All runs both panels to their ends.
    window().programAllButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] {
            return panel(0)->status()->text() == QStringLiteral("operation successful") &&
                   panel(1)->status()->text() == QStringLiteral("operation successful") &&
                   window().statusText() == QStringLiteral("ready");
        },
        kCycleMs))
        << panel(1)->status()->text().toStdString();
    EXPECT_TRUE(window().programAllButton()->isEnabled());

    // Checking a file waits for the parameter list to be closed before it ends.
    panel(1)->checkButton()->click();
    ParmListDialog* dialog = window().parmListDialog();
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }, kCycleMs));
    EXPECT_TRUE(dialog->windowTitle().startsWith(QStringLiteral("Parameter list of ")));
    EXPECT_EQ(dialog->grid()->item(0, 0)->text(), QStringLiteral("Project Name"));
    EXPECT_FALSE(dialog->grid()->item(0, 1)->text().isEmpty());
    dialog->okButton()->click();
    EXPECT_TRUE(waitUntil(
        [&] { return !dialog->isVisible() && panel(1)->status()->text() == "file closed"; },
        kCycleMs));
}

TEST_F(StationCycleTest, ShowHintsIsKeptFromOneRunToTheNext) {
    ASSERT_EQ(settings.Path(), settingsFile());
    station.start();
    // No settings file yet: hints off although the form has them on.
    EXPECT_FALSE(window().hintsCheck()->isChecked());
    EXPECT_FALSE(window().showHints());

    window().hintsCheck()->click();
    EXPECT_TRUE(window().showHints());
    QSignalSpy exitRequested(&station, &StationApp::exitRequested);
    window().exitButton()->click();
    EXPECT_EQ(exitRequested.count(), 1);
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(saved.contains(QStringLiteral("[Setup]"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("ShowHint=True"))) << saved.toStdString();
    file.close();

    // Closing through the frame writes the box's state as well.
    window().hintsCheck()->click();
    window().close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(file.readAll()).contains(QStringLiteral("ShowHint=False")));
}

}  // namespace
}  // namespace tavox::station::ui
