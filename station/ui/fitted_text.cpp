// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/fitted_text.h"

#include <QFontMetrics>
#include <QLabel>

namespace tavox::station::ui {

// Finds a font size by trying each pixel size downwards, and uses it to fit label texts.
int fittingPixelSize(const QFont& font, const QString& text, int room, int smallest) {
    QFont trial = font;
    for (int size = font.pixelSize(); size > smallest; --size) {
        trial.setPixelSize(size);
        if (QFontMetrics(trial).horizontalAdvance(text) <= room) {
            return size;
        }
    }
    // Returned without measuring, so the caller must still handle a text that is too wide.
    return smallest;
}

void showFitted(QLabel* label, const QString& text, const QFont& font) {
    const int room = label->contentsRect().width() - 2 * label->margin();
    QFont shown = font;
    shown.setPixelSize(fittingPixelSize(font, text, room, kSmallestPixelSize));
    label->setFont(shown);
    // A text that fits comes back from elidedText() unchanged.
    label->setText(QFontMetrics(shown).elidedText(text, Qt::ElideRight, room));
}

}  // namespace tavox::station::ui
