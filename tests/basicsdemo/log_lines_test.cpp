// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The log lines of every button, in both builds: prefixes, result names or numbers, the texts.
#include <gtest/gtest.h>

#include "demo_harness.h"

namespace basics::test {
namespace {

// Checks the exact log lines and status text of the buttons in both builds, with the fake library
// giving the answers. A table row names the stage a session must have reached, the answers for one
// click and the lines expected from each build; Reach clicks up to that stage, and the test then
// compares what the one click adds. These stages are compared by order, so a new one belongs at
// its place in the session. Separate tests cover handlers that refuse, listing again without
// files, and choosing a list entry.
enum class Reached { Shown, Restarted, Found, ChannelReady, FilesListed, FileOpen };

struct LogCase {
    const char* name;
    Reached reached;
    // Queued for one use each. A function not named here answers as ScriptOpenSession has set it,
    // such as the close that follows the project parameters.
    std::vector<std::pair<std::string, FakeAnswer>> answers;  // for the click under test
    const char* click;
    QStringList first, second;  // new log lines in each build
    QString status;             // the status panel afterwards, in both builds
};

// Each stage includes the clicks of those before it: FilesListed gives Restart All, GetProgIDs,
// InitChannel and GetFileNames, and Shown gives none.
void Reach(DemoHarness& demo, Reached reached) {
    std::vector<const char*> clicks;
    if (reached >= Reached::Restarted)
        clicks.push_back("btnAbortAll");
    if (reached >= Reached::Found)
        clicks.push_back("btnGetProgIDs");
    if (reached >= Reached::ChannelReady)
        clicks.push_back("btnInitChannel");
    if (reached >= Reached::FilesListed)
        clicks.push_back("btnGetFiles");
    if (reached >= Reached::FileOpen)
        clicks.push_back("btnOpenAFile");
    for (const char* button : clicks)
        demo.Click(button);
}

const QString kListed = "Files found: 2";

std::vector<LogCase> Cases() {
    // The lines for the two files of ScriptOpenSession. A delete that succeeds lists the card
    // again and gets that same fixed answer, so the deleted name is still expected here.
    const QStringList listedFirst = {"GetFileNames Channel: 0-> Result: resOk",
                                     "GetFileNames Channel: 0, Place: 0 -> Demo328P.PACK",
                                     "GetFileNames Channel: 0, Place: 1 -> DemoX128.PACK"};
    QStringList listedSecond = listedFirst;
    // Only the heading differs between the builds: the first writes the name of the result, the
    // second its number.
    listedSecond[0] = "GetFileNames Channel: 0 -> Result: 1";
    // Some answers are uneven on purpose. GetProgIDs reports a count of 7 with two names in its
    // text, and the lines say 2, since the names are what is counted. In "A.PACK", two empty
    // lines, "B.ENU", the places are 0 and 3, because empty lines use up a place but are not
    // listed, and the status still says 2 files. Project parameters do show an empty line, as
    // number 1, but not the one after the last line break.
    return {
        {"RestartAll", Reached::FileOpen, {}, "btnAbortAll", {"AbortAll():"}, {"AbortAll():"}, ""},
        {"GetProgIDsListsEveryDevice",
         Reached::Restarted,
         {{"GetProgIDs", {resNone, "\r\n 5A170001\r\n5A170002\r\n", 7}}},
         "btnGetProgIDs",
         {"GetProgIDs: Device: 0 - > 5A170001", "GetProgIDs: Device: 1 - > 5A170002",
          "GetProgIDs: Devices found 2"},
         {"GetProgIDs: Device: 0->5A170001", "GetProgIDs: Device: 1->5A170002",
          "GetProgIDs: Devices found 2"},
         " Devices found 2"},
        {"InitChannelLine",
         Reached::Found,
         {{"InitChannel", {progFound, "prog OK"}}},
         "btnInitChannel",
         {"Initchannel Channel: 0 -> Result: progFound, Message: prog OK"},
         {"Initchannel Channel: 0 -> Result: 4, Message: prog OK"},
         ""},
        {"GetFileNamesKeepsCountingPlacesOverEmptyLines",
         Reached::ChannelReady,
         {{"GetFileNames", {resOk, "A.PACK\r\n\r\n\r\nB.ENU\r\n\r\n"}}},
         "btnGetFiles",
         {"GetFileNames Channel: 0-> Result: resOk", "GetFileNames Channel: 0, Place: 0 -> A.PACK",
          "GetFileNames Channel: 0, Place: 3 -> B.ENU"},
         {"GetFileNames Channel: 0 -> Result: 1", "GetFileNames Channel: 0, Place: 0 -> A.PACK",
          "GetFileNames Channel: 0, Place: 3 -> B.ENU"},
         kListed},
        {"GetFileNamesFailing",
         Reached::ChannelReady,
         {{"GetFileNames", {FileErr, "MMC check failed"}}},
         "btnGetFiles",
         {"GetFileNames Channel: 0-> Result: FileErr"},
         {"GetFileNames Channel: 0 -> Result: 37"},
         ""},
        {"OpenFailingStillShowsTheName",
         Reached::FilesListed,
         {{"OpenAfile", {invFile, "invalide file"}}},
         "btnOpenAFile",
         {"OpenAFile Channel: 0 , Demo328P.PACK -> Result: invFile, Message: invalide file"},
         {"OpenAFile Channel: 0 ,'Demo328P.PACK' -> Result: 33, Message: invalide file"},
         " FileOpen: Demo328P.PACK"},
        {"CloseStep",
         Reached::FileOpen,
         {{"CloseAfile", {progTimeOutErr, "communication error"}}},
         "btnOpenAFile",
         {"CloseAfile Channel: 0-> Result: progTimeOutErr, Message: communication error"},
         {"CloseAfile Channel: 0 -> Result: 9, Message: communication error"},
         " FileOpen: none"},
        {"EraseDevice",
         Reached::FileOpen,
         {{"EraseDevice", {resOk, "chip erased"}}},
         "btnEraseDevice",
         {"EraseDevice Channel: 0-> Result: resOk, Message: chip erased"},
         {"EraseDevice Channel: 0 -> Result: 1, Message: chip erased"},
         ""},
        {"TargetVoltage",
         Reached::ChannelReady,
         {{"GetTargVolt", {resOk, "4.98", 498}}},
         "btnTargetVoltage",
         {"GetTargVolt Channel: 0 , -> Result: resOk, Message: 4.98 Volt"},
         {"GetTargVolt Channel: 0 , -> Result: 1, Message: 4.98 Volt"},
         ""},
        {"VerifyAll",
         Reached::FileOpen,
         {{"VerifyDevice", {NotEmptyErr, "device not empty"}}},
         "btnVerifyAll",
         {"VerifyDevice Channel: 0-> Result: NotEmptyErr, Message: device not empty", ""},
         {"VerifyDevice Channel: 0 -> Result: 20, Message: device not empty"},
         ""},
        {"DeleteRefreshesTheList",
         Reached::FilesListed,
         {{"DeleteAfile", {resOk, "File deleted"}}},
         "btnDeleteFile",
         QStringList{"DeleteAfile Channel: 0 ,Demo328P.PACK -> Result: resOk, Message: File "
                     "deleted"} +
             listedFirst,
         QStringList{"DeleteAfile Channel: 0 ,'Demo328P.PACK' -> Result: 1, Message: File "
                     "deleted"} +
             listedSecond,
         kListed},
        {"DeleteFailing",
         Reached::FilesListed,
         {{"DeleteAfile", {FileErr, "delete failed"}}},
         "btnDeleteFile",
         {"DeleteAfile Channel: 0 ,Demo328P.PACK -> Result: FileErr, Message: delete failed"},
         {"DeleteAfile Channel: 0 ,'Demo328P.PACK' -> Result: 37, Message: delete failed"},
         " FileOpen: Demo328P.PACK"},
        {"ProjectParametersThenClose",
         Reached::FilesListed,
         {{"GetProjParams", {resOk, "Project: Demo 328P\r\n\r\nCPU: ATmega328P\r\n"}}},
         "btnGetProjParams",
         {"GetProjParams: Demo328P.PACK", "   Parm: 0-> Project: Demo 328P", "   Parm: 1-> ",
          "   Parm: 2-> CPU: ATmega328P",
          "CloseAfile Channel: 0-> Result: resOk, Message: file closed"},
         {"GetProjParams: Demo328P.PACK", "   Parm: 0-> Project: Demo 328P", "   Parm: 1-> ",
          "   Parm: 2-> CPU: ATmega328P",
          "CloseAfile Channel: 0 -> Result: 1, Message: file closed"},
         " FileOpen: none"},
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the case name for the parameter
// instead of its contents.
void PrintTo(const LogCase& c, std::ostream* os) {
    *os << c.name;
}

class LogLines : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogLines, FirstAndSecondBuild) {
    const LogCase& c = GetParam();
    // Each pass makes its own fake and window, so nothing carries over from one build to the
    // other.
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "second build" : "first build");
        FakeLibrary fake;
        ScriptOpenSession(fake);
        DemoHarness demo(second ? SecondBuild() : FirstBuild(), FakeLibrary::Functions());
        Reach(demo, c.reached);
        // Queued after Reach: the clicks on the way there would otherwise use up an answer meant
        // for the click under test.
        for (const auto& [function, answer] : c.answers)
            fake.Next(function, answer);
        // Drops the lines of the preparation, so that the next call returns those of the tested
        // click alone.
        demo.NewLog();
        demo.Click(c.click);
        // Whole lists are compared, so an extra, missing or reordered line fails as well.
        EXPECT_EQ(demo.NewLog(), second ? c.second : c.first);
        EXPECT_EQ(demo.Window().StatusPanelText(), c.status);
    }
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Buttons, LogLines, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// Handlers that need a file or a chosen name refuse with a line of their own and call nothing.
TEST(LogLines, RefusalsWithoutFileOrName) {
    // Holds member function pointers, because these handlers are called without their buttons:
    // most of the buttons are not usable at this stage, and DemoHarness::Click would fail on them.
    struct Refusal {
        void (Form1::*handler)();
        QString first, second;
    };
    // The texts are the same in both builds except for the fuses, where the first build ends with
    // one exclamation mark and the second with two.
    const Refusal refusals[] = {
        {&Form1::btnProgDeviceClick, "ProgDevice Channel: 0 , ERROR : no File open !!",
         "ProgDevice Channel: 0 , ERROR : no File open !!"},
        {&Form1::btnVerifyAllClick, "VerifyDevice Channel: 0 , ERROR : no File open !!",
         "VerifyDevice Channel: 0 , ERROR : no File open !!"},
        {&Form1::btngetFusesClick, "GetFuse Channel: 0 , ERROR : no File open !",
         "GetFuse Channel: 0 , ERROR : no File open !!"},
        {&Form1::btnOpenAFileClick, "OpenAFile Channel: 0 , ERROR : not File seleted !!",
         "OpenAFile Channel: 0 , ERROR : not File seleted !!"},
        {&Form1::btnDeleteFileClick, "DeleteAfile Channel: 0 , ERROR : not File seleted !!",
         "DeleteAfile Channel: 0 , ERROR : not File seleted !!"},
        {&Form1::btnGetProjParamsClick, "GetProjParams: no File selected",
         "GetProjParams: no File selected"},
    };
    for (const bool second : {false, true}) {
        for (const Refusal& r : refusals) {
            FakeLibrary fake;
            DemoHarness demo(second ? SecondBuild() : FirstBuild(), FakeLibrary::Functions());
            demo.Window().Run(r.handler);
            // Reads the whole log, so this also requires that showing the window writes nothing.
            EXPECT_EQ(demo.Log(), QStringList{second ? r.second : r.first});
            // Covers the construction of the window too: a recorded library call made there would
            // fail this check.
            EXPECT_TRUE(fake.Calls().empty());
        }
    }
}

// The second build forgets the chosen name when it lists the files again; with no file left
// "OpenAFile" is still usable and refuses.
TEST(LogLines, SecondBuildRelistWithoutFilesLeavesNoName) {
    FakeLibrary fake;
    ScriptOpenSession(fake);
    DemoHarness demo(SecondBuild(), FakeLibrary::Functions());
    Reach(demo, Reached::FilesListed);
    // A successful answer that holds nothing but empty lines, so the listing works and finds no
    // file. It is queued after Reach, whose own GetFileNames would otherwise take it.
    fake.Next("GetFileNames", {resOk, "\r\n\r\n"});
    demo.Click("btnGetFiles");
    EXPECT_EQ(demo.C().comboBoxFiles->count(), 0);
    EXPECT_EQ(demo.Window().SelectedFileName(), "");
    demo.NewLog();
    // Together with the log read before it, this leaves the relisting out of both checks below.
    fake.ClearCalls();
    // Click itself fails when the button is not usable, so this also proves that it still is.
    demo.Click("btnOpenAFile");
    EXPECT_EQ(demo.NewLog(), QStringList{"OpenAFile Channel: 0 , ERROR : not File seleted !!"});
    EXPECT_TRUE(fake.Calls().empty());
}

// The counterpart for the first build: the list is emptied but stays usable, and the file chosen
// before stays selected.
TEST(LogLines, FirstBuildRelistWithoutFilesKeepsTheListUsableAndTheName) {
    FakeLibrary fake;
    ScriptOpenSession(fake);
    DemoHarness demo(FirstBuild(), FakeLibrary::Functions());
    Reach(demo, Reached::FilesListed);
    fake.Next("GetFileNames", {resOk, ""});
    demo.Click("btnGetFiles");
    EXPECT_TRUE(demo.Usable("comboBoxFiles"));
    EXPECT_EQ(demo.C().comboBoxFiles->count(), 0);
    EXPECT_EQ(demo.Window().SelectedFileName(), "Demo328P.PACK");
}

TEST(LogLines, ChoosingAListEntrySelectsItsFile) {
    for (const bool second : {false, true}) {
        FakeLibrary fake;
        ScriptOpenSession(fake);
        DemoHarness demo(second ? SecondBuild() : FirstBuild(), FakeLibrary::Functions());
        Reach(demo, Reached::FilesListed);
        // The second entry, because listing already selects the first; a handler that ignored the
        // choice would open Demo328P.PACK and fail below.
        demo.ChooseListEntry(1);
        EXPECT_EQ(demo.Window().SelectedFileName(), "DemoX128.PACK");
        // The second build reports the choice in the status panel, while the first leaves the text
        // of the listing there.
        EXPECT_EQ(demo.Window().StatusPanelText(),
                  second ? " Fileselected: DemoX128.PACK" : "Files found: 2");
        fake.ClearCalls();
        demo.Click("btnOpenAFile");
        // at throws when no call was recorded, which fails the test instead of reading past the
        // end. The comparison covers function, channel and file name.
        EXPECT_EQ(fake.Calls().at(0), (FakeCall{"OpenAfile", 0, "DemoX128.PACK"}));
        // The list shows the file that the later calls work on.
        EXPECT_EQ(demo.C().comboBoxFiles->currentText(), "DemoX128.PACK");
        EXPECT_EQ(demo.Window().SelectedFileName(), "DemoX128.PACK");
        demo.Click("btnOpenAFile");  // close
        // Drops the open and the close, so that index 0 is the first call made for the project
        // parameters.
        fake.ClearCalls();
        demo.Click("btnGetProjParams");
        EXPECT_EQ(fake.Calls().at(0), (FakeCall{"GetProjParams", 0, "DemoX128.PACK"}));
    }
}

}  // namespace
}  // namespace basics::test
