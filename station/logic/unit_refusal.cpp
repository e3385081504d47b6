// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "unit_refusal.h"

#include <QStringList>

namespace tavox::station {

QString UnitRefusal(const QString& unit, const line::UnitAttempts& known, bool rework) {
    if (!known.Refused(rework)) {
        return {};
    }
    QStringList lines{
        QStringLiteral("The unit '%1' passed already; tick \"Rework\" to program it again.")
            .arg(unit)};
    for (const store::ProductionRecord& r : known.attempts) {
        lines.append(QStringLiteral("%1  %2  %3 ch %4  %5  %6%7")
                         .arg(QString::fromStdString(r.started), QString::fromStdString(r.station),
                              QString::fromStdString(r.programmer))
                         .arg(r.channel)
                         .arg(QString::fromStdString(r.action),
                              QString::fromStdString(r.passed ? "passed" : r.result),
                              r.rework ? QStringLiteral(" (rework)") : QString()));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tavox::station
