// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "panel_board.h"

namespace tavox::station {

// The channel popup menu: which entries a panel's state and project allow, the submenus of the
// test and overwrite modes, and the overwrite marks.
class ChannelMenu {
  public:
    explicit ChannelMenu(PanelBoard& board) : board_(board) {}

    // Makes ch the menu's channel, enables the entries and shows the menu.
    void Open(int ch);
    // A submenu is about to open: its entries follow the areas of the channel's project.
    void PrepareOverwriteModes();
    void PrepareFileTestModes();
    void PrepareChipTestModes();
    // The marks belong to the menu, one set for all panels; the flag goes to the menu's channel.
    void ToggleOverwrite(Area area);

  private:
    void SetSubmenu(MenuItem flash, MenuItem eeprom, MenuItem userRow);

    PanelBoard& board_;
};

}  // namespace tavox::station
