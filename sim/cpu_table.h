// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The AVR and XMega parts the packing tool knows by name: their signature and Flash page size.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavox::sim {

struct CpuInfo {
    std::string_view name;
    std::array<std::uint8_t, 3> signature;
    std::uint16_t flashPageSize;
};

// Looks a part up by name, ignoring case ("atmega328p" finds "ATmega328P").
std::optional<CpuInfo> FindCpu(std::string_view name);

}  // namespace tavox::sim
