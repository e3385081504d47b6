// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/dos_time.h"

#include <cstdio>
#include <ctime>

namespace tavox::sim {

std::uint32_t ToDosDateTime(const CivilTime& t) {
    // The year counts from 1980 in the top seven bits: 15 March 2024 gives (44 << 9) | (3 << 5) |
    // 15 = 0x586F. Nothing is range-checked here, so the caller must bring a year from 1980 to
    // 2107.
    const std::uint32_t date =
        static_cast<std::uint32_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
    // Five bits are left for the seconds, so they are halved and an odd second is lost: 59 is kept
    // as 29 and reads back as 58.
    const std::uint32_t time =
        static_cast<std::uint32_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
    return (date << 16) | time;
}

CivilTime LocalTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    // std::tm counts years from 1900 and months from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<CivilTime> ParseCivilTime(std::string_view text) {
    CivilTime t{0, 0, 0, 0, 0, 0};
    // sscanf needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    char rest = 0;
    // The count tells the forms apart: a date alone gives 3, date and time 6. "2024-03-15 10:30"
    // gives 5 and is refused, as is a character after the seconds, which makes 7.
    const int n = std::sscanf(copy.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day,
                              &t.hour, &t.minute, &t.second, &rest);
    if (n != 3 && n != 6)
        return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year{t.year},
                                          std::chrono::month{static_cast<unsigned>(t.month)},
                                          std::chrono::day{static_cast<unsigned>(t.day)}};
    // The DOS form holds the years 1980 to 2107.
    if (!ymd.ok() || t.year < 1980 || t.year > 2107)
        return std::nullopt;
    if (t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

std::int32_t DayCountTimes100(const CivilTime& t) {
    using namespace std::chrono;
    const sys_days day{year{t.year} / month{static_cast<unsigned>(t.month)} /
                       static_cast<unsigned>(t.day)};
    const sys_days origin{year{1899} / December / 30};
    const auto days = (day - origin).count();
    const int secondOfDay = t.hour * 3600 + t.minute * 60 + t.second;
    // A hundredth of a day is 864 seconds. 15 March 2024 10:30 is day 45366 and second 37800, so
    // 4536600 + 43 = 4536643. The last second of a day gives 99 and never spills into the next
    // day.
    return static_cast<std::int32_t>(days * 100 + secondOfDay / 864);
}

}  // namespace tavox::sim
