// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The bounds of a report's period as a person gives them, read one way by every host (tavox's
// --since and --until, the C interface's report filter, the Python module's report).
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavox::line {

// A period's bound that is no time: the message names `option` and says what is taken.
class InvalidReportTime : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// "2026-12-14", "2026-12-14T08:00", "2026-12-14 08:00:30" (UTC, as every time of the store;
// a trailing "Z" may say so, and milliseconds may follow the seconds, as the store writes its
// times), or a span back from `now`: "12h", "7d", "30m". Gives the moment in the store's form
// ("...Z"). A date that does not exist (2026-02-31), a span longer than the store can hold and
// anything else is an InvalidReportTime that names `option`.
std::string ParseReportTime(std::string_view option, std::string_view text,
                            std::chrono::system_clock::time_point now);

// The same moment as a time point.
std::chrono::system_clock::time_point ParseReportMoment(std::string_view option,
                                                        std::string_view text,
                                                        std::chrono::system_clock::time_point now);

}  // namespace tavox::line
