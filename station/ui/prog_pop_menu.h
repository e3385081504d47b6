// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMenu>
#include <QString>

class QAction;

namespace tavox::station::ui {

// The channel operations menu of the file lists, with its three submenus. Every entry is a
// QAction named as the station names it, its hint in the action's status tip.
class ProgPopMenu : public QMenu {
    Q_OBJECT

  public:
    explicit ProgPopMenu(QWidget* parent = nullptr);

    // The entry or submenu entry of that name; nullptr when there is none.
    QAction* entry(const QString& name) const;

    QMenu* overwriteModes() const { return overwriteModes_; }
    QMenu* fileBlockModes() const { return fileBlockModes_; }
    QMenu* chipBlockModes() const { return chipBlockModes_; }

  private:
    QAction* add(QMenu* menu, const char* name, const char* caption, const char* hint);
    QMenu* addSubmenu(const char* name, const char* caption, const char* hint);
    void separator(const char* name);

    QMenu* overwriteModes_ = nullptr;
    QMenu* fileBlockModes_ = nullptr;
    QMenu* chipBlockModes_ = nullptr;
};

}  // namespace tavox::station::ui
