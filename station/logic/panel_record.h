// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>

#include <QString>
#include <QStringList>

#include "panel_state.h"
#include "parm_list.h"

namespace tavox::station {

// The logic's copy of one channel panel (TChannelPanel): what it last showed, so that it can
// read its own state back (selected file, gauge, icon) without asking the window.
struct TChannelPanel {
    QString ProgStatus = QStringLiteral("?");
    QString FName = QStringLiteral("?");
    QStringList FileList;
    int FileIndex = -1;  // selected entry, -1 for none
    QString ProgSerNum;
    QString BoardNumber;  // the serial number written into the board, as shown
    bool DnLdBtn = false;
    bool FileCheckBtn = false;
    bool ProgBtn = false;
    TPanelState State = TPanelState::psNone;
    int GaugeValue = 0;
    int GaugeMax = 10;
    bool Led = false;
    bool EncrBMP = false;
    bool OverFlash = false;
    bool OverEEprom = false;
    bool OverUserRow = false;
    // An operation of this panel is in flight (its handler has not ended).
    bool InFlight = false;
    // When the running cycle was started, on the station's clock.
    std::chrono::milliseconds CycleStart{0};
    // The parameters of the project selected in this panel's list; the menu, the icon and the
    // block addresses go by them, never by another panel's project.
    TParmListDlg Params;
    bool ParamsKnown = false;
};

}  // namespace tavox::station
