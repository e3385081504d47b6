// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The 32-bit DOS date-time form the programmer keeps its time stamps in, and the local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace tavox::protocol {

// Low 16 bits the time (hour * 2048 + minute * 32 + second / 2), high 16 bits the date
// ((year - 1980) * 512 + month * 32 + day).
std::uint32_t DosDateTime(const std::tm& local);

// The date and time a DOS date-time names; none for 0, negative values and values that name no
// real date or time.
std::optional<std::tm> DecodeDosDateTime(std::int32_t value);

// The current local date and time.
std::tm LocalNow();

}  // namespace tavox::protocol
