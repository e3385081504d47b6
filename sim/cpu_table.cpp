// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/cpu_table.h"

#include <algorithm>
#include <cctype>

namespace tavox::sim {
namespace {

// Looks up a part's signature, page size and memory sizes in a fixed table by its name. The table
// is built at compile time and searched from the top, and the caller gets a copy of the entry or
// nothing. Sizes are written in units of 1024 bytes, so 136 * KiB is 139264.
constexpr std::uint32_t KiB = 1024;

// The data sheets' sizes, as `tavox` knows them.
constexpr std::array kCpus = {
    CpuInfo{"ATtiny10", {0x1E, 0x90, 0x03}, 16, {1 * KiB, 0, 0}},
    CpuInfo{"ATmega8", {0x1E, 0x93, 0x07}, 64, {8 * KiB, 512, 0}},
    CpuInfo{"ATmega16", {0x1E, 0x94, 0x03}, 128, {16 * KiB, 512, 0}},
    CpuInfo{"ATmega32", {0x1E, 0x95, 0x02}, 128, {32 * KiB, 1 * KiB, 0}},
    CpuInfo{"ATmega328P", {0x1E, 0x95, 0x0F}, 128, {32 * KiB, 1 * KiB, 0}},
    CpuInfo{"ATmega644P", {0x1E, 0x96, 0x0A}, 256, {64 * KiB, 2 * KiB, 0}},
    CpuInfo{"ATmega128", {0x1E, 0x97, 0x02}, 256, {128 * KiB, 4 * KiB, 0}},
    CpuInfo{"ATmega1284P", {0x1E, 0x97, 0x05}, 256, {128 * KiB, 4 * KiB, 0}},
    CpuInfo{"ATmega2560", {0x1E, 0x98, 0x01}, 256, {256 * KiB, 4 * KiB, 0}},
    CpuInfo{"ATxmega128A1", {0x1E, 0x97, 0x4C}, 512, {136 * KiB, 2 * KiB, 512}},
    CpuInfo{"ATxmega128A4U", {0x1E, 0x97, 0x46}, 256, {136 * KiB, 2 * KiB, 512}},
};

// The lengths are compared first because std::equal reads as many characters from `b` as `a` has.
// The casts matter because tolower is undefined for negative char values.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// The whole name must match: "mega8" does not find "ATmega8".
std::optional<CpuInfo> FindCpu(std::string_view name) {
    for (const CpuInfo& cpu : kCpus) {
        if (SameIgnoringCase(cpu.name, name))
            return cpu;
    }
    return std::nullopt;
}

}  // namespace tavox::sim
