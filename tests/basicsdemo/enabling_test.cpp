// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What each click makes usable, in the order the interface is meant to be used.
#include <gtest/gtest.h>

#include <set>

#include "demo_harness.h"

namespace basics::test {
namespace {

using Usable = std::set<QString>;

// Clicks through a session in each build and compares the set of usable controls after each step
// with a table. Builds makes that table by joining groups of control names, and the test walks it
// beside a list of clicks, one expected set for each step. The fake library answers from a fixed
// script, so the differences between the two rows come from the build flavour. The remaining tests
// cover the text of the open button and the steps that find no programmer or no channel.
struct BuildCase {
    const char* name;
    BuildFlavour (*flavour)();
    QString addressEdit;
    // After: show, Restart All, GetProgIDs, InitChannel, GetFileNames, open, close.
    std::vector<Usable> expected;
};

// Union of the parts; a name that occurs in several of them is kept once, so groups may overlap.
Usable Join(std::initializer_list<Usable> parts) {
    Usable all;
    for (const Usable& part : parts)
        all.insert(part.begin(), part.end());
    return all;
}

std::vector<BuildCase> Builds() {
    // The address field has a different object name in each build, so it comes in as a parameter;
    // second selects the stricter rules of the second build.
    const auto steps = [](const QString& addressEdit, bool second) {
        const Usable patch = {"cbDownOverFlash", addressEdit, "edSerial"};
        const Usable restart = {"btnAbortAll", "btnGetProgIDs"};
        const Usable init = {"btnInitChannel", "btnGetFiles", "btnTargetVoltage",
                             "btnDownloadFile"};
        const Usable files = {"comboBoxFiles", "btnOpenAFile", "btnDeleteFile", "btnGetProjParams"};
        const Usable cycle = {"btnEraseDevice", "btnProgDevice", "btnVerifyAll", "btngetFuses"};
        // While a file is open the list and its refresh are locked, and the second build locks the
        // download as well.
        Usable afterOpen = Join({restart, init, files, cycle, patch});
        afterOpen.erase("btnGetFiles");
        afterOpen.erase("comboBoxFiles");
        if (second)
            afterOpen.erase("btnDownloadFile");
        const Usable afterShow =
            second ? Usable{"btnAbortAll"}
                   : Join({{"btnAbortAll", "btnDownloadFile", "btnGetProjParams"}, patch});
        // In the first build Restart All takes btnDownloadFile and btnGetProjParams away again:
        // the first returns with InitChannel, the second with GetFileNames.
        const Usable afterRestart = second ? restart : Join({restart, patch});
        // Seven sets, in the order given at BuildCase::expected. The last equals the fifth,
        // because closing the file leads back to the state after listing.
        return std::vector<Usable>{
            afterShow,
            afterRestart,
            Join({afterRestart, {"btnInitChannel"}}),
            Join({restart, init, patch}),
            Join({restart, init, files, patch}),
            afterOpen,
            Join({restart, init, files, patch}),
        };
    };
    return {
        {"ByName", &FirstBuild, "edDownOverAddr", steps("edDownOverAddr", false)},
        {"ByOrdinal", &SecondBuild, "edDownOverFlash", steps("edDownOverFlash", true)},
    };
}

class EnablingOrder : public ::testing::TestWithParam<BuildCase> {};

TEST_P(EnablingOrder, EachStepMakesTheNextUsable) {
    const BuildCase& build = GetParam();
    FakeLibrary fake;
    ScriptOpenSession(fake);
    DemoHarness demo(build.flavour(), FakeLibrary::Functions());

    // A control missing from this list is not compared at all, so a new one has to be added here
    // as well as to the expected sets.
    const QStringList all = {"btnAbortAll",      "btnGetProgIDs",    "btnInitChannel",
                             "btnGetFiles",      "btnOpenAFile",     "btnEraseDevice",
                             "btnProgDevice",    "comboBoxFiles",    "btnDeleteFile",
                             "btnTargetVoltage", "btnVerifyAll",     "btngetFuses",
                             "btnDownloadFile",  "btnGetProjParams", "cbDownOverFlash",
                             build.addressEdit,  "edSerial"};
    const auto usable = [&] {
        Usable now;
        for (const QString& name : all)
            if (demo.Usable(name))
                now.insert(name);
        return now;
    };
    const char* steps[] = {"show",         "Restart All", "GetProgIDs", "InitChannel",
                           "GetFileNames", "open",        "close"};
    // Runs parallel to steps and to expected. The null entry checks the window as shown, before a
    // click; btnOpenAFile stands twice because the same button opens and then closes.
    const char* clicks[] = {nullptr,       "btnAbortAll",  "btnGetProgIDs", "btnInitChannel",
                            "btnGetFiles", "btnOpenAFile", "btnOpenAFile"};
    for (std::size_t i = 0; i < build.expected.size(); ++i) {
        if (clicks[i] != nullptr)
            demo.Click(clicks[i]);
        EXPECT_EQ(usable(), build.expected[i]) << "after " << steps[i];
    }
    EXPECT_EQ(demo.C().btnOpenAFile->text(), "OpenAFile");
}

TEST_P(EnablingOrder, OpenButtonReadsCloseAfileWhileAFileIsOpen) {
    FakeLibrary fake;
    ScriptOpenSession(fake);
    DemoHarness demo(GetParam().flavour(), FakeLibrary::Functions());
    ClickToOpenFile(demo);
    EXPECT_EQ(demo.C().btnOpenAFile->text(), "CloseAfile");
    // Restart All is clicked with the file still open, and must bring back the button text and
    // lock the device buttons without a close first.
    demo.Click("btnAbortAll");
    EXPECT_EQ(demo.C().btnOpenAFile->text(), "OpenAFile");
    EXPECT_FALSE(demo.Usable("btnEraseDevice"));
}

TEST_P(EnablingOrder, NoProgrammerFoundKeepsInitChannelUnusable) {
    FakeLibrary fake;
    fake.Always("GetProgIDs", {resNone, "", 0});
    DemoHarness demo(GetParam().flavour(), FakeLibrary::Functions());
    demo.Click("btnAbortAll");
    demo.Click("btnGetProgIDs");
    EXPECT_FALSE(demo.Usable("btnInitChannel"));
    EXPECT_EQ(demo.Window().DeviceCount(), 0);
}

TEST_P(EnablingOrder, ChannelNotFoundEnablesNothing) {
    FakeLibrary fake;
    ScriptOpenSession(fake);
    // Replaces the answer that ScriptOpenSession has set, so it must come after that call.
    fake.Always("InitChannel", {noProg, "Check Port"});
    DemoHarness demo(GetParam().flavour(), FakeLibrary::Functions());
    for (const char* button : {"btnAbortAll", "btnGetProgIDs", "btnInitChannel"})
        demo.Click(button);
    EXPECT_FALSE(demo.Usable("btnGetFiles"));
    EXPECT_FALSE(demo.Usable("btnTargetVoltage"));
}

INSTANTIATE_TEST_SUITE_P(Builds, EnablingOrder, ::testing::ValuesIn(Builds()),
                         [](const auto& build) { return std::string(build.param.name); });

}  // namespace
}  // namespace basics::test
