// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "unit_scan.h"

#include <algorithm>
#include <string>
#include <utility>

#include "units/unit_text.h"

namespace tavox::station {

std::pair<int, QString> UnitScan::Addressed(const QString& line) {
    if (line.size() > 2 && line.at(1) == QLatin1Char(':') && line.at(0) >= QLatin1Char('1') &&
        line.at(0) <= QLatin1Char('0' + kPanelCount)) {
        return {line.at(0).unicode() - u'1', line.mid(2)};
    }
    return {kAnySocket, line};
}

QString UnitScan::Bind(const QString& line, int ch, bool rework) {
    const std::string unit = line::TrimmedUnitLine(line.toStdString());
    if (const auto problem = line::UnitProblem(unit)) {
        return QStringLiteral("the unit ") + QString::fromStdString(*problem);
    }
    const QString text = QString::fromStdString(unit);
    const bool replacesItself = ch != kAnySocket && forPanel_.at(ch) && forPanel_[ch]->unit == text;
    if (Waiting(text) && !replacesItself) {
        return QStringLiteral("the unit '%1' is scanned already and waits for its board").arg(text);
    }
    if (ch == kAnySocket) {
        anySocket_.push_back({text, rework});
    } else {
        forPanel_.at(ch) = ScannedUnit{text, rework};
    }
    return {};
}

std::optional<ScannedUnit> UnitScan::Take(int ch) {
    std::optional<ScannedUnit> taken = std::exchange(forPanel_.at(ch), std::nullopt);
    if (!taken && !anySocket_.empty()) {
        taken = anySocket_.front();
        anySocket_.pop_front();
    }
    last_[ch] = taken ? taken->unit : QString();
    return taken;
}

void UnitScan::Return(int ch, const ScannedUnit& unit) {
    if (!forPanel_.at(ch)) {
        forPanel_[ch] = unit;
    }
    last_[ch].clear();
}

void UnitScan::Clear(int ch) {
    if (ch == kAnySocket) {
        anySocket_.clear();
    } else {
        forPanel_.at(ch).reset();
    }
}

QString UnitScan::Shown(int ch) const {
    return forPanel_.at(ch) ? forPanel_[ch]->unit : last_.at(ch);
}

bool UnitScan::Waiting(const QString& unit) const {
    const auto same = [&](const std::optional<ScannedUnit>& s) { return s && s->unit == unit; };
    return std::any_of(forPanel_.begin(), forPanel_.end(), same) ||
           std::any_of(anySocket_.begin(), anySocket_.end(),
                       [&](const ScannedUnit& s) { return s.unit == unit; });
}

}  // namespace tavox::station
