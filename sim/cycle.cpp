#include "sim/cycle.h"

#include <algorithm>

#include "sim/wire.h"
#include "usb/clock.h"

namespace tavox::sim {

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
    ScheduleNext();
}

void Cycle::Stop() {
    ++generation_;
    running_ = false;
    steps_.clear();
}

void Cycle::ScheduleNext() {
    if (next_ >= steps_.size()) {
        running_ = false;
        return;
    }
    due_ += steps_[next_].duration;
    const auto wait = std::max(due_ - ActiveClock().Now(), std::chrono::nanoseconds(0));
    const std::uint64_t generation = generation_;
    later_(std::chrono::ceil<std::chrono::milliseconds>(wait),
           [this, generation] { RunStep(generation); });
}

void Cycle::RunStep(std::uint64_t generation) {
    if (generation != generation_ || !running_)
        return;
    const std::optional<std::uint8_t> status = steps_[next_++].action();
    if (status) {
        send_(*status);
        if (!IsPhaseByte(*status)) {
            running_ = false;
            return;
        }
    }
    ScheduleNext();
}

}  // namespace tavox::sim
