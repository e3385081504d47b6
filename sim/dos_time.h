// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The time forms the programmer keeps: the 32-bit DOS date-time of a project and the day count
// (from 30 December 1899, times 100) of a download.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavox::sim {

struct CivilTime {
    int year, month, day, hour, minute, second;
};

// Low 16 bits the time (hour * 2048 + minute * 32 + second / 2), high 16 bits the date.
std::uint32_t ToDosDateTime(const CivilTime& t);
// The local date and time of `when`.
CivilTime LocalTime(std::chrono::system_clock::time_point when);
// "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD"; nothing when it is no valid date and time.
std::optional<CivilTime> ParseCivilTime(std::string_view text);
// Days since 30 December 1899 times 100, the fraction of the day in hundredths.
std::int32_t DayCountTimes100(const CivilTime& t);

}  // namespace tavox::sim
