// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// A unit: the text of a board's label (a barcode or data-matrix code), as a scanner types it or
// a run names it. The same rule for every host, so a board named in one is found in another.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavox::line {

// The longest unit text a record keeps.
inline constexpr std::size_t kLongestUnit = 128;

// Why `unit` cannot name a board ("must not be empty", ...), or nullopt when it can: 1 to
// kLongestUnit bytes of valid UTF-8, no control character, no space at either end.
std::optional<std::string> UnitProblem(std::string_view unit);

// A line as a scanner or a file gives it, without its line end ("\r\n" or "\n") and the spaces
// around it.
std::string TrimmedUnitLine(std::string_view line);

}  // namespace tavox::line
