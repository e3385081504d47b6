// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Flash and EEprom read-backs and the fuse dialog.
#include "station_fixture.h"
#include "tavoxlink.h"

namespace tavox::station::test {
namespace {

class ReadBack : public StationTest {};

TEST_F(ReadBack, FlashOfA1000ByteProjectInFourBlocks) {
    const std::string alpha = Pack({.file = "Alpha.pack", .flash = 1000});
    StartReady(1, {alpha});
    Search();
    Run(main_->StartProgramming(0));
    PollUntilStopped();
    main_->OpenChannelMenu(0);
    Shown(0).gaugeValues.clear();
    const auto from = view_.log.size();
    Run(main_->ReadBackFlash());
    EXPECT_EQ(Shown(0).gaugeMax, 3);
    EXPECT_EQ(Shown(0).gaugeValues, (std::vector<int>{0, 0, 0, 1, 2, 3, 3, 0}));
    EXPECT_EQ(Shown(0).fname, QStringLiteral("read flash OK"));
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 read flash finish"));
    const QStringList log = view_.LogSince(from);
    EXPECT_EQ(log.mid(log.size() - 2),
              (QStringList{QStringLiteral("cursor: normal"), QStringLiteral("beep")}));
    EXPECT_EQ(Panel(0).State, TPanelState::psIdle);

    const auto& data = main_->ReadBackBuffer();
    ASSERT_EQ(data.size(), 1024u);
    for (std::size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(data[i], static_cast<std::uint8_t>(i * 7 + 3)) << i;
    }
    EXPECT_EQ(data[1000], 0xFF);  // beyond the project: erased
}

TEST_F(ReadBack, AProjectWithoutFlashReadsNothing) {
    StartReady(1, {Pack({.file = "Empty.pack", .flash = 0, .eeprom = 64})});
    Search();
    main_->OpenChannelMenu(0);
    Run(main_->ReadBackFlash());
    EXPECT_EQ(main_->ParmList().FlashSize, 0);
    EXPECT_EQ(Shown(0).fname, QStringLiteral("read flash OK"));
    EXPECT_TRUE(main_->ReadBackBuffer().empty());
}

TEST_F(ReadBack, ABlockFailureBeepsThreeTimesThenOnceMore) {
    Start("[" +
          Programmer({Pack({.file = "Alpha.pack", .flash = 1000})},
                     R"("faults":{"protected":true})") +
          "]");
    Search();
    main_->OpenChannelMenu(0);
    const auto from = view_.log.size();
    Run(main_->ReadBackFlash());
    EXPECT_EQ(Shown(0).fname, QStringLiteral("read flash error"));
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 read flash error"));
    const QStringList log = view_.LogSince(from);
    const QStringList tail = {QStringLiteral("beep"), QStringLiteral("pause 50"),
                              QStringLiteral("beep"), QStringLiteral("pause 50"),
                              QStringLiteral("beep"), QStringLiteral("cursor: normal"),
                              QStringLiteral("beep")};
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.mid(log.size() - tail.size()), tail);
}

TEST_F(ReadBack, EEpromReadsTheFirst256Bytes) {
    StartReady(1, {Pack({.file = "Alpha.pack", .flash = 1000, .eeprom = 0})});
    Search();
    main_->OpenChannelMenu(0);
    Run(main_->ReadBackEEprom());
    EXPECT_EQ(Shown(0).fname, QStringLiteral("read eeprom OK"));
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 read eeprom finish"));
    EXPECT_EQ(main_->ReadBackBuffer().size(), 256u);
    EXPECT_EQ(Shown(0).gaugeMax, 1);
    EXPECT_FALSE(view_.busy);
}

TEST_F(ReadBack, NoSelectedFile) {
    StartReady(1, {});
    Search();
    Select(0, -1);
    main_->OpenChannelMenu(0);
    const auto from = view_.log.size();
    Run(main_->ReadBackFlash());
    EXPECT_EQ(view_.LogSince(from),
              (QStringList{QStringLiteral("cursor: busy"),
                           QStringLiteral("label 0: no file selected"), QStringLiteral("beep"),
                           QStringLiteral("cursor: normal"), QStringLiteral("beep")}));
}

TEST_F(ReadBack, FuseDialogShowsFuses6AsTheLockBits) {
    Start("[" +
          Programmer({Pack({.file = "Alpha.pack"})},
                     R"("target":{"fuses":["05","D9","FF","0A","FF","FF"],"lock":"3C"})") +
          "]");
    Search();
    main_->OpenChannelMenu(0);
    Run(main_->ReadFuses());
    ASSERT_EQ(view_.fuseDialogs.size(), 1u);
    const FuseContents& f = view_.fuseDialogs[0];
    EXPECT_EQ(f[0], QStringLiteral(": $3C"));  // Lock bits
    EXPECT_EQ(f[7], f[0]);                     // Fuses 6
    EXPECT_EQ(f[1], QStringLiteral(": $05"));
    EXPECT_EQ(f[2], QStringLiteral(": $D9"));
    EXPECT_EQ(f[4], QStringLiteral(": $0A"));
    EXPECT_EQ(f[8], QStringLiteral(": $9A"));
    EXPECT_EQ(f[11], QStringLiteral(": $9D"));
}

}  // namespace
}  // namespace tavox::station::test
