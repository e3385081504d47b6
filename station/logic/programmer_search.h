// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include "panel_board.h"

namespace tavox::station {

// The search for programmers (the "Search for Tavo" button and the menu's "Search and check
// all Tavo"): the channel list built anew, every panel's programmer checked at once, the reports
// applied in panel order.
class ProgrammerSearch {
  public:
    explicit ProgrammerSearch(PanelBoard& board) : board_(board) {}

    QCoro::Task<> Run();

  private:
    // What one channel's search steps found.
    struct Probe {
        bool exists = false;  // the library has this channel
        Reply init;
        Reply check;
        Reply names;
        Reply params;  // of the entry the list will select
    };

    static Probe RunProbe(Library& library, int ch, bool reset);
    QCoro::Task<Probe> ProbeChannel(int ch);
    static std::array<QString, kPanelCount> PanelSerials(const QStringList& lines,
                                                         const std::vector<Probe>& probes);
    QCoro::Task<> ApplyProbe(int ch, Probe probe);
    void FillFileList(int ch, const QString& text);

    PanelBoard& board_;
};

}  // namespace tavox::station
