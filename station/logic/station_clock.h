// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The station's own sense of time: the bound it keeps on every cycle runs on it, so that a test
// can move it on instead of waiting minutes.
#pragma once

#include <chrono>

namespace tavox::station {

class StationClock {
  public:
    virtual ~StationClock() = default;
    // Time since some fixed start; it only moves forward.
    virtual std::chrono::milliseconds Now() const = 0;
};

// The machine's monotonic clock, the one the program uses.
const StationClock& SteadyStationClock();

}  // namespace tavox::station
