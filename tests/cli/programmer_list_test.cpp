// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "programmer_list.h"

#include <gtest/gtest.h>

namespace tavox::cli {
namespace {

// A programmer's own check names its serial number ("" for none) unless its card failed, and
// the search's list leaves out programmers without one: the list's lines find their channels
// between the channels the checks name.
TEST(ProgrammerList, SerialNumbersFindTheirChannelsAroundThoseWithoutOne) {
    using Checked = std::vector<std::optional<std::string>>;
    const std::optional<std::string> cardFault;
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        Checked checked;
        std::vector<std::string> serials;
    };
    const Case cases[] = {
        {"a card-less programmer after one without a serial number",
         {"00B00001", "00B00003", "00B00004"},
         Checked{"00B00001", "", cardFault, "00B00004"},
         {"00B00001", "", "00B00003", "00B00004"}},
        {"card-less programmers first and last",
         {"00000001", "00000002", "00000003"},
         Checked{cardFault, "", "00000002", cardFault},
         {"00000001", "", "00000002", "00000003"}},
        {"two card-less programmers in a row",
         {"0000000A", "0000000B", "0000000C"},
         Checked{"", cardFault, cardFault, "0000000C"},
         {"", "0000000A", "0000000B", "0000000C"}},
        {"every check names its programmer",
         {"00000001", "00000003"},
         Checked{"00000001", "", "00000003"},
         {"00000001", "", "00000003"}},
        {"a card-less programmer without a serial number: no line to give",
         {"00000001"},
         Checked{"00000001", cardFault, ""},
         {"00000001", "", ""}},
        {"fewer lines than card-less programmers: no guess",
         {"00000002"},
         Checked{cardFault, cardFault, ""},
         {"", "", ""}},
        {"a named serial number missing from the list",
         {"00000001", "00000002"},
         Checked{cardFault, "00000009", cardFault, ""},
         {"", "00000009", "", ""}},
        {"no channels", {}, Checked{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlignSerials(c.lines, c.checked), c.serials) << c.what;
}

}  // namespace
}  // namespace tavox::cli
