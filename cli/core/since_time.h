// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The bounds of a report's period as an operator gives them.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tavox::cli {

// As the line layer reads them (line/store/report_time.h), a mistake being a UsageError:
// "2026-12-14", "2026-12-14T08:00", "2026-12-14 08:00:30" (UTC, as every time of the store;
// a trailing "Z" may say so), or a span back from `now`: "12h", "7d", "30m". Gives the moment
// in the store's form ("...Z"). A date that does not exist (2026-02-31), a span longer than
// the store can hold and anything else is a UsageError that names `option`.
std::string ParseReportTime(std::string_view option, std::string_view text,
                            std::chrono::system_clock::time_point now);

// ParseReportTime for --since.
std::string ParseSince(std::string_view text, std::chrono::system_clock::time_point now);

}  // namespace tavox::cli
