// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/cycle.h"

#include <algorithm>

#include "sim/wire.h"
#include "usb/clock.h"

namespace tavox::sim {

// Plays a list of timed steps on the active clock. Run starts the list, Begin sends a step's phase
// byte and waits out its duration, and Finish runs the action and goes on until one returns a
// closing byte or the steps run out. Wake-ups carry the generation they were made in, so those
// left from before a Run or Stop do nothing.
bool IsPhaseByte(std::uint8_t status) {
    return status == kErasing || status == kFlashPage || status == kEepromPage ||
           status == kUserRow;
}

void Cycle::Run(Steps steps, std::chrono::milliseconds delay) {
    ++generation_;
    steps_ = std::move(steps);
    next_ = 0;
    running_ = true;
    due_ = ActiveClock().Now() + std::chrono::nanoseconds(delay);
    At(due_, &Cycle::Begin);
}

void Cycle::Stop() {
    ++generation_;
    running_ = false;
    steps_.clear();
}

void Cycle::At(std::chrono::nanoseconds due, void (Cycle::*what)(std::uint64_t)) {
    const std::uint64_t generation = generation_;
    const auto wait = std::max(due - ActiveClock().Now(), std::chrono::nanoseconds(0));
    if (wait.count() == 0) {
        (this->*what)(generation);
        return;
    }
    // Rounded up, so a wake-up is not requested before its due time.
    later_(std::chrono::ceil<std::chrono::milliseconds>(wait),
           [this, what, generation] { (this->*what)(generation); });
}

void Cycle::Begin(std::uint64_t generation) {
    if (generation != generation_ || !running_)
        return;
    if (next_ >= steps_.size()) {
        running_ = false;
        return;
    }
    const Step& step = steps_[next_];
    if (step.phase)
        send_(*step.phase);
    // Counted from the planned time, not from now, so late wake-ups do not add up.
    due_ += step.duration;
    At(due_, &Cycle::Finish);
}

void Cycle::Finish(std::uint64_t generation) {
    if (generation != generation_ || !running_)
        return;
    const std::optional<std::uint8_t> end = steps_[next_++].action();
    if (end) {
        running_ = false;
        send_(*end);
        return;
    }
    Begin(generation);
}

}  // namespace tavox::sim
