// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "record_time.h"

#include <gtest/gtest.h>

#include "time_zone.h"

namespace tavox::store {
namespace {

using namespace std::chrono;

using test::TimeZone;

TEST(RecordTime, IsUtcWhateverTheProcessTimeZone) {
    struct Case {
        const char* zone;
        system_clock::time_point time;
        const char* want;
    };
    const sys_days day = year{2026} / 12 / 14;
    // New York leaves winter time at 2026-03-08 07:00 UTC, Berlin leaves summer time at
    // 2026-10-25 01:00 UTC: the record times on either side run on without a jump.
    const sys_days spring = year{2026} / 3 / 8;
    const sys_days autumn = year{2026} / 10 / 25;
    for (const Case& c : {
             Case{"Asia/Tokyo", day + hours(19) + minutes(31) + seconds(27) + milliseconds(5),
                  "2026-12-14T19:31:27.005Z"},
             Case{"America/New_York", spring + hours(6) + minutes(59) + milliseconds(59999),
                  "2026-03-08T06:59:59.999Z"},
             Case{"America/New_York", spring + hours(7), "2026-03-08T07:00:00.000Z"},
             Case{"Europe/Berlin", autumn + minutes(59) + seconds(59), "2026-10-25T00:59:59.000Z"},
             Case{"Europe/Berlin", autumn + hours(1) + milliseconds(1), "2026-10-25T01:00:00.001Z"},
             Case{"UTC", system_clock::time_point{} - milliseconds(1), "1969-12-31T23:59:59.999Z"},
         }) {
        const TimeZone zone(c.zone);
        EXPECT_EQ(IsoTime(c.time), c.want) << c.zone;
    }
}

}  // namespace
}  // namespace tavox::store
