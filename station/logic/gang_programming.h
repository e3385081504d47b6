// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include "panel_board.h"

namespace tavox::station {

// Program All: every ready panel starts its programming cycle at once. Each panel takes its own
// start's answer as soon as it comes, so a programmer slow to answer holds up only its panel;
// the status bar ends on the last started panel in panel order.
class GangProgramming {
  public:
    explicit GangProgramming(PanelBoard& board) : board_(board) {}

    QCoro::Task<> Run();

  private:
    // What one Program All has done so far.
    struct Launch {
        QStringList boxes;     // open failures, shown once every start is in
        bool started = false;  // a cycle runs: the window is the poll's
    };
    // The start of one panel, from its project's opening to the start's answer shown. True when
    // its cycle runs.
    QCoro::Task<bool> StartPanel(int ch, QString name, Launch& launch);
    // The first cycle that runs takes the window over, as the poll gives it back.
    void CycleStarted(Launch& launch);

    PanelBoard& board_;
};

}  // namespace tavox::station
