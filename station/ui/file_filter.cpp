// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/file_filter.h"

namespace tavox::station::ui {

// Turns the "|"-separated filter into Qt's entries, taking description and patterns two at a time.
QStringList qtNameFilters(const QString& twoPartFilter) {
    const QStringList parts = twoPartFilter.split(QLatin1Char('|'));
    QStringList filters;
    // With "A|*.a|B" only i = 0 has a partner, so B yields no entry.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
        }
        QString name = parts[i].trimmed();
        if (name.endsWith(QLatin1Char(')'))) {
            const qsizetype open = name.lastIndexOf(QLatin1Char('('));
            if (open >= 0) {
                // "Tavo Files (*.pack *.enu)" is cut to "Tavo Files" before the applied patterns
                // are added.
                name = name.left(open).trimmed();
            }
        }
        filters << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

}  // namespace tavox::station::ui
