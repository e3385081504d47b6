// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "serial_number.h"

#include <fmt/format.h>

#include <charconv>
#include <limits>
#include <optional>
#include <string>

#include "usage_error.h"

namespace tavox::cli {
namespace {

// Turns command-line text for serial numbers and addresses into values, and bad input into a
// UsageError. ParseUnsigned reads the numbers for ParseSerialSeries and ParseAddress: "0x10" gives
// 16, while empty text, a bare "0x", a sign, trailing characters or a value beyond 64 bits make it
// return false. Encoding and the overwrite block rule come from the line layer, whose refusals are
// passed on as usage errors.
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
    // Without a colon, find gives npos and substr takes the whole text, so "1000" keeps the
    // default step of 1.
    const std::string_view start = text.substr(0, colon);
    if (!ParseUnsigned(start, series.start))
        throw UsageError(fmt::format("invalid --serial '{}': START is no number", text));
    // "1000:5" gives start 1000 and step 5. "1000:" and "1:2:3" fail, as the rest after the first
    // colon must be one whole number. A step of 0 would repeat the same number.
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
    if (const std::optional<SerialFormat> format = line::SerialFormatNamed(text))
        return *format;
    throw UsageError(
        fmt::format("invalid --serial-format '{}': use u32le, u32be, ascii or hex", text));
}

std::string_view AreaName(SerialArea area) {
    return line::AreaName(area);
}

std::int32_t ParseAddress(std::string_view text) {
    std::uint64_t value = 0;
    // The range is checked before the cast: 0x7FFFFFFF still fits, 0x80000000 would turn negative.
    if (!ParseUnsigned(text, value) ||
        value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        throw UsageError(fmt::format("invalid address '{}'", text));
    }
    return static_cast<std::int32_t>(value);
}

std::vector<std::uint8_t> EncodeSerial(std::uint64_t value, SerialFormat format, int width) {
    try {
        return line::SerialBytes(value, format, width);
    } catch (const line::SerialNumberError& e) {
        throw UsageError(e.what());
    }
}

void CheckOverwriteBlock(std::int32_t address, std::size_t size) {
    if (std::string problem = line::OverwriteBlockProblem(address, size); !problem.empty())
        throw UsageError(problem);
}

}  // namespace tavox::cli
