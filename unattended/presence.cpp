// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "presence.h"

namespace tavox::unattended {

// Names presence values and settles single reads into changes by comparing each read with the one
// before it.
const char* PresenceName(Presence presence) {
    switch (presence) {
        case Presence::Absent:
            return "absent";
        case Presence::Present:
            return "present";
        case Presence::Unknown:
            break;
    }
    return "unknown";
}

std::optional<PresenceDebouncer::Change> PresenceDebouncer::Feed(Presence read, Millis at) {
    if (read != last_) {
        last_ = read;
        runStart_ = at;
        return std::nullopt;
    }
    if (read == Presence::Unknown || read == settled_)
        return std::nullopt;
    settled_ = read;
    // Present at 1000 ms only starts the run; Present again at 1250 ms settles it and reports
    // `since` as 1000.
    return Change{read, runStart_};
}

}  // namespace tavox::unattended
