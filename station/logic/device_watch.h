// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <qcoro/qcorotask.h>

#include "panel_board.h"

namespace tavox::station {

// Programmers plugged in or pulled while the station runs (the library's device-change
// handler): the status bar says so, and a panel whose programmer was pulled shows it at once.
class DeviceWatch {
  public:
    explicit DeviceWatch(PanelBoard& board) : board_(board) {}

    void Arrived();
    QCoro::Task<> Removed();
    // After a search: a programmer pulled while it ran may have answered it before it went, so
    // the panels it built are looked at now.
    QCoro::Task<> SearchEnded();

  private:
    // Shows the panels whose programmer is gone; a moment, for the library to see it too.
    QCoro::Task<> ShowGonePanels();

    PanelBoard& board_;
    bool removedDuringSearch_ = false;
};

}  // namespace tavox::station
