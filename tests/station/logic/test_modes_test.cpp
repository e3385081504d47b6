// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The submenus and the file and chip block tests.
#include "station_fixture.h"
#include "tavoxlink.h"

namespace tavox::station::test {
namespace {

class TestModes : public StationTest {
  protected:
    // The 3000 flash bytes reach past offset 2560, which the tests below read back, and the
    // project has all three areas. The order matters: Search finds the panel, Select picks its
    // file, and OpenChannelMenu makes channel 0 the target of the menu handlers, which take no
    // channel themselves.
    void StartXmega() {
        StartReady(1, {Pack({.file = "Xmega.pack",
                             .flash = 3000,
                             .eeprom = 64,
                             .userRow = 64,
                             .cpu = "ATxmega128A1",
                             .iface = "pdi"})});
        Search();
        Select(0, 0);
        main_->OpenChannelMenu(0);
    }
};

// Only flash has a size here, as the recipe's user row is 0 by default. Each of the three submenus
// must therefore enable its flash entry and disable the other two.
TEST_F(TestModes, SubmenusFollowTheProjectSizes) {
    StartReady(1, {Pack({.file = "Alpha.pack", .flash = 1000, .eeprom = 0})});
    Search();
    Select(0, 0);
    main_->OpenChannelMenu(0);
    main_->PrepareFileTestMenu();
    main_->PrepareChipTestMenu();
    main_->PrepareOverwriteMenu();
    for (MenuItem item :
         {MenuItem::FileBlockTestF, MenuItem::ChipBlockTestF, MenuItem::OverwriteFlash}) {
        EXPECT_TRUE(view_.Enabled(item)) << static_cast<int>(item);
    }
    for (MenuItem item :
         {MenuItem::FileBlockTestE, MenuItem::FileTestblockUsrRow, MenuItem::ChipBlockTestE,
          MenuItem::ChipBlockTestU, MenuItem::OverwriteEEprom, MenuItem::OverwriteUserRow}) {
        EXPECT_FALSE(view_.Enabled(item)) << static_cast<int>(item);
    }
}

TEST_F(TestModes, FileBlockTests) {
    StartXmega();
    using Handler = QCoro::Task<> (TProgMain::*)();
    // The order of the rows counts: the project stays open between runs, so the second user row
    // run starts from the byte the first one changed and must succeed on that too.
    const struct {
        Handler handler;
        const char* success;
    } cases[] = {
        {&TProgMain::TestFlashFileBlock, "File-Flash Up/Download test ok!"},
        {&TProgMain::TestEEpromFileBlock, "File-EEprom Up/Download test ok!"},
        {&TProgMain::TestUserRowFileBlock, "File-UserRow Up/Download test ok!"},
        {&TProgMain::TestUserRowFileBlock, "File-UserRow Up/Download test ok!"},  // reads 0xBB
    };
    for (const auto& c : cases) {
        // unique_ptr has no ->* operator, so the member pointer is called through the raw pointer.
        Run((main_.get()->*c.handler)());
        EXPECT_EQ(view_.status, QLatin1String(c.success));
        // The test leaves the project open, and the panel says so.
        EXPECT_EQ(Shown(0).status, QStringLiteral("file open"));
        EXPECT_EQ(library_.GetFileState(0).code, resOk);
    }
    // The changed bytes stay in the project file: Flash at 2560, user row 0xBB.
    std::uint8_t byte = 0;
    // Pack filled this byte with 2560 * 7 + 3, which is 3 modulo 256, and the user row with 0x22.
    // Reading 0x55 and 0xBB therefore proves that the handlers wrote to the file.
    ASSERT_EQ(library_.UpFileBlock(0, Area::Flash, &byte, 2560, 1).code, resOk);
    EXPECT_EQ(byte, 0x55);
    ASSERT_EQ(library_.UpFileBlock(0, Area::UserRow, &byte, 0, 1).code, resOk);
    EXPECT_EQ(byte, 0xBB);
    EXPECT_TRUE(view_.errorBoxes.isEmpty());
}

TEST_F(TestModes, ChipBlockTests) {
    StartXmega();
    Run(main_->TestFlashChipBlock());
    EXPECT_EQ(view_.status, QStringLiteral("Flash Up/Download test ok!"));
    std::vector<std::uint8_t> page(256);
    // The page is read through the library, independently of the handler's own success text.
    // Offset 2560 is 10 * 256, so the read covers exactly one 256-byte page.
    ASSERT_EQ(library_.ReadBackChip(0, Area::Flash, page.data(), 2560, 256).code, resOk);
    EXPECT_EQ(page, std::vector<std::uint8_t>(256, 0x55));  // an erased page: every byte

    Run(main_->TestEEpromChipBlock());
    EXPECT_EQ(view_.status, QStringLiteral("EEprom Up/Download test ok!"));
    std::vector<std::uint8_t> ee(16);
    ASSERT_EQ(library_.ReadBackChip(0, Area::EEprom, ee.data(), 0, 16).code, resOk);
    // Rising values would reveal a shifted or reordered block, which a constant fill would hide.
    EXPECT_EQ(ee,
              (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));

    Run(main_->TestUserRowChipBlock());
    EXPECT_EQ(view_.status, QStringLiteral("UserRow Up/Download test ok!"));
}

TEST_F(TestModes, AFailingBlockStopsTheTestWithTheLibrarysText) {
    // The project has 64 EEprom bytes, so the handler gets past the "no EEprom" refusal and the
    // failure comes from the block access on the encrypted file.
    StartReady(1, {Pack({.file = "Secret.enu", .flash = 1000, .eeprom = 64, .encrypted = true})});
    Search();
    Select(0, 0);
    main_->OpenChannelMenu(0);
    // Marking the log after the set-up limits the check to this handler's entries, of which the
    // beep must be the last.
    const auto from = view_.log.size();
    Run(main_->TestEEpromFileBlock());
    const QStringList log = view_.LogSince(from);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), QStringLiteral("beep"));
    // The library's exact wording is left open: the status must hold some text, but not the
    // success message.
    EXPECT_NE(view_.status, QStringLiteral("File-EEprom Up/Download test ok!"));
    EXPECT_FALSE(view_.status.isEmpty());

    Run(main_->TestFlashChipBlock());
    EXPECT_EQ(Shown(0).status, view_.status);  // chip tests also show it in the panel
}

// Both handlers must refuse with one error box each, in call order. No file is selected here, yet
// the text still names Alpha.pack.
TEST_F(TestModes, AProjectWithoutEEpromRefusesTheEEpromTests) {
    StartReady(1, {Pack({.file = "Alpha.pack", .flash = 1000, .eeprom = 0})});
    Search();
    main_->OpenChannelMenu(0);
    Run(main_->TestEEpromFileBlock());
    Run(main_->TestUserRowChipBlock());
    EXPECT_EQ(view_.errorBoxes, (QStringList{QStringLiteral("no EEprom in Alpha.pack !"),
                                             QStringLiteral("no UserRow in Alpha.pack !")}));
}

}  // namespace
}  // namespace tavox::station::test
