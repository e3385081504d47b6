// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

#include <qcoro/qcorotask.h>

#include "panel_board.h"

namespace tavox::station {

// The operations of one panel on its selected project: program device (the "Prog" button and
// the menu entry), the single-channel cycles and jobs of the menu, and program EEprom or user
// row. Each opens the project on the programmer as the operation needs it.
class ChannelOperations {
  public:
    // The menu's cycles and jobs that take one library call after the file is open.
    enum class Job : std::uint8_t { Verify, VerifyFlash, Erase, ProgramFlash, Fuses, Locks, Check };

    explicit ChannelOperations(PanelBoard& board) : board_(board) {}

    // Opens the selected project afresh, sends the pending overwrite blocks and starts the
    // programming cycle; the overwrite marks are spent.
    QCoro::Task<> ProgramDevice(int ch);
    QCoro::Task<> RunJob(int ch, Job job);
    // Programs only the EEprom or the user row, when the project has one.
    QCoro::Task<> ProgramArea(int ch, Area area);

  private:
    PanelBoard& board_;
};

}  // namespace tavox::station
