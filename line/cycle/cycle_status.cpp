// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "cycle/cycle_status.h"

#include <fmt/format.h>

namespace tavox::line {
namespace {

constexpr int kMostAnswersAtOnce = 64;
// The channel guard's answer while another call holds the channel.
constexpr std::string_view kChannelHeld = "Busy";

}  // namespace

CycleStatus ReadCycleStatus(std::int32_t code, std::string_view text) {
    if (code == resOk)
        return CycleStatus::started;
    if (code == progDone)
        return CycleStatus::done;
    // progBusy also answers "USB not connected!!" when there is no channel list: the cycle can
    // no longer be followed.
    if (code == progBusy)
        return text == kChannelHeld ? CycleStatus::busy : CycleStatus::failed;
    return TavoxLinkCycleRunning(code) ? CycleStatus::phase : CycleStatus::failed;
}

CycleFollowing::CycleFollowing(TimePoint started, std::chrono::milliseconds timeout)
    : deadline_(started + timeout), timeout_(timeout) {}

FollowStep CycleFollowing::Take(std::int32_t code, std::string_view text, TimePoint now) {
    FollowStep step;
    const CycleStatus status = ReadCycleStatus(code, text);
    // Right after the start the status is resOk with an older text: no phase yet.
    const bool changed =
        status != CycleStatus::busy && status != CycleStatus::started && code != lastCode_;
    if (changed) {
        phases_.emplace_back(text);
        step.newPhase = status == CycleStatus::phase;
    }
    if (status != CycleStatus::busy)
        lastCode_ = code;
    if (!CycleGoesOn(status)) {
        end_ = {code, std::string(text)};
        step.ended = true;
        return step;
    }
    if (now >= deadline_) {
        timedOut_ = true;
        end_ = {progTimeOutErr,
                fmt::format("no end of the cycle within {} s",
                            std::chrono::duration_cast<std::chrono::seconds>(timeout_).count())};
        step.ended = true;
        return step;
    }
    step.askAtOnce = changed && ++answersAtOnce_ < kMostAnswersAtOnce;
    if (!step.askAtOnce)
        answersAtOnce_ = 0;
    return step;
}

}  // namespace tavox::line
