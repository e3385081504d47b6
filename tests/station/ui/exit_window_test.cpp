// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// "exit" while the panels work, through the real window on eight virtual programmers, one worker
// per channel, in real time: the window asks first in its question box; no leaves everything as
// it was; yes says what it waits for, waits for the running cycles and writes every record into
// the store before the window goes. The same when the window is closed through its frame during
// an unattended cycle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "logic/library.h"
#include "logic/prog_main.h"
#include "logic/settings.h"
#include "logic/thread_executor.h"
#include "record_store.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/qt_view.h"
#include "station/ui/station_app.h"
#include "ui_test_support.h"

namespace tavox::station::ui {
namespace {

using test::waitUntil;

constexpr int kChannels = 8;

std::string Bench() {
    std::string list;
    for (int ch = 0; ch < kChannels; ++ch) {
        list += std::string(ch == 0 ? "" : ",") + R"({"serial":"5A17000)" + std::to_string(ch + 1) +
                R"(","timing":{"erase_ms":20,"flash_page_ms":12,"verify_page_ms":2,)"
                R"("eeprom_page_ms":2,"userrow_ms":1,"fuses_ms":1}})";
    }
    return R"({"latency_ms":1,"programmers":[)" + list + "]}";
}

class ExitWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Each test runs in a process of its own, and several at once: each has its own files.
        const std::string own = ::testing::TempDir() + "/exit_window_" + std::to_string(getpid());
        const std::string bench = own + "_bench.json";
        std::ofstream(bench) << Bench();
        setenv("TAVOX_SIM", bench.c_str(), 1);
        db_ = own + ".db";
        std::remove(db_.c_str());
        setenv("TAVOX_DB", ("sqlite:" + db_).c_str(), 1);
    }

    ExitWindowTest() {
        QObject::connect(&station.view(), &QtView::boxOpened,
                         [this](QWidget* opened) { box = opened; });
    }
    ~ExitWindowTest() override { executor.reset(); }

    ProgMainWindow& window() { return station.window(); }
    const TProgMain& logic() { return station.logic(); }

    void SearchAll() {
        station.start();
        window().searchButton()->click();
        ASSERT_TRUE(waitUntil([&] { return window().programAllButton()->isEnabled(); }, 15000));
    }
    // Answers the question box that opens now.
    void Answer(QMessageBox::StandardButton button) {
        ASSERT_TRUE(waitUntil([&] { return box != nullptr && box->isVisible(); }, 5000));
        auto* question = qobject_cast<QMessageBox*>(box.data());
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->objectName(), QStringLiteral("QuestionBox"));
        lastQuestion = question->text();
        question->button(button)->click();
        box = nullptr;
    }
    static std::size_t Records() { return store::OpenStore("sqlite:" + db_)->Records({}).size(); }

    static inline std::string db_;
    QTemporaryDir folder;
    std::unique_ptr<ThreadExecutor> executor = std::make_unique<ThreadExecutor>();
    Library library;
    HintSetting settings{folder.filePath(QStringLiteral("tavostation")), folder.path()};
    StationApp station{*executor, library, settings};
    QPointer<QWidget> box;
    QString lastQuestion;
};

TEST_F(ExitWindowTest, ExitDuringProgramAllWaitsForEveryCycleAndWritesItsRecord) {
    SearchAll();
    const std::size_t before = Records();
    QSignalSpy exitRequested(&station, &StationApp::exitRequested);
    window().programAllButton()->click();
    ASSERT_TRUE(waitUntil([&] { return logic().Panel(7).State == TPanelState::psProgram; }, 5000));

    // No: everything goes on.
    window().exitButton()->click();
    Answer(QMessageBox::No);
    EXPECT_TRUE(lastQuestion.startsWith(QStringLiteral("Cycles are running (Tavo 1, 2, 3")))
        << lastQuestion.toStdString();
    QApplication::processEvents();
    EXPECT_EQ(exitRequested.count(), 0);
    EXPECT_TRUE(logic().Working());

    // Yes: the window says what it waits for and goes only once every record is written.
    window().exitButton()->click();
    Answer(QMessageBox::Yes);
    EXPECT_TRUE(waitUntil(
        [&] {
            return window().statusText().startsWith(
                QStringLiteral("exit: waiting for the running cycles of Tavo"));
        },
        2000))
        << window().statusText().toStdString();
    EXPECT_FALSE(window().searchButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return exitRequested.count() == 1; }, 30000));
    EXPECT_FALSE(logic().Working());
    for (int ch = 0; ch < kChannels; ++ch) {
        EXPECT_EQ(logic().Panel(ch).ProgStatus, QStringLiteral("operation successful")) << ch;
    }
    EXPECT_EQ(Records() - before, static_cast<std::size_t>(kChannels));
}

TEST_F(ExitWindowTest, ClosingTheWindowDuringAnUnattendedCycleWaitsForItsRecord) {
    SearchAll();
    const std::size_t before = Records();
    window().unattendedCheck()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return logic().Unattended().State(0) == UnattendedState::Programming; }, 10000));

    window().close();
    EXPECT_TRUE(window().isVisible()) << "asked first";
    Answer(QMessageBox::Yes);
    ASSERT_TRUE(waitUntil([&] { return !window().isVisible(); }, 30000));
    EXPECT_FALSE(logic().Working());
    int boards = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        boards += logic().Unattended().PassedCount(ch) + logic().Unattended().FailedCount(ch);
        EXPECT_NE(logic().Unattended().State(ch), UnattendedState::Programming) << ch;
    }
    EXPECT_GE(boards, 1);
    EXPECT_EQ(Records() - before, static_cast<std::size_t>(boards));
}

}  // namespace
}  // namespace tavox::station::ui
