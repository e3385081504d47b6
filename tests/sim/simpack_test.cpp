// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The packing tool: HEX images and parameters into a project file, and what it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "hex_image.h"
#include "pack_options.h"
#include "sim/dos_time.h"

namespace tavox::sim {
namespace {

// Gives HEX images and option texts to BuildProject and checks the project that results, then runs
// the packing tool as a process of its own. The constructor writes the HEX files and fills
// options_ with a set that builds as it stands, so a test changes just the options it is about.
// The refusals depend on this: one wrong option has to be enough to fail the build.
class Simpack : public ::testing::Test {
  protected:
    Simpack() {
        // An existing directory is no error here, so the fixture can be built anew for each test
        // and write the same files again.
        std::filesystem::create_directories(dir_);
        Bytes flash(300, 0);
        // The product wraps at 256, and as 7 is odd the pattern repeats only after 256 bytes, so a
        // shifted or cut image would show.
        for (std::size_t i = 0; i < flash.size(); ++i)
            flash[i] = static_cast<std::uint8_t>(i * 7);
        // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(WriteIntelHex(dir_ / "app.hex", flash));
        EXPECT_TRUE(WriteIntelHex(dir_ / "gap.hex", Bytes{1, 2}, 0x100));
        EXPECT_TRUE(WriteIntelHex(dir_ / "ee.hex", Bytes{9, 8, 7}));
        EXPECT_TRUE(WriteIntelHex(dir_ / "row.hex", Bytes(32, 0xA5)));
        options_.flashHex = dir_ / "app.hex";
        options_.name = "Board";
        options_.cpu = "ATmega328P";
        options_.clock = "16MHz";
        options_.output = dir_ / "Board.pack";
    }

