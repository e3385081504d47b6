// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

#include <QObject>

namespace tavox::kit {
class TSmartTimer;
}

namespace tavox::station {
class ChannelExecutor;
class HintSetting;
class Library;
class TProgMain;
}  // namespace tavox::station

namespace tavox::station::ui {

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
    void wireMenu();
    void wireTimers();

    std::unique_ptr<ProgMainWindow> window_;
    std::unique_ptr<QtView> view_;
    std::unique_ptr<TProgMain> logic_;
    std::unique_ptr<kit::TSmartTimer> smartTimer_;
};

}  // namespace tavox::station::ui
