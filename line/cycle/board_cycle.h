// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// One cycle of a board: open the project, write its serial number into the open file's working
// copy, start programming or verifying, follow the status to the end, and say how far the
// number got.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cycle/follow_cycle.h"
#include "cycle/pacer.h"
#include "cycle/serial_block.h"
#include "cycle/serial_settlement.h"
#include "cycle/watched_call.h"
#include "fingerprint/fingerprint_cache.h"
#include "tavoxlink.hpp"

namespace tavox::line {

enum class CycleKind { program, verify };

// Why the number cannot go into the part that the project's parameter text names, or empty
// when it can.
using SerialPlaceCheck =
    std::function<std::string(const std::string& parameters, const SerialPlace& place)>;

struct BoardCycleRequest {
    CycleKind kind = CycleKind::program;
    std::string project;  // the card file
    // Program: where the number goes before the start. Verify: where a program cycle before it
    // wrote it; it is written into the open file again, so the chip is compared with it in place.
    std::optional<SerialPlace> place;
    std::optional<std::uint64_t> number;  // written when `place` is given too
    FollowSettings follow;
    SerialPlaceCheck placeCheck;  // empty: the overwrite block's own limits only
    // Where the release's fingerprint is kept; null: the cycle does not say which release the
    // card held. `programmer` (its serial number text) goes with it.
    FingerprintCache* releases = nullptr;
    std::string programmer;
};

struct BoardCycleReport {
    tavoxlink::Result outcome;  // the failed call, or the cycle's end
    bool passed = false;        // the cycle ended with progDone
    std::vector<std::string> phases;
    SerialReach reach = SerialReach::unknown;
    // A verify with the number in place says so: "verified with serial number N".
    std::optional<std::string> note;
    // The release the card file held (its fingerprint, whole), read as the file opened, before
    // any number went into it; empty when it could not be read.
    std::string fingerprint;
};

// Opens `file` on the programmer, closing whatever is open first, so every run starts from the
// card file's own data.
tavoxlink::Result OpenProject(int channel, const std::string& file, const CallWatch& watch = {});

// `onPhase` sees each new running phase. Calls of one channel: from one thread.
BoardCycleReport RunBoardCycle(int channel, const BoardCycleRequest& request, Pacer& pacer,
                               const std::function<void(const tavoxlink::Result&)>& onPhase,
                               const CallWatch& watch = {});

}  // namespace tavox::line
