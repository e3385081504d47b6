// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The screen as the logic sees it in operator mode: the window's View with the engineering
// controls greyed while the station is locked (a panel's "DwnLd", "load Tavo File", and the
// menu's erase, fuses and lock bits, download, delete, block tests and overwrite modes),
// whatever the operations ask. It keeps what they asked, so that an unlock gives each control
// the state it would have had, and a lock greys them again.
#pragma once

#include <array>

#include "operator_mode.h"
#include "view.h"

namespace tavox::station {

class OperatorView final : public View {
  public:
    // `mode` may be null: no operator mode, every call passes through.
    OperatorView(View& screen, const OperatorMode* mode);

    // Whether the control is one an engineer unlocks.
    static bool IsEngineering(MenuItem item);
    static bool IsEngineering(PanelButton button) { return button == PanelButton::DnLdBtn; }
    static bool IsEngineering(MainButton button) { return button == MainButton::LdPackFileBtn; }

    // Shows every engineering control as the lock and the operations' wishes say; call after
    // each unlock and lock.
    void Refresh();

    void SetProgStatus(int ch, const QString& text) override { screen_.SetProgStatus(ch, text); }
    void SetFName(int ch, const QString& text) override { screen_.SetFName(ch, text); }
    void SetProgSerNum(int ch, const QString& text) override { screen_.SetProgSerNum(ch, text); }
    void SetBoardNumber(int ch, const QString& text) override { screen_.SetBoardNumber(ch, text); }
    void SetBoardUnit(int ch, const QString& text) override { screen_.SetBoardUnit(ch, text); }
    void SetFileList(int ch, const QStringList& names, int selected) override {
        screen_.SetFileList(ch, names, selected);
    }
    void SetGauge(int ch, int value, int max) override { screen_.SetGauge(ch, value, max); }
    void SetLed(int ch, bool on) override { screen_.SetLed(ch, on); }
    void LampsMayChange() override { screen_.LampsMayChange(); }
    void SetEncrypted(int ch, bool visible) override { screen_.SetEncrypted(ch, visible); }
    void SetPanelButtonEnabled(int ch, PanelButton button, bool enabled) override;
    void SetMainButtonEnabled(MainButton button, bool enabled) override;
    void SetStatusText(const QString& text) override { screen_.SetStatusText(text); }
    void SetRecordsState(const QString& text) override { screen_.SetRecordsState(text); }
    void SetBusyCursor(bool busy) override { screen_.SetBusyCursor(busy); }
    void SetShowHints(bool on) override { screen_.SetShowHints(on); }
    void SetTimer1Enabled(bool enabled) override { screen_.SetTimer1Enabled(enabled); }
    void Beep() override { screen_.Beep(); }
    void SetUnattendedSwitch(bool on) override { screen_.SetUnattendedSwitch(on); }
    QCoro::Task<> Pause(std::chrono::milliseconds duration) override {
        return screen_.Pause(duration);
    }
    void SetMenuItemEnabled(MenuItem item, bool enabled) override;
    void SetMenuItemChecked(MenuItem item, bool checked) override {
        screen_.SetMenuItemChecked(item, checked);
    }
    void ShowPopupMenu(int ch) override { screen_.ShowPopupMenu(ch); }
    QCoro::Task<> ShowErrorBox(const QString& text) override { return screen_.ShowErrorBox(text); }
    QCoro::Task<bool> AskYesNo(const QString& text) override { return screen_.AskYesNo(text); }
    QCoro::Task<QString> ChooseProjectFile(const QString& filter) override {
        return screen_.ChooseProjectFile(filter);
    }
    QCoro::Task<> ShowParamList(const ParamListContents& contents) override {
        return screen_.ShowParamList(contents);
    }
    QCoro::Task<> ShowFuses(const FuseContents& values) override {
        return screen_.ShowFuses(values);
    }
    QCoro::Task<ReadBackChoice> ShowReadBack(const ReadBackImage& image) override {
        return screen_.ShowReadBack(image);
    }
    QCoro::Task<std::optional<SerialSettings>> ChooseSerialSettings(
        const SerialSettings& current) override {
        return screen_.ChooseSerialSettings(current);
    }
    QCoro::Task<QString> ChooseImageFile(const QString& suggested) override {
        return screen_.ChooseImageFile(suggested);
    }

  private:
    bool Locked() const { return mode_ != nullptr && mode_->Locked(); }

    View& screen_;
    const OperatorMode* mode_;
    std::array<bool, kPanelCount> download_{};  // DnLdBtn as the operations asked
    bool loadFile_ = false;
    std::array<bool, kMenuItemCount> menu_{};
};

}  // namespace tavox::station
