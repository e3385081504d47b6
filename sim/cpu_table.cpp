// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/cpu_table.h"

#include <algorithm>
#include <cctype>

namespace tavox::sim {
namespace {

// Finds a part by comparing the name with a fixed table from the top, and returns a copy of the
// entry. The names are string literals, so the view in that copy stays valid. The array takes its
// length from the rows, so a new part needs only its row.
constexpr std::array kCpus = {
    CpuInfo{"ATtiny10", {0x1E, 0x90, 0x03}, 16},
    CpuInfo{"ATmega8", {0x1E, 0x93, 0x07}, 64},
    CpuInfo{"ATmega16", {0x1E, 0x94, 0x03}, 128},
    CpuInfo{"ATmega32", {0x1E, 0x95, 0x02}, 128},
    CpuInfo{"ATmega328P", {0x1E, 0x95, 0x0F}, 128},
    CpuInfo{"ATmega644P", {0x1E, 0x96, 0x0A}, 256},
    CpuInfo{"ATmega128", {0x1E, 0x97, 0x02}, 256},
    CpuInfo{"ATmega1284P", {0x1E, 0x97, 0x05}, 256},
    CpuInfo{"ATmega2560", {0x1E, 0x98, 0x01}, 256},
    CpuInfo{"ATxmega128A1", {0x1E, 0x97, 0x4C}, 512},
    CpuInfo{"ATxmega128A4U", {0x1E, 0x97, 0x46}, 256},
};

// The length test keeps std::equal inside `b`; tolower is undefined for negative char values,
// hence the casts.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<CpuInfo> FindCpu(std::string_view name) {
    for (const CpuInfo& cpu : kCpus) {
        if (SameIgnoringCase(cpu.name, name))
            return cpu;
    }
    return std::nullopt;
}

}  // namespace tavox::sim
