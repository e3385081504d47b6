// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "operator_view.h"

namespace tavox::station {

// Stands between the operations and the real screen: a setter for an engineering control first
// stores the state asked for, then passes it on only as far as the lock allows, and Refresh sends
// the stored states again. It does not watch the lock itself, so a change shows only after Refresh
// or the control's next setter call.
OperatorView::OperatorView(View& screen, const OperatorMode* mode) : screen_(screen), mode_(mode) {}

bool OperatorView::IsEngineering(MenuItem item) {
    switch (item) {
        case MenuItem::eraDevItem:
        case MenuItem::progFuseItem:
        case MenuItem::progLockItem:
        case MenuItem::Overwritemodes:
        case MenuItem::downloadItem:
        case MenuItem::ChipBlockModes:
        case MenuItem::delFileItem:
        case MenuItem::FileBlockModes:
        case MenuItem::OverwriteFlash:
        case MenuItem::OverwriteEEprom:
        case MenuItem::OverwriteUserRow:
        case MenuItem::FileBlockTestF:
        case MenuItem::FileBlockTestE:
        case MenuItem::FileTestblockUsrRow:
        case MenuItem::ChipBlockTestF:
        case MenuItem::ChipBlockTestE:
        case MenuItem::ChipBlockTestU:
            return true;
        // An item not listed passes through even while locked, so a new engineering item has to be
        // added above.
        default:
            return false;
    }
}

void OperatorView::SetPanelButtonEnabled(int ch, PanelButton button, bool enabled) {
    // A channel outside the panels has no slot to store into, so its call goes on unchanged.
    if (IsEngineering(button) && ch >= 0 && ch < kPanelCount) {
        download_[static_cast<std::size_t>(ch)] = enabled;
        enabled = enabled && !Locked();
    }
    screen_.SetPanelButtonEnabled(ch, button, enabled);
}

void OperatorView::SetMainButtonEnabled(MainButton button, bool enabled) {
    if (IsEngineering(button)) {
        loadFile_ = enabled;
        enabled = enabled && !Locked();
    }
    screen_.SetMainButtonEnabled(button, enabled);
}

void OperatorView::SetMenuItemEnabled(MenuItem item, bool enabled) {
    if (IsEngineering(item)) {
        // Stored before the lock is applied: an erase item asked on while locked keeps true here
        // and shows false, and Refresh after the unlock shows true.
        menu_[static_cast<std::size_t>(item)] = enabled;
        enabled = enabled && !Locked();
    }
    screen_.SetMenuItemEnabled(item, enabled);
}

void OperatorView::Refresh() {
    // Controls not asked for yet are stored as false, so they stay grey even when unlocked.
    const bool locked = Locked();
    for (int ch = 0; ch < kPanelCount; ++ch)
        screen_.SetPanelButtonEnabled(ch, PanelButton::DnLdBtn,
                                      download_[static_cast<std::size_t>(ch)] && !locked);
    screen_.SetMainButtonEnabled(MainButton::LdPackFileBtn, loadFile_ && !locked);
    for (int i = 0; i < kMenuItemCount; ++i) {
        const auto item = static_cast<MenuItem>(i);
        if (IsEngineering(item))
            screen_.SetMenuItemEnabled(item, menu_[static_cast<std::size_t>(i)] && !locked);
    }
}

}  // namespace tavox::station