    std::filesystem::path dir_ = std::filesystem::path(testing::TempDir()) / "simpack";
    PackOptions options_;
};

TEST_F(Simpack, HexImagesBecomeTheProjectsImages) {
    options_.eepromHex = dir_ / "ee.hex";
    std::string error;
    const std::optional<Project> p = BuildProject(options_, error);
    ASSERT_TRUE(p) << error;
    ASSERT_EQ(p->flash.size(), 300u);
    // 299 * 7 = 2093, which is 45 in the low byte.
    EXPECT_EQ(p->flash[299], static_cast<std::uint8_t>(299 * 7));
    EXPECT_EQ(p->eeprom, (Bytes{9, 8, 7}));
    EXPECT_TRUE(p->userRow.empty());
    // No signature was given, so it has to come from the CPU name.
    EXPECT_EQ(p->params.signature, (std::array<std::uint8_t, 3>{0x1E, 0x95, 0x0F}));
    EXPECT_EQ(p->params.clockHz, 16000000);

    options_.flashHex = dir_ / "gap.hex";  // data at 0x100 only: the gap before reads erased
    const std::optional<Project> gap = BuildProject(options_, error);
    ASSERT_TRUE(gap) << error;
    // 0x100 filler bytes and the two data bytes.
    ASSERT_EQ(gap->flash.size(), 0x102u);
    EXPECT_EQ(gap->flash[0], 0xFF);
    EXPECT_EQ(gap->flash[0x101], 2);
}

TEST_F(Simpack, ParametersAreParsed) {
    // Has to change together with the user row below, which is refused over SPI.
    options_.interface = "PDI";
    options_.userRowHex = dir_ / "row.hex";
    options_.supply = "3.3:30";
    options_.encryption = "aes-pwd-qnt";
    // An encrypted project needs the .enu extension; the fixture's .pack would be refused.
    options_.output = dir_ / "Board.enu";
    options_.fuses = "F=e2,K=01";
    options_.lockBits = "FC";
    options_.deviceLimit = 500;
    options_.autoRelease = true;
    options_.created = "2023-11-05 14:20:10";
    std::string error;
    const std::optional<Project> p = BuildProject(options_, error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->params.iface, Interface::Pdi);
    EXPECT_EQ(p->userRow, Bytes(32, 0xA5));
    // 0x0400 + 330: the low part is the voltage in hundredths of a volt, and the 30 after the
    // colon accounts for the rest.
    EXPECT_EQ(p->params.supply, 0x054A);
    EXPECT_EQ(p->params.encryption, Encryption::AesPwdQnt);
    // F is fuse 0 and K is fuse 5, so bits 0 and 5 are set: 0x01 + 0x20. The values are read as
    // hexadecimal without a prefix.
    EXPECT_EQ(p->params.fuseMask, 0x21);
    EXPECT_EQ(p->params.fuses[0], 0xE2);
    EXPECT_EQ(p->params.fuses[5], 0x01);
    EXPECT_EQ(p->params.lockBits, std::optional<std::uint8_t>(0xFC));
    EXPECT_EQ(p->params.deviceLimit, 500u);
    EXPECT_TRUE(p->params.autoRelease);
    EXPECT_EQ(p->params.created, ToDosDateTime({2023, 11, 5, 14, 20, 10}));
}

TEST_F(Simpack, ClocksAndSupplies) {
    // A number without a unit is in Hz, and a fraction must scale exactly: 7.3728 MHz is 7372800
    // Hz.
    const std::pair<const char*, std::int32_t> clocks[] = {
        {"16000000", 16000000}, {"7.3728MHz", 7372800}, {"32768Hz", 32768}, {"8kHz", 8000}};
    for (const auto& [text, hz] : clocks) {
        options_.clock = text;
        std::string error;
        const std::optional<Project> p = BuildProject(options_, error);
        ASSERT_TRUE(p) << text << ": " << error;
        EXPECT_EQ(p->params.clockHz, hz) << text;
    }
    options_.clock = "1MHz";
    // "5:100" gives 0x0800 + 500 and "3.30:30" gives 0x0400 + 330, the same word as "3.3:30" in
    // the test above. A supply left to the target is 0.
    const std::pair<const char*, std::uint16_t> supplies[] = {
        {"target", 0}, {"5:100", 0x09F4}, {"3.30:30", 0x054A}};
    for (const auto& [text, word] : supplies) {
        options_.supply = text;
        std::string error;
        const std::optional<Project> p = BuildProject(options_, error);
        ASSERT_TRUE(p) << text << ": " << error;
        EXPECT_EQ(p->params.supply, word) << text;
    }
}

TEST_F(Simpack, Refusals) {
    struct Case {
        const char* what;
        std::function<void(PackOptions&)> change;
    };
    // Extension and encryption must agree both ways: "aes" alone fails because the fixture writes
    // a .pack, and .enu alone fails because nothing is encrypted.
    const Case cases[] = {
        {"name too long", [](PackOptions& o) { o.name = "A much too long name"; }},
        {"unknown CPU, no signature", [](PackOptions& o) { o.cpu = "ATfoo99"; }},
        {"bad signature", [](PackOptions& o) { o.signature = "1E95"; }},
        {"bad clock", [](PackOptions& o) { o.clock = "fast"; }},
        {"bad interface", [](PackOptions& o) { o.interface = "usb"; }},
        {"bad supply", [](PackOptions& o) { o.supply = "3.3:50"; }},
        {"bad encryption", [](PackOptions& o) { o.encryption = "rot13"; }},
        {"bad fuses", [](PackOptions& o) { o.fuses = "Q=12"; }},
        {"user row over SPI", [](PackOptions& o) { o.userRowHex = o.flashHex; }},
        {"encrypted into .pack", [](PackOptions& o) { o.encryption = "aes"; }},
        {"plain into .enu", [](PackOptions& o) { o.output.replace_extension(".enu"); }},
        {"not a HEX file",
         [](PackOptions& o) {
             // The temporary stream closes at the end of this statement, so the text is in the
             // file before BuildProject reads it.
             std::ofstream(o.output.parent_path() / "junk.hex") << ":zz\n";
             o.flashHex = o.output.parent_path() / "junk.hex";
         }},
        {"bad date", [](PackOptions& o) { o.created = "2023-02-30"; }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that no wrong option carries over into the next.
        PackOptions o = options_;
        c.change(o);
        std::string error;
        EXPECT_FALSE(BuildProject(o, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // An unknown CPU is accepted once a signature comes with it. That takes six hex digits, three
    // bytes; the "1E95" refused above has only two.
    options_.signature = "1E9999";
    options_.cpu = "ATfoo99";
    std::string error;
    EXPECT_TRUE(BuildProject(options_, error)) << error;
}

TEST_F(Simpack, TheToolWritesTheFile) {
    const std::filesystem::path out = dir_ / "Tool.pack";
    // Removes the result of an earlier run, so the file read below can only come from this
    // command.
    std::filesystem::remove(out);
    const std::string command =
        std::string(TAVOX_SIMPACK) + " --flash " + (dir_ / "app.hex").string() +
        " --name Tool --cpu atmega328p --clock 8MHz -o " + out.string() + " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<Project> p = UnpackProject(file);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->params.name, "Tool");
    EXPECT_EQ(p->flash.size(), 300u);
    // The same call with encryption added: the .pack output no longer fits, and the tool must
    // report that through a nonzero exit status.
    const std::string bad = std::string(TAVOX_SIMPACK) + " --flash " + (dir_ / "app.hex").string() +
                            " --name Tool --cpu atmega328p --clock 8MHz --encryption aes -o " +
                            out.string() + " 2> /dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
}

}  // namespace
}  // namespace tavox::sim
