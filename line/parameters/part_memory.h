// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// How much Flash, EEprom and user row the target part has, from the project's CPU name and
// programming interface, so that addresses can be checked before a device is touched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tavoxlink.hpp"

namespace tavox::line {

using MemoryArea = tavoxlink::MemoryArea;

struct PartMemory {
    std::string part;  // the CPU name as the project gives it
    std::int64_t flash = 0;
    std::int64_t eeprom = 0;
    std::int64_t userrow = 0;

    std::int64_t Size(MemoryArea area) const;
};

// Known parts have their data-sheet sizes; any other part gets the largest of its family (by
// programming interface: "PDI" XMega, "TPI" reduced-core tiny, else classic AVR), so a valid
// address is never refused.
PartMemory PartMemoryFor(std::string_view cpu, std::string_view progMode);

// Empty when the `size` bytes at `address` lie inside the area; otherwise why not ("the
// ATmega328P's EEprom ends at 0x3FF (1024 bytes)", "the ATmega328P has no user row").
std::string RangeProblem(const PartMemory& memory, MemoryArea area, std::int64_t address,
                         std::int64_t size);

// "Flash", "EEprom", "user row".
std::string_view AreaTitle(MemoryArea area);

}  // namespace tavox::line
