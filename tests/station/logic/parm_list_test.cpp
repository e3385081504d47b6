// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The parameter store: its reading of lines, the number rule, ParseParams and the dialog's rows.
#include <gtest/gtest.h>

#include "logic/parm_list.h"

namespace tavox::station::test {
namespace {

// A parameter text as the library writes it: twelve lines ended by CR LF.
const QString kBoard = QStringLiteral(
    "Line Board\r\n05.11.2023 14:20:10\r\n06.11.2023\r\nATmega644P\r\n20.000 MHz\r\n"
    "1000 bytes\r\n100 bytes\r\nnone\r\nyes\r\nJTAG\r\nAES+PWD\r\nTavo  5.00V  max 100mA\r\n");

// The number is the text before the first blank, and it must be a whole 32-bit integer to count.
// "12abc" fails on its letters, " 5 bytes" leaves nothing before the blank, and 99999999999
// exceeds the range, so these give 0, the same as "none" or an empty line. A minus sign is
// accepted, and a line without a blank, such as "65536", is taken whole.
TEST(ParamNumber, TakesTheTextBeforeTheFirstBlank) {
    const struct {
        const char* line;
        std::int32_t value;
    } cases[] = {
        {"1000 bytes", 1000}, {"none", 0},     {"", 0},          {"65536", 65536},
        {"12abc bytes", 0},   {" 5 bytes", 0}, {"-3 bytes", -3}, {"99999999999 bytes", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParamNumber(QString::fromLatin1(c.line)), c.value) << c.line;
    }
}

TEST(ParamLines, SkipsEmptyLinesAndGivesEmptyLinesPastTheEnd) {
    TParmListDlg dlg;
    // A CR alone, an LF alone and a CR LF pair end a line alike, and the empty pieces between them
    // are dropped. What remains is "one" and "two", the second without any line end.
    dlg.Store(QStringLiteral("\r\none\r\r\n\ntwo"));
    const ParamListContents shown = dlg.FormShow();
    EXPECT_EQ(shown.rows[0].second, QStringLiteral("one"));
    EXPECT_EQ(shown.rows[1].second, QStringLiteral("two"));
    EXPECT_EQ(shown.rows[2].second, QString());
    EXPECT_EQ(shown.rows[3].second, QString());
}

TEST(ParseParams, ReadsNamesSizesAndEncryption) {
    TParmListDlg dlg;
    dlg.Store(kBoard);
    EXPECT_EQ(dlg.ProjectName, QStringLiteral("Line Board"));
    EXPECT_EQ(dlg.CpuName, QStringLiteral("ATmega644P"));
    EXPECT_EQ(dlg.FlashSize, 1000);
    EXPECT_EQ(dlg.EEpromSize, 100);
    EXPECT_EQ(dlg.UserRowSize, 0);
    EXPECT_EQ(dlg.Encryption, QStringLiteral("AES+PWD"));
    EXPECT_TRUE(dlg.Encrypted());
}

// Values are found by their position among the non-empty lines, which is why added blank lines
// change nothing while a removed line does.
TEST(ParseParams, AnEmptyLineMovesEveryLaterValueUp) {
    QString text = kBoard;
    text.replace(QStringLiteral("1000 bytes\r\n"), QStringLiteral("1000 bytes\r\n\r\n"));
    text.replace(QStringLiteral("ATmega644P\r\n"), QStringLiteral("ATmega644P\r\n\r\n\r\n"));
    TParmListDlg dlg;
    dlg.Store(text);
    // Empty lines are skipped, not counted: the values stay where they were.
    EXPECT_EQ(dlg.FlashSize, 1000);
    EXPECT_EQ(dlg.EEpromSize, 100);
    EXPECT_EQ(dlg.Encryption, QStringLiteral("AES+PWD"));

    // A missing line moves the later values up by one.
    QString shorter = kBoard;
    // Without the fifth line, the sixth is "100 bytes" and gives FlashSize 100, the seventh is
    // "none" and gives EEpromSize 0, and the eleventh is the line about the target's power, which
    // lands in Encryption.
    shorter.remove(QStringLiteral("20.000 MHz\r\n"));
    dlg.Store(shorter);
    EXPECT_EQ(dlg.FlashSize, 100);
    EXPECT_EQ(dlg.EEpromSize, 0);
    EXPECT_EQ(dlg.Encryption, QStringLiteral("Tavo  5.00V  max 100mA"));
}

TEST(ParseParams, AShortTextLeavesTheMissingValuesEmpty) {
    TParmListDlg dlg;
    dlg.Store(kBoard);
    // The full text stored before matters: this second Store must also reset the values it finds
    // no line for, or the old CPU name and sizes would remain.
    dlg.Store(QStringLiteral("Only\r\n"));
    EXPECT_EQ(dlg.ProjectName, QStringLiteral("Only"));
    EXPECT_EQ(dlg.CpuName, QString());
    EXPECT_EQ(dlg.FlashSize, 0);
    EXPECT_EQ(dlg.Encryption, QString());
}

TEST(FormShow, CaptionAndTwelveRowsOfCaptionAndValue) {
    TParmListDlg dlg;
    dlg.Store(kBoard);
    const ParamListContents shown = dlg.FormShow();
    EXPECT_EQ(shown.caption, QStringLiteral("Parameter list of Line Board"));
    EXPECT_EQ(shown.rows[0],
              std::make_pair(QStringLiteral("Project Name"), QStringLiteral("Line Board")));
    // Rows follow the line order from index 0 and carry the line's own text, so row 5 shows "1000
    // bytes" where FlashSize holds 1000.
    EXPECT_EQ(shown.rows[5],
              std::make_pair(QStringLiteral("Flash to program"), QStringLiteral("1000 bytes")));
    EXPECT_EQ(shown.rows[10],
              std::make_pair(QStringLiteral("Encryption"), QStringLiteral("AES+PWD")));
    EXPECT_EQ(shown.rows[11], std::make_pair(QStringLiteral("Target powered by"),
                                             QStringLiteral("Tavo  5.00V  max 100mA")));
    // Showing it again gives the same grid.
    const ParamListContents again = dlg.FormShow();
    EXPECT_EQ(again.caption, shown.caption);
    EXPECT_EQ(again.rows, shown.rows);
}

// 3000 holds 5 whole pages, and 5 * 512 is 2560. An address already on a page boundary stays as it
// is, while 511 falls back to 0.
TEST(FlashBlockAddress, RoundsDownToA512BytePage) {
    EXPECT_EQ(FlashBlockAddress(1000), 512);
    EXPECT_EQ(FlashBlockAddress(3000), 2560);
    EXPECT_EQ(FlashBlockAddress(512), 512);
    EXPECT_EQ(FlashBlockAddress(511), 0);
}

}  // namespace
}  // namespace tavox::station::test
