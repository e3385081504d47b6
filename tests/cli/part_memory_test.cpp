// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The part's memory from a project's parameters, and the checks of addresses against it.
#include "parameters/part_memory.h"

#include <gtest/gtest.h>

#include "project_parameters.h"
#include "step.h"

namespace tavox::cli {
namespace {

// Builds a twelve-line parameter text with CRLF line ends. The arguments are not in line order:
// mode comes second here but lands on the tenth line, after the three memory sizes. All five are
// strings, so a swapped pair still compiles.
std::string ParameterText(const std::string& cpu, const std::string& mode, const std::string& flash,
                          const std::string& eeprom, const std::string& userrow) {
    return "Board\r\n2026.Dec.14\r\n2026.Dec.14\r\n" + cpu + "\r\n16 MHz\r\n" + flash + "\r\n" +
           eeprom + "\r\n" + userrow + "\r\nno\r\n" + mode + "\r\nnone\r\nTarget itself\r\n";
}

// Each project text goes through ProjectParameters and its Memory() is compared with the expected
// sizes. The project's own usage only ever raises a size: 7822 bytes used on an ATmega328P still
// gives 32768, while 12000 on an ATmega8 gives 12000. The lower-case atmega2560 row keeps the name
// lookup independent of case.
TEST(PartMemory, KnownPartsHaveTheirSizesOthersTheLargestOfTheirFamily) {
    struct Case {
        std::string text;
        std::int64_t flash, eeprom, userrow;
    };
    const Case cases[] = {
        {ParameterText("ATmega328P", "SPI", "7822 bytes", "190 bytes", "none"), 32768, 1024, 0},
        {ParameterText("atmega2560", "JTAG", "3390 bytes", "96 bytes", "none"), 262144, 4096, 0},
        {ParameterText("ATxmega128A1", "PDI", "14950 bytes", "460 bytes", "64 bytes"), 139264, 2048,
         512},
        {ParameterText("ATtiny10", "TPI", "300 bytes", "none", "none"), 1024, 0, 0},
        // Unknown parts: the family's largest.
        {ParameterText("ATmega4809", "SPI", "100 bytes", "none", "none"), 262144, 4096, 0},
        {ParameterText("ATxmega32E5", "PDI", "100 bytes", "none", "none"), 401408, 4096, 512},
        {ParameterText("", "unknown ", "none", "none", "none"), 401408, 4096, 512},
        // A project that programs more than the table knows is right about its part.
        {ParameterText("ATmega8", "SPI", "12000 bytes", "600 bytes", "none"), 12000, 600, 0},
        // A parameter text cut short still gives sizes.
        {"Board\r\n", 401408, 4096, 512},
    };
    for (const Case& c : cases) {
        const PartMemory memory = ProjectParameters(c.text).Memory();
        EXPECT_EQ(memory.flash, c.flash) << c.text;
        EXPECT_EQ(memory.eeprom, c.eeprom) << c.text;
        EXPECT_EQ(memory.userrow, c.userrow) << c.text;
    }
}

// An empty problem means the range fits. The last byte is address + size - 1, so 32767 with size 1
// fits and with size 2 does not. A size of 0 is reported as a problem even at address 0.
TEST(PartMemory, RangesAreCheckedIn64BitsWithoutWrapping) {
    const PartMemory mega{"ATmega328P", 32768, 1024, 0};
    struct Case {
        SerialArea area;
        // Both must stay 64 bits wide: 0x7FFFFFFF + 0x7FFFFFFF would wrap to -2 in 32 bits and
        // pass as below the flash size.
        std::int64_t address, size;
        std::string problem;
    };
    // The message names the last valid address, one less than the size: 32768 - 1 = 0x7FFF.
    const std::string flashEnd = "the ATmega328P's Flash ends at 0x7FFF (32768 bytes)";
    const Case cases[] = {
        {SerialArea::Flash, 0, 32768, ""},
        {SerialArea::Flash, 32767, 1, ""},
        {SerialArea::Flash, 32767, 2, flashEnd},
        {SerialArea::Flash, 32768, 1, flashEnd},
        {SerialArea::Flash, 0x7FFFFF80, 0x70, flashEnd},
        {SerialArea::Flash, 0x7FFFFFFF, 0x7FFFFFFF, flashEnd},
        {SerialArea::Flash, 0, 0, flashEnd},
        {SerialArea::EEprom, 0x3FC, 4, ""},
        {SerialArea::EEprom, 0x3FD, 4, "the ATmega328P's EEprom ends at 0x3FF (1024 bytes)"},
        {SerialArea::UserRow, 0, 1, "the ATmega328P has no user row"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RangeProblem(mega, c.area, c.address, c.size), c.problem)
            << c.address << " " << c.size;
    }
}

TEST(PartMemory, SerialAndReadbackMessagesSayWhatWasAsked) {
    const PartMemory mega{"ATmega328P", 32768, 1024, 0};
    // A u32le number takes 4 bytes whatever the last field says, here 8: 0x3FE + 4 = 0x402, past
    // the end at 0x400.
    EXPECT_EQ(SerialRangeProblem({SerialArea::EEprom, 0x3FE, SerialFormat::u32le, 8}, mega),
              "the serial number at eeprom 0x3FE (4 bytes) cannot be written: the ATmega328P's "
              "EEprom ends at 0x3FF (1024 bytes)");
    // For ascii the last field is the byte count: 0x3F0 + 16 = 0x400 just fits, while 0x3F8 below
    // reaches 0x408.
    EXPECT_EQ(SerialRangeProblem({SerialArea::EEprom, 0x3F0, SerialFormat::ascii, 16}, mega), "");
    EXPECT_EQ(SerialRangeProblem({SerialArea::EEprom, 0x3F8, SerialFormat::ascii, 16}, mega),
              "the serial number at eeprom 0x3F8 (16 bytes) cannot be written: the ATmega328P's "
              "EEprom ends at 0x3FF (1024 bytes)");
    // 0x7F00 + 0x100 = 0x8000 ends exactly with the flash; one byte more is refused.
    EXPECT_EQ(ReadbackRangeProblem(SerialArea::Flash, 0x7F00, 0x100, mega), "");
    EXPECT_EQ(ReadbackRangeProblem(SerialArea::Flash, 0x7F00, 0x101, mega),
              "readback of 257 bytes of flash at 0x7F00: the ATmega328P's Flash ends at 0x7FFF "
              "(32768 bytes)");
}

}  // namespace
}  // namespace tavox::cli
