// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "channel_selection.h"

#include <gtest/gtest.h>

#include "usage_error.h"

namespace tavox::cli {
namespace {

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

TEST(ChannelSelection, RefusesWhatIsNoChannelList) {
    for (const char* list :
         {"", "al", "-1", "16", "1,,2", "3-1", "1-", "-", "0x1", "1;2", "2 3", "99999999999"}) {
        EXPECT_THROW(ParseChannels(list, 16), UsageError) << list;
    }
}

}  // namespace
}  // namespace tavox::cli
