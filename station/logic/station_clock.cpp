// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station_clock.h"

namespace tavox::station {

namespace {

// Reads the standard steady clock, which changes to the wall clock do not move, in whole
// milliseconds; a single stateless instance is built on first use and shared by all callers.
class Steady final : public StationClock {
  public:
    std::chrono::milliseconds Now() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

}  // namespace

const StationClock& SteadyStationClock() {
    static const Steady clock;
    return clock;
}

}  // namespace tavox::station
