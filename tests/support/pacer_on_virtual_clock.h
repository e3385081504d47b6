// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A board's cycle paced by the tests' virtual clock: its sleeps move virtual time.
#pragma once

#include <chrono>

#include "cycle/pacer.h"
#include "virtual_clock.h"

namespace tavox::test {

class PacerOnVirtualClock final : public line::Pacer {
  public:
    explicit PacerOnVirtualClock(VirtualClock& clock) : clock_(clock) {}
    void Sleep(std::chrono::milliseconds d) override { clock_.SleepFor(d); }
    std::chrono::steady_clock::time_point Now() override {
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(clock_.Now()));
    }

  private:
    VirtualClock& clock_;
};

}  // namespace tavox::test
