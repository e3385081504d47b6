// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Follows a started cycle by polling GetProgStatus on a clock until the programmer reports its
// end, reading each answer as CycleFollowing does.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cycle/pacer.h"
#include "cycle/watched_call.h"
#include "tavoxlink.hpp"

namespace tavox::line {

struct CycleEnd {
    tavoxlink::Result last;           // progDone or the error; our own time-out otherwise
    std::vector<std::string> phases;  // status texts of the phases, the end's included
    bool timedOut = false;
};

struct FollowSettings {
    std::chrono::milliseconds poll{50};
    std::chrono::milliseconds timeout{std::chrono::minutes(5)};
};

// A phase is shown as it is seen; `onPhase` gets each new running status. `watch` may be empty.
CycleEnd FollowCycle(int channel, const FollowSettings& settings, Pacer& pacer,
                     const std::function<void(const tavoxlink::Result&)>& onPhase,
                     const CallWatch& watch);

}  // namespace tavox::line
