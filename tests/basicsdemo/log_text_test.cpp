// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "log/log_text.h"
#include "qt_printers.h"
#include "sound/sine_tone.h"

namespace basics::test {
namespace {

// Checks the small helpers behind the demo's log and tones against fixed inputs: line splitting,
// trimming, elapsed time, hex bytes, result names and the sine generator. Each test calls one
// function directly with no window or library, so a failure points at that function alone.
// SplitCase pairs one input with the exact lines expected from it, and the input itself is printed
// when they differ.
struct SplitCase {
    const char* text;
    QStringList lines;
};

TEST(SplitLines, BreaksAtLineEndsAndStartsNoLineAfterTheLast) {
    const SplitCase cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\n", {"one"}},
        {"one\r\ntwo", {"one", "two"}},
        {"one\r\n\r\ntwo\r\n", {"one", "", "two"}},
        {"one\r\n\r\n", {"one", ""}},
        {"\r\none", {"", "one"}},
        {"a\nb\rc", {"a", "b", "c"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(TrimBlanksAndControls, RemovesThemAtBothEndsOnly) {
    EXPECT_EQ(TrimBlanksAndControls(" \t\r\n5A170001\r\n5A170002\r\n"), "5A170001\r\n5A170002");
    EXPECT_EQ(TrimBlanksAndControls("\r\n \x01"), "");
    EXPECT_EQ(TrimBlanksAndControls("a b"), "a b");
}

// The difference is taken modulo 2^32, so an end below its start still gives the time that passed:
// 0x100 - 0xFFFFFF00 is 0x200, which is 512 ms or "0.512". Trailing zeros are dropped, so 2000 ms
// reads "2".
TEST(SecondsBetween, GeneralFormOfTheUnsignedDifference) {
    EXPECT_EQ(SecondsBetween(0, 1500), "1.5");
    EXPECT_EQ(SecondsBetween(1000, 3000), "2");
    EXPECT_EQ(SecondsBetween(7, 7), "0");
    EXPECT_EQ(SecondsBetween(0, 123456789), "123456.789");
    // The tick count wrapped at 32 bits while the cycle ran.
    EXPECT_EQ(SecondsBetween(0xFFFFFF00u, 0x100u), "0.512");
}

TEST(HexByte, TwoUpperCaseDigitsOfTheLowByte) {
    EXPECT_EQ(HexByte(0x62), "62");
    EXPECT_EQ(HexByte(0), "00");
    EXPECT_EQ(HexByte(0xab), "AB");
    // Only the low eight bits count, so a negative value gives two digits and not a long
    // sign-extended number.
    EXPECT_EQ(HexByte(-1), "FF");
}

// The first build prints a name where it has one and falls back to the number; the second prints
// the number even for progFound, which is 4.
TEST(ResultCode, NameOrDecimalNumber) {
    EXPECT_EQ(ResultCode(FirstBuild(), progFound), "progFound");
    EXPECT_EQ(ResultCode(FirstBuild(), MMCprogBusy), "MMCprogBusy");
    EXPECT_EQ(ResultCode(FirstBuild(), 48), "48");
    EXPECT_EQ(ResultCode(FirstBuild(), -1), "-1");
    EXPECT_EQ(ResultCode(SecondBuild(), progFound), "4");
}

TEST(SineSamples, LengthAndFrequencyOfTheTone) {
    struct Case {
        int hz, ms;
    };
    for (const Case c : {Case{1000, 500}, Case{2000, 100}, Case{500, 100}}) {
        const std::vector<std::int16_t> samples = SineSamples(c.hz, c.ms, 48000);
        // 48000 samples a second are 48 per millisecond, so 500 ms must give exactly 24000.
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(48 * c.ms));
        // Counts changes of sign, with zero taken as positive. 1000 Hz for 500 ms should give
        // about 1000; the tolerance of 3 leaves room at the ends of the tone.
        int crossings = 0;
        for (std::size_t i = 1; i < samples.size(); ++i)
            crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        // Two zero crossings per period.
        EXPECT_NEAR(crossings, 2 * c.hz * c.ms / 1000, 3) << c.hz << " Hz";
        EXPECT_EQ(samples.front(), 0);  // faded in: no click
    }
    EXPECT_TRUE(SineSamples(1000, 0, 48000).empty());
}

}  // namespace
}  // namespace basics::test
