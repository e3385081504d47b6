// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The channel popup menu: its entries, its submenus and the overwrite marks.
#include <array>

#include "channel_menu.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

// ---- the popup ----

void ChannelMenu::Open(int ch) {
    // The channel is set before anything else because the submenu handlers and ToggleOverwrite
    // take no channel of their own: they read board_.ActiveChannel().
    board_.MakeActive(ch);
    const TChannelPanel& panel = board_.Panel(ch);
    // The panel's own project decides; a project whose parameters could not be read is not
    // taken for a plain one.
    const bool plain = panel.ParamsKnown && !panel.Params.Encrypted();
    const TParmListDlg& params = panel.Params;
    // A FileIndex of 0 is a valid selection; only a negative one means that no card file is
    // selected.
    const bool ready = panel.State == TPanelState::psIdle && panel.FileIndex >= 0;
    for (MenuItem item : {MenuItem::checkFileItem, MenuItem::delFileItem, MenuItem::progdeviceItem,
                          MenuItem::ReadbackFuses1, MenuItem::eraDevItem, MenuItem::checkDevItem}) {
        board_.SetMenu(item, ready);
    }
    for (MenuItem item :
         {MenuItem::VerifyDevItem, MenuItem::progFuseItem, MenuItem::progLockItem,
          MenuItem::ChipBlockModes, MenuItem::FileBlockModes, MenuItem::Overwritemodes}) {
        board_.SetMenu(item, ready && plain);
    }
    // The area entries also need a size above zero. For an idle panel with a known plain project
    // of FlashSize 32768 and EEpromSize 0, both flash entries are enabled and progEEpromItem stays
    // disabled.
    board_.SetMenu(MenuItem::progFlashItem, ready && plain && params.FlashSize > 0);
    board_.SetMenu(MenuItem::verifyFlashItem, ready && plain && params.FlashSize > 0);
    board_.SetMenu(MenuItem::progEEpromItem, ready && plain && params.EEpromSize > 0);
    board_.SetMenu(MenuItem::programUserRow, ready && plain && params.UserRowSize > 0);
    // A download brings its own file, so neither FileIndex nor the project's parameters count
    // here. It is also allowed in psMemError and psCheck, where the entries that depend on `ready`
    // are disabled.
    const bool loadable = panel.State == TPanelState::psMemError ||
                          panel.State == TPanelState::psIdle || panel.State == TPanelState::psCheck;
    board_.SetMenu(MenuItem::downloadItem, loadable && !board_.ChosenFile().isEmpty());
    board_.view.ShowPopupMenu(ch);
}

// ---- submenus and overwrite marks ----

void ChannelMenu::SetSubmenu(MenuItem flash, MenuItem eeprom, MenuItem userRow) {
    // Only the project's parameters are looked at here, not the panel's state. While they are
    // unknown or the project is encrypted, all three entries are disabled.
    const TChannelPanel& panel = board_.Panel(board_.ActiveChannel());
    const bool plain = panel.ParamsKnown && !panel.Params.Encrypted();
    board_.SetMenu(flash, plain && panel.Params.FlashSize > 0);
    board_.SetMenu(eeprom, plain && panel.Params.EEpromSize > 0);
    board_.SetMenu(userRow, plain && panel.Params.UserRowSize > 0);
}

void ChannelMenu::PrepareOverwriteModes() {
    SetSubmenu(MenuItem::OverwriteFlash, MenuItem::OverwriteEEprom, MenuItem::OverwriteUserRow);
}

void ChannelMenu::PrepareFileTestModes() {
    SetSubmenu(MenuItem::FileBlockTestF, MenuItem::FileBlockTestE, MenuItem::FileTestblockUsrRow);
}

void ChannelMenu::PrepareChipTestModes() {
    SetSubmenu(MenuItem::ChipBlockTestF, MenuItem::ChipBlockTestE, MenuItem::ChipBlockTestU);
}

void ChannelMenu::ToggleOverwrite(Area area) {
    static constexpr std::array<MenuItem, 3> kMarks = {
        MenuItem::OverwriteFlash, MenuItem::OverwriteEEprom, MenuItem::OverwriteUserRow};
    // The order of kMarks must follow the enumerators of Area, since the value is used as the
    // index; at() throws for a value beyond the third.
    const MenuItem item = kMarks.at(static_cast<std::size_t>(area));
    // The new value comes from the menu's mark and goes to both the entry and the active channel,
    // so the two agree after each toggle.
    const bool checked = !board_.MenuChecked(item);
    board_.SetChecked(item, checked);
    board_.MarkOverwrite(board_.ActiveChannel(), area, checked);
}

}  // namespace tavox::station
