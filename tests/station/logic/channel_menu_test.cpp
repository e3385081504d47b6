// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The popup's enabling, program device with its overwrite blocks, Program All and the
// single-channel operations.
#include <cstring>

#include "station_fixture.h"
#include "tavoxlink.h"

namespace tavox::station::test {
namespace {

// Gives the menu tests a way to look at what really reached a chip, beside the panel texts and
// states. The tests share one order: start the bench, search, then open a channel's menu. That
// last call sets the active channel, and handlers called without a channel number work on it, so
// leaving it out would aim them at another panel or none.
class ChannelMenu : public StationTest {
  protected:
    // The Flash bytes of the chip at `address` (256 of them).
    std::vector<std::uint8_t> Chip(int ch, int address) {
        // Must hold at least the 256 bytes asked for in the next call, which writes through the
        // raw pointer.
        std::vector<std::uint8_t> block(256);
        const Reply r = library_.ReadBackChip(ch, Area::Flash, block.data(), address, 256);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. A failed read is reported with the library's text, and the block still goes back
        // to the caller.
        EXPECT_EQ(r.code, resOk) << r.text;
        return block;
    }
};

// The entries of this table and the next are expected usable on an idle panel with a selected
// project and unusable on a panel without a card. Entries that also depend on a memory size or on
// a chosen PC file are left out, and the tests check those by name.
const std::vector<MenuItem> kChosenEntries = {MenuItem::checkFileItem,  MenuItem::delFileItem,
                                              MenuItem::progdeviceItem, MenuItem::ReadbackFuses1,
                                              MenuItem::eraDevItem,     MenuItem::checkDevItem};
const std::vector<MenuItem> kPlainEntries = {MenuItem::VerifyDevItem,  MenuItem::progFuseItem,
                                             MenuItem::progLockItem,   MenuItem::ChipBlockModes,
                                             MenuItem::FileBlockModes, MenuItem::Overwritemodes};

TEST_F(ChannelMenu, PopupOnAnIdlePanelFollowsTheProjectSizes) {
    // EEprom is 100 bytes and no user row size is given, so the EEprom entry must be usable and
    // the user row entry not.
    StartReady(1, {Pack({.file = "Alpha.pack", .flash = 1000, .eeprom = 100})});
    Search();
    Select(0, 0);
    main_->OpenChannelMenu(0);
    EXPECT_EQ(view_.popups, 1);
    EXPECT_EQ(main_->ActiveChannel(), 0);
    for (MenuItem item : kChosenEntries) {
        // The number streamed here is the enum value; without it a failure inside the loop
        // wouldn't tell which entry was wrong.
        EXPECT_TRUE(view_.Enabled(item)) << static_cast<int>(item);
    }
    for (MenuItem item : kPlainEntries) {
        EXPECT_TRUE(view_.Enabled(item)) << static_cast<int>(item);
    }
    EXPECT_TRUE(view_.Enabled(MenuItem::progFlashItem));
    EXPECT_TRUE(view_.Enabled(MenuItem::verifyFlashItem));
    EXPECT_TRUE(view_.Enabled(MenuItem::progEEpromItem));
    EXPECT_FALSE(view_.Enabled(MenuItem::programUserRow));
    EXPECT_FALSE(view_.Enabled(MenuItem::downloadItem));  // no PC file chosen

    // A file chosen on the PC makes the download entry usable.
    view_.fileToChoose = QString::fromStdString(Pack({.file = "New.pack"}));
    // Takes the name set in fileToChoose. The menu is opened again before the entry is read, so
    // the test doesn't depend on an open popup being refreshed.
    Run(main_->ChooseProjectFile());
    main_->OpenChannelMenu(0);
    EXPECT_TRUE(view_.Enabled(MenuItem::downloadItem));
}

TEST_F(ChannelMenu, EachPanelGoesByItsOwnProject) {
    // The two panels differ on purpose: panel 0 has a project with 64 bytes of EEprom, while panel
    // 1 starts on Beta, which has none, and holds Xmega with a user row as its second project.
    Start("[" + Programmer({Pack({.file = "Alpha.pack", .flash = 1000, .eeprom = 64})}) + "," +
          Programmer(
              {Pack({.file = "Beta.pack", .flash = 1000, .eeprom = 0}), Pack({.file = "Xmega.pack",
                                                                              .flash = 1000,
                                                                              .userRow = 64,
                                                                              .cpu = "ATxmega128A1",
                                                                              .iface = "pdi"})}) +
          "]");
    Search();
    // Read with the search: the selected projects' entries are usable at once.
    main_->OpenChannelMenu(0);
    EXPECT_TRUE(view_.Enabled(MenuItem::progEEpromItem));
    EXPECT_TRUE(view_.Enabled(MenuItem::progFlashItem));
    EXPECT_TRUE(view_.Enabled(MenuItem::VerifyDevItem));
    main_->OpenChannelMenu(1);
    EXPECT_FALSE(view_.Enabled(MenuItem::progEEpromItem));

    // Another panel's selection changes nothing on panel 0.
    Select(1, 1);
    // Panel 1 is now on Xmega. Opening panel 0 afterwards shows that sizes are kept per panel: if
    // the last selection counted for both, the user row entry would be usable here too.
    main_->OpenChannelMenu(0);
    EXPECT_TRUE(view_.Enabled(MenuItem::progEEpromItem));
    EXPECT_FALSE(view_.Enabled(MenuItem::programUserRow));
    main_->OpenChannelMenu(1);
    EXPECT_TRUE(view_.Enabled(MenuItem::programUserRow));

    // A plain project's EEprom read-back shows no padlock.
    Run(main_->ReadBackEEprom());
    EXPECT_FALSE(Shown(0).encrypted);
}

TEST_F(ChannelMenu, PopupOnAPanelThatIsNotIdleOffersOnlyTheDownload) {
    Start("[" + Programmer({}, R"("card":{"state":"missing"})") + "]");
    Search();
    view_.fileToChoose = QString::fromStdString(Pack({.file = "New.pack"}));
    // The PC file has to be chosen first. Without one the download entry is unusable on an idle
    // panel as well, and the test couldn't tell the two reasons apart.
    Run(main_->ChooseProjectFile());
    main_->OpenChannelMenu(0);
    for (MenuItem item : kChosenEntries) {
        EXPECT_FALSE(view_.Enabled(item)) << static_cast<int>(item);
    }
    for (MenuItem item : kPlainEntries) {
        EXPECT_FALSE(view_.Enabled(item)) << static_cast<int>(item);
    }
    EXPECT_FALSE(view_.Enabled(MenuItem::progFlashItem));
    EXPECT_TRUE(view_.Enabled(MenuItem::downloadItem));
}

TEST_F(ChannelMenu, ProgOnAPanelWithACardErrorOnlyReportsIt) {
    Start("[" + Programmer({}, R"("card":{"state":"missing"})") + "]");
    Search();
    // Remembers the log's length after the search, so that only what the start adds is compared.
    // The comparison is with the whole remainder: one further entry would fail it.
    const auto from = view_.log.size();
    Run(main_->StartProgramming(0));
    // The panel has no file list, so the no-file report comes first.
    EXPECT_EQ(view_.LogSince(from),
              (QStringList{QStringLiteral("label 0: no file selected"), QStringLiteral("beep")}));
}

TEST_F(ChannelMenu, FlashOverwriteOnA1000ByteProjectPutsTheBlockAt512) {
    const std::string alpha = Pack({.file = "Alpha.pack", .flash = 1000, .eeprom = 64});
    StartReady(2, {alpha});
    Search();
    main_->OpenChannelMenu(0);
    // Both toggles act on the active channel, here 0. They set the menu's mark and the panel's own
    // pending flag, two states that part ways below.
    main_->ToggleOverwriteFlash();
    main_->ToggleOverwriteEEprom();
    EXPECT_TRUE(view_.Checked(MenuItem::OverwriteFlash));
    EXPECT_TRUE(Panel(0).OverFlash);
    EXPECT_TRUE(Panel(0).OverEEprom);

    // The marks belong to the menu: panel 1 shows them checked, and its program device clears
    // them while panel 0's blocks stay pending.
    main_->OpenChannelMenu(1);
    EXPECT_TRUE(view_.Checked(MenuItem::OverwriteEEprom));
    // Without a number the start goes to the active channel, now 1.
    Run(main_->StartProgramming());
    EXPECT_FALSE(view_.Checked(MenuItem::OverwriteFlash));
    EXPECT_FALSE(view_.Checked(MenuItem::OverwriteEEprom));
    EXPECT_TRUE(Panel(0).OverFlash);
    PollUntilStopped();

    Run(main_->StartProgramming(0));
    // The flags are already down when the start returns, before a single poll, so a later start on
    // this panel wouldn't find the blocks pending again.
    EXPECT_FALSE(Panel(0).OverFlash);
    EXPECT_FALSE(Panel(0).OverEEprom);
    EXPECT_EQ(main_->ParmList().FlashSize, 1000);
    PollUntilStopped();
    EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));

