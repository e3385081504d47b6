// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "store/report_time.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>

#include "record_time.h"

namespace tavox::line {
namespace {

// A span back from now reaches at most this far: no record is older than the epoch, and a
// longer one is a typing error that would overflow the clock.
constexpr std::chrono::days kLongestSpan{100 * 366};

// True only if the whole text is one number that fits the type: "12x" stops before the end and
// fails. Signs are refused up front because from_chars would take a '-' for a signed type.
template <typename Integer>
bool Number(std::string_view text, Integer& value) {
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::string ParseReportTime(std::string_view option, std::string_view text,
                            std::chrono::system_clock::time_point now) {
    return store::IsoTime(ParseReportMoment(option, text, now));
}

std::chrono::system_clock::time_point ParseReportMoment(std::string_view option,
                                                        std::string_view text,
                                                        std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    // Builds the exception and leaves the throw to the caller; `why` lands between the quoted text
    // and the list of accepted forms.
    const auto invalid = [&](std::string_view why) {
        return InvalidReportTime(
            fmt::format("invalid {} '{}'{}: give a date (2026-12-14), a date and time in UTC "
                        "(2026-12-14T08:00) or a span back from now (12h, 7d)",
                        option, text, why));
    };
    // A date ends in a digit or 'Z', so the last letter alone decides that the text is a span.
    if (!text.empty() && (text.back() == 'm' || text.back() == 'h' || text.back() == 'd')) {
        std::int64_t count = 0;
        if (!Number(text.substr(0, text.size() - 1), count))
            throw invalid("");
        // Counted in minutes for all three letters: 1, 60 or 1440.
        const minutes unit = text.back() == 'm'   ? minutes(1)
                             : text.back() == 'h' ? hours(1)
                                                  : days(1);
        // The limit is divided by the unit before anything is multiplied, so a huge count cannot
        // overflow. 36600 days are 52704000 minutes, which allows at most 36600d, 878400h or
        // 52704000m.
        if (count > duration_cast<minutes>(kLongestSpan) / unit)
            throw invalid(fmt::format(" (at most {}d back)", kLongestSpan.count()));
        const auto moment = now - count * unit;
        // A span within the limit can still reach behind the epoch, depending on `now`.
        if (moment < system_clock::time_point{})
            throw invalid(" (before 1970)");
        return moment;
    }
    int yearNumber = 0;
    unsigned monthNumber = 0;
    unsigned dayNumber = 0;
    // YYYY-MM-DD, then optionally [T ]HH:MM[:SS[.mmm]], then optionally Z
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' ||
        !Number(text.substr(0, 4), yearNumber) || !Number(text.substr(5, 2), monthNumber) ||
        !Number(text.substr(8, 2), dayNumber))
        throw invalid("");
    const year_month_day date{year{yearNumber}, month{monthNumber}, day{dayNumber}};
    // ok() knows the length of the months and the leap years, so 2026-02-31 ends here.
    if (!date.ok() || yearNumber < 1970)
        throw invalid(" (no such date)");
    std::string_view rest = text.substr(10);
    // With the 'Z' gone, the rest has one of three lengths: 6 for "T08:00", 9 for "T08:00:30" and
    // 13 for "T08:00:30.123".
    if (!rest.empty() && rest.back() == 'Z')
        rest.remove_suffix(1);
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    if (!rest.empty()) {
        // The order matters: the lengths are tested before rest[3] and the later positions are
        // read.
        if ((rest[0] != 'T' && rest[0] != ' ') ||
            (rest.size() != 6 && rest.size() != 9 && rest.size() != 13) || rest[3] != ':' ||
            !Number(rest.substr(1, 2), hour) || !Number(rest.substr(4, 2), minute) ||
            (rest.size() >= 9 && (rest[6] != ':' || !Number(rest.substr(7, 2), second))) ||
            (rest.size() == 13 && (rest[9] != '.' || !Number(rest.substr(10, 3), millisecond))))
            throw invalid("");
    } else if (text.size() > 10 && text.back() == 'Z') {
        throw invalid("");  // "2026-12-14Z"
    }
    // Number took any two digits, so the ranges are checked here; 24:00 and a leap second's 60 are
    // refused.
    if (hour > 23 || minute > 59 || second > 59)
        throw invalid(" (no such time)");
    // Parts not given are still 0, so a date alone is the midnight at which that day begins in
    // UTC.
    return sys_days{date} + hours{hour} + minutes{minute} + seconds{second} +
           milliseconds{millisecond};
}

}  // namespace tavox::line
