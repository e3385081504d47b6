// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "serial_number.h"

#include <gtest/gtest.h>

#include "usage_error.h"

namespace tavox::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks how a serial number is turned into the bytes for a device, and how the texts that
// describe a series, an area, a format and an address are read. Parsers and checks refuse bad
// input by throwing UsageError, so each test pairs accepted values with refused ones close to the
// limit.
TEST(SerialNumber, EncodesEachFormat) {
    struct Case {
        std::uint64_t value;
        SerialFormat format;
        int width;
        Bytes bytes;
    };
    // 1000 is 0x3E8, so little-endian gives E8 03 00 00. The u32 formats yield four bytes although
    // a width of 8 is passed; the text formats pad with zeros to the width, and hex uses capitals.
    const Case cases[] = {
        {0x12345678, SerialFormat::u32le, 8, {0x78, 0x56, 0x34, 0x12}},
        {0x12345678, SerialFormat::u32be, 8, {0x12, 0x34, 0x56, 0x78}},
        {1000, SerialFormat::u32le, 8, {0xE8, 0x03, 0x00, 0x00}},
        {0xFFFFFFFF, SerialFormat::u32be, 8, {0xFF, 0xFF, 0xFF, 0xFF}},
        {42, SerialFormat::ascii, 6, {'0', '0', '0', '0', '4', '2'}},
        {123456, SerialFormat::ascii, 6, {'1', '2', '3', '4', '5', '6'}},
        {0xBEEF, SerialFormat::hex, 6, {'0', '0', 'B', 'E', 'E', 'F'}},
        {7, SerialFormat::hex, 1, {'7'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeSerial(c.value, c.format, c.width), c.bytes) << c.value;
}

TEST(SerialNumber, RefusesNumbersThatDoNotFit) {
    // 0x100000000 is 2^32, one more than four bytes can hold.
    EXPECT_THROW(EncodeSerial(0x100000000ULL, SerialFormat::u32le, 8), UsageError);
    EXPECT_THROW(EncodeSerial(0x100000000ULL, SerialFormat::u32be, 8), UsageError);
    // A number that outgrows its digits would silently change length in the device.
    EXPECT_THROW(EncodeSerial(1000000, SerialFormat::ascii, 6), UsageError);
    EXPECT_THROW(EncodeSerial(0x10, SerialFormat::hex, 1), UsageError);
}

TEST(SerialNumber, ParsesSeries) {
    struct Case {
        const char* text;
        std::uint64_t start;
        std::uint64_t step;
    };
    // The step is 1 when none is given, and either part may be hexadecimal.
    const Case cases[] = {
        {"1000", 1000, 1}, {"1000:10", 1000, 10}, {"0x100:0x10", 256, 16}, {"0", 0, 1}};
    for (const Case& c : cases) {
        const SerialSeries s = ParseSerialSeries(c.text);
        EXPECT_EQ(s.start, c.start) << c.text;
        EXPECT_EQ(s.step, c.step) << c.text;
    }
    // A step of 0 is refused, since every device would get the same number.
    for (const char* bad : {"", ":1", "10:", "10:0", "abc", "-5", "10:-1", "1.5", "10:2:3"})
        EXPECT_THROW(ParseSerialSeries(bad), UsageError) << bad;
}

TEST(SerialNumber, ParsesAreasFormatsAndAddresses) {
    EXPECT_EQ(ParseSerialArea("flash"), SerialArea::Flash);
    EXPECT_EQ(ParseSerialArea("eeprom"), SerialArea::EEprom);
    EXPECT_EQ(ParseSerialArea("userrow"), SerialArea::UserRow);
    EXPECT_THROW(ParseSerialArea("EEPROM"), UsageError);
    EXPECT_EQ(ParseSerialFormat("ascii"), SerialFormat::ascii);
    EXPECT_THROW(ParseSerialFormat("u16le"), UsageError);
    EXPECT_EQ(ParseAddress("0x1F0"), 0x1F0);
    EXPECT_EQ(ParseAddress("496"), 496);
    // The largest address accepted; one more, 0x80000000, is refused below.
    EXPECT_EQ(ParseAddress("0x7FFFFFFF"), 0x7FFFFFFF);
    for (const char* bad : {"", "0x", "0x80000000", "-1", "12k"})
        EXPECT_THROW(ParseAddress(bad), UsageError) << bad;
}

TEST(SerialNumber, OverwriteBlockStaysInOnePage) {
    // 224 + 32 ends exactly at 256 and 0x1FC + 4 at 0x200, so a block may touch the boundary. 250
    // + 10 and 0x1FE + 4 run past it; 33 bytes are too many even from address 0, and an empty
    // block is refused.
    EXPECT_NO_THROW(CheckOverwriteBlock(224, 32));
    EXPECT_NO_THROW(CheckOverwriteBlock(0x1FC, 4));
    EXPECT_THROW(CheckOverwriteBlock(250, 10), UsageError);
    EXPECT_THROW(CheckOverwriteBlock(0x1FE, 4), UsageError);
    EXPECT_THROW(CheckOverwriteBlock(0, 33), UsageError);
    EXPECT_THROW(CheckOverwriteBlock(0, 0), UsageError);
}

}  // namespace
}  // namespace tavox::cli
