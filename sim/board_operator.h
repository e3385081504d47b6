// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The operator of a bench who swaps the board in a programmer's socket: at fixed times, or
// after stays and swaps of random length from a seeded generator.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>

#include "sim/programmer_config.h"

namespace tavox::sim {

class VirtualProgrammer;

// The times, from one toggle to the next, a board stays in or a socket stays empty: uniform in
// the bench's inclusive ranges. The generator's output is fixed by the standard, so a seed
// plays the same line on every machine.
class SwapTimes {
  public:
    SwapTimes(const BoardConfig& board, int position);
    // How long the board stays as it is now (in when `present`).
    Millis Next(bool present);

  private:
    Millis Draw(const BoardConfig::Range& range);

    BoardConfig::Range presentFor_;
    BoardConfig::Range absentFor_;
    std::mt19937 generator_;
};

// Starts the bench's operator for this programmer, from now; it stops when the programmer is
// gone.
void PlayOperator(const std::shared_ptr<VirtualProgrammer>& programmer);

}  // namespace tavox::sim
