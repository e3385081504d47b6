// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFont>
#include <QString>

class QLabel;

namespace tavox::station::ui {

// The largest pixel size from `font`'s own down to `smallest` at which `text` fits `room`
// pixels; `smallest` when none does.
int fittingPixelSize(const QFont& font, const QString& text, int room, int smallest);

// Shows `text` in a fixed-size label in `font`, made smaller where the text would not fit,
// and cut with an ellipsis where even the smallest size is too wide: a label never shows a
// clipped word as if it were the whole text.
void showFitted(QLabel* label, const QString& text, const QFont& font);

// The smallest pixel size a panel text goes down to.
inline constexpr int kSmallestPixelSize = 9;

}  // namespace tavox::station::ui
