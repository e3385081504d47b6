// A cycle the programmer runs on its own: a list of timed steps, each doing its work on the
// chip and sending a status byte, until one sends an end or error byte. The steps are paced
// from the cycle's start on the clock, so a long cycle does not drift.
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
        std::chrono::milliseconds duration;
        // The work done at the step's end; its status byte, if any. A byte other than a phase
        // byte ('c', 'F', 'E', 'U') ends the cycle.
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
    void ScheduleNext();
    void RunStep(std::uint64_t generation);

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
