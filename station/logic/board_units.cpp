// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The scanned unit of each board a panel starts: taken, checked against the store, recorded.
#include <exception>
#include <optional>
#include <string>

#include "panel_board.h"
#include "record_writer.h"
#include "unit_refusal.h"
#include "units/unit_attempts.h"

namespace tavox::station {

void PanelBoard::ShowBoardUnit(int ch) {
    view.SetBoardUnit(ch, units.Shown(ch));
}

QCoro::Task<QString> PanelBoard::TakeUnit(int ch) {
    const std::optional<ScannedUnit> scanned = units.Take(ch);
    records.BoardUnit(ch, scanned ? scanned->unit : QString(), scanned && scanned->rework);
    ShowBoardUnit(ch);
    if (!scanned || unitStore_ == nullptr || !records.Enabled()) {
        co_return QString();
    }
    struct Known {
        std::optional<line::UnitAttempts> attempts;
        QString problem;
    };
    const std::string unit = scanned->unit.toStdString();
    // The store may be slow or away: asked on the channel's worker, never on the window's.
    const Known known = co_await Lib(ch, [this, &unit] {
        Known k;
        try {
            k.attempts = line::AttemptsOnUnit(unitStore_->Store(), unit);
        } catch (const std::exception& e) {
            k.problem = QString::fromUtf8(e.what());
        }
        return k;
    });
    const QString refusal =
        known.attempts
            ? UnitRefusal(scanned->unit, *known.attempts, scanned->rework)
            : QStringLiteral("The unit '%1' is not programmed: its history is not known: %2")
                  .arg(scanned->unit, known.problem);
    if (!refusal.isEmpty()) {
        records.BoardUnit(ch, QString(), false);
        units.Refused(ch);
        ShowBoardUnit(ch);
        SetProgStatus(ch, QStringLiteral("unit refused"));
        view.Beep();
    }
    co_return refusal;
}

}  // namespace tavox::station