    const std::vector<std::uint8_t> at512 = Chip(0, 512);
    // "Flash Overwrite" has 15 characters, and the chip holds no terminator to rely on, so exactly
    // that many bytes are compared from the front of the block read at 512.
    EXPECT_EQ(std::string(at512.begin(), at512.begin() + 15), "Flash Overwrite");
    // The counter-check: chip 1 was programmed from the same project without pending blocks, so
    // the text on chip 0 can't have come from the project file.
    const std::vector<std::uint8_t> other = Chip(1, 512);
    EXPECT_NE(std::string(other.begin(), other.begin() + 15), "Flash Overwrite");
}

TEST_F(ChannelMenu, ProgramAllWithTheMiddleChannelRefusing) {
    // A null label means that only the text "programming" is ruled out for panel 1; a null box
    // means that no error box may appear.
    const struct {
        const char* fault;
        const char* label;  // what panel 1 shows
        const char* box;    // the error box, if any
    } cases[] = {
        // The wrong signature already refuses the open: error box, file closed.
        {R"("faults":{"wrong_signature":true})", "wrong device ID",
         "Tavo 2 (5A170002): Alpha.pack: wrong device ID"},
        // The start itself is refused (no answer in time): file closed, no box.
        {R"("faults":{"start":"never"})", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string alpha = Pack({.file = "Alpha.pack"});
        Start("[" + Programmer({alpha}) + "," + Programmer({alpha}, c.fault) + "," +
              Programmer({alpha}) + "]");
        // Keeps the first case's box out of the second case's comparison.
        view_.errorBoxes.clear();
        Search();
        // The faults don't show during the search, so the refusing panel still counts as ready and
        // Program All does try it. With fewer ready panels the checks below would prove nothing.
        ASSERT_EQ(main_->ReadyCount(), 3);
        Run(main_->ProgramAll());
        EXPECT_EQ(Panel(0).State, TPanelState::psProgram);
        EXPECT_EQ(Panel(1).State, TPanelState::psIdle);
        // Panel 2 comes after the refusing one, so its running cycle shows that a refusal doesn't
        // end the round.
        EXPECT_EQ(Panel(2).State, TPanelState::psProgram);
        if (c.label != nullptr) {
            EXPECT_EQ(Shown(1).status, QLatin1String(c.label));
        } else {
            EXPECT_NE(Shown(1).status, QStringLiteral("programming"));
        }
        EXPECT_EQ(view_.errorBoxes,
                  c.box != nullptr ? QStringList{QLatin1String(c.box)} : QStringList{});
        EXPECT_EQ(library_.GetFileState(1).code, invFName);  // closed again
        EXPECT_TRUE(view_.timer1);
        EXPECT_TRUE(view_.busy);
        EXPECT_FALSE(view_.Main(MainButton::ProgAllBtn));
        EXPECT_FALSE(view_.Main(MainButton::SearchBtn));
        // Channels count from 0 but the texts from 1, so panel 2 is "Tavo 3", the last one
        // started.
        EXPECT_EQ(view_.status, QStringLiteral("Tavo 3 programming"));

        PollUntilStopped();
        EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));
        EXPECT_EQ(Shown(2).status, QStringLiteral("operation successful"));
        EXPECT_EQ(Panel(0).State, TPanelState::psIdle);
        EXPECT_FALSE(view_.busy);
        EXPECT_TRUE(view_.Main(MainButton::ProgAllBtn));
        EXPECT_EQ(view_.status, QStringLiteral("ready"));
    }
}

