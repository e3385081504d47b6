// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cycle_follower.h"

#include <fmt/format.h>

#include "library_call.h"

namespace tavox::cli {
namespace {

// A programmer that sent nothing but changes of phase would otherwise keep the poll from ever
// pausing.
constexpr int kMostPollsAtOnce = 64;

}  // namespace

CycleEnd FollowCycle(int channel, const FollowSettings& settings, Pacer& pacer,
                     const std::function<void(const Outcome&)>& onPhase) {
    CycleEnd end;
    const auto deadline = pacer.Now() + settings.timeout;
    std::int32_t lastCode = -1;
    int pollsAtOnce = 0;
    for (;;) {
        const Outcome status = CallLibrary(channel, "GetProgStatus", [&](std::int32_t* r, char* t) {
            GetProgStatus(channel, r, t);
        });
        // Right after the start the status is resOk with an older text: no phase yet.
        const bool changed = status.code != resOk && status.code != lastCode;
        if (changed) {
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
        // Each poll takes one change of phase: after a new phase the programmer may have sent
        // more meanwhile (a fast chip runs through several phases within one period), so ask
        // again at once, and wait only once a poll shows nothing new.
        if (changed && status.code != progBusy && ++pollsAtOnce < kMostPollsAtOnce)
            continue;
        pollsAtOnce = 0;
        pacer.Sleep(settings.poll);
    }
}

}  // namespace tavox::cli
