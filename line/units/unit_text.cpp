// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "units/unit_text.h"

#include <fmt/format.h>

#include "utf8_text.h"

namespace tavox::line {

// Gives the first problem found, worded to follow a field's name, or nothing for a usable text.
std::optional<std::string> UnitProblem(std::string_view unit) {
    if (unit.empty())
        return "must not be empty";
    // Bytes, not characters: an "ä" counts as two.
    if (unit.size() > kLongestUnit)
        return fmt::format("must be at most {} bytes long", kLongestUnit);
    if (store::ValidUtf8Prefix(unit) != unit.size())
        return "must be valid UTF-8";
    for (const char c : unit) {
        // Where char is signed, bytes from 0x80 are negative and would pass for control
        // characters, refusing every non-ASCII label.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return "must hold no control character";
    }
    if (unit.front() == ' ' || unit.back() == ' ')
        return "must not begin or end with a space";
    return std::nullopt;
}

// Only the ends are trimmed: " AB 12\r\n" has first 1 and last 5, which gives the five characters
// "AB 12".
std::string TrimmedUnitLine(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return "";
    const std::size_t last = line.find_last_not_of(" \t\r\n");
    return std::string(line.substr(first, last - first + 1));
}

}  // namespace tavox::line
