// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "cycle/serial_block.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace tavox::line {

// Turns a serial number into the bytes of a block and tells whether a block's size and address are
// acceptable. SerialFormatNamed and AreaName translate between names and enumerators, the former
// matching case exactly. SerialBytes throws on a number its format cannot hold, while
// OverwriteBlockProblem returns its reason as text.
std::optional<SerialFormat> SerialFormatNamed(std::string_view name) {
    if (name == "u32le")
        return SerialFormat::u32le;
    if (name == "u32be")
        return SerialFormat::u32be;
    if (name == "ascii")
        return SerialFormat::ascii;
    if (name == "hex")
        return SerialFormat::hex;
    return std::nullopt;
}

std::string_view AreaName(tavoxlink::MemoryArea area) {
    switch (area) {
        case tavoxlink::MemoryArea::Flash:
            return "flash";
        case tavoxlink::MemoryArea::EEprom:
            return "eeprom";
        case tavoxlink::MemoryArea::UserRow:
            return "userrow";
    }
    return "?";
}

std::vector<std::uint8_t> SerialBytes(std::uint64_t value, SerialFormat format, int width) {
    if (format == SerialFormat::u32le || format == SerialFormat::u32be) {
        if (value > std::numeric_limits<std::uint32_t>::max())
            throw SerialNumberError(fmt::format("serial number {} does not fit 32 bits", value));
        // Lowest byte first: 0x12345678 gives 78 56 34 12, and the reversal for u32be gives 12 34
        // 56 78.
        std::vector<std::uint8_t> bytes(4);
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        if (format == SerialFormat::u32be)
            std::reverse(bytes.begin(), bytes.end());
        return bytes;
    }
    const std::string digits = format == SerialFormat::ascii ? fmt::format("{:0{}}", value, width)
                                                             : fmt::format("{:0{}X}", value, width);
    // The width given to fmt is a minimum, so a long number is not cut: at width 4, 255 gives 0255
    // or 00FF, while 12345 in ascii gives five digits and throws.
    if (static_cast<int>(digits.size()) > width)
        throw SerialNumberError(
            fmt::format("serial number {} needs more than {} digits", value, width));
    return {digits.begin(), digits.end()};
}

std::string OverwriteBlockProblem(std::int32_t address, std::size_t size) {
    if (size < 1 || size > static_cast<std::size_t>(tavoxlink::kOverBlockMax))
        return fmt::format("a serial number block holds 1 to {} bytes, not {}",
                           tavoxlink::kOverBlockMax, size);
    // Computed in 64 bits, as the sum could overflow 32. Four bytes at 0xFE end at 0x101, in the
    // next page, and are refused; at 0xFC they end at 0xFF and fit.
    const std::int64_t last =
        static_cast<std::int64_t>(address) + static_cast<std::int64_t>(size) - 1;
    if (address / tavoxlink::kPageSize != last / tavoxlink::kPageSize)
        return fmt::format(
            "the serial number at 0x{:X} ({} bytes) crosses a 256-byte page boundary", address,
            size);
    return {};
}

}  // namespace tavox::line
