// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every operation of a panel works on the project selected in that panel, whatever file an
// earlier operation (or another program) left open on the programmer.
#include "station_fixture.h"
#include "tavoxlink.h"

namespace tavox::station::test {
namespace {

class SelectedProject : public StationTest {
  protected:
    void StartTwoProjects() {
        StartReady(1, {Pack({.file = "Alpha.pack", .flash = 1000, .eeprom = 32}),
                       Pack({.file = "Beta.pack", .flash = 2048, .eeprom = 64})});
        Search();
        main_->OpenChannelMenu(0);
    }
    // The name of the file open on channel 0; empty when none is.
    QString OpenFile() {
        const Reply state = library_.GetFileState(0);
        return state.code == resOk ? Text(state).trimmed() : QString();
    }
};

TEST_F(SelectedProject, SelectingAnotherFileClosesTheOneLeftOpen) {
    StartTwoProjects();
    Run(main_->ReadFuses());  // opens Alpha, the first entry
    ASSERT_EQ(OpenFile(), QStringLiteral("Alpha.pack"));
    Select(0, 1);
    EXPECT_EQ(Shown(0).status, QStringLiteral("file closed"));
    EXPECT_EQ(Shown(0).fname, QStringLiteral("Beta.pack"));
    EXPECT_EQ(OpenFile(), QString());  // "file closed" is true
    // The next fuse read is Beta's.
    Run(main_->ReadFuses());
    EXPECT_EQ(OpenFile(), QStringLiteral("Beta.pack"));
}

TEST_F(SelectedProject, EveryOperationOpensTheSelectedProjectOverAnotherOpenFile) {
    using Handler = QCoro::Task<> (TProgMain::*)();
    const struct {
        const char* name;
        Handler handler;
    } operations[] = {
        {"program device", &TProgMain::StartProgramming},
        {"Program All", &TProgMain::ProgramAll},
        {"verify device", &TProgMain::VerifyDevice},
        {"program flash", &TProgMain::ProgramFlash},
        {"program Fusebits", &TProgMain::ProgramFuses},
        {"check Device", &TProgMain::CheckDevice},
        {"readback Fuses", &TProgMain::ReadFuses},
        {"program EEprom", &TProgMain::ProgramEEprom},
        {"test block Flash", &TProgMain::TestFlashFileBlock},
    };
    StartTwoProjects();
    Select(0, 1);
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        // Another program (or an earlier operation) left Alpha open.
        ASSERT_EQ(library_.OpenAfile(0, QStringLiteral("Alpha.pack")).code, resOk);
        Run((main_.get()->*operation.handler)());
        EXPECT_EQ(Shown(0).fname, QStringLiteral("Beta.pack"));
        // A file-state question during a cycle may meet a status byte: asked after its end.
        if (main_->Timer1Enabled()) {
            PollUntilStopped();
            EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));
        }
        EXPECT_EQ(OpenFile(), QStringLiteral("Beta.pack"));
        EXPECT_TRUE(view_.errorBoxes.isEmpty()) << view_.errorBoxes.join(',').toStdString();
    }
}

TEST_F(SelectedProject, ACycleInProgressKeepsItsFileAgainstANewSelection) {
    const std::string big = Pack({.file = "Big.pack", .flash = 32 * 128});
    Start("[" +
          Programmer({big, Pack({.file = "Beta.pack"})}, R"("timing":{"flash_page_ms":100})") +
          "]");
    Search();
    Run(main_->StartProgramming(0));
    Select(0, 1);
    EXPECT_EQ(Shown(0).selected, 0);
    EXPECT_EQ(Shown(0).fname, QStringLiteral("Big.pack"));
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 busy"));
    PollUntilStopped();
    EXPECT_EQ(Shown(0).status, QStringLiteral("operation successful"));
}

}  // namespace
}  // namespace tavox::station::test
