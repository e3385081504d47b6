// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The board leaves the socket: what a running cycle makes of it.
#include "sim/firmware.h"

namespace tavox::sim {

void Firmware::BoardTakenOut() {
    state_.chip.TakeOut();
    if (!cycle_.Running())
        return;
    // The cycle loses its target at once: a self-supplied target's supply is gone (power
    // down); one the programmer supplies stops answering (communication time-out).
    cycle_.Stop();
    Answer(state_.chip.AbsentCondition(OpenProject()));
}

}  // namespace tavox::sim
