// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Program with the patch block, the fuse reads, the project upload and the delete question.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>

#include "demo_harness.h"

namespace basics::test {
namespace {

// Each test runs once per build: the parameter is true for the second build and false for the
// first. Both get the same fake functions, so what differs between the two runs is the build's own
// behaviour, which the tests spell out with Second().
class Actions : public ::testing::TestWithParam<bool> {
  protected:
    Actions() : demo_(Second() ? SecondBuild() : FirstBuild(), FakeLibrary::Functions()) {
        ScriptOpenSession(fake_);
    }
    bool Second() const { return GetParam(); }
    // Leaves a file open and drops the calls and log lines that led there, so a test sees only
    // what its own clicks cause.
    void OpenFile() {
        ClickToOpenFile(demo_);
        fake_.ClearCalls();
        demo_.NewLog();
    }
    QLineEdit* AddressEdit() const { return demo_.C().edDownOverAddr; }

    // Declared before demo_, so the fake is built first and destroyed last, and the window never
    // outlives the script and call record it works with.
    FakeLibrary fake_;
    DemoHarness demo_;
};

// The patch must reach the card before the cycle starts, so the test compares the whole call list
// in order, not just the presence of both calls.
TEST_P(Actions, PatchBlockGoesBeforeTheProgrammingCycle) {
    OpenFile();
    demo_.Click("cbDownOverFlash");
    fake_.Next("DownOverBlockF", {resOk, "ok"});
    fake_.Next("ProgDevice", {resOk, "programming"});
    demo_.Click("btnProgDevice");
    // The fake records the patch as address:data:length; the fields' initial contents give 2000,
    // 12345678 and its 8 characters.
    EXPECT_EQ(fake_.Calls(), (std::vector<FakeCall>{{"DownOverBlockF", 0, "2000:12345678:8"},
                                                    {"ProgDevice", 0, ""}}));
    // The builds differ in more than the number or name of the result: the first build's cycle
    // line has no space before the arrow. The texts are compared exactly, so such differences must
    // be kept.
    const QStringList expected =
        Second() ? QStringList{"ProgDevice DownOverBlockF is set : 0 -> Result: 1, Message: ok",
                               "ProgDevice Channel: 0 -> Result: 1, Message: programming"}
                 : QStringList{"ProgDevice DownOverBlockF is set : 0 -> Result: resOk, Message: ok",
                               "ProgDevice Channel: 0-> Result: resOk, Message: programming"};
    EXPECT_EQ(demo_.NewLog(), expected);
    EXPECT_TRUE(demo_.Polling());
    EXPECT_EQ(demo_.Window().StatusPanelText(), Second() ? "ProgDevice Demo328P.PACK" : "");
}

// Three kinds of refusal go through one window with the patch option left chosen. Each round must
// end as it began, not polling and with the button usable, or the next click would test nothing.
TEST_P(Actions, ARefusedPatchStartsNoCycleAndTheBytesAreSentAsTyped) {
    struct Refusal {
        const char* address;
        const char* data;
        std::int32_t code;
        const char* text;
    };
    // A block across a page, one the card does not take, one that never arrived.
    const Refusal refusals[] = {{"250", "12345678", ParmErr, "parameter error"},
                                {"-250", "SN 0042", dwnLoadErrF, "checksum error"},
                                {"2000", "12345678", dwnLoadErrF, "communication error"}};
    OpenFile();
    demo_.Click("cbDownOverFlash");
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.text);
        AddressEdit()->setText(refusal.address);
        demo_.C().edSerial->setText(refusal.data);
        fake_.Next("DownOverBlockF", {refusal.code, refusal.text});
        demo_.Click("btnProgDevice");
        // ProgDevice is absent: after a failed patch the cycle must not start.
        EXPECT_EQ(fake_.CalledFunctions(), std::vector<std::string>{"DownOverBlockF"});
        // The data goes out unchanged with its length counted in characters, blanks included: the
        // second round expects "-250:SN 0042:7". A negative address is passed on too, and it is
        // left to the library to refuse it.
        EXPECT_EQ(fake_.Calls()[0].argument, QString("%1:%2:%3")
                                                 .arg(refusal.address, refusal.data)
                                                 .arg(qstrlen(refusal.data))
                                                 .toStdString());
        const QStringList log = demo_.NewLog();
        // An ASSERT, because the lines are indexed next. NewLog() gives only the lines since it
        // was last asked, so each round sees its own two.
        ASSERT_EQ(log.size(), 2);
        // Only the start is compared, since the result is written differently in the two builds.
        EXPECT_TRUE(log[0].startsWith("ProgDevice DownOverBlockF is set : 0 -> Result: "));
        EXPECT_EQ(log[1], "ProgDevice Channel: 0 , ERROR : patch failed, not programmed !!");
        EXPECT_FALSE(demo_.Polling());
        EXPECT_TRUE(demo_.Usable("btnProgDevice"));
        // Without this, Calls()[0] in the next round would still be the call of this one.
        fake_.ClearCalls();
    }
}

