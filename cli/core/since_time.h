// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The start of a report's period as an operator gives it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tavox::cli {

// "2026-12-14", "2026-12-14T08:00", "2026-12-14 08:00:30" (local time), or a span back from
// `now`: "12h", "7d", "30m". Gives the moment in the store's form ("...Z", UTC); UsageError
// for anything else.
std::string ParseSince(std::string_view text, std::chrono::system_clock::time_point now);

}  // namespace tavox::cli
