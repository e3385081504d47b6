// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// One channel of an unattended line: it arms itself, programs each board once as it comes,
// shows pass or fail until the board is taken out, and arms again. Pure logic: the host feeds
// it the socket's reads, the ends of the cycles it started and the loss of its programmer,
// each with the time, and acts on what comes back. The station (coroutines on the window's
// thread) and tavox (a thread per channel) both drive it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "presence.h"

namespace tavox::unattended {

enum class ChannelState {
    Armed,        // waiting for a board
    Programming,  // a cycle runs on the board that came
    Passed,       // the board passed; waiting until it is taken out
    Failed,       // the board failed; waiting until it is taken out, never retried before
    Lost,         // the programmer is gone or its card failed: the channel is out
};

const char* ChannelStateName(ChannelState state);
// What the channel asks of the operator or tells the line, as a panel or a live line shows it.
const char* ChannelPrompt(ChannelState state);

// How a cycle the host ran on a board ended.
struct CycleEnd {
    enum class Kind { Passed, Failed, ChannelLost };
    Kind kind = Kind::Passed;
    std::int32_t result = 0;  // the library's result code that ended it
    std::string text;         // the library's text, or the host's reason
};

// What happened on one input, in order. StartCycle is the host's action: run one cycle on the
// board now and report its end with OnCycleEnd.
struct Happening {
    enum class Kind { BoardIn, StartCycle, BoardDone, BoardOut, ChannelLost };
    Kind kind = Kind::BoardIn;
    Millis at{0};
    bool passed = false;      // BoardDone
    Millis presentToDone{0};  // BoardDone: from the board's first present read to the end
    Millis doneToGone{0};     // BoardOut after a cycle: from the end to the first absent read
    std::int32_t result = 0;  // BoardDone, ChannelLost
    std::string text;         // BoardDone: the library's text; ChannelLost: the reason
    bool operator==(const Happening&) const = default;
};

class UnattendedChannel {
  public:
    // One read of the socket. Reads while a cycle runs are not taken: the cycle's end tells.
    std::vector<Happening> OnPresence(Presence read, Millis at);
    // The end of the cycle the last StartCycle asked for.
    std::vector<Happening> OnCycleEnd(const CycleEnd& end, Millis at);
    // The programmer is gone or its card failed: the channel is out until Rearm.
    std::vector<Happening> OnLost(const std::string& reason, std::int32_t result, Millis at);
    // A found-again programmer: armed as at the start, nothing settled about its socket.
    void Rearm();

    ChannelState State() const { return state_; }
    // The host probes the socket in these states and not while a cycle runs or when out.
    bool WantsPresence() const {
        return state_ != ChannelState::Programming && state_ != ChannelState::Lost;
    }
    int BoardsPassed() const { return passed_; }
    int BoardsFailed() const { return failed_; }
    // Why the channel is out, or why the last board failed.
    const std::string& Reason() const { return reason_; }

  private:
    ChannelState state_ = ChannelState::Armed;
    PresenceDebouncer socket_;
    Millis presentSince_{0};
    Millis doneAt_{0};
    int passed_ = 0;
    int failed_ = 0;
    std::string reason_;
};

}  // namespace tavox::unattended
