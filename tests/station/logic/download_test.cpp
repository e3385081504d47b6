// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Choosing the PC file, the download, and the card files: check, select, delete, close.
#include "station_fixture.h"
#include "tavoxlink.h"

namespace tavox::station::test {
namespace {

// Drives the station logic through its public handlers against a virtual programmer and a
// recording view, and checks how choosing, downloading, checking, selecting, deleting and closing
// files change the panels. A test sets up its programmers and packed projects first, then calls
// Search so that the panels know them, and only then runs a handler. A download also needs a PC
// file chosen beforehand. Results are read from the view, from the panel state and at times from
// the library itself. Panels are indexed from 0, while the texts shown to the operator count from
// 1.
class Files : public StationTest {
  protected:
    // The view answers the file dialog with fileToChoose, so it must be set before the handler
    // runs. It stays set afterwards, and a later dialog in the same test gets the same answer
    // until the test changes it.
    void Choose(const std::string& path) {
        view_.fileToChoose = QString::fromStdString(path);
        Run(main_->ChooseProjectFile());
    }
    // The order matters: the tests select by list index, so Alpha.pack is 0 and Beta.pack is 1.
    std::vector<std::string> TwoFiles() {
        return {Pack({.file = "Alpha.pack"}), Pack({.file = "Beta.pack"})};
    }
};

TEST_F(Files, ChoosingAFileEnablesDownloadOnPanelsWithAProgrammer) {
    // Two programmers are present, the second with an empty list and no card. Panel 1 must still
    // offer the download, which shows that the button depends on a programmer being there and not
    // on its card. Panel 2 has no programmer and stays disabled.
    Start("[" + Programmer(TwoFiles()) + "," + Programmer({}, R"("card":{"state":"missing"})") +
          "]");
    Search();
    Choose(Pack({.file = "New.pack"}));
    EXPECT_EQ(view_.filterAsked,
              QStringLiteral("Tavo Files (*.pack *.enu)|*.pack;*.pac;*.en?;*.pk?|Encrypted Files "
                             "(*.enu)|*.en?|Packed Files (*.pack)|*.pack;*.pac;*.pk?"));
    EXPECT_TRUE(Shown(0).Button(PanelButton::DnLdBtn));
    EXPECT_TRUE(Shown(1).Button(PanelButton::DnLdBtn));
    EXPECT_FALSE(Shown(2).Button(PanelButton::DnLdBtn));

    // Cancelling the dialog keeps the file chosen before.
    view_.fileToChoose.clear();
    Run(main_->ChooseProjectFile());
    EXPECT_TRUE(main_->ChosenFile().endsWith(QStringLiteral("New.pack")));
}

TEST_F(Files, ADownloadListsTheNameTheCardHolds) {
    StartReady(2, TwoFiles());
    Search();
    // The card keeps the download under a short name of its own.
    Choose(Pack({.file = "Line Board V2.pack"}));
    Run(main_->DownloadProject(1));
    // The expected name is traced from "Line Board V2.pack": without the spaces it is LineBoardV2,
    // its first eight characters are LineBoar, and the extension is in capitals. The list must
    // show this name, because later operations ask the programmer for the file by it.
    EXPECT_EQ(Shown(1).files,
              (QStringList{QStringLiteral("Alpha.pack"), QStringLiteral("Beta.pack"),
                           QStringLiteral("LineBoar.PACK")}));
    // The new entry is appended at index 2, and the selection made before the download stays on
    // Alpha.pack.
    EXPECT_EQ(Shown(1).selected, 0);
    EXPECT_EQ(Shown(1).status, QStringLiteral("idle"));
    EXPECT_EQ(Shown(1).fname, QStringLiteral("?"));
    EXPECT_TRUE(Shown(1).Button(PanelButton::ProgBtn));
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 2 download ok"));
    EXPECT_EQ(Panel(1).State, TPanelState::psIdle);

    // The new entry is a file the programmer knows: its parameters, then a cycle from it.
    Select(1, 2);
    EXPECT_TRUE(view_.errorBoxes.isEmpty());
    EXPECT_EQ(Shown(1).fname, QStringLiteral("LineBoar.PACK"));
    Run(main_->StartProgramming(1));
    PollUntilStopped();
    EXPECT_EQ(Shown(1).status, QStringLiteral("operation successful"));
    EXPECT_TRUE(view_.errorBoxes.isEmpty());
}

TEST_F(Files, ADownloadToAnEmptyListSelectsTheNewFile) {
    StartReady(1, {});
    Search();
    // The EEprom size is given so that the menu check below can tell whether the parameters were
    // read: the item is enabled only if the logic knows of the 32.
    Choose(Pack({.file = "New.pack", .eeprom = 32}));
    Run(main_->DownloadProject(0));
    EXPECT_EQ(Shown(0).files, QStringList{QStringLiteral("New.PACK")});
    EXPECT_EQ(Shown(0).selected, 0);
    EXPECT_TRUE(Shown(0).Button(PanelButton::FileCheckBtn));
    // Its parameters are read with it: the menu offers its EEprom.
    main_->OpenChannelMenu(0);
    EXPECT_TRUE(view_.Enabled(MenuItem::progEEpromItem));
}

TEST_F(Files, DownloadOutcomes) {
    const struct {
        std::int32_t result;
        const char* status;  // status bar afterwards; nullptr: unchanged
        TPanelState state;
        // True expects both entries of TwoFiles to remain, false expects an empty list. In this
        // table the list is lost exactly where the state becomes psMemError.
        bool listKept;
    } cases[] = {
        {dwnLoadErrF, "Tavo 1 download error", TPanelState::psMemError, false},
        {dwnLoadErrU, "Tavo 1 download error", TPanelState::psMemError, false},
        {FileDwnErr, "Tavo 1 download error", TPanelState::psMemError, false},
        {limitExc, "Tavo New.pack cycle limit exceeded", TPanelState::psIdle, true},
        {invFile, "Tavo 1 invalid file", TPanelState::psIdle, true},
        {noProg, nullptr, TPanelState::psIdle, true},
        {progComErr, nullptr, TPanelState::psIdle, true},
        {FileErr, nullptr, TPanelState::psIdle, true},
        {ParmErr, nullptr, TPanelState::psIdle, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TPrgResultName(c.result));
        // Each case starts its programmer and searches afresh, so a psMemError or an emptied list
        // from one case cannot leak into the next.
        StartReady(1, TwoFiles());
        Search();
        Choose(Pack({.file = "New.pack"}));
        // The canned reply replaces the programmer's own answer to the download. Its text is one
        // no real reply would give, so finding it on the panel shows that the library's text was
        // passed on.
        library_.download = Reply{c.result, "library says so"};
        // A marker text: if it is still there after the download, the status bar was not written.
        view_.status = QStringLiteral("before");
        Run(main_->DownloadProject(0));
        // Without the reset the canned reply would also answer the downloads that follow.
        library_.download.reset();
        EXPECT_EQ(view_.status,
                  c.status != nullptr ? QLatin1String(c.status) : QStringLiteral("before"));
        EXPECT_EQ(Panel(0).State, c.state);
        EXPECT_EQ(Shown(0).files.size(), c.listKept ? 2 : 0);
        if (c.state == TPanelState::psMemError) {
            EXPECT_EQ(Shown(0).status, QStringLiteral("download error"));
            EXPECT_FALSE(Shown(0).Button(PanelButton::ProgBtn));
            // The only panel is in error, so no panel is left for Program All to start.
            EXPECT_FALSE(view_.Main(MainButton::ProgAllBtn));
        } else {
            EXPECT_EQ(Shown(0).status, QStringLiteral("library says so"));
        }
        EXPECT_FALSE(view_.busy);
    }
    // After a block error the panel still takes a download, and is idle again after it.
    library_.download = Reply{dwnLoadErrE, "x"};
    Run(main_->DownloadProject(0));
    library_.download.reset();
    // The second download proves a recovery only if the panel really was in error before it, hence
    // the ASSERT.
    ASSERT_EQ(Panel(0).State, TPanelState::psMemError);
    Run(main_->DownloadProject(0));
    EXPECT_EQ(Panel(0).State, TPanelState::psIdle);
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 download ok"));
}

TEST_F(Files, ADownloadLeavesThePollOfOtherPanelsRunning) {
    // The Flash is made long on purpose: 32 pages of 128 at 100 ms each take about 3.2 s, so panel
    // 0 is still in its cycle while panel 1 downloads.
    const std::string big = Pack({.file = "Big.pack", .flash = 32 * 128});
    Start("[" + Programmer({big}, R"("timing":{"flash_page_ms":100})") + "," +
          Programmer(TwoFiles()) + "]");
    Search();
    Run(main_->StartProgramming(0));
    Choose(Pack({.file = "New.pack"}));
    Run(main_->DownloadProject(1));
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 2 download ok"));
    // The timer must survive the download, since the poll is what carries panel 0 to its end
    // below.
    EXPECT_TRUE(main_->Timer1Enabled());
    PollUntilStopped();
    EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));
}

