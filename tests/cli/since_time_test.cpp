// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "since_time.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "usage_error.h"

namespace tavox::cli {
namespace {

// Checks how a date or a span back from now becomes a UTC timestamp text. The time zone and the
// current time are both fixed, so the expected texts hold on any machine and day.
TEST(SinceTime, DatesSpansAndMistakes) {
    // Local time is UTC here, so that dates read the same on every machine.
    setenv("TZ", "UTC", 1);
    // Now is 09:00 on 14 December, so 12h reaches back to 21:00 the day before, and 7d keeps the
    // hour.
    const auto now =
        std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} + std::chrono::hours(9);
    struct Case {
        const char* text;
        const char* want;  // nullptr: a usage error
    };
    // The whole text must match: an hour without minutes, a unit without a number, or anything
    // after a valid date is refused.
    for (const Case& c : {
             Case{"2026-12-14", "2026-12-14T00:00:00.000Z"},
             Case{"2026-12-01T08:30", "2026-12-01T08:30:00.000Z"},
             Case{"2026-12-01 08:30:15", "2026-12-01T08:30:15.000Z"},
             Case{"12h", "2026-12-13T21:00:00.000Z"},
             Case{"7d", "2026-12-07T09:00:00.000Z"},
             Case{"30m", "2026-12-14T08:30:00.000Z"},
             Case{"yesterday", nullptr},
             Case{"2026-13-01", nullptr},
             Case{"2026-12-01T25:00", nullptr},
             Case{"2026-12-01T08", nullptr},
             Case{"-3d", nullptr},
             Case{"h", nullptr},
             Case{"2026-12-01'; DROP TABLE records; --", nullptr},
         }) {
        // Tested first because comparing a string with a null pointer is undefined.
        if (c.want == nullptr) {
            EXPECT_THROW(ParseSince(c.text, now), UsageError) << c.text;
        } else {
            EXPECT_EQ(ParseSince(c.text, now), c.want) << c.text;
        }
    }
}

}  // namespace
}  // namespace tavox::cli
