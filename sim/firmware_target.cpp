// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The target outside a cycle: fuse, lock and calibration bytes, supply voltage, release.
#include "sim/firmware.h"
#include "sim/wire.h"

namespace tavox::sim {
namespace {

// What the programmer answers when it cannot reach the target for a byte it does not know.
constexpr std::uint8_t kUnknownSelector = 7;

}  // namespace

Task<> Firmware::ReadFuse() {
    const std::optional<std::uint8_t> selector = co_await ReceiveByte();
    if (!selector)
        co_return;
    const Project* project = OpenProject();
    if (project == nullptr) {
        // The programmer knows the part from the open project only; it still tells a target
        // it cannot reach.
        Answer(kNak);
        Answer(state_.chip.Condition());
        co_return;
    }
    Answer(kCr);
    const std::uint8_t condition = state_.chip.Condition(*project);
    if (condition != kTargetOk) {
        Answer(kNak);
        Answer(condition);
        co_return;
    }
    TargetChip& chip = state_.chip;
    std::optional<std::uint8_t> value;
    switch (static_cast<FuseSelector>(*selector)) {
        case FuseSelector::LockBits:
            value = chip.LockBits();
            break;
        case FuseSelector::Fuse0:
            value = chip.Fuse(0);
            break;
        case FuseSelector::Fuse1:
            value = chip.Fuse(1);
            break;
        case FuseSelector::Fuse2:
            value = chip.Fuse(2);
            break;
        case FuseSelector::Fuse3:
            value = chip.Fuse(3);
            break;
        case FuseSelector::Fuse4:
            value = chip.Fuse(4);
            break;
        case FuseSelector::Fuse5:
            value = chip.Fuse(5);
            break;
        case FuseSelector::Calibration0:
        case FuseSelector::Calibration1:
        case FuseSelector::Calibration2:
        case FuseSelector::Calibration3:
            value =
                chip.Calibration(*selector - static_cast<std::size_t>(FuseSelector::Calibration0));
            break;
        default:
            break;
    }
    if (!value) {
        Answer(kNak);
        Answer(kUnknownSelector);
        co_return;
    }
    Answer(kAck);
    Answer(*value);
}

void Firmware::Voltage() {
    Bytes word(2);
    Put16(word, 0, state_.chip.Voltage(OpenProject()));
    AnswerPacket(word);
}

void Firmware::ReleaseTarget() {
    // A released target is off the programmer: whatever ran on it stops.
    cycle_.Stop();
    Answer(kAck);
}

}  // namespace tavox::sim