// A cycle that the library refuses must not start the status polling, in either build.
TEST_P(Actions, WithoutThePatchOptionOnlyTheCycleStarts) {
    OpenFile();
    fake_.Next("ProgDevice", {progTimeOutErr, "communication error"});
    demo_.Click("btnProgDevice");
    EXPECT_EQ(fake_.CalledFunctions(), std::vector<std::string>{"ProgDevice"});
    EXPECT_FALSE(demo_.Polling());  // the cycle did not start
}

// The list covers a stray letter, an empty field, both hexadecimal spellings of 2000, a fraction,
// a leading blank and 2^32, which does not fit 32 bits. Each must stop before the library is
// called and before anything is logged.
TEST_P(Actions, AddressThatIsNotADecimalIntegerSendsNothing) {
    OpenFile();
    demo_.Click("cbDownOverFlash");
    for (const char* address : {"20x0", "", "$7D0", "0x7D0", "2000.5", " 2000", "4294967296"}) {
        AddressEdit()->setText(address);
        demo_.Click("btnProgDevice");
        EXPECT_TRUE(fake_.Calls().empty()) << address;
        EXPECT_TRUE(demo_.NewLog().isEmpty()) << address;
        // An ASSERT, since back() on an empty list would be undefined. The list is cleared at the
        // end of each round so that the size stays 1.
        ASSERT_EQ(demo_.dialogs.errors.size(), 1u) << address;
        EXPECT_EQ(demo_.dialogs.errors.back(),
                  QString("'%1' is not a valid integer value").arg(address));
        demo_.dialogs.errors.clear();
    }
    EXPECT_FALSE(demo_.Polling());
}

TEST_P(Actions, AddressIsReadFirstOnlyInTheSecondBuild) {
    // No file open, patch option not chosen: the second build still reads the address.
    AddressEdit()->setText("abc");
    // Runs the handler directly, so the result does not depend on whether the button can be
    // clicked with no file open.
    demo_.Window().Run(&Form1::btnProgDeviceClick);
    // The second build stops at the address with a dialog and logs nothing; the first never looks
    // at it and gets as far as the check for an open file.
    EXPECT_EQ(demo_.dialogs.errors.size(), Second() ? 1u : 0u);
    EXPECT_EQ(demo_.Log(), Second()
                               ? QStringList{}
                               : QStringList{"ProgDevice Channel: 0 , ERROR : no File open !!"});
}

TEST_P(Actions, PatchOptionStaysChosenOnlyInTheFirstBuild) {
    QAbstractButton* option = demo_.C().cbDownOverFlash;
    // The type of the control explains the last check: a second click clears a check box but
    // leaves a radio button chosen.
    EXPECT_EQ(qobject_cast<QCheckBox*>(option) != nullptr, Second());
    EXPECT_EQ(qobject_cast<QRadioButton*>(option) != nullptr, !Second());
    OpenFile();
    demo_.Click("cbDownOverFlash");
    demo_.Click("cbDownOverFlash");
    EXPECT_EQ(option->isChecked(), !Second());
}

