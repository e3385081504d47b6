// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "utf8_text.h"

#include <gtest/gtest.h>

namespace tavox::store {
namespace {

TEST(Utf8Text, KeepsValidTextAndReadsOtherBytesAsLatin1) {
    struct Case {
        std::string in;
        std::string want;
    };
    for (const Case& c : {
             Case{"prog OK", "prog OK"},
             Case{"Gr\xC3\xBC\xC3\x9F"
                  "e",
                  "Gr\xC3\xBC\xC3\x9F"
                  "e"},  // UTF-8 already
             Case{"M\xFC"
                  "ller",
                  "M\xC3\xBC"
                  "ller"},                                      // Latin-1 byte
             Case{"\xE2\x82", "\xC3\xA2\xC2\x82"},              // cut sequence
             Case{"\xC0\xAF", "\xC3\x80\xC2\xAF"},              // overlong '/'
             Case{"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // surrogate
             Case{std::string("a\0b", 3), "a?b"},
         }) {
        EXPECT_EQ(Utf8Text(c.in), c.want);
    }
}

// The one rule of what is UTF-8, which the store and the hosts' terminal texts share.
TEST(Utf8Text, ValidPrefixEndsAtTheFirstByteThatIsNoUtf8) {
    struct Case {
        std::string in;
        std::size_t valid;
    };
    for (const Case& c : {
             Case{"", 0},
             Case{"ASCII \x7F", 7},
             Case{"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", 9},  // 2, 3 and 4 bytes
             Case{"\xF4\x8F\xBF\xBF", 4},                      // U+10FFFF
             Case{"ab\xE2\x82", 2},                            // cut sequence
             Case{"ab\x80", 2},                                // lone continuation byte
             Case{"a\xC0\xAF", 1},                             // overlong '/' in two bytes
             Case{"a\xE0\x80\xAF", 1},                         // ... in three
             Case{"a\xED\xA0\x80", 1},                         // surrogate U+D800
             Case{"a\xF4\x90\x80\x80", 1},                     // above U+10FFFF
             Case{"a\xFF", 1},
         }) {
        EXPECT_EQ(ValidUtf8Prefix(c.in), c.valid) << c.in;
    }
}

}  // namespace
}  // namespace tavox::store
