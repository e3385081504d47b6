// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "since_time.h"

#include <gtest/gtest.h>

#include "time_zone.h"
#include "usage_error.h"

namespace tavox::cli {
namespace {

// Times are UTC whatever the zone of the machine: the table is read in each of these, New York
// and Berlin on the days their clocks change.
TEST(SinceTime, DatesSpansAndMistakesInEveryTimeZone) {
    using namespace std::chrono;
    struct Case {
        const char* text;
        const char* want;  // nullptr: a usage error
    };
    // 2026-03-29 09:00 UTC, the fixed point from which the spans count back: 12h gives 21:00 on
    // the day before.
    const auto now = sys_days{year{2026} / 3 / 29} + hours(9);  // Berlin's clocks went on at 1:00
    for (const char* zone : {"UTC", "Asia/Tokyo", "America/New_York", "Europe/Berlin"}) {
        // Lives for one whole pass of the table. A parser that went through local time would fail
        // under Tokyo, nine hours ahead: 2026-12-14 would become 2026-12-13T15:00.
        const test::TimeZone inZone(zone);
        // 20000d lands 541 days after the epoch and is accepted; 200000d would land centuries
        // before it and is refused, as 1969-12-31 is. The longer numbers test overflow:
        // 9223372036854775807 is the largest signed 64-bit value and cannot be scaled from minutes
        // to seconds, and the 20-digit one does not fit in 64 bits at all.
        for (const Case& c : {
                 Case{"2026-12-14", "2026-12-14T00:00:00.000Z"},
                 Case{"2026-12-01T08:30", "2026-12-01T08:30:00.000Z"},
                 Case{"2026-12-01 08:30:15", "2026-12-01T08:30:15.000Z"},
                 Case{"2026-12-01T08:30:15Z", "2026-12-01T08:30:15.000Z"},
                 Case{"2026-03-08T02:30", "2026-03-08T02:30:00.000Z"},  // no such hour in NY
                 Case{"2026-03-29T01:30", "2026-03-29T01:30:00.000Z"},  // none in Berlin
                 Case{"2026-10-25T01:30", "2026-10-25T01:30:00.000Z"},  // twice in Berlin
                 Case{"2024-02-29", "2024-02-29T00:00:00.000Z"},
                 Case{"12h", "2026-03-28T21:00:00.000Z"},
                 Case{"7d", "2026-03-22T09:00:00.000Z"},
                 Case{"30m", "2026-03-29T08:30:00.000Z"},
                 Case{"20000d", "1971-06-26T09:00:00.000Z"},
                 Case{"2026-02-31", nullptr},
                 Case{"2026-02-29", nullptr},
                 Case{"2026-04-31T08:00", nullptr},
                 Case{"200000d", nullptr},
                 Case{"2147483647d", nullptr},
                 Case{"9223372036854775807m", nullptr},
                 Case{"99999999999999999999h", nullptr},
                 Case{"1969-12-31", nullptr},
                 Case{"yesterday", nullptr},
                 Case{"2026-13-01", nullptr},
                 Case{"2026-12-01T25:00", nullptr},
                 Case{"2026-12-01T08", nullptr},
                 Case{"2026-12-14Z", nullptr},
                 Case{"-3d", nullptr},
                 Case{"+3d", nullptr},
                 Case{"h", nullptr},
                 Case{"2026-12-01'; DROP TABLE records; --", nullptr},
             }) {
            if (c.want == nullptr) {
                EXPECT_THROW(ParseSince(c.text, now), UsageError) << zone << ": " << c.text;
            } else {
                // Results are compared in their full form, with milliseconds and Z, even when the
                // input gave only a date.
                EXPECT_EQ(ParseSince(c.text, now), c.want) << zone << ": " << c.text;
            }
        }
    }
}

TEST(SinceTime, TheMessageNamesTheOption) {
    try {
        // The input is a date and not a span, so the real clock has no effect on the result.
        ParseReportTime("--until", "2026-02-31", std::chrono::system_clock::now());
        // Without this line a parser that accepted the date would let the test pass without
        // checking anything.
        ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
        // The reason in brackets tells a day that is not in the calendar from a text of the wrong
        // form.
        EXPECT_STREQ(e.what(),
                     "invalid --until '2026-02-31' (no such date): give a date (2026-12-14), a "
                     "date and time in UTC (2026-12-14T08:00) or a span back from now (12h, 7d)");
    }
}

}  // namespace
}  // namespace tavox::cli
