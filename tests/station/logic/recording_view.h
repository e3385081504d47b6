// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A View that remembers what the window would show and logs every call in order, for tests.
// Boxes and dialogs answer at once: questions from a queue of answers, the file dialog with a
// preset path.
#pragma once

#include <array>
#include <coroutine>
#include <deque>
#include <functional>
#include <vector>

#include "logic/view.h"

namespace tavox::station::test {

struct ShownPanel {
    QString status = QStringLiteral("?");
    QString fname = QStringLiteral("?");
    QString serial;
    QString boardNumber;  // the serial number written into the board
    QString unit;         // the board's scanned unit
    QStringList files;
    int selected = -1;
    int gauge = 0;
    int gaugeMax = 10;
    std::vector<int> gaugeValues;  // every value shown, in order
    bool led = false;
    bool encrypted = false;
    std::array<bool, 3> buttons{};  // indexed by PanelButton

    bool Button(PanelButton b) const { return buttons.at(static_cast<std::size_t>(b)); }
};

class RecordingView final : public View {
  public:
    void SetProgStatus(int ch, const QString& text) override;
    void SetFName(int ch, const QString& text) override;
    void SetProgSerNum(int ch, const QString& text) override;
    void SetBoardNumber(int ch, const QString& text) override { panels.at(ch).boardNumber = text; }
    void SetBoardUnit(int ch, const QString& text) override { panels.at(ch).unit = text; }
    void SetFileList(int ch, const QStringList& names, int selected) override;
    void SetGauge(int ch, int value, int max) override;
    void SetLed(int ch, bool on) override;
    void LampsMayChange() override { ++lampWakes; }
    void SetEncrypted(int ch, bool visible) override;
    void SetPanelButtonEnabled(int ch, PanelButton button, bool enabled) override;
    void SetMainButtonEnabled(MainButton button, bool enabled) override;
    void SetStatusText(const QString& text) override;
    void SetRecordsState(const QString& text) override {
        recordsState = text;
        log << QStringLiteral("records: ") + text;
    }
    void SetBusyCursor(bool busy) override;
    void SetShowHints(bool on) override;
    void SetTimer1Enabled(bool enabled) override;
    void Beep() override;
    void SetUnattendedSwitch(bool on) override { unattendedSwitch = on; }
    QCoro::Task<> Pause(std::chrono::milliseconds duration) override;
    void SetMenuItemEnabled(MenuItem item, bool enabled) override;
    void SetMenuItemChecked(MenuItem item, bool checked) override;
    void ShowPopupMenu(int ch) override;
    QCoro::Task<> ShowErrorBox(const QString& text) override;
    QCoro::Task<bool> AskYesNo(const QString& text) override;
    QCoro::Task<QString> ChooseProjectFile(const QString& filter) override;
    QCoro::Task<> ShowParamList(const ParamListContents& contents) override;
    QCoro::Task<> ShowFuses(const FuseContents& values) override;
    QCoro::Task<ReadBackChoice> ShowReadBack(const ReadBackImage& image) override;
    QCoro::Task<QString> ChooseImageFile(const QString& suggested) override;
    QCoro::Task<std::optional<SerialSettings>> ChooseSerialSettings(
        const SerialSettings& current) override {
        serialSettingsShown.push_back(current);
        co_return serialChoice;
    }

    bool Main(MainButton b) const { return mainButtons.at(static_cast<std::size_t>(b)); }
    bool Enabled(MenuItem item) const { return menuEnabled.at(static_cast<std::size_t>(item)); }
    bool Checked(MenuItem item) const { return menuChecked.at(static_cast<std::size_t>(item)); }
    // How many log entries equal `entry`.
    int Count(const QString& entry) const;
    // The log entries from `from` on.
    QStringList LogSince(qsizetype from) const { return log.mid(from); }

    std::array<ShownPanel, kPanelCount> panels;
    std::array<bool, 3> mainButtons{true, false, false};
    std::array<bool, kMenuItemCount> menuEnabled{};
    std::array<bool, kMenuItemCount> menuChecked{};
    QString status;
    QString recordsState;  // the records' lasting state line
    bool busy = false;
    bool hints = true;
    bool timer1 = false;
    bool unattendedSwitch = false;
    int popups = 0;
    int lampWakes = 0;  // LampsMayChange calls: the blinking asked to run again
    QStringList log;    // "status: ...", "beep", "box: ...", "cursor: busy", "pause 50", ...
    QStringList errorBoxes;
    QStringList questions;
    std::deque<bool> answers;  // for AskYesNo; No when empty
    QString fileToChoose;
    QString filterAsked;
    std::vector<ParamListContents> paramLists;
    // Error boxes stay open until the test closes them (the operator is away).
    bool holdBoxes = false;
    void CloseHeldBoxes();
    std::size_t HeldBoxes() const { return heldBoxes_.size(); }
    std::vector<FuseContents> fuseDialogs;
    std::vector<ReadBackImage> readBacks;  // every read-back dialog shown
    ReadBackChoice readBackChoice = ReadBackChoice::Close;
    QString imageFile;                                // the save dialog's answer
    QStringList imageFilesOffered;                    // the names it suggested
    std::vector<SerialSettings> serialSettingsShown;  // what each serial settings dialog showed
    std::optional<SerialSettings> serialChoice;       // its answer; none: cancelled
    // Runs in every pause, as the window's events would meanwhile (the poll, the clock).
    std::function<void(std::chrono::milliseconds)> onPause;

  private:
    struct Held {
        RecordingView* view;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> box) { view->heldBoxes_.push_back(box); }
        void await_resume() const noexcept {}
    };
    std::vector<std::coroutine_handle<>> heldBoxes_;
};

}  // namespace tavox::station::test
