// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

#include <qcoro/qcorotask.h>
#include <QObject>

namespace tavox::kit {
class TSmartTimer;
}

namespace tavox::station {
class ChannelExecutor;
class HintSetting;
class Library;
class OperatorMode;
class RecordWriter;
class TProgMain;
}  // namespace tavox::station

namespace tavox::station::ui {

class OperatorModeBar;
class ProgMainWindow;
class QtView;

// The whole station: the window, its View, the logic and the blink timer, wired together.
// The executor, the library wrapper and the settings are the caller's and must outlive it.
class StationApp : public QObject {
    Q_OBJECT

  public:
    StationApp(ChannelExecutor& executor, Library& library, const HintSetting& settings,
               QObject* parent = nullptr);
    ~StationApp() override;

    // Binds the records, resets the panels and reads the hint setting; then shows the window.
    void start();

    ProgMainWindow& window() const { return *window_; }
    QtView& view() const { return *view_; }
    TProgMain& logic() const { return *logic_; }

  signals:
    // "exit" was pressed and its setting saved; the application should end.
    void exitRequested();

  private:
    void wirePanels();
    void wireBottomRow();
    // The scan field's line: bound to the board it names, or refused in the status bar.
    void scanned();
    void wireMenu();
    void wireTimers();
    // Operator mode: its row in the window, "Unlock" and "Lock", the expiry's timer.
    void wireOperatorMode();
    void askUnlock();
    QCoro::Task<> unlockWith(QString login, QString password);
    // The row, the serial settings button and the locked controls' hints follow the mode.
    void showOperatorMode();
    // "exit", or the window's frame, with cycles running: asked, waited for, then the end.
    QCoro::Task<> exitWhenDone();
    QCoro::Task<> closeWhenDone();

    std::unique_ptr<ProgMainWindow> window_;
    std::unique_ptr<QtView> view_;
    // Outlives the logic that queues records into it.
    std::unique_ptr<RecordWriter> records_;
    // Outlives the logic that asks it.
    std::unique_ptr<OperatorMode> roles_;
    std::unique_ptr<TProgMain> logic_;
    OperatorModeBar* operatorBar_ = nullptr;  // a child of the window, in operator mode only
    std::unique_ptr<kit::TSmartTimer> smartTimer_;
    // The exit waited for what ran: the window closes without asking again.
    bool closeAllowed_ = false;
};

}  // namespace tavox::station::ui