TEST_P(Actions, FusesAreReadInOrderAndShownAsHex) {
    OpenFile();
    // The replies are handed out in this order, one per read. 0x00 and 0x01 also show that a value
    // is padded to two digits.
    const std::int32_t values[] = {0xFF, 0x62, 0xD9, 0xFF, 0x00, 0x01,
                                   0xAB, 0x9A, 0x9B, 0x9C, 0x9D};
    for (const std::int32_t value : values)
        fake_.Next("GetFuses", {resOk, "fuse", value});
    demo_.Click("btngetFuses");
    std::string selectors;
    for (const FakeCall& call : fake_.Calls())
        selectors += call.argument;
    // One selector per read, joined in call order: L for the lock bits, six letters for the fuses,
    // then 0 to 3 for the calibration bytes. So 0x62, the second reply, answers F and is shown as
    // Fuse0.
    EXPECT_EQ(selectors, "LFHEIJK0123");

    QStringList expected;
    // On success the second build logs the result of the lock read before the values, 12 lines in
    // all; the first build logs only the 11 values.
    if (Second())
        expected = {
            "GetFuse Channel: 0 -> Result: 1, Message: fuse    , Atmel fuse notation  "
            "enabled = 0, disabled = 1 ",
            "   Lockbits\t : 0xFF",
            "   Fuse0\t\t : 0x62",
            "   Fuse1\t\t : 0xD9",
            "   Fuse2\t\t : 0xFF",
            "   Fuse3\t\t : 0x00",
            "   Fuse4\t\t : 0x01",
            "   Fuse5\t\t : 0xAB",
            "   Cal0\t\t : 0x9A",
            "   Cal1\t\t : 0x9B",
            "   Cal2\t\t : 0x9C",
            "   Cal3\t\t : 0x9D"};
    else
        expected = {"   Lockbits : $FF", "   Fuse0    : $62", "   Fuse1    : $D9",
                    "   Fuse2    : $FF", "   Fuse3    : $00", "   Fuse4    : $01",
                    "   Fuse5    : $AB", "   Cal0     : $9A", "   Cal1     : $9B",
                    "   Cal2     : $9C", "   Cal3     : $9D"};
    EXPECT_EQ(demo_.NewLog(), expected);
}

TEST_P(Actions, FailingLockReadIsLoggedAndAllValuesStillShown) {
    OpenFile();
    // The queued reply serves the first read, the lock bits, and the standing one the ten reads
    // after it. Their different values, 0 and 0x15, show which reply reached which line.
    fake_.Next("GetFuses", {progTimeOutErr, "communication error", 0});
    fake_.Always("GetFuses", {progTimeOutErr, "communication error", 0x15});
    demo_.Click("btngetFuses");
    const QStringList log = demo_.NewLog();
    // One result line and 11 values. Here the first build logs the result line too, which it
    // leaves out when the read succeeds.
    ASSERT_EQ(log.size(), 12);
    EXPECT_EQ(log[0], QString(Second() ? "GetFuse Channel: 0 -> Result: 9"
                                       : "GetFuse Channel: 0-> "
                                         "Result: "
                                         "progTimeOutErr") +
                          ", Message: communication error    , Atmel fuse notation  enabled = 0, "
                          "disabled = 1 ");
    EXPECT_TRUE(log[1].endsWith("00"));
    EXPECT_TRUE(log[11].endsWith("15"));
    // A failed read does not end the series: the other ten are still made.
    EXPECT_EQ(fake_.Calls().size(), 11u);
}

