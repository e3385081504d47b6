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
    switch (*selector) {
        case 'L':
            value = chip.LockBits();
            break;
        case 'F':
            value = chip.Fuse(0);
            break;
        case 'H':
            value = chip.Fuse(1);
            break;
        case 'E':
            value = chip.Fuse(2);
            break;
        case 'I':
            value = chip.Fuse(3);
            break;
        case 'J':
            value = chip.Fuse(4);
            break;
        case 'K':
            value = chip.Fuse(5);
            break;
        case '0':
        case '1':
        case '2':
        case '3':
            value = chip.Calibration(static_cast<std::size_t>(*selector - '0'));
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
