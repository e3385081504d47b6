// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "protocol/exchange.h"

#include <numeric>

namespace tavox::protocol {

// Gives the operations their shared helpers: a presence check, two checksums, and the letters and
// error code that belong to a memory area. An operation that uses PassesStatusGuard returns at
// once on false, as result and text are then already filled in. The guard looks at the stored
// StatusCode and sends nothing itself.
bool PassesStatusGuard(const TUSBreader& ch, std::int32_t& result, std::string& text) {
    if (ch.StatusCode != 0 && ch.StatusCode != noProg)
        return true;
    text = "Tavo not found";
    result = noProg;
    return false;
}

std::uint16_t WordSum(std::span<const std::uint8_t> data) {
    return static_cast<std::uint16_t>(
        std::accumulate(data.begin(), data.end(), 0u,
                        [](unsigned sum, std::uint8_t b) { return (sum + b) & 0xFFFFu; }));
}

// Keeps the sum modulo 256 where WordSum keeps it modulo 65536: the bytes 0xFF and 0x02 give 0x01
// here and 0x0101 there.
std::uint8_t ByteSum(std::span<const std::uint8_t> data) {
    return static_cast<std::uint8_t>(
        std::accumulate(data.begin(), data.end(), 0u,
                        [](unsigned sum, std::uint8_t b) { return (sum + b) & 0xFFu; }));
}

std::uint8_t MemoryLetter(Area area) {
    switch (area) {
        case Area::Flash:
            return 'f';
        case Area::EEprom:
            return 'e';
        case Area::UserRow:
            return 'u';
    }
    // Reached when area holds none of the enumerators, which then counts as flash.
    return 'f';
}

std::uint8_t AreaLetter(Area area) {
    switch (area) {
        case Area::Flash:
            return 'F';
        case Area::EEprom:
            return 'E';
        case Area::UserRow:
            return 'U';
    }
    return 'F';
}

std::int32_t BlockErrorCode(Area area) {
    switch (area) {
        case Area::Flash:
            return dwnLoadErrF;
        case Area::EEprom:
            return dwnLoadErrE;
        case Area::UserRow:
            return dwnLoadErrU;
    }
    return dwnLoadErrF;
}

}  // namespace tavox::protocol
