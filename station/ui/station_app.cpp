// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/station_app.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "kit/tick/smart_timer.h"
#include "logic/prog_main.h"
#include "logic/record_writer.h"
#include "station/ui/channel_panel.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/prog_pop_menu.h"
#include "station/ui/qt_view.h"

namespace tavox::station::ui {

namespace {
// A handler's task runs on to its end on its own; the window does not wait for it.
void detach(QCoro::Task<>&& task) {
    QCoro::Task<> dropped = std::move(task);
}
}  // namespace

StationApp::StationApp(ChannelExecutor& executor, Library& library, const HintSetting& settings,
                       QObject* parent)
    : QObject(parent),
      window_(std::make_unique<ProgMainWindow>()),
      view_(std::make_unique<QtView>(*window_)),
      records_(std::make_unique<RecordWriter>(
          RecordWriter::ChosenStore(),
          [view = view_.get()](const QString& text) { view->SetStatusText(text); })),
      logic_(std::make_unique<TProgMain>(*view_, executor, library, settings, SteadyStationClock(),
                                         records_.get())) {
    wirePanels();
    wireBottomRow();
    wireMenu();
    wireTimers();
}

StationApp::~StationApp() {
    smartTimer_.reset();
    view_->timer1()->stop();
    logic_.reset();
}

void StationApp::start() {
    logic_->FormCreate();
    window_->show();
}

void StationApp::wirePanels() {
    TProgMain* logic = logic_.get();
    for (int ch = 0; ch < ProgMainWindow::kPanelCount; ++ch) {
        ChannelPanel* panel = window_->panel(ch);
        connect(panel, &ChannelPanel::fileListMenuRequested, this,
                [logic](int channel, QPoint) { logic->FileList0ContextPopup(channel); });
        connect(panel->fileList(), &QComboBox::activated, this,
                [logic, ch](int index) { detach(logic->FileList0Select(ch, index)); });
        connect(panel->checkButton(), &QToolButton::clicked, this,
                [logic, ch] { detach(logic->FileCheckBtn0Click(ch)); });
        connect(panel->downloadButton(), &QPushButton::clicked, this,
                [logic, ch] { detach(logic->DownloadButtonClick(ch)); });
        connect(panel->programButton(), &QToolButton::clicked, this,
                [logic, ch] { detach(logic->ProgFlashClick(ch)); });
    }
}

void StationApp::wireBottomRow() {
    TProgMain* logic = logic_.get();
    connect(window_->hintsCheck(), &QCheckBox::clicked, this,
            [logic](bool checked) { logic->HintsCheckClick(checked); });
    connect(window_->searchButton(), &QPushButton::clicked, this,
            [logic] { detach(logic->SearchBtnClick()); });
    connect(window_->loadFileButton(), &QPushButton::clicked, this,
            [logic] { detach(logic->LdPackFileBtnClick()); });
    connect(window_->programAllButton(), &QPushButton::clicked, this,
            [logic] { detach(logic->ProgAllBtnClick()); });
    connect(window_->unattendedCheck(), &QCheckBox::clicked, this,
            [logic](bool checked) { detach(logic->UnattendedCheckClick(checked)); });
    connect(window_->exitButton(), &QPushButton::clicked, this, [this] {
        logic_->BitBtn1Click();
        emit exitRequested();
    });
    connect(window_.get(), &ProgMainWindow::closing, this, [logic] { logic->FormCloseQuery(); });
}

void StationApp::wireMenu() {
    TProgMain* logic = logic_.get();
    const auto on = [this](MenuItem item, auto handler) {
        connect(view_->action(item), &QAction::triggered, this, handler);
    };
    // Entries that start an operation.
    const auto task = [this, &on](MenuItem item, QCoro::Task<> (TProgMain::*handler)()) {
        on(item, [this, handler] { detach((logic_.get()->*handler)()); });
    };
    task(MenuItem::progdeviceItem, &TProgMain::progdeviceItemClick);
    task(MenuItem::VerifyDevItem, &TProgMain::VerifyDevItemClick);
    task(MenuItem::verifyFlashItem, &TProgMain::verifyFlashItemClick);
    task(MenuItem::eraDevItem, &TProgMain::eraDevItemClick);
    task(MenuItem::checkDevItem, &TProgMain::checkDevItemClick);
    task(MenuItem::progFlashItem, &TProgMain::progFlashItemClick);
    task(MenuItem::progEEpromItem, &TProgMain::progEEpromItemClick);
    task(MenuItem::programUserRow, &TProgMain::programUserRowClick);
    task(MenuItem::progFuseItem, &TProgMain::progFuseItemClick);
    task(MenuItem::progLockItem, &TProgMain::progLockItemClick);
    task(MenuItem::ReadbackFuses1, &TProgMain::ReadFuseBtnClick);
    task(MenuItem::readbachflash1, &TProgMain::readbachflash1Click);
    task(MenuItem::readback1, &TProgMain::readback1Click);
    task(MenuItem::downloadItem, &TProgMain::downloadItemClick);
    task(MenuItem::checkFileItem, &TProgMain::checkFileItemClick);
    task(MenuItem::delFileItem, &TProgMain::delFileItemClick);
    task(MenuItem::closeFileItem, &TProgMain::closeFileItemClick);
    task(MenuItem::checkTavoItem, &TProgMain::SearchBtnClick);
    task(MenuItem::FileBlockTestF, &TProgMain::FileBlockTestFClick);
    task(MenuItem::FileBlockTestE, &TProgMain::FileBlockTestEClick);
    task(MenuItem::FileTestblockUsrRow, &TProgMain::FileBlockTestUsrRow);
    task(MenuItem::ChipBlockTestF, &TProgMain::ChipBlockTestFClick);
    task(MenuItem::ChipBlockTestE, &TProgMain::ChipBlockTestEClick);
    task(MenuItem::ChipBlockTestU, &TProgMain::ChipBlockTestUsrRow);
    // The overwrite marks: the logic keeps the check state and sets it back on the entry.
    on(MenuItem::OverwriteFlash, [logic] { logic->OverwriteFlashClick(); });
    on(MenuItem::OverwriteEEprom, [logic] { logic->OverwriteEEpromClick(); });
    on(MenuItem::OverwriteUserRow, [logic] { logic->OverwriteUserRowClick(); });
    // Opening a submenu sets its entries.
    ProgPopMenu* menu = window_->popMenu();
    connect(menu->overwriteModes(), &QMenu::aboutToShow, this,
            [logic] { logic->OverwritemodesClick(); });
    connect(menu->fileBlockModes(), &QMenu::aboutToShow, this,
            [logic] { logic->FileBlockModesClick(); });
    connect(menu->chipBlockModes(), &QMenu::aboutToShow, this,
            [logic] { logic->ChipBlockModesClick(); });
}

void StationApp::wireTimers() {
    TProgMain* logic = logic_.get();
    connect(view_->timer1(), &QTimer::timeout, this, [logic] { detach(logic->Timer1Timer()); });

    // The LEDs follow the shared blink phase, every 7 ticks of 55 ms.
    smartTimer_ = std::make_unique<kit::TSmartTimer>();
    smartTimer_->setObjectName(QStringLiteral("SmartTimer"));
    smartTimer_->setTime(300);
    smartTimer_->setTimerMode(kit::TSmartTimer::tmBlinking);
    connect(smartTimer_.get(), &kit::TSmartTimer::TimerEvent, this,
            [logic](kit::TSmartTimer*, bool blinkHigh) { logic->SmartTimerTimerEvent(blinkHigh); });
}

}  // namespace tavox::station::ui
