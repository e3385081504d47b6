// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <qcoro/qcorotask.h>

#include "panel_board.h"

namespace tavox::station {

// The project files: choosing one on the PC, downloading it to a programmer's card, and the
// card's files of a panel: select, check, delete, close.
class CardFiles {
  public:
    explicit CardFiles(PanelBoard& board) : board_(board) {}

    QCoro::Task<> ChooseProjectFile();
    QCoro::Task<> Download(int ch);
    // Checks the selected project on the card and shows its parameters; ch becomes the menu's
    // channel.
    QCoro::Task<> Check(int ch);
    // The operator selected entry `index` of panel ch's list.
    QCoro::Task<> Select(int ch, int index);
    QCoro::Task<> Delete(int ch);
    QCoro::Task<> Close(int ch);

  private:
    QCoro::Task<> ReloadFileList(int ch);

    PanelBoard& board_;
};

}  // namespace tavox::station
