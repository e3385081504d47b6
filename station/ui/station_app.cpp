// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/station_app.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "host_identity.h"
#include "kit/tick/smart_timer.h"
#include "logic/operator_mode.h"
#include "logic/prog_main.h"
#include "logic/record_writer.h"
#include "station/ui/channel_panel.h"
#include "station/ui/hint_tracker.h"
#include "station/ui/operator_mode_bar.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/prog_pop_menu.h"
#include "station/ui/qt_view.h"
#include "station/ui/station_hints.h"
#include "station/ui/unlock_dialog.h"
#include "store_error.h"
#include "store_location.h"

namespace tavox::station::ui {
namespace {

// The rule for the station's user. A configuration file that cannot be read locks the station
// (nobody can unlock it either): the engineering steps stay closed rather than open.
line::EngineerRule StationRule() {
    try {
        return line::CurrentEngineerRule();
    } catch (const store::StoreRefusal&) {
        line::EngineerRule closed;
        closed.group = "the engineers' group (the configuration file cannot be read)";
        closed.engineer = false;
        return closed;
    }
}

}  // namespace

StationApp::StationApp(ChannelExecutor& executor, Library& library, const HintSetting& settings,
                       QObject* parent)
    : QObject(parent),
      window_(std::make_unique<ProgMainWindow>()),
      view_(std::make_unique<QtView>(*window_)),
      records_(std::make_unique<RecordWriter>(
          RecordWriter::ChosenStore(),
          [view = view_.get()](const QString& text) { view->SetRecordsState(text); })),
      roles_(std::make_unique<OperatorMode>(StationRule(), SteadyStationClock(), records_.get())),
      logic_(std::make_unique<TProgMain>(*view_, executor, library, settings, SteadyStationClock(),
                                         records_.get(), roles_.get())) {
    // The sockets go to the records' store; a store that cannot be chosen shows in the
    // records' state, and the dashboard then has nothing of this station.
    try {
        logic_->PublishSockets(
            line::SocketPublisher::StoreWriter(store::ChooseLocation(std::nullopt).location),
            store::StationName());
    } catch (const std::exception&) {
    }
    wirePanels();
    wireBottomRow();
    wireMenu();
    wireTimers();
    wireOperatorMode();
}

StationApp::~StationApp() {
    smartTimer_.reset();
    view_->timer1()->stop();
    // No handler may resume into the logic once it is gone.
    logic_->EndTasks();
    logic_.reset();
}

void StationApp::start() {
    logic_->Start();
    showOperatorMode();
    window_->show();
}

void StationApp::wireOperatorMode() {
    if (!roles_->Applies()) {
        return;
    }
    operatorBar_ = new OperatorModeBar(*window_);
    connect(operatorBar_->unlockButton(), &QPushButton::clicked, this, [this] { askUnlock(); });
    connect(operatorBar_->lockButton(), &QPushButton::clicked, this, [this] {
        logic_->Lock();
        showOperatorMode();
    });
    // The unlock's end and the minutes left, on the station's clock.
    auto* expiry = new QTimer(this);
    expiry->setObjectName(QStringLiteral("UnlockTimer"));
    connect(expiry, &QTimer::timeout, this, [this] {
        logic_->ExpireUnlock();
        showOperatorMode();
    });
    expiry->start(1000);
}

void StationApp::askUnlock() {
    auto* dialog = new UnlockDialog(QString::fromStdString(roles_->Rule().group), window_.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        logic_->Tasks().Adopt(unlockWith(dialog->login(), dialog->takePassword()));
    });
    dialog->open();
}

QCoro::Task<> StationApp::unlockWith(QString login, QString password) {
    operatorBar_->unlockButton()->setEnabled(false);
    co_await logic_->Unlock(std::move(login), std::move(password));
    operatorBar_->unlockButton()->setEnabled(true);
    showOperatorMode();
}

void StationApp::showOperatorMode() {
    if (operatorBar_ == nullptr) {
        return;
    }
    const bool locked = roles_->Locked();
    operatorBar_->show(roles_->StateText(), locked);
    window_->serialButton()->setEnabled(!locked);
    const QString lockedHint =
        QStringLiteral("Locked: an engineer unlocks it|") + OperatorMode::LockedHint();
    const auto hint = [&](QWidget* widget, const char* own) {
        HintTracker::setHint(widget, locked ? lockedHint : QString::fromLatin1(own));
    };
    hint(window_->serialButton(), hints::kSerialButton);
    hint(window_->loadFileButton(), hints::kLoadFileButton);
    for (int ch = 0; ch < ProgMainWindow::kPanelCount; ++ch) {
        hint(window_->panel(ch)->downloadButton(), hints::kDownloadButton);
    }
}