TEST_F(ChannelMenu, ProgramAllThatStartsNothingKeepsFollowingARunningCycle) {
    // 32 pages of 128 bytes at 100 ms each take about 3.2 seconds, so the cycle is still running
    // when Program All is called.
    const std::string big = Pack({.file = "Big.pack", .flash = 32 * 128});
    Start("[" + Programmer({big}, R"("timing":{"flash_page_ms":100})") + "]");
    Search();
    Run(main_->StartProgramming(0));
    Run(main_->ProgramAll());
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 busy"));
    // The only panel is busy, so nothing new starts. Had Program All stopped the timer for that
    // reason, the running cycle would no longer be followed to its end.
    EXPECT_TRUE(main_->Timer1Enabled());
    PollUntilStopped();
    EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));
}

TEST_F(ChannelMenu, SingleChannelOperations) {
    using Handler = QCoro::Task<> (TProgMain::*)();
    // The status is the text left in the status bar when the handler returns; for fuses and lock
    // bits that is the device check's text.
    const struct {
        Handler handler;
        const char* status;
        TPanelState during;  // psIdle for the jobs that end with their call
    } cases[] = {
        {&TProgMain::EraseDevice, "Tavo 1 erase", TPanelState::psIdle},
        {&TProgMain::ProgramFuses, "Tavo 1 check device", TPanelState::psIdle},
        {&TProgMain::ProgramLockBits, "Tavo 1 check device", TPanelState::psIdle},
        {&TProgMain::ProgramFlash, "Tavo 1 programming", TPanelState::psProgram},
        {&TProgMain::VerifyDevice, "Tavo 1 verify", TPanelState::psVerify},
        {&TProgMain::VerifyFlash, "Tavo 1 verify", TPanelState::psVerify},
    };
    StartReady(1, {Pack({.file = "Alpha.pack", .flash = 1000, .eeprom = 64})});
    Search();
    // Opened once for the whole table: the active channel stays 0 from row to row.
    main_->OpenChannelMenu(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // A smart pointer has no ->* operator, hence the get().
        Run((main_.get()->*c.handler)());
        EXPECT_EQ(view_.status, QLatin1String(c.status));
        EXPECT_EQ(Panel(0).State, c.during);
        EXPECT_EQ(Shown(0).fname, QStringLiteral("Alpha.pack"));
        if (c.during != TPanelState::psIdle) {
            EXPECT_EQ(Shown(0).gaugeMax, 16);
            EXPECT_TRUE(view_.busy);
            // The cycle must end before the next row, whose handler would otherwise meet a busy
            // panel.
            PollUntilStopped();
            EXPECT_EQ(Panel(0).State, TPanelState::psIdle);
        } else {
            EXPECT_FALSE(view_.busy);
        }
    }
}

