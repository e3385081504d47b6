// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/hint_text.h"

namespace tavox::station::ui {

// Splits a hint at its first bar: "Open|Opens a|b" gives "Open" and "Opens a|b". tooltipText()
// builds on this, so a "\r" is converted in the tooltip part only.
HintParts splitHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        return {hint, hint};
    }
    return {hint.left(bar), hint.mid(bar + 1)};
}

QString tooltipText(const QString& hint) {
    QString tip = splitHint(hint).tooltip;
    tip.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return tip;
}

}  // namespace tavox::station::ui