void StationApp::wirePanels() {
    TProgMain* logic = logic_.get();
    for (int ch = 0; ch < ProgMainWindow::kPanelCount; ++ch) {
        ChannelPanel* panel = window_->panel(ch);
        connect(panel, &ChannelPanel::fileListMenuRequested, this,
                [logic](int channel, QPoint) { logic->OpenChannelMenu(channel); });
        connect(panel->fileList(), &QComboBox::activated, this,
                [logic, ch](int index) { logic->Tasks().Adopt(logic->SelectCardFile(ch, index)); });
        connect(panel->checkButton(), &QToolButton::clicked, this,
                [logic, ch] { logic->Tasks().Adopt(logic->CheckCardFile(ch)); });
        connect(panel->downloadButton(), &QPushButton::clicked, this,
                [logic, ch] { logic->Tasks().Adopt(logic->DownloadProject(ch)); });
        connect(panel->programButton(), &QToolButton::clicked, this,
                [logic, ch] { logic->Tasks().Adopt(logic->StartProgramming(ch)); });
    }
}

void StationApp::scanned() {
    QLineEdit* field = window_->scanField();
    const auto [ch, unit] = UnitScan::Addressed(field->text());
    const QString problem = logic_->ScanUnit(unit, ch, window_->reworkCheck()->isChecked());
    if (!problem.isEmpty()) {
        QApplication::beep();
        window_->setStatusText(QStringLiteral("scan refused: ") + problem);
        field->selectAll();
        return;
    }
    field->clear();
    // Rework is one board's, never the line's from here on.
    window_->reworkCheck()->setChecked(false);
    window_->setStatusText(
        ch == UnitScan::kAnySocket
            ? QStringLiteral("unit %1: the next board in any socket").arg(unit.trimmed())
            : QStringLiteral("unit %1: panel %2's next board").arg(unit.trimmed()).arg(ch + 1));
}

void StationApp::wireBottomRow() {
    TProgMain* logic = logic_.get();
    connect(window_->hintsCheck(), &QCheckBox::clicked, this,
            [logic](bool checked) { logic->SetHintsShown(checked); });
    connect(window_->searchButton(), &QPushButton::clicked, this,
            [logic] { logic->Tasks().Adopt(logic->SearchProgrammers()); });
    connect(window_->loadFileButton(), &QPushButton::clicked, this,
            [logic] { logic->Tasks().Adopt(logic->ChooseProjectFile()); });
    connect(window_->programAllButton(), &QPushButton::clicked, this,
            [logic] { logic->Tasks().Adopt(logic->ProgramAll()); });
    connect(window_->serialButton(), &QPushButton::clicked, this,
            [logic] { logic->Tasks().Adopt(logic->ChooseSerialSettings()); });
    connect(window_->scanField(), &QLineEdit::returnPressed, this, [this] { scanned(); });
    connect(window_->unattendedCheck(), &QCheckBox::clicked, this,
            [logic](bool checked) { logic->Tasks().Adopt(logic->SwitchUnattended(checked)); });
    connect(window_->exitButton(), &QPushButton::clicked, this,
            [this] { logic_->Tasks().Adopt(exitWhenDone()); });
    // Closing through the frame while the panels work goes the way of "exit".
    window_->setCloseQuery([this] {
        if (closeAllowed_ || !logic_->Working()) {
            return true;
        }
        logic_->Tasks().Adopt(closeWhenDone());
        return false;
    });
    connect(window_.get(), &ProgMainWindow::closing, this, [logic] { logic->PrepareToClose(); });
}

QCoro::Task<> StationApp::exitWhenDone() {
    const bool leave = co_await logic_->Exit();
    if (!leave) {
        co_return;
    }
    closeAllowed_ = true;
    logic_->SaveOnExit();
    emit exitRequested();
}

QCoro::Task<> StationApp::closeWhenDone() {
    const bool leave = co_await logic_->Exit();
    if (!leave) {
        co_return;
    }
    closeAllowed_ = true;
    window_->close();
}

