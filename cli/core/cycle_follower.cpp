// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cycle_follower.h"

#include <fmt/format.h>

#include "library_call.h"

namespace tavox::cli {

CycleEnd FollowCycle(int channel, const FollowSettings& settings, Pacer& pacer,
                     const std::function<void(const Outcome&)>& onPhase) {
    CycleEnd end;
    const auto deadline = pacer.Now() + settings.timeout;
    std::int32_t lastCode = -1;
    for (;;) {
        const Outcome status = CallLibrary(channel, "GetProgStatus", [&](std::int32_t* r, char* t) {
            GetProgStatus(channel, r, t);
        });
        // Right after the start the status is resOk with an older text: no phase yet.
        if (status.code != resOk && status.code != lastCode) {
            end.phases.push_back(status.text);
            if (TavoxLinkCycleRunning(status.code) && onPhase)
                onPhase(status);
        }
        lastCode = status.code;
        if (!TavoxLinkCycleRunning(status.code)) {
            end.last = status;
            return end;
        }
        if (pacer.Now() >= deadline) {
            end.timedOut = true;
            end.last = {
                progTimeOutErr,
                fmt::format(
                    "no end of the cycle within {} s",
                    std::chrono::duration_cast<std::chrono::seconds>(settings.timeout).count())};
            return end;
        }
        pacer.Sleep(settings.poll);
    }
}

}  // namespace tavox::cli
