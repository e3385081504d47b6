// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QString>

#include "panel_board.h"
#include "unattended_gang.h"

namespace tavox::station {

class RecordWriter;

// The end of the station ("exit", or the window closed through its frame) while the panels
// work. With cycles running it asks first; on yes no new operation starts, the running cycles
// end (within the cycle bound, after which the poll ends them itself) and the records of every
// cycle are written to the store or its spool before the window goes. On no nothing changes.
class StationExit {
  public:
    // Beyond the cycle bound the poll ends a cycle itself; this is the time it is given for that.
    static constexpr std::chrono::seconds kEndMargin{30};
    // Between two looks at the running cycles and the records.
    static constexpr std::chrono::milliseconds kLookInterval{100};

    StationExit(PanelBoard& board, UnattendedGang& unattended, RecordWriter* records)
        : board_(board), unattended_(unattended), records_(records) {}

    // True when the window may close now; false when the operator chose to stay, or an exit is
    // already waiting.
    QCoro::Task<bool> Run();
    // Something the window must wait for before it closes: a cycle, an unattended panel, an
    // operation in flight on a panel.
    bool Busy() const;
    bool Exiting() const { return board_.Exiting(); }

  private:
    // The panels whose work the exit would wait for, in panel order.
    std::vector<int> BusyPanels() const;
    QCoro::Task<> WaitForCycles();
    QCoro::Task<> WaitForRecords();

    PanelBoard& board_;
    UnattendedGang& unattended_;
    RecordWriter* records_;
};

}  // namespace tavox::station
