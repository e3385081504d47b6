// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The station's "Unattended" switch on eight virtual programmers, through the real window, the
// logic and one worker per channel, in real time: every socket's board is programmed once and
// the panels ask for it to be taken out; a board with the wrong chip fails and is not retried;
// the operator takes the boards out and the panels arm again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "kit/gauge/gauge.h"
#include "logic/library.h"
#include "logic/prog_main.h"
#include "logic/settings.h"
#include "logic/thread_executor.h"
#include "record_store.h"
#include "station/ui/channel_panel.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/station_app.h"
#include "tavoxlink.h"
#include "ui_test_support.h"

namespace tavox::station::ui {
namespace {

using test::waitUntil;

constexpr int kChannels = 8;
constexpr int kFaulty = 5;  // its board carries another chip
// Every board is in at the start and taken out 6 s into the bench.
constexpr int kBoardsOutMs = 6000;

std::string Bench() {
    std::string list;
    for (int ch = 0; ch < kChannels; ++ch) {
        list += std::string(ch == 0 ? "" : ",") + R"({"serial":"5A17000)" + std::to_string(ch + 1) +
                R"(","timing":{"erase_ms":2,"flash_page_ms":1,"verify_page_ms":1,)"
                R"("eeprom_page_ms":1,"userrow_ms":1,"fuses_ms":1},)"
                R"("board":{"present":true,"toggle_at_ms":[)" +
                std::to_string(kBoardsOutMs) + "]}" +
                (ch == kFaulty ? R"(,"faults":{"wrong_signature":true})" : "") + "}";
    }
    return R"({"latency_ms":1,"programmers":[)" + list + "]}";
}

class UnattendedWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The library reads TAVOX_SIM at its first search, once per process; the records go
        // into a store of the test's own.
        // Named by the process, so that two builds running this test at once keep apart.
        const std::string own = std::to_string(getpid());
        const std::string bench =
            ::testing::TempDir() + "/unattended_window_bench_" + own + ".json";
        std::ofstream(bench) << Bench();
        setenv("TAVOX_SIM", bench.c_str(), 1);
        db_ = ::testing::TempDir() + "/unattended_window_" + own + ".db";
        std::remove(db_.c_str());
        setenv("TAVOX_DB", ("sqlite:" + db_).c_str(), 1);
        bench_ = bench;
    }

    static void TearDownTestSuite() {
        std::remove(db_.c_str());
        std::remove(bench_.c_str());
    }

    ~UnattendedWindowTest() override { executor.reset(); }

    ProgMainWindow& window() { return station.window(); }
    const TProgMain& logic() { return station.logic(); }

    bool AllShow(const QString& passed, const QString& failed) {
        for (int ch = 0; ch < kChannels; ++ch) {
            if (logic().Panel(ch).ProgStatus != (ch == kFaulty ? failed : passed)) {
                return false;
            }
        }
        return true;
    }

    static inline std::string db_;
    static inline std::string bench_;
    QTemporaryDir folder;
    std::unique_ptr<ThreadExecutor> executor = std::make_unique<ThreadExecutor>();
    Library library;
    HintSetting settings{folder.filePath(QStringLiteral("tavostation")), folder.path()};
    StationApp station{*executor, library, settings};
};

TEST_F(UnattendedWindowTest, EightSocketsProgramEachBoardOnceAndArmAgainWhenItIsOut) {
    station.start();
    QCheckBox* unattended = window().unattendedCheck();
    ASSERT_TRUE(unattended->isVisible());
    EXPECT_EQ(unattended->text(), QStringLiteral("Unattended"));
    EXPECT_FALSE(unattended->isChecked());

    window().searchButton()->click();
    ASSERT_TRUE(waitUntil([&] { return window().programAllButton()->isEnabled(); }, 15000));

    unattended->click();
    EXPECT_TRUE(unattended->isChecked());
    EXPECT_FALSE(window().programAllButton()->isEnabled());
    EXPECT_FALSE(window().searchButton()->isEnabled());

    const QString takeOut = QStringLiteral("passed: take the board out");
    const QString failed = QStringLiteral("failed: take the board out");
    ASSERT_TRUE(waitUntil([&] { return AllShow(takeOut, failed); }, 10000))
        << logic().Panel(0).ProgStatus.toStdString();
    for (int ch = 0; ch < kChannels; ++ch) {
        EXPECT_EQ(window().panel(ch)->gauge()->Value(),
                  ch == kFaulty ? 0 : window().panel(ch)->gauge()->ValueMax())
            << ch;
    }
    EXPECT_EQ(logic().Unattended().PassedCount(0), 1);
    EXPECT_EQ(logic().Unattended().FailedCount(kFaulty), 1);

    // The boards are taken out: every panel arms again, and no board was programmed twice.
    const QString armed = QStringLiteral("armed");
    ASSERT_TRUE(waitUntil([&] { return AllShow(armed, armed); }, 15000));
    for (int ch = 0; ch < kChannels; ++ch) {
        EXPECT_EQ(logic().Unattended().PassedCount(ch) + logic().Unattended().FailedCount(ch), 1)
            << ch;
    }

    // Off: the window is the operator's again.
    unattended->click();
    ASSERT_TRUE(waitUntil([&] { return window().programAllButton()->isEnabled(); }, 5000));
    EXPECT_FALSE(unattended->isChecked());
    EXPECT_EQ(logic().Panel(0).ProgStatus, QStringLiteral("ready"));

    // The records are written off the window's thread.
    std::vector<store::ProductionRecord> records;
    waitUntil(
        [&] {
            records = store::OpenStore("sqlite:" + db_)->Records({});
            return records.size() >= static_cast<std::size_t>(kChannels);
        },
        5000);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kChannels));
    for (const auto& r : records) {
        EXPECT_EQ(r.passed, r.channel != kFaulty) << r.channel;
        EXPECT_EQ(r.action, "program");
    }
}

}  // namespace
}  // namespace tavox::station::ui