TEST_P(Actions, CancelledFileDialogCallsNothing) {
    ClickToOpenFile(demo_);
    demo_.Click("btnOpenAFile");  // closed again
    fake_.ClearCalls();
    demo_.NewLog();
    // An empty path makes the fake dialog answer as if it was cancelled.
    demo_.dialogs.file.reset();
    demo_.Click("btnDownloadFile");
    // The dialog did appear, so the empty call list below comes from the cancel and not from a
    // click that had no effect.
    EXPECT_EQ(demo_.dialogs.fileDialogs, 1);
    EXPECT_TRUE(fake_.Calls().empty());
    EXPECT_TRUE(demo_.NewLog().isEmpty());
    EXPECT_TRUE(demo_.Usable("GroupBox1"));
    EXPECT_TRUE(demo_.Usable("btnDownloadFile"));
    EXPECT_TRUE(demo_.tones.played.empty());
}

TEST_P(Actions, UploadSendsTheFullPathThenListsTheFiles) {
    // The names are separated by CR LF, and the one at the end must not add an empty third entry
    // to the list.
    fake_.Always("GetFileNames", {resOk, "Demo328P.PACK\r\nNew Board.pack\r\n"});
    // Brings the channel up but opens no file, since an upload with an open file is refused.
    for (const char* button : {"btnAbortAll", "btnGetProgIDs", "btnInitChannel"})
        demo_.Click(button);
    fake_.ClearCalls();
    demo_.NewLog();
    demo_.dialogs.file = "/home/op/projects/New Board.pack";
    fake_.Next("DownloadFile", {resOk, "New Board.pack"});
    demo_.Click("btnDownloadFile");
    EXPECT_EQ(fake_.Calls().at(0),
              (FakeCall{"DownloadFile", 0, "/home/op/projects/New Board.pack"}));
    EXPECT_EQ(fake_.Calls().at(1).function, "GetFileNames");
    const QStringList log = demo_.NewLog();
    // Only a lower bound, as the lines of the file listing follow the two checked here.
    ASSERT_GE(log.size(), 3);
    // The progress line shows the bare file name in capitals, while the library was given the full
    // path as chosen.
    EXPECT_EQ(log[0], "DownloadAFile in progress NEW BOARD.PACK .....");
    EXPECT_EQ(log[1], QString("DownloadAFile Channel: 0 -> Result: ") + (Second() ? "1" : "resOk") +
                          ", Message: New Board.pack");
    EXPECT_EQ(demo_.C().comboBoxFiles->count(), 2);
    EXPECT_TRUE(demo_.Usable("GroupBox1"));
    EXPECT_EQ(demo_.tones.played,
              Second() ? std::vector<std::string>{"1000 Hz 500 ms"} : std::vector<std::string>{});
}

TEST_P(Actions, FailedUploadListsNothing) {
    for (const char* button : {"btnAbortAll", "btnGetProgIDs", "btnInitChannel"})
        demo_.Click(button);
    fake_.ClearCalls();
    demo_.dialogs.file = "/tmp/Board.enu";
    fake_.Next("DownloadFile", {FileExist, "MMC File Exist"});
    demo_.Click("btnDownloadFile");
    // The listing follows a successful upload only, so there is no GetFileNames here.
    EXPECT_EQ(fake_.CalledFunctions(), std::vector<std::string>{"DownloadFile"});
}

