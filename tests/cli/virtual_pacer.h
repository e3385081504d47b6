// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The command line's pacer on the tests' virtual clock: its sleeps move virtual time. The steps
// pace their cycles with the line layer's pacer, so it is the one the line's tests use.
#pragma once

#include "pacer.h"
#include "pacer_on_virtual_clock.h"

namespace tavox::cli {

using VirtualPacer = test::PacerOnVirtualClock;

}  // namespace tavox::cli
