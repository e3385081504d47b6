// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cycle_follower.h"

#include "library_call.h"

namespace tavox::cli {

// Passes the arguments on unchanged to the line layer's function and adds the call observer that
// is current at the moment of the call.
CycleEnd FollowCycle(int channel, const FollowSettings& settings, Pacer& pacer,
                     const std::function<void(const Outcome&)>& onPhase) {
    return line::FollowCycle(channel, settings, pacer, onPhase, CurrentCallObserver());
}

}  // namespace tavox::cli