void StationApp::wireMenu() {
    TProgMain* logic = logic_.get();
    const auto on = [this](MenuItem item, auto handler) {
        connect(view_->action(item), &QAction::triggered, this, handler);
    };
    // Entries that start an operation.
    const auto task = [this, &on](MenuItem item, QCoro::Task<> (TProgMain::*handler)()) {
        on(item, [this, handler] { logic_->Tasks().Adopt((logic_.get()->*handler)()); });
    };
    task(MenuItem::progdeviceItem, &TProgMain::StartProgramming);
    task(MenuItem::VerifyDevItem, &TProgMain::VerifyDevice);
    task(MenuItem::verifyFlashItem, &TProgMain::VerifyFlash);
    task(MenuItem::eraDevItem, &TProgMain::EraseDevice);
    task(MenuItem::checkDevItem, &TProgMain::CheckDevice);
    task(MenuItem::progFlashItem, &TProgMain::ProgramFlash);
    task(MenuItem::progEEpromItem, &TProgMain::ProgramEEprom);
    task(MenuItem::programUserRow, &TProgMain::ProgramUserRow);
    task(MenuItem::progFuseItem, &TProgMain::ProgramFuses);
    task(MenuItem::progLockItem, &TProgMain::ProgramLockBits);
    task(MenuItem::ReadbackFuses1, &TProgMain::ReadFuses);
    task(MenuItem::readbachflash1, &TProgMain::ReadBackFlash);
    task(MenuItem::readback1, &TProgMain::ReadBackEEprom);
    task(MenuItem::downloadItem, &TProgMain::DownloadProject);
    task(MenuItem::checkFileItem, &TProgMain::CheckCardFile);
    task(MenuItem::delFileItem, &TProgMain::DeleteCardFile);
    task(MenuItem::closeFileItem, &TProgMain::CloseCardFile);
    task(MenuItem::checkTavoItem, &TProgMain::SearchProgrammers);
    task(MenuItem::FileBlockTestF, &TProgMain::TestFlashFileBlock);
    task(MenuItem::FileBlockTestE, &TProgMain::TestEEpromFileBlock);
    task(MenuItem::FileTestblockUsrRow, &TProgMain::TestUserRowFileBlock);
    task(MenuItem::ChipBlockTestF, &TProgMain::TestFlashChipBlock);
    task(MenuItem::ChipBlockTestE, &TProgMain::TestEEpromChipBlock);
    task(MenuItem::ChipBlockTestU, &TProgMain::TestUserRowChipBlock);
    // The overwrite marks: the logic keeps the check state and sets it back on the entry.
    on(MenuItem::OverwriteFlash, [logic] { logic->ToggleOverwriteFlash(); });
    on(MenuItem::OverwriteEEprom, [logic] { logic->ToggleOverwriteEEprom(); });
    on(MenuItem::OverwriteUserRow, [logic] { logic->ToggleOverwriteUserRow(); });
    // Opening a submenu sets its entries.
    ProgPopMenu* menu = window_->popMenu();
    connect(menu->overwriteModes(), &QMenu::aboutToShow, this,
            [logic] { logic->PrepareOverwriteMenu(); });
    connect(menu->fileBlockModes(), &QMenu::aboutToShow, this,
            [logic] { logic->PrepareFileTestMenu(); });
    connect(menu->chipBlockModes(), &QMenu::aboutToShow, this,
            [logic] { logic->PrepareChipTestMenu(); });
}

void StationApp::wireTimers() {
    TProgMain* logic = logic_.get();
    connect(view_->timer1(), &QTimer::timeout, this,
            [logic] { logic->Tasks().Adopt(logic->PollCycles()); });

    // The LEDs follow the shared blink phase, every 7 ticks of 55 ms.
    smartTimer_ = std::make_unique<kit::TSmartTimer>();
    smartTimer_->setObjectName(QStringLiteral("SmartTimer"));
    smartTimer_->setTime(300);
    smartTimer_->setTimerMode(kit::TSmartTimer::tmBlinking);
    // While every LED is steady its blink client rests (the tick sleeps unless something else
    // needs it); a panel's change wakes it at the slot it had, in the shared phase.
    kit::TSmartTimer* blink = smartTimer_.get();
    connect(blink, &kit::TSmartTimer::TimerEvent, this,
            [logic](kit::TSmartTimer* sender, bool blinkHigh) {
                if (!logic->BlinkLeds(blinkHigh)) {
                    kit::tickService().StopTicker(sender->clientId());
                }
            });
    connect(view_.get(), &QtView::lampsMayChange, this,
            [blink] { kit::tickService().StartBlinker(blink->clientId()); });
}

}  // namespace tavox::station::ui
