// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The socket's debounce: two agreeing reads in a row settle a state; anything else does not.
#include <gtest/gtest.h>

#include <string>

#include "presence.h"

namespace tavox::unattended {
namespace {

// Reads as letters (P present, A absent, ? unknown), one every 100 ms; the settled state after
// each as letters too ('-' while nothing is settled).
std::string SettledAfterEach(const std::string& reads) {
    PresenceDebouncer socket;
    std::string out;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const Presence read = reads[i] == 'P'   ? Presence::Present
                              : reads[i] == 'A' ? Presence::Absent
                                                : Presence::Unknown;
        socket.Feed(read, Millis{100 * static_cast<int>(i)});
        out += socket.Settled() == Presence::Present  ? 'P'
               : socket.Settled() == Presence::Absent ? 'A'
                                                      : '-';
    }
    return out;
}

TEST(PresenceDebouncer, SettlesOnlyOnTwoAgreeingReadsInARow) {
    struct Case {
        const char* reads;
        const char* settled;
        const char* why;
    };
    for (const Case& c : {
             Case{"PP", "-P", "two present reads put a board in"},
             Case{"PPAA", "-PPA", "two absent reads take it out"},
             Case{"PAPAPA", "------", "a bouncing contact settles nothing"},
             Case{"PPAPAP", "-PPPPP", "a bounce out does not take the board out"},
             Case{"P?P", "---", "an unknown read breaks the run"},
             Case{"PP??AA", "-PPPPA", "unknown reads leave the settled state"},
             Case{"AAPP", "-AAP", "an empty socket settles too"},
         }) {
        EXPECT_EQ(SettledAfterEach(c.reads), c.settled) << c.reads << ": " << c.why;
    }
}

TEST(PresenceDebouncer, AChangeIsDatedFromTheFirstReadOfItsRun) {
    PresenceDebouncer socket;
    EXPECT_FALSE(socket.Feed(Presence::Absent, Millis{0}));
    EXPECT_FALSE(socket.Feed(Presence::Present, Millis{250}));
    const auto change = socket.Feed(Presence::Present, Millis{500});
    ASSERT_TRUE(change);
    EXPECT_EQ(change->now, Presence::Present);
    EXPECT_EQ(change->since, Millis{250});
    EXPECT_FALSE(socket.Feed(Presence::Present, Millis{750})) << "settled once, not again";
}

}  // namespace
}  // namespace tavox::unattended
