// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/qt_view.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include "kit/gauge/gauge.h"
#include "kit/led/led_check.h"
#include "station/ui/channel_panel.h"
#include "station/ui/file_filter.h"
#include "station/ui/fitted_text.h"
#include "station/ui/fuses_dialog.h"
#include "station/ui/panel_layout.h"
#include "station/ui/parm_list_dialog.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/prog_pop_menu.h"
#include "station/ui/read_back_dialog.h"
#include "station/ui/serial_settings_dialog.h"

namespace tavox::station::ui {

namespace {

// Turns calls that name a channel, button or menu item into changes on the main window's widgets.
// The setters act at once, and several block signals so that a change made by the program is not
// taken for one made by the operator. The methods that ask or show something are coroutines: they
// prepare a dialog, announce it with boxOpened, and suspend until it closes while the event loop
// runs on. Menu items are found through this table, whose index is the MenuItem value, so its
// order must match that enumeration.
constexpr std::array<const char*, kMenuItemCount> kActionNames = {
    "progdeviceItem", "VerifyDevItem",  "verifyFlashItem",     "eraDevItem",
    "checkDevItem",   "progFlashItem",  "progEEpromItem",      "programUserRow",
    "progFuseItem",   "progLockItem",   "ReadbackFuses1",      "readbachflash1",
    "readback1",      "Overwritemodes", "downloadItem",        "checkFileItem",
    "ChipBlockModes", "delFileItem",    "FileBlockModes",      "closeFileItem",
    "checkTavoItem",  "OverwriteFlash", "OverwriteEEprom",     "OverwriteUserRow",
    "FileBlockTestF", "FileBlockTestE", "FileTestblockUsrRow", "ChipBlockTestF",
    "ChipBlockTestE", "ChipBlockTestU",
};

constexpr int kTimer1Ms = 100;

// Opens a dialog window-modal and resumes with its result once it is closed. The dialog must
// outlive the wait: the resumption is queued on it, so a dialog deleted on close would never
// resume the handler.
QCoro::Task<int> openAndAwait(QDialog* dialog) {
    dialog->open();
    // The signal carries the dialog's result code, which becomes the value of the co_await.
    co_return co_await qCoro(dialog, &QDialog::finished);
}

}  // namespace

QString boxText(const QString& text) {
    QString shown = text;
    // The pairs have to go first: "a\r\nb" becomes "a\nb", whereas replacing single returns first
    // would give "a\n\nb", with a blank line between.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QtView::QtView(ProgMainWindow& window, QObject* parent) : QObject(parent), window_(window) {
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(kTimer1Ms);
    for (int i = 0; i < kMenuItemCount; ++i) {
        // The lookup happens once, so the window's menu must be complete before the view is built.
        // A name that the menu lacks would leave a null pointer in its slot. Index 13,
        // "Overwritemodes", is the entry that opens a submenu.
        actions_[static_cast<std::size_t>(i)] = window_.popMenu()->entry(
            QString::fromLatin1(kActionNames[static_cast<std::size_t>(i)]));
    }
}

QtView::~QtView() {
    // The override cursor belongs to the application, not to this view, so a busy cursor would
    // otherwise outlast it.
    SetBusyCursor(false);
}

const char* QtView::actionName(MenuItem item) {
    return kActionNames[static_cast<std::size_t>(item)];
}

QAction* QtView::action(MenuItem item) const {
    return actions_[static_cast<std::size_t>(item)];
}

void QtView::SetProgStatus(int ch, const QString& text) {
    window_.panel(ch)->showStatus(text);
}

void QtView::SetFName(int ch, const QString& text) {
    window_.panel(ch)->showFileName(text);
}

void QtView::SetProgSerNum(int ch, const QString& text) {
    window_.panel(ch)->serial()->setText(text);
}

void QtView::SetBoardNumber(int ch, const QString& text) {
    window_.panel(ch)->boardNumber()->setText(text);
}

void QtView::SetBoardUnit(int ch, const QString& text) {
    window_.panel(ch)->unit()->setText(text);
}

void QtView::SetFileList(int ch, const QStringList& names, int selected) {
    // Refilling the list changes its current entry; with its signals blocked until this method
    // returns, that does not look like a choice by the operator.
    const QSignalBlocker quiet(window_.panel(ch)->fileList());
    window_.panel(ch)->showFiles(names, selected);
}

void QtView::SetGauge(int ch, int value, int max) {
    kit::TGaugeGp* gauge = window_.panel(ch)->gauge();
    // The maximum goes first, so that the value is set against its own range and not the previous
    // one.
    gauge->setValueMax(max);
    gauge->setValue(value);
}

void QtView::SetLed(int ch, bool on) {
    window_.panel(ch)->led()->setChecked(on);
}

void QtView::SetEncrypted(int ch, bool visible) {
    window_.panel(ch)->encryptedIcon()->setVisible(visible);
}

void QtView::SetPanelButtonEnabled(int ch, PanelButton button, bool enabled) {
    ChannelPanel* panel = window_.panel(ch);
    switch (button) {
        case PanelButton::DnLdBtn:
            panel->downloadButton()->setEnabled(enabled);
            break;
        case PanelButton::FileCheckBtn:
            panel->checkButton()->setEnabled(enabled);
            break;
        case PanelButton::ProgBtn:
            panel->programButton()->setEnabled(enabled);
            break;
    }
}

void QtView::SetMainButtonEnabled(MainButton button, bool enabled) {
    switch (button) {
        case MainButton::SearchBtn:
            window_.searchButton()->setEnabled(enabled);
            break;
        case MainButton::LdPackFileBtn:
            window_.loadFileButton()->setEnabled(enabled);
            break;
        case MainButton::ProgAllBtn:
            window_.programAllButton()->setEnabled(enabled);
            break;
    }
}

void QtView::SetStatusText(const QString& text) {
    window_.setStatusText(text);
}

void QtView::SetRecordsState(const QString& text) {
    if (recordsState_ == nullptr) {
        if (text.isEmpty())
            return;
        // Beside Unattended, above the status bar that hints and messages share: it stays.
        recordsState_ = new QLabel(&window_);
        recordsState_->setObjectName(QStringLiteral("RecordsState"));
        recordsState_->setGeometry(WindowLayout().recordsState);
        recordsState_->setTextFormat(Qt::PlainText);
    }
    recordsState_->setToolTip(text);
    recordsState_->setVisible(!text.isEmpty());
    showFitted(recordsState_, text, window_.font());
}

void QtView::SetBusyCursor(bool busy) {
    // Qt keeps override cursors on a stack. Without this test, the calls true, true, false would
    // push two and remove one, leaving the wait cursor on.
    if (busy == busyCursor_) {
        return;
    }
    busyCursor_ = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void QtView::SetShowHints(bool on) {
    window_.setShowHints(on);
    // The tick is set with signals blocked, so that code listening to the check box does not run
    // as if it had been clicked.
    const QSignalBlocker quiet(window_.hintsCheck());
    window_.hintsCheck()->setChecked(on);
}

void QtView::SetTimer1Enabled(bool enabled) {
    // Starting a running QTimer begins its interval anew. If the timer is enabled again 80 ms into
    // a period, the tick still comes at 100 ms and not at 180 ms.
    if (enabled && !timer1_->isActive()) {
        timer1_->start();
    } else if (!enabled) {
        timer1_->stop();
    }
}

void QtView::Beep() {
    QApplication::beep();
}

void QtView::SetUnattendedSwitch(bool on) {
    window_.unattendedCheck()->setChecked(on);
}

QCoro::Task<> QtView::Pause(std::chrono::milliseconds duration) {
    // Suspends the caller without blocking the thread, so clicks, repaints and Timer1 are still
    // handled during the pause. State may have changed when the caller goes on.
    co_await QCoro::sleepFor(duration);
}

void QtView::SetMenuItemEnabled(MenuItem item, bool enabled) {
    action(item)->setEnabled(enabled);
}

void QtView::SetMenuItemChecked(MenuItem item, bool checked) {
    QAction* entry = action(item);
    // Keeps the action's toggled signal from reporting this change as a choice from the menu.
    const QSignalBlocker quiet(entry);
    entry->setChecked(checked);
}

void QtView::ShowPopupMenu(int ch) {
    // popup() returns at once and takes a global position; what the operator picks arrives later
    // through the action's own signals.
    window_.popMenu()->popup(window_.panel(ch)->menuPoint());
}

QCoro::Task<> QtView::ShowErrorBox(const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Error"), boxText(text),
                                QMessageBox::Ok, &window_);
    box->setObjectName(QStringLiteral("ErrorBox"));
    // Sent before the dialog opens, so a directly connected receiver gets the pointer before the
    // wait begins.
    emit boxOpened(box);
    co_await openAndAwait(box);
    // The box is made for this one call and has to last until the wait is over. Deferred deletion
    // also lets any event of the box that is still being handled finish first.
    box->deleteLater();
}

QCoro::Task<bool> QtView::AskYesNo(const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), boxText(text),
                                QMessageBox::Yes | QMessageBox::No, &window_);
    box->setObjectName(QStringLiteral("QuestionBox"));
    emit boxOpened(box);
    const int answer = co_await openAndAwait(box);
    box->deleteLater();
    // Anything but Yes counts as no, including a box closed without pressing either button.
    co_return answer == QMessageBox::Yes;
}

