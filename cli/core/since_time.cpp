// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "since_time.h"

#include <fmt/format.h>

#include <charconv>
#include <ctime>

#include "device_record.h"
#include "usage_error.h"

namespace tavox::cli {
namespace {

// Turns the start of a period, typed as a date, a date with a time, or a span back from now, into
// the text form IsoTime gives. ParseSince looks at the last character first: a unit letter means a
// span, anything else must match the fixed date layout. Number reads each field and refuses
// leftovers, and each refusal throws the same UsageError.
bool Number(std::string_view text, int& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::string ParseSince(std::string_view text, std::chrono::system_clock::time_point now) {
    const auto invalid = [&] {
        return UsageError(fmt::format(
            "invalid --since '{}': give a date (2026-12-14), a date and time (2026-12-14T08:00) "
            "or a span back from now (12h, 7d)",
            text));
    };
    if (!text.empty() && (text.back() == 'm' || text.back() == 'h' || text.back() == 'd')) {
        int count = 0;
        if (!Number(text.substr(0, text.size() - 1), count) || count < 0)
            throw invalid();
        // The unit becomes minutes: 12h is 720 and 7d is 7 times 1440, or 10080.
        const int minutes = text.back() == 'm' ? 1 : text.back() == 'h' ? 60 : 24 * 60;
        return IsoTime(now - std::chrono::minutes(static_cast<long>(count) * minutes));
    }
    std::tm local{};
    int year = 0;
    int month = 0;
    int day = 0;
    // YYYY-MM-DD, then optionally [T ]HH:MM[:SS]
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !Number(text.substr(0, 4), year) ||
        !Number(text.substr(5, 2), month) || !Number(text.substr(8, 2), day))
        throw invalid();
    // std::tm counts years from 1900 and months from 0, so 2026-12 is stored as 126 and 11.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    std::string_view rest = text.substr(10);
    if (!rest.empty()) {
        // The rest includes its separator, so "T08:00" has 6 characters and "T08:00:30" has 9.
        if ((rest[0] != 'T' && rest[0] != ' ') || (rest.size() != 6 && rest.size() != 9) ||
            rest[3] != ':' || !Number(rest.substr(1, 2), local.tm_hour) ||
            !Number(rest.substr(4, 2), local.tm_min) ||
            (rest.size() == 9 && (rest[6] != ':' || !Number(rest.substr(7, 2), local.tm_sec))))
            throw invalid();
    }
    // Checked before mktime, which would not refuse such fields but carry them over, turning hour
    // 25 into 1 o'clock on the next day.
    if (month < 1 || month > 12 || day < 1 || day > 31 || local.tm_hour > 23 || local.tm_min > 59 ||
        local.tm_sec > 59)
        throw invalid();
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    const std::time_t moment = std::mktime(&local);
    if (moment == -1)
        throw invalid();
    return IsoTime(std::chrono::system_clock::from_time_t(moment));
}

}  // namespace tavox::cli
