// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The box that refuses a unit which passed before, with every attempt on it: the operator sees
// where and when it was programmed, and ticks "Rework" to program it again on purpose.
#pragma once

#include <QString>

#include "units/unit_attempts.h"

namespace tavox::station {

// Empty when the board may be programmed (never passed, or `rework`).
QString UnitRefusal(const QString& unit, const line::UnitAttempts& known, bool rework);

}  // namespace tavox::station
