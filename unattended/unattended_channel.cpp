// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "unattended_channel.h"

#include <algorithm>

namespace tavox::unattended {
namespace {

// Runs one channel as a state machine: each input may move the state and returns the happenings it
// caused, in order, or nothing. Settled reads move Armed to Programming, and Passed or Failed back
// to Armed; a cycle's end moves Programming to Passed, Failed or Lost. Lost is left only through
// Rearm. The host must answer each StartCycle with OnCycleEnd or OnLost, since reads are ignored
// until then.
Happening At(Happening::Kind kind, Millis at) {
    Happening h;
    h.kind = kind;
    h.at = at;
    return h;
}

Happening Done(Millis at, bool passed, Millis presentToDone, std::int32_t result,
               const std::string& text) {
    Happening h = At(Happening::Kind::BoardDone, at);
    h.passed = passed;
    h.presentToDone = presentToDone;
    h.result = result;
    h.text = text;
    return h;
}

}  // namespace

const char* ChannelStateName(ChannelState state) {
    switch (state) {
        case ChannelState::Armed:
            return "armed";
        case ChannelState::Programming:
            return "programming";
        case ChannelState::Passed:
            return "passed";
        case ChannelState::Failed:
            return "failed";
        case ChannelState::Lost:
            break;
    }
    return "lost";
}

const char* ChannelPrompt(ChannelState state) {
    switch (state) {
        case ChannelState::Armed:
            return "put a board in";
        case ChannelState::Programming:
            return "programming";
        case ChannelState::Passed:
        case ChannelState::Failed:
            return "take the board out";
        case ChannelState::Lost:
            break;
    }
    return "channel out";
}

std::vector<Happening> UnattendedChannel::OnPresence(Presence read, Millis at) {
    if (!WantsPresence())
        return {};
    // The debouncer isn't fed during a cycle, so it still holds Present afterwards: a board left
    // in gives no new change and isn't programmed twice.
    const auto change = socket_.Feed(read, at);
    if (!change)
        return {};
    std::vector<Happening> out;
    // An empty socket that settles while Armed matches neither branch, so no BoardOut comes
    // without a board.
    if (change->now == Presence::Present && state_ == ChannelState::Armed) {
        presentSince_ = change->since;
        state_ = ChannelState::Programming;
        out.push_back(At(Happening::Kind::BoardIn, change->since));
        out.push_back(At(Happening::Kind::StartCycle, at));
    } else if (change->now == Presence::Absent && state_ != ChannelState::Armed) {
        state_ = ChannelState::Armed;
        Happening gone = At(Happening::Kind::BoardOut, change->since);
        // A cycle done at 9000 ms and a first absent read at 9500 give 500; an earlier read gives
        // 0, not a negative span.
        gone.doneToGone = std::max(change->since - doneAt_, Millis{0});
        out.push_back(gone);
    }
    return out;
}

std::vector<Happening> UnattendedChannel::OnCycleEnd(const CycleEnd& end, Millis at) {
    if (state_ != ChannelState::Programming)
        return {};
    // This must come before the counting below: OnLost still finds Programming and counts the
    // failed board itself.
    if (end.kind == CycleEnd::Kind::ChannelLost)
        return OnLost(end.text, end.result, at);
    const bool passed = end.kind == CycleEnd::Kind::Passed;
    doneAt_ = at;
    state_ = passed ? ChannelState::Passed : ChannelState::Failed;
    (passed ? passed_ : failed_) += 1;
    if (!passed)
        reason_ = end.text;
    return {Done(at, passed, std::max(at - presentSince_, Millis{0}), end.result, end.text)};
}

std::vector<Happening> UnattendedChannel::OnLost(const std::string& reason, std::int32_t result,
                                                 Millis at) {
    if (state_ == ChannelState::Lost)
        return {};
    std::vector<Happening> out;
    // A board whose cycle the loss broke off failed: it must get its record.
    if (state_ == ChannelState::Programming) {
        ++failed_;
        out.push_back(Done(at, false, std::max(at - presentSince_, Millis{0}), result, reason));
    }
    state_ = ChannelState::Lost;
    reason_ = reason;
    Happening lost = At(Happening::Kind::ChannelLost, at);
    lost.result = result;
    lost.text = reason;
    out.push_back(lost);
    return out;
}

void UnattendedChannel::Rearm() {
    state_ = ChannelState::Armed;
    // A fresh debouncer forgets a settled Present, so a board still in the socket settles anew and
    // starts a cycle. The pass and fail counts carry on.
    socket_ = PresenceDebouncer{};
    reason_.clear();
}

}  // namespace tavox::unattended
