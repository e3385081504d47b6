// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "parameters/part_memory.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace tavox::line {
namespace {

// Tells how large each memory area of a target part is and whether an address range fits into it.
// PartMemoryFor looks the part up by name and, when the table lacks it, falls back on upper limits
// chosen by programming interface. RangeProblem takes the resulting PartMemory and gives an empty
// text for a range that fits, or else the message to show. Sizes are 64-bit byte counts, and 0
// stands for an area the part does not have.
constexpr std::int64_t KiB = 1024;

// The areas of one part in bytes. XMega rows have the boot section added already: 136 KiB for an
// ATxmega128 is 128 KiB of application and 8 KiB of boot section. A new row needs the same sum, or
// RangeProblem would refuse addresses in the boot section.
struct KnownPart {
    std::string_view name;
    std::int64_t flash;
    std::int64_t eeprom;
    std::int64_t userrow;
};

// XMega Flash counts the boot section, which follows the application section; the user row is
// the user signature row of one Flash page.
constexpr std::array kKnownParts = {
    KnownPart{"ATtiny4", 512, 0, 0},
    KnownPart{"ATtiny5", 512, 0, 0},
    KnownPart{"ATtiny9", 1 * KiB, 0, 0},
    KnownPart{"ATtiny10", 1 * KiB, 0, 0},
    KnownPart{"ATtiny20", 2 * KiB, 0, 0},
    KnownPart{"ATtiny40", 4 * KiB, 0, 0},
    KnownPart{"ATtiny13", 1 * KiB, 64, 0},
    KnownPart{"ATtiny13A", 1 * KiB, 64, 0},
    KnownPart{"ATtiny24", 2 * KiB, 128, 0},
    KnownPart{"ATtiny25", 2 * KiB, 128, 0},
    KnownPart{"ATtiny44", 4 * KiB, 256, 0},
    KnownPart{"ATtiny45", 4 * KiB, 256, 0},
    KnownPart{"ATtiny84", 8 * KiB, 512, 0},
    KnownPart{"ATtiny85", 8 * KiB, 512, 0},
    KnownPart{"ATtiny2313", 2 * KiB, 128, 0},
    KnownPart{"ATtiny4313", 4 * KiB, 256, 0},
    KnownPart{"ATtiny861", 8 * KiB, 512, 0},
    KnownPart{"ATtiny1634", 16 * KiB, 256, 0},
    KnownPart{"ATmega8", 8 * KiB, 512, 0},
    KnownPart{"ATmega16", 16 * KiB, 512, 0},
    KnownPart{"ATmega32", 32 * KiB, 1 * KiB, 0},
    KnownPart{"ATmega64", 64 * KiB, 2 * KiB, 0},
    KnownPart{"ATmega128", 128 * KiB, 4 * KiB, 0},
    KnownPart{"ATmega48", 4 * KiB, 256, 0},
    KnownPart{"ATmega48P", 4 * KiB, 256, 0},
    KnownPart{"ATmega48PA", 4 * KiB, 256, 0},
    KnownPart{"ATmega88", 8 * KiB, 512, 0},
    KnownPart{"ATmega88P", 8 * KiB, 512, 0},
    KnownPart{"ATmega88PA", 8 * KiB, 512, 0},
    KnownPart{"ATmega168", 16 * KiB, 512, 0},
    KnownPart{"ATmega168P", 16 * KiB, 512, 0},
    KnownPart{"ATmega168PA", 16 * KiB, 512, 0},
    KnownPart{"ATmega328", 32 * KiB, 1 * KiB, 0},
    KnownPart{"ATmega328P", 32 * KiB, 1 * KiB, 0},
    KnownPart{"ATmega328PB", 32 * KiB, 1 * KiB, 0},
    KnownPart{"ATmega164P", 16 * KiB, 512, 0},
    KnownPart{"ATmega164PA", 16 * KiB, 512, 0},
    KnownPart{"ATmega324P", 32 * KiB, 1 * KiB, 0},
    KnownPart{"ATmega324PA", 32 * KiB, 1 * KiB, 0},
    KnownPart{"ATmega644", 64 * KiB, 2 * KiB, 0},
    KnownPart{"ATmega644P", 64 * KiB, 2 * KiB, 0},
    KnownPart{"ATmega644PA", 64 * KiB, 2 * KiB, 0},
    KnownPart{"ATmega1284", 128 * KiB, 4 * KiB, 0},
    KnownPart{"ATmega1284P", 128 * KiB, 4 * KiB, 0},
    KnownPart{"ATmega640", 64 * KiB, 4 * KiB, 0},
    KnownPart{"ATmega1280", 128 * KiB, 4 * KiB, 0},
    KnownPart{"ATmega1281", 128 * KiB, 4 * KiB, 0},
    KnownPart{"ATmega2560", 256 * KiB, 4 * KiB, 0},
    KnownPart{"ATmega2561", 256 * KiB, 4 * KiB, 0},
    KnownPart{"ATmega16U2", 16 * KiB, 512, 0},
    KnownPart{"ATmega32U2", 32 * KiB, 1 * KiB, 0},
    KnownPart{"ATmega16U4", 16 * KiB, 512, 0},
    KnownPart{"ATmega32U4", 32 * KiB, 1 * KiB, 0},
    KnownPart{"AT90USB1286", 128 * KiB, 4 * KiB, 0},
    KnownPart{"AT90USB1287", 128 * KiB, 4 * KiB, 0},
    KnownPart{"ATxmega16A4", 20 * KiB, 1 * KiB, 256},
    KnownPart{"ATxmega16A4U", 20 * KiB, 1 * KiB, 256},
    KnownPart{"ATxmega32A4", 36 * KiB, 1 * KiB, 256},
    KnownPart{"ATxmega32A4U", 36 * KiB, 1 * KiB, 256},
    KnownPart{"ATxmega64A1", 68 * KiB, 2 * KiB, 512},
    KnownPart{"ATxmega64A1U", 68 * KiB, 2 * KiB, 512},
    KnownPart{"ATxmega64A3", 68 * KiB, 2 * KiB, 512},
    KnownPart{"ATxmega64A3U", 68 * KiB, 2 * KiB, 512},
    KnownPart{"ATxmega64A4U", 68 * KiB, 2 * KiB, 512},
    KnownPart{"ATxmega128A1", 136 * KiB, 2 * KiB, 512},
    KnownPart{"ATxmega128A1U", 136 * KiB, 2 * KiB, 512},
    KnownPart{"ATxmega128A3", 136 * KiB, 2 * KiB, 512},
    KnownPart{"ATxmega128A3U", 136 * KiB, 2 * KiB, 512},
    KnownPart{"ATxmega128A4U", 136 * KiB, 2 * KiB, 512},
    KnownPart{"ATxmega192A3", 200 * KiB, 2 * KiB, 512},
    KnownPart{"ATxmega192A3U", 200 * KiB, 2 * KiB, 512},
    KnownPart{"ATxmega256A3", 264 * KiB, 4 * KiB, 512},
    KnownPart{"ATxmega256A3U", 264 * KiB, 4 * KiB, 512},
    KnownPart{"ATxmega256A3BU", 264 * KiB, 4 * KiB, 512},
    KnownPart{"ATxmega384C3", 392 * KiB, 4 * KiB, 512},
};

// The lengths must agree, so ATmega328 is not taken for ATmega328P. The length test also keeps
// std::equal inside b.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Cuts every character up to and including the space, so tabs, line ends and NULs go as well.
// Without the cast, bytes above 0x7F would be negative where char is signed, and would be cut too.
// The result is a view into the caller's text and lives no longer than it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::int64_t PartMemory::Size(MemoryArea area) const {
    switch (area) {
        case MemoryArea::Flash:
            return flash;
        case MemoryArea::EEprom:
            return eeprom;
        case MemoryArea::UserRow:
            return userrow;
    }
    // Reached only for a value outside the three cases; the 0 makes RangeProblem refuse it.
    return 0;
}

