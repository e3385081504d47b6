// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Whether a board is in a programmer's socket, as the programmer's reads tell it, and the
// debounce that keeps a board that is only half in (or bounces) from counting.
#pragma once

#include <chrono>
#include <optional>

namespace tavox::unattended {

using Millis = std::chrono::milliseconds;

// One read of the socket. Unknown: the read told nothing (busy programmer, a voltage between
// off and on, an answer that is no presence answer).
enum class Presence { Absent, Present, Unknown };

const char* PresenceName(Presence presence);

// A board counts as in after two agreeing reads in a row, and as out after two; an unknown read
// breaks a run. Before the first two agreeing reads nothing is settled (Unknown).
class PresenceDebouncer {
  public:
    struct Change {
        Presence now;
        Millis since;  // the first read of the run that settled it
    };

    PresenceDebouncer() = default;
    // Goes on from where another left off (a C caller keeps the state between its reads).
    PresenceDebouncer(Presence settled, Presence last, Millis runStart)
        : settled_(settled), last_(last), runStart_(runStart) {}

    // One read taken at `at`; the change when this read settles a new state.
    std::optional<Change> Feed(Presence read, Millis at);
    Presence Settled() const { return settled_; }
    Presence Last() const { return last_; }
    Millis RunStart() const { return runStart_; }

  private:
    Presence settled_ = Presence::Unknown;
    Presence last_ = Presence::Unknown;
    Millis runStart_{0};
};

}  // namespace tavox::unattended
