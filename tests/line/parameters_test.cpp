// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The project's parameters read once: texts as the library writes them and as a device might
// make them, the readings of single fields, and the part's memory from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parameters/project_parameters.h"

namespace tavox::line {
namespace {

using namespace std::string_literals;

// Lines 2 to 12 of a text as the library writes it, each ended by CR LF.
const std::string kAfterName =
    "2026.Dec.14 10:20:30\r\n2026.Dec.15\r\nATmega328P\r\n16 MHz\r\n7822 bytes\r\n190 bytes\r\n"
    "none\r\nyes\r\nSPI\r\nnone\r\nTarget itself\r\n";
// The eleven values of kAfterName in the same order, without their line ends. The two constants
// are a pair: a value changed in one has to change in the other, or the well-formed cases fail.
const std::vector<std::string> kAfterNameFields = {"2026.Dec.14 10:20:30",
                                                   "2026.Dec.15",
                                                   "ATmega328P",
                                                   "16 MHz",
                                                   "7822 bytes",
                                                   "190 bytes",
                                                   "none",
                                                   "yes",
                                                   "SPI",
                                                   "none",
                                                   "Target itself"};

// Reads through Field(i) instead of the members, so a comparison covers the order of the indices
// as well as the values. The result has kParameterCount entries even when the text held fewer
// lines.
std::vector<std::string> Fields(const ProjectParameters& p) {
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < kParameterCount; ++i)
        fields.push_back(p.Field(i));
    return fields;
}

// One name and the eleven values after it make twelve fields, which has to equal kParameterCount:
// vectors of different length compare unequal.
std::vector<std::string> Named(const std::string& name) {
    std::vector<std::string> fields = {name};
    fields.insert(fields.end(), kAfterNameFields.begin(), kAfterNameFields.end());
    return fields;
}

// The first fields as given, the rest empty.
std::vector<std::string> Leading(std::vector<std::string> fields) {
    // Growing the list adds empty strings, so {"Only"} becomes "Only" and eleven empty fields. A
    // list longer than kParameterCount would be cut here without notice.
    fields.resize(kParameterCount);
    return fields;
}

// Each text is compared in all twelve fields, so a value that lands in the wrong place fails the
// case just as a lost one does.
TEST(ProjectParametersParse, ReadsTheLibrarysTextsAndWhatADeviceMightMakeOfThem) {
    // One line without any line end. Its field must come back at full length, not cut to some
    // record size.
    const std::string aLongLine(100000, 'x');
    std::string manyLines;
    for (int i = 0; i < 5000; ++i)
        manyLines += "line " + std::to_string(i) + "\r\n";
    // The text is a std::string because some cases hold NUL characters: the s suffix on those
    // literals keeps what follows a NUL, where a plain const char* would end at it. The two ways
    // of reading show in the counts. Twelve lines with an empty first one keep the empty name,
    // while "Board" followed by two empty lines and the other eleven loses the empty ones and
    // still gives twelve fields. With the clock line missing, "7822 bytes" moves up to the fifth
    // field, where the clock belongs.
    const struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> fields;
    } cases[] = {
        {"as the library writes it", "Board\r\n" + kAfterName, Named("Board")},
        {"the last line without its CR LF",
         "Board\r\n" + kAfterName.substr(0, kAfterName.size() - 2), Named("Board")},
        // An empty line of a well-formed text is an empty field, not skipped.
        {"a project without a name", "\r\n" + kAfterName, Named("")},
        {"an all-zero record",
         "\r\n2026.Dec.14 10:20:30\r\n1899.Dec.30\r\n\r\n0 Hz\r\nnone\r\nnone\r\nnone\r\nno\r\n"
         "SPI\r\nnone\r\nTarget itself\r\n",
         {"", "2026.Dec.14 10:20:30", "1899.Dec.30", "", "0 Hz", "none", "none", "none", "no",
          "SPI", "none", "Target itself"}},
        // The library ends a name of 15 characters with LF alone.
        {"a name of 15 characters", "ABCDEFGHIJKLMNO\n" + kAfterName, Named("ABCDEFGHIJKLMNO")},
        // Values that read like captions or like other lines stay where they stand.
        {"odd names", "Target itself\r\n" + kAfterName, Named("Target itself")},
        {"a caption as a value", "Prog Mode\r\n" + kAfterName, Named("Prog Mode")},
        // Texts of any other shape are read line by line, empty lines skipped.
        {"empty", "", Leading({})},
        {"only breaks", "\r\n\r\n\n\r\0\r\n"s, Leading({})},
        {"one line", "Only\r\n", Leading({"Only"})},
        {"a line missing: the later ones move up",
         "Board\r\n2026.Dec.14\r\n2026.Dec.15\r\nATmega328P\r\n7822 bytes\r\n",
         Leading({"Board", "2026.Dec.14", "2026.Dec.15", "ATmega328P", "7822 bytes"})},
        {"extra empty lines are skipped", "Board\r\n\r\n\r\n" + kAfterName + "\r\n\r\n",
         Named("Board")},
        {"lone CR, LF and NUL end lines", "one\rtwo\nthree\0four\r\r\n\nfive"s,
         Leading({"one", "two", "three", "four", "five"})},
        {"a line past the twelfth", "Board\r\n" + kAfterName + "Extra\r\n", Named("Board")},
        {"thousands of lines", manyLines,
         Leading({"line 0", "line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7",
                  "line 8", "line 9", "line 10", "line 11"})},
        {"one long line", aLongLine, Leading({aLongLine})},
        {"a name that runs into the next line",
         "A name of sixteen or more2026.Dec.14\r\n2026.Dec.15\r\n",
         Leading({"A name of sixteen or more2026.Dec.14", "2026.Dec.15"})},
    };
    // EXPECT_EQ lets the loop go on after a failure, so one run shows every case that fails, each
    // by its description.
    for (const Case& c : cases)
        EXPECT_EQ(Fields(ProjectParameters::Parse(c.text)), c.fields) << c.what;
}

