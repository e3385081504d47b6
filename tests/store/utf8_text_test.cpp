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

}  // namespace
}  // namespace tavox::store
