// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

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
    // True when every block was read; the read bytes are then in the board's read-back buffer.
    QCoro::Task<bool> ReadFlashBlocks(int ch);
    QCoro::Task<bool> ReadEEpromBlock(int ch);
    QCoro::Task<> ThreeBeeps();
    // After a read that went well: the first `size` bytes of the read-back buffer shown to the
    // operator, who may save them as an Intel HEX file.
    QCoro::Task<> OfferImage(int ch, const QString& area, std::size_t size);
    // The image written to `path`; the reason when it could not be.
    static QString SaveImage(const QString& path, const ReadBackImage& image);

    PanelBoard& board_;
};

}  // namespace tavox::station
