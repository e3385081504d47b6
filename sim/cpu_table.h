// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The AVR and XMega parts the packing tool and the target chip know by name: their signature,
// Flash page size and memory sizes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavox::sim {

// The sizes in bytes of a part's memories. XMega Flash counts the boot section after the
// application section; the user row is XMega's user signature row.
struct MemorySizes {
    std::uint32_t flash;
    std::uint32_t eeprom;
    std::uint32_t userRow;
};

struct CpuInfo {
    std::string_view name;
    std::array<std::uint8_t, 3> signature;
    std::uint16_t flashPageSize;
    MemorySizes memory;
};

// Looks a part up by name, ignoring case ("atmega328p" finds "ATmega328P").
std::optional<CpuInfo> FindCpu(std::string_view name);

}  // namespace tavox::sim