TEST(ProjectParametersParse, NamesEachFieldAndGivesNothingPastTheLast) {
    // Twelve different values, so two members filled from each other's lines cannot pass
    // unnoticed.
    const ProjectParameters p = ProjectParameters::Parse(
        "Board\r\nA\r\nB\r\nCPU\r\nC\r\nF\r\nE\r\nU\r\nR\r\nM\r\nX\r\nS\r\n");
    EXPECT_EQ(p.projectName, "Board");
    EXPECT_EQ(p.fileCreated, "A");
    EXPECT_EQ(p.fileDownloaded, "B");
    EXPECT_EQ(p.cpuName, "CPU");
    EXPECT_EQ(p.cpuClock, "C");
    EXPECT_EQ(p.flashToProgram, "F");
    EXPECT_EQ(p.eepromToProgram, "E");
    EXPECT_EQ(p.userRowToProgram, "U");
    EXPECT_EQ(p.autoReleaseTarget, "R");
    EXPECT_EQ(p.progMode, "M");
    EXPECT_EQ(p.encryption, "X");
    EXPECT_EQ(p.targetPoweredBy, "S");
    // The last valid index is kParameterCount - 1. One past it gives an empty string instead of
    // reading beyond the fields.
    EXPECT_EQ(p.Field(kParameterCount), "");
    // The first and the last caption tie the caption array to the order of the fields, so that an
    // index means the same in both.
    EXPECT_STREQ(kParameterCaptions[0], "Project Name");
    EXPECT_STREQ(kParameterCaptions[kParameterCount - 1], "Target powered by");
}

// The whole line has to match: a number, one space and "bytes", or exactly "none". A sign, a space
// before or after, a missing unit or a capital letter makes it unreadable.
TEST(ProjectParametersReadings, ByteCountsOnlyFromNoneOrACountOfBytes) {
    const struct {
        const char* line;
        // The optional keeps "nothing to program", which is 0, apart from "not readable", which is
        // nullopt. 2147483647 is the greatest int32_t; one more must give nullopt, not wrap to a
        // negative count.
        std::optional<std::int32_t> bytes;
    } cases[] = {
        {"8192 bytes", 8192},
        {"none", 0},
        {"0 bytes", 0},
        {"2147483647 bytes", 2147483647},
        {"2147483648 bytes", std::nullopt},
        {"-3 bytes", std::nullopt},
        {"8192", std::nullopt},
        {"bytes", std::nullopt},
        {" 5 bytes", std::nullopt},
        {"5 bytes ", std::nullopt},
        {"", std::nullopt},
        {"None", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParameterBytes(c.line), c.bytes) << c.line;
        // The same line read through a project must give the same count, so ProgramBytes adds no
        // rule of its own for the EEPROM.
        ProjectParameters p;
        p.eepromToProgram = c.line;
        EXPECT_EQ(p.ProgramBytes(MemoryArea::EEprom), c.bytes) << c.line;
    }
    // Different counts in the two fields show that each memory area reads its own line: 100 for
    // flash, 64 for the user row.
    ProjectParameters p;
    p.flashToProgram = "100 bytes";
    p.userRowToProgram = "64 bytes";
    EXPECT_EQ(p.ProgramBytes(MemoryArea::Flash), 100);
    EXPECT_EQ(p.ProgramBytes(MemoryArea::UserRow), 64);
}

