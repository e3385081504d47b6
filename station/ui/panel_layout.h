// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>

#include <QRect>

namespace tavox::station::ui {

// Where the controls of one 132 x 260 channel panel sit, in panel coordinates.
struct PanelLayout {
    static constexpr int kWidth = 132;
    static constexpr int kHeight = 260;

    QRect status{3, 3, 126, 18};
    QRect fileName{3, 22, 126, 18};
    QRect picture{4, 42, 102, 169};
    QRect encrypted{5, 43, 16, 16};
    QRect led{88, 42, 18, 18};
    QRect gauge{108, 42, 20, 169};
    QRect serial{8, 96, 94, 40};
    // Under the display: the serial number written into the board.
    QRect boardNumber{8, 135, 94, 11};
    // Under the number: the unit (label text) of the board, or of the one the panel waits for.
    QRect unit{8, 147, 94, 12};
    QRect fileList{3, 214, 103, 21};
    QRect checkButton{107, 214, 21, 21};
    QRect downloadButton{4, 237, 61, 20};
    QRect programButton{67, 237, 61, 20};

    // Every control, for checks of the whole layout.
    std::array<QRect, 11> all() const {
        return {status, fileName, picture,     encrypted,      led,          gauge,
                serial, fileList, checkButton, downloadButton, programButton};
    }
};

// Where the panels and the bottom row sit in the window's 538 x 600 client area.
struct WindowLayout {
    static constexpr int kWidth = 538;
    static constexpr int kHeight = 600;
    static constexpr int kPanels = 8;
    static constexpr int kStatusBarHeight = 22;

    // Panel N: channels 0 to 3 on top, 4 to 7 below.
    static QRect panel(int n) {
        const int column = n % 4;
        const int row = n / 4;
        return {2 + column * (PanelLayout::kWidth + 2), 2 + row * (PanelLayout::kHeight + 2),
                PanelLayout::kWidth, PanelLayout::kHeight};
    }

    QRect hintsCheck{8, 536, 92, 26};
    QRect searchButton{104, 534, 112, 28};
    QRect loadFileButton{220, 534, 112, 28};
    QRect programAllButton{336, 534, 104, 28};
    QRect exitButton{444, 534, 88, 28};
    // Under Program All, whose runs it turns unattended.
    QRect unattendedCheck{340, 562, 100, 16};
    // Under exit: the serial number settings.
    QRect serialButton{444, 562, 88, 16};
    // The scan field a keyboard-wedge scanner types into, and its rework check box.
    QRect scanField{8, 562, 124, 16};
    QRect reworkCheck{136, 562, 62, 16};
    // The records' lasting state, left of Unattended; shown only when there is one.
    QRect recordsState{200, 562, 136, 16};
    QRect statusBar{0, kHeight - kStatusBarHeight, kWidth, kStatusBarHeight};
};

}  // namespace tavox::station::ui
