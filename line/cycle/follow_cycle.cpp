// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "cycle/follow_cycle.h"

#include "cycle/cycle_status.h"

namespace tavox::line {

// Polls the channel's status and feeds each answer to a CycleFollowing, which keeps the phases,
// the deadline and the end, until that says the cycle is over.
CycleEnd FollowCycle(int channel, const FollowSettings& settings, Pacer& pacer,
                     const std::function<void(const tavoxlink::Result&)>& onPhase,
                     const CallWatch& watch) {
    CycleFollowing following(pacer.Now(), settings.timeout);
    for (;;) {
        const tavoxlink::Result status =
            CallWatched(watch, channel, "GetProgStatus",
                        [&](std::int32_t* r, char* t) { GetProgStatus(channel, r, t); });
        // The time is read after the answer, so a slow call counts towards the time-out; an answer
        // that ends the cycle still wins over a passed deadline.
        const FollowStep step = following.Take(status.code, status.text, pacer.Now());
        if (step.newPhase && onPhase)
            onPhase(status);
        if (step.ended)
            return {following.End(), following.Phases(), following.TimedOut()};
        if (!step.askAtOnce)
            pacer.Sleep(settings.poll);
    }
}

}  // namespace tavox::line
