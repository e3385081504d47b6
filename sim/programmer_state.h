// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What one virtual programmer holds: its settings, card, target chip, the open project and
// its side of the IN pipe. Guarded by the programmer's lock.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sim/memory_card.h"
#include "sim/outbox.h"
#include "sim/programmer_config.h"
#include "sim/project.h"
#include "sim/target_chip.h"

namespace tavox::sim {

// The project the programmer has open: a working copy of the card file, which overwrite blocks
// change until it is closed.
struct OpenFile {
    std::string name;
    Project project;
};

struct ProgrammerState {
    ProgrammerState(ProgrammerConfig cfg, std::shared_ptr<Outbox> box)
        : config(std::move(cfg)), chip(config.target, config.faults), outbox(std::move(box)) {}

    ProgrammerConfig config;
    MemoryCard card;
    TargetChip chip;
    std::shared_ptr<Outbox> outbox;
    std::optional<OpenFile> open;
    std::uint32_t devicesProgrammed = 0;
};

// Runs an action later, on the clock, under the programmer's lock, as long as the programmer
// still exists.
using Later = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

}  // namespace tavox::sim