TEST(ProjectParametersReadings, SupplyModeReleaseAndEncryption) {
    // "Target itself" must match to its end, so "Target itselfish" is refused. For the programmer
    // the voltage and current may differ, but the bare word "Tavo" is not enough.
    const struct {
        const char* line;
        std::optional<TargetSupply> supply;
    } supplies[] = {
        {"Target itself", TargetSupply::Itself},
        {"Tavo  3.30V  max 30mA", TargetSupply::Programmer},
        {"Tavo  5.00V  max 100mA", TargetSupply::Programmer},
        {"Target itselfish", std::nullopt},
        {"Tavo", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : supplies) {
        ProjectParameters p;
        p.targetPoweredBy = c.line;
        EXPECT_EQ(p.Supply(), c.supply) << c.line;
    }
    // The supply is the twelfth line's, whatever the project is called: a project named after
    // the programmer is still one that supplies itself.
    EXPECT_EQ(ProjectParameters::Parse("Tavo board\r\n" + kAfterName).Supply(),
              TargetSupply::Itself);

    // Text that names no known mode gives nullopt instead of a default, so a caller can tell an
    // unreadable line from SPI.
    const struct {
        const char* line;
        std::optional<ProgMode> mode;
    } modes[] = {{"SPI", ProgMode::SPI}, {"JTAG", ProgMode::JTAG},   {"PDI", ProgMode::PDI},
                 {"TPI", ProgMode::TPI}, {"unknown ", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : modes) {
        ProjectParameters p;
        p.progMode = c.line;
        EXPECT_EQ(p.Mode(), c.mode) << c.line;
    }

    ProjectParameters p;
    // The first pair spells out its type because the braced pairs after it are converted to that
    // type. The {} in the last pair is nullopt: an empty line means neither yes nor no.
    for (const auto& [line, release] :
         {std::pair<const char*, std::optional<bool>>{"yes", true}, {"no", false}, {"", {}}}) {
        p.autoReleaseTarget = line;
        EXPECT_EQ(p.AutoRelease(), release) << line;
    }
    // "none" is the one text here that counts as not encrypted. An empty line counts as encrypted,
    // so a missing value is not taken for a plain project.
    for (const auto& [line, encrypted] : {std::pair<const char*, bool>{"none", false},
                                          {"AES", true},
                                          {"AES+PWD+QNT", true},
                                          {"", true}}) {
        p.encryption = line;
        EXPECT_EQ(p.Encrypted(), encrypted) << line;
    }
}

TEST(ProjectParametersMemory, ThePartOfTheTextAndNeverLessThanItPrograms) {
    const ProjectParameters mega = ProjectParameters::Parse("Board\r\n" + kAfterName);
    const PartMemory memory = mega.Memory();
    EXPECT_EQ(memory.part, "ATmega328P");
    // 32768 is 32 * 1024, the whole flash of the part, although the text says that 7822 bytes are
    // to be programmed: the size comes from the part's name, not from the count.
    EXPECT_EQ(memory.flash, 32768);
    EXPECT_EQ(memory.eeprom, 1024);
    EXPECT_EQ(memory.userrow, 0);
    // A project without a name keeps its part: the fields do not move.
    EXPECT_EQ(ProjectParameters::Parse("\r\n" + kAfterName).Memory().flash, 32768);
    // Nothing readable: what no part exceeds, so no valid address is refused.
    const PartMemory any = ProjectParameters::Parse("garbage").Memory();
    // "garbage" is a single line and becomes the project name, which leaves the part's name empty.
    // The limits then are the widest ones: 392 * 1024 is 401408 bytes of flash.
    EXPECT_EQ(any.flash, 392 * 1024);
    EXPECT_EQ(any.eeprom, 4096);
    EXPECT_EQ(any.userrow, 512);
}

}  // namespace
}  // namespace tavox::line