QCoro::Task<QString> QtView::ChooseProjectFile(const QString& filter) {
    QFileDialog* dialog = window_.openDialog();
    dialog->setNameFilters(qtNameFilters(filter));
    emit boxOpened(dialog);
    const int result = co_await openAndAwait(dialog);
    // The names are read before the release, which gives up the dialog. The release happens
    // whatever the result, so a cancelled choice also ends the dialog and its folder watching.
    const QStringList chosen = dialog->selectedFiles();
    window_.releaseOpenDialog();
    // An empty string tells the caller that no file was picked. The result is tested as well,
    // since a name in the dialog does not mean that it was accepted.
    if (result != QDialog::Accepted || chosen.isEmpty()) {
        co_return QString();
    }
    co_return chosen.constFirst();
}

QCoro::Task<> QtView::ShowParamList(const ParamListContents& contents) {
    ParmListDialog* dialog = window_.parmListDialog();
    // The contents are copied into the grid before the first suspension. The coroutine holds just
    // a reference to them, so they must not be read after the co_await, when the caller's object
    // may be gone.
    dialog->fill(contents.caption, contents.rows);
    emit boxOpened(dialog);
    co_await openAndAwait(dialog);
}

QCoro::Task<> QtView::ShowFuses(const FuseContents& values) {
    FusesDialog* dialog = window_.fusesDialog();
    // As with the parameter list, the values are handed over before the wait. The dialog belongs
    // to the window and is used again, so it is not deleted afterwards as the message boxes are.
    dialog->showValues(values);
    emit boxOpened(dialog);
    co_await openAndAwait(dialog);
}