TEST_F(ChannelMenu, CheckDeviceShowsTheVoltage) {
    // Each round starts a new bench, because a programmer's faults are given to it at the start.
    for (const bool protectedChip : {false, true}) {
        SCOPED_TRACE(protectedChip);
        Start("[" +
              Programmer({Pack({.file = "Alpha.pack"})},
                         protectedChip ? R"("faults":{"protected":true})" : R"("latency_ms":0)") +
              "]");
        Search();
        main_->OpenChannelMenu(0);
        Run(main_->CheckDevice());
        // The check ends with its call, so no polling is needed before the panel is read.
        EXPECT_EQ(Panel(0).State, TPanelState::psIdle);
        // The check's text, a blank, the voltage text and "V".
        EXPECT_EQ(Shown(0).status,
                  protectedChip ? QStringLiteral("protected 3.3V") : QStringLiteral("empty 3.3V"));
    }
}

TEST_F(ChannelMenu, ProgramEEpromAndUserRowNeedTheirData) {
    StartReady(
        1, {Pack({.file = "Alpha.pack", .flash = 1000, .eeprom = 0}), Pack({.file = "Xmega.pack",
                                                                            .flash = 1000,
                                                                            .eeprom = 64,
                                                                            .userRow = 64,
                                                                            .cpu = "ATxmega128A1",
                                                                            .iface = "pdi"})});
    Search();
    main_->OpenChannelMenu(0);
    // The handlers are called directly, although the menu wouldn't offer these entries for Alpha:
    // they check the sizes themselves and name the selected file in the box.
    Run(main_->ProgramEEprom());
    Run(main_->ProgramUserRow());
    EXPECT_EQ(view_.errorBoxes, (QStringList{QStringLiteral("no EEprom in Alpha.pack !"),
                                             QStringLiteral("no UserRow in Alpha.pack !")}));
    EXPECT_EQ(Panel(0).State, TPanelState::psIdle);
    EXPECT_FALSE(view_.busy);

    // Xmega has 64 bytes of each memory. The active channel is still 0, so the new selection is
    // enough and the menu needn't be opened again.
    Select(0, 1);
    Run(main_->ProgramEEprom());
    EXPECT_EQ(Panel(0).State, TPanelState::psProgram);
    PollUntilStopped();
    EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));
    Run(main_->ProgramUserRow());
    EXPECT_EQ(Panel(0).State, TPanelState::psProgram);
    PollUntilStopped();
    EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));
    // Still the two boxes from Alpha; the runs on Xmega added none.
    EXPECT_EQ(view_.errorBoxes.size(), 2);
}

}  // namespace
}  // namespace tavox::station::test
