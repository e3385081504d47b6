// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "panel_board.h"

namespace tavox::station {

// The read-backs of a panel's target: the whole Flash block by block, the EEprom, and the fuse
// and calibration bytes shown in the fuse dialog. A read-back holds its panel for its whole run.
class ReadBacks {
  public:
    explicit ReadBacks(PanelBoard& board) : board_(board) {}

    QCoro::Task<> Flash(int ch);
    QCoro::Task<> EEprom(int ch);
    QCoro::Task<> Fuses(int ch);

  private:
    // The common start of a memory read-back: the selected project opened, then closed so its
    // parameters can be read. Empty when a step failed (and reported it).
    QCoro::Task<QString> CloseForReadBack(int ch);
    // Opens the project again for the read itself; false after the open failed.
    QCoro::Task<bool> Reopen(int ch, const QString& name);
    QCoro::Task<> ReadFlashBlocks(int ch);
    QCoro::Task<> ReadEEpromBlock(int ch);
    QCoro::Task<> ThreeBeeps();

    PanelBoard& board_;
};

}  // namespace tavox::station