QCoro::Task<ReadBackChoice> QtView::ShowReadBack(const ReadBackImage& image) {
    auto* dialog = new ReadBackDialog(image.title, image.origin, image.bytes, &window_);
    emit boxOpened(dialog);
    const int result = co_await openAndAwait(dialog);
    dialog->deleteLater();
    co_return result == ReadBackDialog::kSave ? ReadBackChoice::Save : ReadBackChoice::Close;
}

QCoro::Task<std::optional<SerialSettings>> QtView::ChooseSerialSettings(
    const SerialSettings& current) {
    auto* dialog = new SerialSettingsDialog(&window_);
    dialog->showSettings(current);
    emit boxOpened(dialog);
    const int result = co_await openAndAwait(dialog);
    const SerialSettings chosen = dialog->settings();
    dialog->deleteLater();
    if (result != QDialog::Accepted) {
        co_return std::nullopt;
    }
    co_return chosen;
}

QCoro::Task<QString> QtView::ChooseImageFile(const QString& suggested) {
    auto* dialog = new QFileDialog(&window_);
    dialog->setObjectName(QStringLiteral("SaveImageDlg"));
    dialog->setWindowTitle(QStringLiteral("Save the image"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({QStringLiteral("Intel HEX (*.hex)"), QStringLiteral("All files (*)")});
    dialog->setDefaultSuffix(QStringLiteral("hex"));
    if (!imageFolder_.isEmpty()) {
        dialog->setDirectory(imageFolder_);
    }
    dialog->selectFile(suggested);
    emit boxOpened(dialog);
    const int result = co_await openAndAwait(dialog);
    const QStringList chosen = dialog->selectedFiles();
    imageFolder_ = dialog->directory().absolutePath();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty()) {
        co_return QString();
    }
    co_return chosen.constFirst();
}

}  // namespace tavox::station::ui