TEST_P(Actions, UploadDuringACycleIsRefusedAndTheWatchGoesOn) {
    fake_.Always("ProgDevice", {resOk, "programming"});
    fake_.Always("ReleaseTarget", {resOk, "target release"});
    fake_.Always("GetProjParams", {resOk, "Demo328P"});
    OpenFile();
    demo_.Click("btnProgDevice");
    ASSERT_TRUE(demo_.Polling());
    // The parameters close the file while the cycle goes on.
    demo_.Click("btnGetProjParams");
    fake_.ClearCalls();
    demo_.NewLog();
    // With the file closed again the button is usable in both builds, so it is the handler that
    // must refuse, and for the running cycle rather than for an open file.
    EXPECT_TRUE(demo_.Usable("btnDownloadFile"));
    demo_.Click("btnDownloadFile");
    EXPECT_TRUE(demo_.Polling());
    EXPECT_EQ(demo_.dialogs.fileDialogs, 0);
    EXPECT_EQ(demo_.NewLog(), QStringList{"DownloadAFile Channel: 0 , ERROR :  cycle running !!"});
    EXPECT_TRUE(fake_.Calls().empty());
    EXPECT_TRUE(demo_.Usable("GroupBox1"));

    // The watch still sees the end and releases the target.
    fake_.Next("GetProgStatus", {progDone, "operation successful"});
    // One tick is one status poll. It reads progDone, which ends the polling and releases the
    // target.
    demo_.Tick();
    EXPECT_FALSE(demo_.Polling());
    EXPECT_EQ(fake_.CalledFunctions(),
              (std::vector<std::string>{"GetProgStatus", "ReleaseTarget"}));
}

TEST_P(Actions, UploadWithAFileOpenIsRefused) {
    OpenFile();
    // The second build keeps the button unusable while a file is open.
    EXPECT_EQ(demo_.Usable("btnDownloadFile"), !Second());
    // A click would not reach the handler in the second build, so it is run directly to show that
    // it refuses by itself.
    demo_.Window().Run(&Form1::btnDownloadFileClick);
    EXPECT_EQ(demo_.dialogs.fileDialogs, 0);
    EXPECT_EQ(demo_.NewLog(), QStringList{"DownloadAFile Channel: 0 , ERROR :  File is open !!"});
    EXPECT_TRUE(fake_.Calls().empty());
}

TEST_P(Actions, DeleteAsksFirst) {
    // No file is opened: with one open, the button would close it instead of asking.
    for (const char* button : {"btnAbortAll", "btnGetProgIDs", "btnInitChannel", "btnGetFiles"})
        demo_.Click(button);
    fake_.ClearCalls();
    demo_.dialogs.yes = false;
    demo_.Click("btnDeleteFile");
    // The fake records a question as title and text; only the title differs between the builds.
    EXPECT_EQ(demo_.dialogs.questions,
              std::vector<QString>{QString(Second() ? "Question" : "Confirm") +
                                   " | Delete file Demo328P.PACK"});
    EXPECT_TRUE(fake_.Calls().empty());
}

TEST_P(Actions, DeleteWithAFileOpenOnlyClosesIt) {
    OpenFile();
    demo_.Click("btnDeleteFile");
    EXPECT_TRUE(demo_.dialogs.questions.empty());
    EXPECT_EQ(fake_.CalledFunctions(), std::vector<std::string>{"CloseAfile"});
    // The caption is back to the one that offers to open a file.
    EXPECT_EQ(demo_.C().btnOpenAFile->text(), "OpenAFile");
}

TEST_P(Actions, ProjectParametersCloseAnOpenFile) {
    OpenFile();
    demo_.Click("btnGetProjParams");
    // The parameters are read first and the file is closed after that; the order is part of the
    // check.
    EXPECT_EQ(fake_.Calls(), (std::vector<FakeCall>{{"GetProjParams", 0, "Demo328P.PACK"},
                                                    {"CloseAfile", 0, ""}}));
    EXPECT_FALSE(demo_.Usable("btnProgDevice"));
}

TEST_P(Actions, DoubleClickClearsTheLog) {
    OpenFile();
    // Puts something in the log first, as an empty log would prove nothing about the double click.
    demo_.Click("btnEraseDevice");
    ASSERT_FALSE(demo_.Log().isEmpty());
    emit demo_.C().Memo->doubleClicked();
    EXPECT_TRUE(demo_.Log().isEmpty());
}

// Bool() yields false and true; the suffix names the build in the test's name, so a failure shows
// which one it was.
INSTANTIATE_TEST_SUITE_P(Builds, Actions, ::testing::Bool(),
                         [](const auto& build) { return build.param ? "ByOrdinal" : "ByName"; });

}  // namespace
}  // namespace basics::test
