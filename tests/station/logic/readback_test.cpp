// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Flash and EEprom read-backs and the fuse dialog.
#include <QFile>

#include "images/intel_hex.h"
#include "station_fixture.h"
#include "tavoxlink.h"

namespace tavox::station::test {
namespace {

// Gives these tests their own suite name on top of StationTest. They drive main_ and then check
// what it told the recording view_, both per panel through Shown() and in the order of the log.
class ReadBack : public StationTest {};

TEST_F(ReadBack, FlashOfA1000ByteProjectInFourBlocks) {
    const std::string alpha = Pack({.file = "Alpha.pack", .flash = 1000});
    StartReady(1, {alpha});
    Search();
    Run(main_->StartProgramming(0));
    PollUntilStopped();
    main_->OpenChannelMenu(0);
    // The gauge history and the log may still hold entries from the steps above. Emptying the one
    // and noting the size of the other limits the checks below to the read-back.
    Shown(0).gaugeValues.clear();
    const auto from = view_.log.size();
    Run(main_->ReadBackFlash());
    // 1000 bytes take four blocks of 256, so the gauge runs up to 3, the index of the last block,
    // and the buffer holds 1024 bytes.
    EXPECT_EQ(Shown(0).gaugeMax, 3);
    EXPECT_EQ(Shown(0).gaugeValues, (std::vector<int>{0, 0, 0, 1, 2, 3, 3, 0}));
    EXPECT_EQ(Shown(0).fname, QStringLiteral("read flash OK"));
    EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 read flash finish"));
    // The read-back ends as before; then the operator may look at the image.
    const QStringList log = view_.LogSince(from);
    EXPECT_EQ(log.mid(log.size() - 3),
              (QStringList{QStringLiteral("cursor: normal"), QStringLiteral("beep"),
                           QStringLiteral("read-back: Tavo 1 (5A170001): Flash of Alpha.pack, "
                                          "1000 bytes")}));
    EXPECT_EQ(Panel(0).State, TPanelState::psIdle);

    const auto& data = main_->ReadBackBuffer();
    // Must stop the test on a wrong size, because the checks below index the buffer up to element
    // 1000.
    ASSERT_EQ(data.size(), 1024u);
    for (std::size_t i = 0; i < 1000; ++i) {
        // The expected pattern wraps at a byte: index 0 gives 3, index 36 gives 255, and index 37
        // gives 262 - 256 = 6.
        ASSERT_EQ(data[i], static_cast<std::uint8_t>(i * 7 + 3)) << i;
    }
    EXPECT_EQ(data[1000], 0xFF);  // beyond the project: erased
}

// A Flash size of 0 is not an error: the read-back still ends with its OK text and leaves the
// buffer empty.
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
    // The three beeps with their pauses report the failed block. The last beep follows the
    // cursor's return to normal, just as at the end of a good read-back.
    const QStringList tail = {QStringLiteral("beep"), QStringLiteral("pause 50"),
                              QStringLiteral("beep"), QStringLiteral("pause 50"),
                              QStringLiteral("beep"), QStringLiteral("cursor: normal"),
                              QStringLiteral("beep")};
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.mid(log.size() - tail.size()), tail);
}

TEST_F(ReadBack, EEpromReadsTheFirst256Bytes) {
    // The project has an EEprom size of 0, yet 256 bytes are read: unlike the Flash read-back,
    // this one does not take its length from the project.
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
    // Compares everything logged since the marker, not only the end, so a status text, an error
    // box or a read-back dialog on this path would fail the test too.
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
    // The target's fuses follow the lock bits in their own order, shifted by one: f[1] is the
    // first, "05", and f[4] the fourth, "0A".
    EXPECT_EQ(f[1], QStringLiteral(": $05"));
    EXPECT_EQ(f[2], QStringLiteral(": $D9"));
    EXPECT_EQ(f[4], QStringLiteral(": $0A"));
    EXPECT_EQ(f[8], QStringLiteral(": $9A"));
    EXPECT_EQ(f[11], QStringLiteral(": $9D"));
}

