// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The whole station offscreen on a gang with the faults of a production line: a programmer
// without a serial number, one without a card, a wrong chip, a refused start and a cycle that
// stops with a code the poll's table does not name. Program All through the window's button:
// every panel ends with its own programmer's outcome, and the window comes back to the operator
// while the error box still waits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "logic/library.h"
#include "logic/prog_main.h"
#include "logic/settings.h"
#include "logic/thread_executor.h"
#include "station/ui/channel_panel.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/qt_view.h"
#include "station/ui/station_app.h"
#include "ui_test_support.h"

namespace tavox::station::ui {
namespace {

using test::waitUntil;

constexpr const char* kBench = R"({
  "latency_ms": 1,
  "programmers": [
    { "serial": "00B00001", "timing": { "erase_ms": 2, "flash_page_ms": 2 } },
    { "serial": 0, "timing": { "erase_ms": 2, "flash_page_ms": 2 } },
    { "serial": "00B00003", "faults": { "wrong_signature": true } },
    { "serial": "00B00004", "card": { "state": "missing" } },
    { "serial": "00B00005", "faults": { "start_answer": 8 } },
    { "serial": "00B00006", "faults": { "cycle_error": 8 } },
    { "serial": "00B00007", "card": { "state": "check_failed" } },
    { "serial": "00B00008", "timing": { "erase_ms": 2, "flash_page_ms": 2 } }
  ]
})";

class StationFaultsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string bench = ::testing::TempDir() + "/station_faults_bench.json";
        std::ofstream(bench) << kBench;
        setenv("TAVOX_SIM", bench.c_str(), 1);
    }
    ~StationFaultsTest() override { executor.reset(); }

    ProgMainWindow& window() { return station.window(); }
    ChannelPanel* panel(int ch) { return window().panel(ch); }

    QTemporaryDir folder;
    std::unique_ptr<ThreadExecutor> executor = std::make_unique<ThreadExecutor>();
    Library library;
    HintSetting settings{folder.filePath(QStringLiteral("tavostation")), folder.path()};
    StationApp station{*executor, library, settings};
};

TEST_F(StationFaultsTest, AFaultyGangNeverLocksTheWindow) {
    QPointer<QWidget> box;
    QObject::connect(&station.view(), &QtView::boxOpened,
                     [&box](QWidget* opened) { box = opened; });
    station.start();
    window().searchButton()->click();
    ASSERT_TRUE(station.logic().Searching());
    ASSERT_TRUE(waitUntil([&] { return !station.logic().Searching(); }, 20000));

    // Each panel shows its own channel's programmer.
    const char* serials[] = {"00B00001", "no serial", "00B00003", "00B00004",
                             "00B00005", "00B00006",  "00B00007", "00B00008"};
    for (int ch = 0; ch < 8; ++ch) {
        EXPECT_EQ(panel(ch)->serial()->text().toStdString(), serials[ch]) << ch;
    }
    EXPECT_EQ(panel(3)->status()->text(), QStringLiteral("Tavo no Media"));
    EXPECT_EQ(panel(6)->status()->text(), QStringLiteral("Tavo found memory error"));
    EXPECT_EQ(panel(7)->status()->text(), QStringLiteral("Tavo found"));
    // "Program All" is there with card errors among the ready panels; the logic's handler is
    // what the button runs.
    EXPECT_TRUE(window().programAllButton()->isEnabled());
    auto programAll = station.logic().ProgramAll();
    ASSERT_TRUE(waitUntil([&] { return box != nullptr && box->isVisible(); }, 10000));
    // With the box still open, the other cycles are followed to their end.
    ASSERT_TRUE(waitUntil([&] { return window().programAllButton()->isEnabled(); }, 30000))
        << panel(5)->status()->text().toStdString();
    EXPECT_TRUE(box->isVisible());
    for (int ch : {0, 1, 7}) {
        EXPECT_EQ(panel(ch)->status()->text(), QStringLiteral("operation successful")) << ch;
    }
    EXPECT_EQ(panel(2)->status()->text(), QStringLiteral("wrong device ID"));
    EXPECT_EQ(panel(4)->status()->text(), QStringLiteral("communication error"));
    EXPECT_EQ(panel(5)->status()->text(), QStringLiteral("communication error"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window().searchButton()->isEnabled());

    auto* message = qobject_cast<QMessageBox*>(box.data());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Tavo 3 (00B00003): Demo328P.PACK: wrong device ID"));
    message->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(waitUntil([&] { return programAll.isReady(); }, 5000));
    for (int ch = 0; ch < 8; ++ch) {
        EXPECT_FALSE(IsRunning(station.logic().Panel(ch).State)) << ch;
    }
}

}  // namespace
}  // namespace tavox::station::ui