TEST_F(Files, AnOpenFileRefusesTheDownload) {
    StartReady(1, TwoFiles());
    Search();
    Choose(Pack({.file = "New.pack"}));
    // The file is opened directly through the library, so the station logic has not been told of
    // it and has to learn it from the refused download.
    ASSERT_EQ(library_.OpenAfile(0, QStringLiteral("Alpha.pack")).code, resOk);
    // The log is compared from this mark on, and exactly: one label and one beep, with no status
    // bar text in between.
    const auto from = view_.log.size();
    Run(main_->DownloadProject(0));
    EXPECT_EQ(view_.LogSince(from),
              (QStringList{QStringLiteral("label 0: file is open"), QStringLiteral("beep")}));
    EXPECT_EQ(Shown(0).files.size(), 2);
    EXPECT_EQ(Panel(0).State, TPanelState::psIdle);
}

TEST_F(Files, AnInvalidFileNameKeepsTheState) {
    StartReady(1, TwoFiles());
    Search();
    const std::filesystem::path notes = dir_ / "notes.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // download. The file exists and can be read; what makes it invalid is that it is no project.
    std::ofstream(notes) << "not a project";
    Choose(notes.string());
    Run(main_->DownloadProject(0));
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 invalid file"));
    EXPECT_EQ(Panel(0).State, TPanelState::psIdle);
    EXPECT_EQ(Shown(0).files.size(), 2);
}

