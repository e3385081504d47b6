// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "protocol/dos_time.h"

#include <chrono>

namespace tavox::protocol {

// Packs a calendar time into the 32-bit DOS form, unpacks it again, and reads the local clock.
// Seconds are halved on packing, so an odd second comes back one lower. For 2024-05-03 10:20:31
// the date half is 44 * 512 + 5 * 32 + 3 = 0x58A3 and the time half 10 * 2048 + 20 * 32 + 15 =
// 0x528F.
std::uint32_t DosDateTime(const std::tm& local) {
    const auto year = static_cast<std::uint32_t>(local.tm_year + 1900 - 1980) & 0x7F;
    const auto month = static_cast<std::uint32_t>(local.tm_mon + 1);
    const auto day = static_cast<std::uint32_t>(local.tm_mday);
    const auto time = static_cast<std::uint32_t>(local.tm_hour) * 2048 +
                      static_cast<std::uint32_t>(local.tm_min) * 32 +
                      static_cast<std::uint32_t>(local.tm_sec) / 2;
    return ((year * 512 + month * 32 + day) << 16) | (time & 0xFFFF);
}

std::optional<std::tm> DecodeDosDateTime(std::int32_t value) {
    // Dates from 2044 on set the top bit (64 * 512 = 0x8000 in the date half), so they arrive
    // negative and give none.
    if (value <= 0)
        return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(value);
    const unsigned time = bits & 0xFFFF;
    const unsigned date = bits >> 16;
    const unsigned second = (time & 0x1F) * 2;
    const unsigned minute = (time >> 5) & 0x3F;
    const unsigned hour = time >> 11;
    const std::chrono::year_month_day ymd{std::chrono::year{static_cast<int>(1980 + (date >> 9))},
                                          std::chrono::month{(date >> 5) & 0x0F},
                                          std::chrono::day{date & 0x1F}};
    // ok() refuses month 0, day 0 and dates such as 30 February; five bits of seconds can reach
    // 62, hence the last test.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = static_cast<int>(ymd.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    tm.tm_hour = static_cast<int>(hour);
    tm.tm_min = static_cast<int>(minute);
    tm.tm_sec = static_cast<int>(second);
    return tm;
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace tavox::protocol
