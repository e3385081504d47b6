// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// A board programmed as a production line programs it: a serial number issued from its series,
// written, the board programmed and (when asked) verified with the number in place, the number
// settled from how far it got, every cycle recorded in the store.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cycle/board_cycle.h"
#include "cycle/board_record.h"
#include "cycle/pacer.h"
#include "record_store.h"

namespace tavox::line {

struct BoardPlan {
    std::string project;      // the card file
    std::string series;       // empty: no serial number
    SerialPlace place;        // where the number goes
    bool verify = false;      // verify after a program that passed, with the number in place
    bool burnOnFail = false;  // a number that never reached its chip is used up as well
    FollowSettings follow;
    SerialPlaceCheck placeCheck;
    std::string unit;     // the board's label text, or empty
    bool rework = false;  // the unit may have passed before: it is reworked
};

struct BoardRun {
    // Why the board was not touched: no number could be issued (or none that fits its format),
    // or its unit passed before and the plan is no rework.
    enum class NotStarted { no, noSeries, refused, unreachable, unfit, unitPassed };
    NotStarted notStarted = NotStarted::no;
    std::vector<BoardRecord> records;  // the program cycle, then the verify cycle
    tavoxlink::Result outcome;         // of the last cycle, or why nothing ran
    bool passed = false;
    // What went wrong besides the board: a settlement or a record the store did not take.
    std::vector<std::string> problems;
};

// `store` may be null when there is no series. `programmer` names the board's programmer in
// the records. The calls of one channel: from one thread.
BoardRun ProgramBoard(store::RecordStore* store, int channel, const std::string& programmer,
                      const BoardPlan& plan, const RecordAuthor& author, Pacer& pacer,
                      const std::function<void(const tavoxlink::Result&)>& onPhase,
                      const CallWatch& watch = {});

}  // namespace tavox::line