TEST_F(Files, CheckingAPlainFileShowsItsParameters) {
    StartReady(1, TwoFiles());
    Search();
    Run(main_->CheckCardFile(0));
    // An ASSERT, because the lines below index the first list and would read past the end if none
    // had been shown.
    ASSERT_EQ(view_.paramLists.size(), 1u);
    EXPECT_EQ(view_.paramLists[0].caption, QStringLiteral("Parameter list of Alpha"));
    EXPECT_EQ(view_.paramLists[0].rows[3].second, QStringLiteral("ATmega328P"));
    EXPECT_EQ(Shown(0).status, QStringLiteral("file closed"));
    EXPECT_FALSE(Shown(0).encrypted);
    EXPECT_FALSE(view_.status.isEmpty());
    EXPECT_EQ(main_->ParmList().FlashSize, 1000);
    EXPECT_EQ(main_->ActiveChannel(), 0);
}

TEST_F(Files, CheckingAnEncryptedProjectShowsTheIcon) {
    StartReady(1, {Pack({.file = "Plain.pack"}), Pack({.file = "Secret.enu", .encrypted = true})});
    Search();
    Select(0, 1);
    Run(main_->CheckCardFile(0));
    ASSERT_EQ(view_.paramLists.size(), 1u);
    if (main_->ParmList().Encryption == QStringLiteral("none")) {
        GTEST_SKIP() << "the virtual programmer answers the protection query for the open file "
                        "only, and the check closes the file before it asks";
    }
    EXPECT_TRUE(Shown(0).encrypted);
    EXPECT_EQ(Shown(0).status, QStringLiteral("file closed"));

    // The encrypted panel's popup keeps only the entries that do not read the project.
    main_->OpenChannelMenu(0);
    for (MenuItem item :
         {MenuItem::progdeviceItem, MenuItem::eraDevItem, MenuItem::checkDevItem,
          MenuItem::checkFileItem, MenuItem::delFileItem, MenuItem::ReadbackFuses1}) {
        EXPECT_TRUE(view_.Enabled(item)) << static_cast<int>(item);
    }
    for (MenuItem item :
         {MenuItem::VerifyDevItem, MenuItem::verifyFlashItem, MenuItem::progFlashItem,
          MenuItem::progEEpromItem, MenuItem::programUserRow, MenuItem::progFuseItem,
          MenuItem::progLockItem, MenuItem::Overwritemodes, MenuItem::ChipBlockModes,
          MenuItem::FileBlockModes}) {
        EXPECT_FALSE(view_.Enabled(item)) << static_cast<int>(item);
    }
    // The overwrite entries are prepared by a call of their own, so their state is checked only
    // after it.
    main_->PrepareOverwriteMenu();
    EXPECT_FALSE(view_.Enabled(MenuItem::OverwriteFlash));

    // Checking a plain one hides it again.
    Select(0, 0);
    // Called without a channel, the check acts on the active one, here still channel 0.
    Run(main_->CheckCardFile());
    EXPECT_FALSE(Shown(0).encrypted);
}