// The image read back is the operator's: looked at in the dialog, saved as the Intel HEX file
// `tavox readback` writes, under a name that tells project, area and programmer.
TEST_F(ReadBack, TheImageReadIsShownAndSavedAsIntelHex) {
    const std::string alpha = Pack({.file = "Alpha.pack", .flash = 1000, .eeprom = 20});
    StartReady(1, {alpha});
    Search();
    Run(main_->StartProgramming(0));
    PollUntilStopped();
    main_->OpenChannelMenu(0);
    // The Flash image has the project's 1000 bytes, not the 1024 of the block-wise buffer. The
    // EEprom image has 256 although the project declares only 20.
    const struct {
        QCoro::Task<> (TProgMain::*readBack)();
        const char* suggested;
        std::size_t size;
        std::uint8_t first;
    } cases[] = {
        {&TProgMain::ReadBackFlash, "Alpha-flash-5A170001.hex", 1000, 0x03},
        {&TProgMain::ReadBackEEprom, "Alpha-eeprom-5A170001.hex", 256, 0x11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suggested);
        // The view's lists grow with each dialog, so without clearing them the second pass would
        // find two read-backs and two offered names.
        view_.readBacks.clear();
        view_.imageFilesOffered.clear();
        view_.readBackChoice = ReadBackChoice::Save;
        const QString path = QString::fromStdString((dir_ / c.suggested).string());
        view_.imageFile = path;
        // The inner parentheses are needed: a call binds tighter than .*, so the member pointer
        // has to be joined to the object first.
        Run(((*main_).*c.readBack)());
        ASSERT_EQ(view_.readBacks.size(), 1u);
        const ReadBackImage& image = view_.readBacks[0];
        ASSERT_EQ(image.bytes.size(), c.size);
        EXPECT_EQ(image.bytes[0], c.first);
        EXPECT_EQ(view_.imageFilesOffered, QStringList{QLatin1String(c.suggested)});
        EXPECT_EQ(view_.status, QStringLiteral("Tavo 1 %1 image saved: %2")
                                    .arg(c.size == 256 ? "eeprom" : "flash", path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray hex = file.readAll();
        EXPECT_EQ(hex.toStdString(), images::IntelHex(image.bytes, 0));
        // Trimming drops the final line end, which would otherwise split off an empty last entry.
        // 1000 bytes make 62 full records and one of 8 bytes, with the end record 64 lines; 256
        // bytes make 16 + 1 = 17.
        const QList<QByteArray> lines = hex.trimmed().split('\n');
        EXPECT_EQ(lines.size(), static_cast<qsizetype>((c.size + 15) / 16 + 1));
        EXPECT_EQ(lines.back().trimmed(), QByteArray(":00000001FF"));
    }
    // The data records are those of the image: 16 bytes each, from address 0.
    QFile flash(QString::fromStdString((dir_ / "Alpha-flash-5A170001.hex").string()));
    ASSERT_TRUE(flash.open(QIODevice::ReadOnly));
    // Length 10, address 0000 and type 00 come before the 16 data bytes 03 to 6C. All bytes up to
    // there add up to 904, or 88 hex in the low byte, and the checksum 78 brings that to 0.
    EXPECT_EQ(flash.readLine().trimmed(),
              QByteArray(":10000000030A11181F262D343B424950575E656C78"));
}

TEST_F(ReadBack, AnImageThatCannotBeSavedSaysWhyAndNamesThePanel) {
    StartReady(1, {Pack({.file = "Alpha.pack", .flash = 300})});
    Search();
    main_->OpenChannelMenu(0);
    view_.readBackChoice = ReadBackChoice::Save;
    // The parent folder does not exist, so the file cannot be created and the save has to fail.
    view_.imageFile = QString::fromStdString((dir_ / "no-such-folder" / "x.hex").string());
    Run(main_->ReadBackFlash());
    ASSERT_EQ(view_.errorBoxes.size(), 1);
    // Only the start is compared, because the reason that follows depends on the system.
    EXPECT_TRUE(view_.errorBoxes[0].startsWith(
        QStringLiteral("Tavo 1 (5A170001): %1 not saved: ").arg(view_.imageFile)))
        << view_.errorBoxes[0].toStdString();
    EXPECT_FALSE(QFile::exists(view_.imageFile));

    // Closed without saving: nothing asked, nothing written.
    view_.readBackChoice = ReadBackChoice::Close;
    // Emptied so that the check below shows that choosing Close skips the question for a file name
    // altogether.
    view_.imageFilesOffered.clear();
    Run(main_->ReadBackEEprom());
    EXPECT_TRUE(view_.imageFilesOffered.isEmpty());
}

}  // namespace
}  // namespace tavox::station::test
