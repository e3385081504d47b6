// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Follows a started cycle by polling GetProgStatus until the programmer reports its end.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "device_record.h"
#include "pacer.h"

namespace tavox::cli {

struct CycleEnd {
    Outcome last;                     // progDone or the error; our own time-out otherwise
    std::vector<std::string> phases;  // status texts of the running phases, repeats folded
    bool timedOut = false;
};

struct FollowSettings {
    std::chrono::milliseconds poll{50};
    std::chrono::milliseconds timeout{std::chrono::minutes(5)};
};

// A phase is shown as it is seen; `onPhase` gets each new running status.
CycleEnd FollowCycle(int channel, const FollowSettings& settings, Pacer& pacer,
                     const std::function<void(const Outcome&)>& onPhase);

}  // namespace tavox::cli
