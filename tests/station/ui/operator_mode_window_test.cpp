// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The station window in operator mode: the row with the lock's state and "Unlock", the greyed
// engineering controls, the unlock dialog; and no such row for an engineer or without a group.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "logic/immediate_executor.h"
#include "logic/library.h"
#include "logic/prog_main.h"
#include "logic/settings.h"
#include "station/ui/channel_panel.h"
#include "station/ui/operator_mode_bar.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/station_app.h"
#include "station/ui/unlock_dialog.h"
#include "ui_test_support.h"

namespace tavox::station::ui {
namespace {

namespace fs = std::filesystem;

class OperatorModeWindow : public ::testing::Test {
  protected:
    OperatorModeWindow() {
        config_ = std::getenv("TAVOX_CONFIG");
        fs::create_directories(config_.parent_path());
        fs::permissions(config_.parent_path(), fs::perms::owner_all);
    }
    ~OperatorModeWindow() override {
        app_.reset();
        fs::remove(config_);
    }
    // The station started with this configuration file (none: nullopt).
    void Start(const std::optional<std::string>& text) {
        fs::remove(config_);
        if (text) {
            std::ofstream(config_) << *text;
            fs::permissions(config_, fs::perms::owner_read | fs::perms::owner_write);
        }
        settings_ = std::make_unique<HintSetting>(
            QString(), QString::fromStdString((config_.parent_path() / "settings").string()));
        app_ = std::make_unique<StationApp>(executor_, library_, *settings_);
        app_->start();
    }
    OperatorModeBar* Bar() const { return app_->window().findChild<OperatorModeBar*>(); }

    fs::path config_;
    ImmediateExecutor executor_;
    Library library_;
    std::unique_ptr<HintSetting> settings_;
    std::unique_ptr<StationApp> app_;
};

TEST_F(OperatorModeWindow, OutsideTheGroupTheEngineeringControlsAreGreyed) {
    Start("engineers = tavox-test-no-such-group\n");
    ProgMainWindow& window = app_->window();
    OperatorModeBar* bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->stateLabel()->text(),
              QStringLiteral("Operator mode: engineering steps locked; an engineer unlocks them"));
    EXPECT_TRUE(bar->unlockButton()->isVisible());
    EXPECT_FALSE(bar->lockButton()->isVisible());
    // The status bar moved under the row: both in the window, neither over the other.
    EXPECT_GE(window.statusBar()->y(), bar->geometry().bottom());
    EXPECT_LE(window.statusBar()->geometry().bottom(), window.height());
    EXPECT_FALSE(window.serialButton()->isEnabled());
    EXPECT_FALSE(window.loadFileButton()->isEnabled());
    EXPECT_TRUE(window.searchButton()->isEnabled());

    // "Unlock" asks for a login and a hidden password; cancelled, the station stays locked.
    bar->unlockButton()->click();
    UnlockDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (dialog = window.findChild<UnlockDialog*>()) != nullptr; }, 2000));
    EXPECT_EQ(dialog->passwordField()->echoMode(), QLineEdit::Password);
    dialog->passwordField()->setText(QStringLiteral("typed"));
    dialog->reject();
    EXPECT_TRUE(app_->logic().Roles()->Locked());
    EXPECT_FALSE(window.serialButton()->isEnabled());
}

TEST_F(OperatorModeWindow, TheScanFieldHasTheFocusAndBindsUnitsInOperatorModeToo) {
    Start("engineers = tavox-test-no-such-group\n");
    ASSERT_TRUE(app_->logic().Roles()->Locked());
    ProgMainWindow& window = app_->window();
    QLineEdit* field = window.scanField();
    EXPECT_EQ(window.focusWidget(), field);
    EXPECT_TRUE(field->isEnabled());
    const auto scan = [&](const char* typed) {
        QTest::keyClicks(window.focusWidget(), QString::fromLatin1(typed));
        QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    };

    scan("3:B-0001");
    EXPECT_EQ(window.panel(2)->unit()->text(), QStringLiteral("B-0001"));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(window.statusBar()->text(), QStringLiteral("unit B-0001: panel 3's next board"));

    // Scanned again before its board came: refused, the text kept for the operator to see.
    window.reworkCheck()->setChecked(true);
    scan("B-0001");
    EXPECT_TRUE(window.statusBar()->text().startsWith(
        QStringLiteral("scan refused: the unit 'B-0001' is scanned already")));
    EXPECT_EQ(field->text(), QStringLiteral("B-0001"));
    EXPECT_TRUE(window.reworkCheck()->isChecked());

    // Rework goes with the one unit scanned while it is ticked.
    field->clear();
    scan("B-0002");
    EXPECT_FALSE(window.reworkCheck()->isChecked());
    const auto& waiting = app_->logic().Units().ForAnySocket();
    ASSERT_EQ(waiting.size(), 1U);
    EXPECT_EQ(waiting.front().unit, QStringLiteral("B-0002"));
    EXPECT_TRUE(waiting.front().rework);
}

TEST_F(OperatorModeWindow, NoRowWithoutAGroupOrForAnEngineer) {
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(),
          std::optional<std::string>("failing_socket_boards = 3\n")}) {
        Start(text);
        EXPECT_EQ(Bar(), nullptr);
        EXPECT_TRUE(app_->window().serialButton()->isEnabled());
        EXPECT_EQ(app_->window().height(), 600);
    }
}

TEST_F(OperatorModeWindow, AConfigurationThatCannotBeReadLocks) {
    Start("engineers = \n");
    ASSERT_NE(Bar(), nullptr);
    EXPECT_TRUE(app_->logic().Roles()->Locked());
    EXPECT_FALSE(app_->window().serialButton()->isEnabled());
}

}  // namespace
}  // namespace tavox::station::ui
