// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/operator_mode_bar.h"

#include <QLabel>
#include <QPushButton>

#include "station/ui/hint_tracker.h"
#include "station/ui/panel_layout.h"
#include "station/ui/prog_main_window.h"

namespace tavox::station::ui {

// Makes room for one more row in a station window that is already built: the window grows from 600
// to 622 pixels, the status bar drops from y 578 to 600, and this bar takes the strip between.
// From then on show() sets the text and swaps the two buttons, which share one place.
OperatorModeBar::OperatorModeBar(ProgMainWindow& window) : QWidget(&window) {
    setObjectName(QStringLiteral("OperatorModeBar"));
    const WindowLayout layout;
    window.setFixedSize(WindowLayout::kWidth, WindowLayout::kHeight + kHeight);
    QLabel* status = window.statusBar();
    // Moved relative to where it stands, so a second bar on the same window would push it down
    // again.
    status->move(status->x(), status->y() + kHeight);
    setGeometry(0, layout.statusBar.y(), WindowLayout::kWidth, kHeight);

    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("OperatorModeState"));
    state_->setGeometry(8, 2, 428, kHeight - 4);
    state_->setTextFormat(Qt::PlainText);
    unlock_ = new QPushButton(QStringLiteral("Unlock"), this);
    unlock_->setObjectName(QStringLiteral("UnlockBtn"));
    unlock_->setGeometry(444, 1, 88, kHeight - 2);
    HintTracker::setHint(unlock_, QStringLiteral("An engineer unlocks the engineering steps with "
                                                 "their own login and password"));
    lock_ = new QPushButton(QStringLiteral("Lock"), this);
    lock_->setObjectName(QStringLiteral("LockBtn"));
    lock_->setGeometry(444, 1, 88, kHeight - 2);
    HintTracker::setHint(lock_, QStringLiteral("Locks the engineering steps again now"));
    lock_->hide();
}

void OperatorModeBar::show(const QString& state, bool locked) {
    state_->setText(state);
    unlock_->setVisible(locked);
    lock_->setVisible(!locked);
    // The two-argument show() hides the inherited one, so the base class must be named here.
    QWidget::show();
}

}  // namespace tavox::station::ui
