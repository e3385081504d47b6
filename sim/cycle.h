// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A cycle the programmer runs on its own: a list of timed steps. Each step announces its phase
// with a status byte when it begins, does its work on the chip when its time is up, and may end
// the cycle with an end or error byte. The steps are paced from the cycle's start on the clock,
// so a long cycle does not drift.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sim/programmer_state.h"

namespace tavox::sim {

class Cycle {
  public:
    struct Step {
        // Sent when the step begins ('c', 'F', 'E', 'U'), if any.
        std::optional<std::uint8_t> phase;
        std::chrono::milliseconds duration;
        // The work done at the step's end. A byte it returns ends the cycle (the end byte 0 or
        // an error byte); nothing lets the cycle go on.
        std::function<std::optional<std::uint8_t>()> action;
    };
    using Steps = std::vector<Step>;

    Cycle(Later later, std::function<void(std::uint8_t)> send)
        : later_(std::move(later)), send_(std::move(send)) {}

    // Starts the steps `delay` from now (after the start answer has gone out).
    void Run(Steps steps, std::chrono::milliseconds delay);
    void Stop();
    bool Running() const { return running_; }

  private:
    void At(std::chrono::nanoseconds due, void (Cycle::*what)(std::uint64_t));
    void Begin(std::uint64_t generation);
    void Finish(std::uint64_t generation);

    Later later_;
    std::function<void(std::uint8_t)> send_;
    Steps steps_;
    std::size_t next_ = 0;
    bool running_ = false;
    std::uint64_t generation_ = 0;
    std::chrono::nanoseconds due_{0};
};

// True for the status bytes of a phase; every other byte ends a cycle.
bool IsPhaseByte(std::uint8_t status);

}  // namespace tavox::sim