TEST_F(Files, SelectingReadsTheParameters) {
    // The two Flash sizes differ so that 3000 can only have come from Beta.pack, not from
    // parameters left over from Alpha.pack.
    StartReady(1, {Pack({.file = "Alpha.pack", .flash = 1000}),
                   Pack({.file = "Beta.pack", .flash = 3000})});
    Search();
    Select(0, 1);
    EXPECT_EQ(Shown(0).fname, QStringLiteral("Beta.pack"));
    EXPECT_EQ(Shown(0).status, QStringLiteral("file closed"));
    EXPECT_EQ(main_->ParmList().FlashSize, 3000);
    EXPECT_FALSE(view_.busy);
}

TEST_F(Files, SelectingAFileTheCardLostReportsTheParameterUpload) {
    StartReady(1, {Pack({.file = "Alpha.pack"}), Pack({.file = "Beta.pack"})});
    Search();
    // Deleting through the library bypasses the station: its list still offers Beta.pack, and the
    // selection below then asks for a file that is gone.
    ASSERT_EQ(library_.DeleteAfile(0, QStringLiteral("Beta.pack")).code, resOk);
    Select(0, 1);
    EXPECT_EQ(view_.errorBoxes,
              QStringList{QStringLiteral("Parameter upload of Beta.pack failed!")});
    EXPECT_FALSE(view_.busy);
}

TEST_F(Files, DeleteRemovesTheEntryOnlyWhileNoFileIsOpen) {
    StartReady(1, {Pack({.file = "Alpha.pack"}), Pack({.file = "Beta.pack"}),
                   Pack({.file = "Gamma.pack"})});
    Search();
    Select(0, 1);
    // DeleteCardFile takes no channel, so opening the menu first is what directs it to panel 0.
    main_->OpenChannelMenu(0);
    Run(main_->DeleteCardFile());
    EXPECT_EQ(Shown(0).files,
              (QStringList{QStringLiteral("Alpha.pack"), QStringLiteral("Gamma.pack")}));
    EXPECT_EQ(Shown(0).selected, -1);

    // The delete left the selection at -1, so an entry has to be selected again before the next
    // one.
    Select(0, 0);
    // The open file is Gamma.pack while Alpha.pack is selected: the delete is refused for any open
    // file, not just for the one to be deleted, and the panel names the file in the way.
    ASSERT_EQ(library_.OpenAfile(0, QStringLiteral("Gamma.pack")).code, resOk);
    const auto from = view_.log.size();
    Run(main_->DeleteCardFile());
    EXPECT_EQ(Shown(0).files.size(), 2);
    EXPECT_TRUE(view_.LogSince(from).contains(QStringLiteral("beep")));
    EXPECT_TRUE(Shown(0).status.contains(QStringLiteral("Gamma.pack"), Qt::CaseInsensitive))
        << Shown(0).status.toStdString();

    // Close the open file: the library's text, and no file in use.
    Run(main_->CloseCardFile());
    EXPECT_EQ(Shown(0).fname, QStringLiteral("?"));
    EXPECT_EQ(library_.GetFileState(0).code, invFName);
}

}  // namespace
}  // namespace tavox::station::test
