// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Byte buffers and the little-endian fields and checksums of the programmer's packets.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavox::sim {

using Bytes = std::vector<std::uint8_t>;

inline std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline void Put16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Put32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A length byte and at most `max` characters, written into a field of 1 + max bytes.
inline void PutShortString(std::span<std::uint8_t> b, std::size_t at, const std::string& s,
                           std::size_t max) {
    const std::size_t n = s.size() < max ? s.size() : max;
    b[at] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i)
        b[at + 1 + i] = static_cast<std::uint8_t>(s[i]);
}

// The checksum of a chip or file block: the 16-bit sum of its bytes.
inline std::uint16_t Sum16(std::span<const std::uint8_t> data) {
    std::uint32_t sum = 0;
    for (const std::uint8_t b : data)
        sum += b;
    return static_cast<std::uint16_t>(sum);
}

// The checksum of a download block: the 8-bit sum of its bytes.
inline std::uint8_t Sum8(std::span<const std::uint8_t> data) {
    std::uint32_t sum = 0;
    for (const std::uint8_t b : data)
        sum += b;
    return static_cast<std::uint8_t>(sum);
}

}  // namespace tavox::sim
