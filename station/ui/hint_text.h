// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace tavox::station::ui {

// A control's hint in its two-part form "tooltip|status bar". The tooltip part may break its
// lines with "\r"; the status-bar part is everything after the first bar, or the whole text
// when there is no bar.
struct HintParts {
    QString tooltip;
    QString statusBar;
};

HintParts splitHint(const QString& hint);

// The tooltip part as Qt shows it: "\r" line breaks become "\n".
QString tooltipText(const QString& hint);

}  // namespace tavox::station::ui
