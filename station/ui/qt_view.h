// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>

#include <QObject>

#include "logic/view.h"

class QAction;
class QLabel;
class QTimer;

namespace tavox::station::ui {

class ProgMainWindow;

// The station's View on the Qt window: labels, lists, gauges, LEDs, buttons, the menu and the
// boxes and dialogs, which are opened window-modal and awaited without a nested event loop.
// Programmatic changes never fire the window's own handlers back into the logic.
class QtView final : public QObject, public View {
    Q_OBJECT

  public:
    explicit QtView(ProgMainWindow& window, QObject* parent = nullptr);
    ~QtView() override;

    // The menu entry's action of the operations menu.
    QAction* action(MenuItem item) const;
    static const char* actionName(MenuItem item);

    QTimer* timer1() const { return timer1_; }
    bool busyCursor() const { return busyCursor_; }

    void SetProgStatus(int ch, const QString& text) override;
    void SetFName(int ch, const QString& text) override;
    void SetProgSerNum(int ch, const QString& text) override;
    void SetBoardNumber(int ch, const QString& text) override;
    void SetBoardUnit(int ch, const QString& text) override;
    void SetFileList(int ch, const QStringList& names, int selected) override;
    void SetGauge(int ch, int value, int max) override;
    void SetLed(int ch, bool on) override;
    void LampsMayChange() override { emit lampsMayChange(); }
    void SetEncrypted(int ch, bool visible) override;
    void SetPanelButtonEnabled(int ch, PanelButton button, bool enabled) override;

    void SetMainButtonEnabled(MainButton button, bool enabled) override;
    void SetStatusText(const QString& text) override;
    void SetRecordsState(const QString& text) override;
    void SetBusyCursor(bool busy) override;
    void SetShowHints(bool on) override;
    void SetTimer1Enabled(bool enabled) override;
    void Beep() override;
    void SetUnattendedSwitch(bool on) override;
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
        const SerialSettings& current) override;

  signals:
    // A box or dialog is open and awaited (for tests that answer it).
    void boxOpened(QWidget* box);
    // A panel's LED may have to blink again (the station wakes its blinking).
    void lampsMayChange();

  private:
    ProgMainWindow& window_;
    QTimer* timer1_ = nullptr;
    bool busyCursor_ = false;
    QString imageFolder_;             // where the last image was saved
    QLabel* recordsState_ = nullptr;  // made when there is first something to show
    std::array<QAction*, kMenuItemCount> actions_{};
};

// A text of the logic as a box shows it: "\r" breaks the line.
QString boxText(const QString& text);

}  // namespace tavox::station::ui
