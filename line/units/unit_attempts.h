// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// What a line knows of a unit before it programs the board: every attempt on it and whether one
// of them passed a program step. A unit that passed is programmed again only as rework.
#pragma once

#include <string_view>
#include <vector>

#include "record_store.h"

namespace tavox::line {

struct UnitAttempts {
    std::vector<store::ProductionRecord> attempts;  // oldest first
    bool passed = false;                            // a program step on it passed
    // Programmed now, it is refused unless the run says it is rework.
    bool Refused(bool rework) const { return passed && !rework; }
};

// The store's attempts on `unit` (a serial number of the same digits is another board and is
// left out). Waits for the store: never call it on a window's thread.
UnitAttempts AttemptsOnUnit(store::RecordStore& store, std::string_view unit);

}  // namespace tavox::line
