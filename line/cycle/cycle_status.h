// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The one reading of a status answer (GetProgStatus) while a cycle runs, and the following of
// a cycle to its end as a value that any host feeds answers into: the station's poll from its
// coroutine, tavox and the C interface from a loop on their clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tavoxlink.hpp"

namespace tavox::line {

// What one status answer says of a started cycle.
enum class CycleStatus {
    started,  // resOk: the cycle started, no phase byte read yet
    phase,    // an erase, program or verify phase
    // progBusy "Busy": another call holds the channel. It says nothing of the cycle, which is
    // asked about again (within the cycle's time-out).
    busy,
    done,    // progDone: the cycle ended well
    failed,  // anything else ends the cycle: an error from the chip, a refused start, a
             // programmer gone, no channel list ("USB not connected!!")
};

CycleStatus ReadCycleStatus(std::int32_t code, std::string_view text);

// The cycle goes on: started, in a phase, or not to be told now (busy).
inline bool CycleGoesOn(CycleStatus status) {
    return status == CycleStatus::started || status == CycleStatus::phase ||
           status == CycleStatus::busy;
}

// What to do after one answer.
struct FollowStep {
    bool ended = false;     // the cycle is over (or given up): CycleFollowing::End() says how
    bool newPhase = false;  // a running phase not seen before: show it
    // Ask again without a pause: the answer showed a change, and more may wait behind it (a
    // fast chip goes through several phases within one poll period).
    bool askAtOnce = false;
};

// Follows one cycle from its start. Each answer takes one change of phase; a programmer that
// sent nothing but changes would keep the poll from ever pausing, so at most 64 answers in a
// row are asked for at once.
class CycleFollowing {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    CycleFollowing(TimePoint started, std::chrono::milliseconds timeout);

    FollowStep Take(std::int32_t code, std::string_view text, TimePoint now);

    // The status texts seen, the end's included, repeats folded; "Busy" is none of them.
    const std::vector<std::string>& Phases() const { return phases_; }
    // The end: progDone, the answer that ended the cycle, or progTimeOutErr "no end of the
    // cycle within N s" once the time-out has passed. Meaningful once Take said `ended`.
    const tavoxlink::Result& End() const { return end_; }
    bool TimedOut() const { return timedOut_; }

  private:
    TimePoint deadline_;
    std::chrono::milliseconds timeout_;
    std::int32_t lastCode_ = -1;
    int answersAtOnce_ = 0;
    std::vector<std::string> phases_;
    tavoxlink::Result end_;
    bool timedOut_ = false;
};

}  // namespace tavox::line