PartMemory PartMemoryFor(std::string_view cpu, std::string_view progMode) {
    cpu = Trim(cpu);
    progMode = Trim(progMode);
    for (const KnownPart& known : kKnownParts) {
        // The name comes back as the caller wrote it, trimmed, not in the table's spelling: "
        // atmega328p " gives the part atmega328p with 32768, 1024 and 0 bytes.
        if (SameName(known.name, cpu))
            return {std::string(cpu), known.flash, known.eeprom, known.userrow};
    }
    // A part the table lacks gets the largest XMega sizes in it, so that a range check errs
    // towards accepting. Unlike the part's name, the interface is compared with regard to case.
    if (progMode == "PDI")
        return {std::string(cpu), 392 * KiB, 4 * KiB, 512};
    if (progMode == "TPI")
        return {std::string(cpu), 4 * KiB, 0, 0};
    // The sizes of the ATmega2560, the largest in the table outside XMega. The 0 makes
    // RangeProblem refuse a user row on these interfaces.
    if (progMode == "SPI" || progMode == "JTAG")
        return {std::string(cpu), 256 * KiB, 4 * KiB, 0};
    // An unknown interface rules nothing out, so each area gets the largest size in the table.
    return {std::string(cpu), 392 * KiB, 4 * KiB, 512};
}

std::string_view AreaTitle(MemoryArea area) {
    switch (area) {
        case MemoryArea::Flash:
            return "Flash";
        case MemoryArea::EEprom:
            return "EEprom";
        case MemoryArea::UserRow:
            return "user row";
    }
    return "?";
}

std::string RangeProblem(const PartMemory& memory, MemoryArea area, std::int64_t address,
                         std::int64_t size) {
    const std::int64_t available = memory.Size(area);
    const std::string part = memory.part.empty() ? "the part" : "the " + memory.part;
    // Has to come before the range test: with 0 bytes, the last address in its message would be
    // -1.
    if (available == 0)
        return fmt::format("{} has no {}", part, AreaTitle(area));
    // The subtraction avoids address + size, which could overflow; address is known to be below
    // available by then, so the difference is at least 1. In an EEprom of 1024 bytes, 24 bytes fit
    // at address 1000 and 25 do not; the message then names 0x3FF as the end.
    if (address < 0 || size < 1 || address >= available || size > available - address) {
        return fmt::format("{}'s {} ends at 0x{:X} ({} bytes)", part, AreaTitle(area),
                           available - 1, available);
    }
    return {};
}

}  // namespace tavox::line
