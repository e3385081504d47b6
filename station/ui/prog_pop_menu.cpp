// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/prog_pop_menu.h"

#include <QAction>

namespace tavox::station::ui {

// Builds the operations menu once, in the order in which its entries appear. Each entry goes
// through add() or addSubmenu(), which store its object name and put its hint in the status tip.
// The object names are the keys to the menu: entry() searches by them, and QtView looks up its
// actions with its own list of the same names. A name changed here must therefore be changed there
// too, with the same upper and lower case.
ProgPopMenu::ProgPopMenu(QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("ProgPopMenu"));
    add(this, "progdeviceItem", "program device", "completely program this device");
    add(this, "VerifyDevItem", "verify device", "completely verify this device");
    add(this, "verifyFlashItem", "verify Flash", "verify Flash only");
    add(this, "eraDevItem", "erase device", "completely erase this device");
    add(this, "checkDevItem", "check Device", "check Device and File");
    separator("N1");
    add(this, "progFlashItem", "program flash", "program Flash only");
    add(this, "progEEpromItem", "program EEprom", "program EEprom only");
    add(this, "programUserRow", "program UserRow (XMega)", "program UsrRow only");
    add(this, "progFuseItem", "program Fusebits", "program Fusebits only");
    add(this, "progLockItem", "program Lockbits", "program Lockbits only");
    separator("N6");
    add(this, "ReadbackFuses1", "readback Fuses", "readback fuses");
    add(this, "readbachflash1", "readback Flash(progEnd)", "");
    add(this, "readback1", "readback EEprom(256bytes)", "");
    separator("N5");
    overwriteModes_ = addSubmenu("Overwritemodes", "Overwrite modes",
                                 "overwrite a memory sequence while programming");
    // std::tuple deduces const char* for each literal whatever its length, so the three tuples
    // have one type, as the braced list requires.
    for (const auto& [name, caption, hint] :
         {std::tuple{"OverwriteFlash", "Overwrite Flash",
                     "overwrite a Flash sequence while programming"},
          std::tuple{"OverwriteEEprom", "Overwrite EEprom",
                     "overwrite an EEprom sequence while programming"},
          std::tuple{"OverwriteUserRow", "Overwrite UserRow",
                     "overwrite an UsrRow sequence while programming"}}) {
        // The tick set by QtView::SetMenuItemChecked() shows only on a checkable action; the
        // entries of the other two submenus are plain commands.
        add(overwriteModes_, name, caption, hint)->setCheckable(true);
    }
    separator("N2");
    add(this, "downloadItem", "download File", "downloa a project into Tavo");
    add(this, "checkFileItem", "check File", "check the actual file in Tavo");
    chipBlockModes_ =
        addSubmenu("ChipBlockModes", "Chip block modes", "replace a memory block in chip by $55");
    add(chipBlockModes_, "ChipBlockTestF", "test block Flash",
        "replace a Flash block in chip by $55");
    add(chipBlockModes_, "ChipBlockTestE", "test block EEp",
        "replace a EEprom block in chip by $55");
    add(chipBlockModes_, "ChipBlockTestU", "test block UsrRow",
        "replace an UsrRow block in chip by $55");
    add(this, "delFileItem", "delete File", "delete the actual file in Tavo");
    fileBlockModes_ =
        addSubmenu("FileBlockModes", "File block modes", "replace a byte in file by $55");
    add(fileBlockModes_, "FileBlockTestF", "test block Flash",
        "replace a Flash byte in file by $55");
    add(fileBlockModes_, "FileBlockTestE", "test block EEp",
        "replace an EEprom byte in file by $55");
    add(fileBlockModes_, "FileTestblockUsrRow", "test block UsrRow (XMega)",
        "replace an UsrRow byte in file by $55");
    separator("N4");
    add(this, "closeFileItem", "close File", "close the actual file in Tavo");
    separator("N3");
    add(this, "checkTavoItem", "Search and check all Tavo", "Search and check all Tavo");
}

QAction* ProgPopMenu::add(QMenu* menu, const char* name, const char* caption, const char* hint) {
    // The action becomes a child of the menu it is added to, so an entry of a submenu belongs to
    // that submenu and not directly to this menu.
    QAction* action = menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(QString::fromLatin1(hint));
    return action;
}

QMenu* ProgPopMenu::addSubmenu(const char* name, const char* caption, const char* hint) {
    // This menu is the parent and so owns the submenu, since addMenu() alone does not take
    // ownership.
    auto* submenu = new QMenu(QString::fromLatin1(caption), this);
    // The suffix keeps the submenu apart from the action that opens it: "ChipBlockModesMenu" is
    // the QMenu, "ChipBlockModes" the entry. Disabling the entry by its name makes the whole
    // submenu unreachable.
    submenu->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
    QAction* action = addMenu(submenu);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(QString::fromLatin1(hint));
    return submenu;
}

void ProgPopMenu::separator(const char* name) {
    // A separator is a QAction as well, so entry("N1") would find it. The numbers in these names
    // do not follow the order in the menu.
    addSeparator()->setObjectName(QString::fromLatin1(name));
}

QAction* ProgPopMenu::entry(const QString& name) const {
    // The search goes down through all descendants, which is how it reaches the entries inside the
    // submenus. It compares the whole name and is case-sensitive.
    return findChild<QAction*>(name);
}

}  // namespace tavox::station::ui
