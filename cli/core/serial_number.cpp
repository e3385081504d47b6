// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "serial_number.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "usage_error.h"

namespace tavox::cli {
namespace {

bool ParseUnsigned(std::string_view text, std::uint64_t& value) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

SerialSeries ParseSerialSeries(std::string_view text) {
    SerialSeries series;
    const std::size_t colon = text.find(':');
    const std::string_view start = text.substr(0, colon);
    if (!ParseUnsigned(start, series.start))
        throw UsageError(fmt::format("invalid --serial '{}': START is no number", text));
    if (colon != std::string_view::npos &&
        (!ParseUnsigned(text.substr(colon + 1), series.step) || series.step == 0)) {
        throw UsageError(
            fmt::format("invalid --serial '{}': STEP must be a number of 1 or more", text));
    }
    return series;
}

SerialArea ParseSerialArea(std::string_view text) {
    if (text == "flash")
        return SerialArea::Flash;
    if (text == "eeprom")
        return SerialArea::EEprom;
    if (text == "userrow")
        return SerialArea::UserRow;
    throw UsageError(fmt::format("invalid area '{}': use flash, eeprom or userrow", text));
}

SerialFormat ParseSerialFormat(std::string_view text) {
    if (text == "u32le")
        return SerialFormat::u32le;
    if (text == "u32be")
        return SerialFormat::u32be;
    if (text == "ascii")
        return SerialFormat::ascii;
    if (text == "hex")
        return SerialFormat::hex;
    throw UsageError(
        fmt::format("invalid --serial-format '{}': use u32le, u32be, ascii or hex", text));
}

std::string_view AreaName(SerialArea area) {
    switch (area) {
        case SerialArea::Flash:
            return "flash";
        case SerialArea::EEprom:
            return "eeprom";
        case SerialArea::UserRow:
            return "userrow";
    }
    return "?";
}

std::int32_t ParseAddress(std::string_view text) {
    std::uint64_t value = 0;
    if (!ParseUnsigned(text, value) ||
        value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        throw UsageError(fmt::format("invalid address '{}'", text));
    }
    return static_cast<std::int32_t>(value);
}

std::vector<std::uint8_t> EncodeSerial(std::uint64_t value, SerialFormat format, int width) {
    if (format == SerialFormat::u32le || format == SerialFormat::u32be) {
        if (value > std::numeric_limits<std::uint32_t>::max())
            throw UsageError(fmt::format("serial number {} does not fit 32 bits", value));
        std::vector<std::uint8_t> bytes(4);
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        if (format == SerialFormat::u32be)
            std::reverse(bytes.begin(), bytes.end());
        return bytes;
    }
    const std::string digits = format == SerialFormat::ascii ? fmt::format("{:0{}}", value, width)
                                                             : fmt::format("{:0{}X}", value, width);
    if (static_cast<int>(digits.size()) > width)
        throw UsageError(fmt::format("serial number {} needs more than {} digits", value, width));
    return {digits.begin(), digits.end()};
}

void CheckOverwriteBlock(std::int32_t address, std::size_t size) {
    if (size < 1 || size > 32)
        throw UsageError(fmt::format("a serial number block holds 1 to 32 bytes, not {}", size));
    const std::int64_t last =
        static_cast<std::int64_t>(address) + static_cast<std::int64_t>(size) - 1;
    if (address / 256 != last / 256) {
        throw UsageError(
            fmt::format("the serial number at 0x{:X} ({} bytes) crosses a 256-byte page boundary",
                        address, size));
    }
}

}  // namespace tavox::cli
