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

  private:
    PanelBoard& board_;
};

}  // namespace tavox::station
