// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "channel_selection.h"

#include <gtest/gtest.h>

#include "usage_error.h"

namespace tavox::cli {
namespace {

// Pins down the two parsers that turn command-line text into a selection of programmers. Channels
// come back as a sorted set, while serial numbers keep the order typed, and both answer unusable
// text with a UsageError instead of a partial result.
TEST(ChannelSelection, ListsAndRangesGiveSortedChannelsWithoutRepeats) {
    struct Case {
        const char* list;
        int count;
        std::vector<int> chosen;
    };
    const Case cases[] = {
        {"all", 4, {0, 1, 2, 3}},
        {"all", 0, {}},
        {" all ", 2, {0, 1}},
        {"3", 4, {3}},
        {"0,2,4-7", 16, {0, 2, 4, 5, 6, 7}},
        {"5-5", 16, {5}},
        {"7,1-3,2", 16, {1, 2, 3, 7}},
        {" 1 , 3 ", 16, {1, 3}},
        // Channels beyond the programmers found stay, so the caller can name them.
        {"0-3", 2, {0, 1, 2, 3}},
        {"15", 1, {15}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseChannels(c.list, c.count), c.chosen) << c.list;
}

// Explicit numbers are not held against the count: "15" passes above with a count of 1, yet "16"
// is refused here with 16.
TEST(ChannelSelection, RefusesWhatIsNoChannelList) {
    for (const char* list :
         {"", "al", "-1", "16", "1,,2", "3-1", "1-", "-", "0x1", "1;2", "2 3", "99999999999"}) {
        EXPECT_THROW(ParseChannels(list, 16), UsageError) << list;
    }
}

TEST(ProgrammerSelection, SerialNumbersInTheOrderGivenAsTheLibraryShowsThem) {
    EXPECT_EQ(ParseProgrammers("5A170003,5a170001"),
              (std::vector<std::string>{"5A170003", "5A170001"}));
    // Short numbers are filled with zeros to eight digits: c0ffee becomes 00C0FFEE.
    EXPECT_EQ(ParseProgrammers(" c0ffee , 1 "), (std::vector<std::string>{"00C0FFEE", "00000001"}));
    // Repeats are found after the change to upper case, so 5a170001 collides with 5A170001.
    for (const char* list : {"", ",", "5A17000G", "123456789", "5A170001,,5A170002", "0x5A",
                             "5A170001,5a170001", "5A17\x1b"}) {
        EXPECT_THROW(ParseProgrammers(list), UsageError) << list;
    }
}

}  // namespace
}  // namespace tavox::cli
