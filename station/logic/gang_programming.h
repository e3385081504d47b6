// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <qcoro/qcorotask.h>

#include "panel_board.h"

namespace tavox::station {

// Program All: every ready panel starts its programming cycle at once; the outcomes are shown
// in panel order.
class GangProgramming {
  public:
    explicit GangProgramming(PanelBoard& board) : board_(board) {}

    QCoro::Task<> Run();

  private:
    PanelBoard& board_;
};

}  // namespace tavox::station
