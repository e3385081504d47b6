// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <qcoro/qcorotask.h>

#include "panel_board.h"
#include "unattended_gang.h"

namespace tavox::station {

// The 100 ms status poll of the running cycles, and the LEDs following the blink phase.
class CyclePoll {
  public:
    CyclePoll(PanelBoard& board, UnattendedGang& unattended)
        : board_(board), unattended_(unattended) {}

    // One tick of the poll timer: every running channel asked at once, the answers shown in
    // panel order; the poll stops when no cycle runs any more.
    QCoro::Task<> Tick();
    // Shows every LED for the phase; true while one of them blinks, false when all are steady
    // (until the next LampsMayChange).
    bool Blink(bool blinkHigh);

  private:
    PanelBoard& board_;
    UnattendedGang& unattended_;  // takes the ticks and the LEDs while it is switched on
    bool polling_ = false;        // a tick is still waiting for its answers
};

}  // namespace tavox::station
