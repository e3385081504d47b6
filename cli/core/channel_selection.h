// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Which channels a command works on: "all", or a list of numbers and ranges ("0,2,4-7").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavox::cli {

// The chosen channel numbers in ascending order, without repeats. "all" gives 0 to count - 1.
// Throws UsageError for anything that is not a valid list; numbers beyond the programmers
// found are left in, so the caller can say which are missing.
std::vector<int> ParseChannels(std::string_view list, int count);

// Programmers by serial number ("5A170003,5a170001"), in the order given: each as the library
// shows it, eight upper-case hexadecimal digits (shorter ones are padded with zeros). Throws
// UsageError for anything else and for a serial number given twice.
std::vector<std::string> ParseProgrammers(std::string_view list);

}  // namespace tavox::cli
