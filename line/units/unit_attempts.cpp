// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "units/unit_attempts.h"

#include <algorithm>

namespace tavox::line {

UnitAttempts AttemptsOnUnit(store::RecordStore& store, std::string_view unit) {
    UnitAttempts known;
    known.attempts = store.History(unit);
    // History also matches serial numbers: asked for "1234" it may bring records with serial 1234.
    // They must go before `passed` is worked out.
    std::erase_if(known.attempts, [&](const store::ProductionRecord& r) { return r.unit != unit; });
    // A passed verify does not count, and no attempts give false.
    known.passed = std::any_of(
        known.attempts.begin(), known.attempts.end(),
        [](const store::ProductionRecord& r) { return r.action == "program" && r.passed; });
    return known;
}

}  // namespace tavox::line
