// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "panel_board.h"

namespace tavox::station {

// The test modes: a block of the project file (file block test) or of the target chip (chip
// block test) is read, changed, written and read again, and the two reads compared.
class BlockTests {
  public:
    explicit BlockTests(PanelBoard& board) : board_(board) {}

    QCoro::Task<> FileBlock(int ch, Area area);
    QCoro::Task<> ChipBlock(int ch, Area area);

  private:
    // The selected project open, its parameters read and the area there; false after a box.
    QCoro::Task<bool> OpenProject(int ch, QString name, Area area,
                                  bool hourglassOffOnUploadFailure);

    PanelBoard& board_;
};

}  // namespace tavox::station
