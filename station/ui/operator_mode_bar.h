// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The row the station window gains in operator mode, above its status bar: whether the
// engineering steps are locked or who unlocked them and for how long, "Unlock" and "Lock".
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tavox::station::ui {

class ProgMainWindow;

class OperatorModeBar : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 22;

    // Made as a child of `window`, which grows by kHeight; its status bar moves down.
    explicit OperatorModeBar(ProgMainWindow& window);

    // The state line and which of the two buttons is offered.
    void show(const QString& state, bool locked);

    QPushButton* unlockButton() const { return unlock_; }
    QPushButton* lockButton() const { return lock_; }
    QLabel* stateLabel() const { return state_; }

  private:
    QLabel* state_ = nullptr;
    QPushButton* unlock_ = nullptr;
    QPushButton* lock_ = nullptr;
};

}  // namespace tavox::station::ui
