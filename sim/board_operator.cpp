// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/board_operator.h"

#include "sim/virtual_programmer.h"
#include "usb/clock.h"

namespace tavox::sim {
namespace {

// The operator's next move, `delay` from now; each move schedules the one after it.
void ToggleLater(std::weak_ptr<VirtualProgrammer> programmer, Millis delay,
                 std::shared_ptr<SwapTimes> times) {
    // The closure holds a weak pointer, so a pending move does not keep the programmer alive. Once
    // it is gone, the move returns without scheduling another and the chain ends.
    ActiveClock().Schedule(delay, [programmer, times] {
        const auto self = programmer.lock();
        if (self == nullptr)
            return;
        // The state is read when the move is due, so a change made meanwhile through the board
        // hook is the one that gets flipped.
        const bool present = !self->BoardPresent();
        self->SetBoardPresent(present);
        ToggleLater(programmer, times->Next(present), times);
    });
}

}  // namespace

// The 1 ms ranges only fill in for a bench that gives none.
SwapTimes::SwapTimes(const BoardConfig& board, int position)
    : presentFor_(board.presentFor.value_or(BoardConfig::Range{Millis{1}, Millis{1}})),
      absentFor_(board.absentFor.value_or(BoardConfig::Range{Millis{1}, Millis{1}})) {
    // The position is mixed in so that programmers with one seed do not swap in step.
    std::seed_seq seeds{board.seed.value_or(1u), static_cast<std::uint32_t>(position)};
    generator_.seed(seeds);
}

Millis SwapTimes::Next(bool present) {
    return Draw(present ? presentFor_ : absentFor_);
}

Millis SwapTimes::Draw(const BoardConfig::Range& range) {
    // The 1 makes the upper end reachable: for 200 to 500 the span is 301, the remainder 0 to 300.
    const auto span = static_cast<std::uint64_t>(range.high.count() - range.low.count()) + 1;
    return range.low + Millis{static_cast<Millis::rep>(generator_() % span)};
}

void PlayOperator(const std::shared_ptr<VirtualProgrammer>& programmer) {
    const BoardConfig& board = programmer->Config().board;
    const std::weak_ptr<VirtualProgrammer> weak = programmer;
    // Fixed times win over random stays. They are all scheduled at once, each counted from now.
    if (!board.toggleAt.empty()) {
        for (const Millis at : board.toggleAt) {
            ActiveClock().Schedule(at, [weak] {
                if (const auto self = weak.lock())
                    self->SetBoardPresent(!self->BoardPresent());
            });
        }
        return;
    }
    if (!board.Played())
        return;
    auto times = std::make_shared<SwapTimes>(board, programmer->Config().position);
    // The first wait is drawn for the state the board starts in.
    ToggleLater(weak, times->Next(board.present), times);
}

}  // namespace tavox::sim
