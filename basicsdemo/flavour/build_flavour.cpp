// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "flavour/build_flavour.h"

#include "tavoxlink.h"

namespace basics {

// Describes the two builds as plain data: the window's look, the log texts and the switches for
// differing behaviour. The second description starts as a copy of the first and overwrites what
// differs, so a change to the first also reaches the second wherever no override follows. The log
// code reads these values to choose between result names and numbers.
BuildFlavour FirstBuild() {
    // Switches not set below keep their header defaults. Those are false except for
    // fusesShowBusyCursor and clearStatusEveryTick, and both walks default to Buttons.
    BuildFlavour f;
    f.look = {
        .title = "Norwen C++ TavoxLink Basics Demo",
        .clientSize = {644, 703},
        .fontFamily = "Tahoma",
        .groupBox1 = "  Special functions ",
        .groupBox3 = "  Special functions  ",
        .groupBox4 = "  DownOverBlockF  ",
        .progDevice = "Program",
        .verifyAll = "VerifyAll",
        .addressLabel = "Adr:",
        .addressEditName = "edDownOverAddr",
        .patchCaption = "cbDownOverFlash",
        .patchIsCheckBox = false,
        .logEditable = false,
    };
    // The channel number is fixed text in these prefixes, not a formatted value. Named prefixes
    // wrap a file name: openAfile.With("a.hex") gives "OpenAFile Channel: 0 , a.hex -> Result: ".
    // The CR LF in verifyDeviceSuffix leaves an empty line after the result when the text goes
    // through LogMemo::Add.
    f.prefixes = {
        .initChannel = "Initchannel Channel: 0 -> Result: ",
        .getFileNames = "GetFileNames Channel: 0-> Result: ",
        .closeAfile = "CloseAfile Channel: 0-> Result: ",
        .openAfile = {"OpenAFile Channel: 0 , ", " -> Result: "},
        .deleteAfile = {"DeleteAfile Channel: 0 ,", " -> Result: "},
        .eraseDevice = "EraseDevice Channel: 0-> Result: ",
        .getTargVolt = "GetTargVolt Channel: 0 , -> Result: ",
        .downOverBlockF = "ProgDevice DownOverBlockF is set : 0 -> Result: ",
        .progDevice = "ProgDevice Channel: 0-> Result: ",
        .verifyDevice = "VerifyDevice Channel: 0-> Result: ",
        .downloadFile = "DownloadAFile Channel: 0 -> Result: ",
        .getFuses = "GetFuse Channel: 0-> Result: ",
        .releaseTarget = "ReleaseTarget Channel: 0  - > Result: ",
        .verifyDeviceSuffix = "\r\n",
        .deviceSeparator = " - > ",
    };
    f.deleteQuestionTitle = "Confirm";
    // The position in the array ties a label to its value: 0 is the lock bits, 1 to 6 the fuses, 7
    // to 10 the calibration bytes. Each name is padded with blanks so that the colon comes after
    // twelve characters.
    f.fuseLabels = {"   Lockbits : $", "   Fuse0    : $", "   Fuse1    : $", "   Fuse2    : $",
                    "   Fuse3    : $", "   Fuse4    : $", "   Fuse5    : $", "   Cal0     : $",
                    "   Cal1     : $", "   Cal2     : $", "   Cal3     : $"};
    f.fusesWithoutFile = "GetFuse Channel: 0 , ERROR : no File open !";
    // Head and tail enclose the elapsed seconds, so 12.345 reads "GetProgStatus > done < :) in
    // 12.345 sec". The blanks around the number belong to these texts.
    f.doneHead = "\r\nGetProgStatus > done < :) in ";
    f.doneTail = " sec";
    f.doneStatus = "programming finished";
    f.timeOutLine = {"\r\nGetProgStatus > 8 < communication TimeOut", Scroll::Page};
    f.errorLine = {"\r\nGetProgStatus > Error < ", Scroll::Page};
    // Keyed by status code, each with its text and the scrolling that follows it. The letters
    // repeat, E and U each standing for a programming and a verifying phase, so only the words
    // tell those lines apart.
    f.phaseLines = {
        {eraChip, {"\r\nGetProgStatus > c < erase Chip", Scroll::None}},
        {prgFlash, {"\r\nGetProgStatus > F < Program Flash\r\n", Scroll::End}},
        {prgEEp, {"\r\nGetProgStatus > E < Program EEprom\r\n", Scroll::End}},
        {prgUsrRow, {"\r\nGetProgStatus > U < Program UserRow\r\n", Scroll::None}},
        {verifyFlash, {"\r\nGetProgStatus > V < verify Flash\r\n", Scroll::End}},
        {verifyEEp, {"\r\nGetProgStatus > E < verify EEprom\r\n", Scroll::None}},
        {verifyUsrRow, {"\r\nGetProgStatus > U < verify UserRow\r\n", Scroll::None}},
    };
    return f;
}

// Order matters here: the copy must come first, because the assignments after it replace only
// single fields of it.
BuildFlavour SecondBuild() {
    BuildFlavour f = FirstBuild();
    f.look.title = "Norwen C++ TavoxLink by ordinal Basics Demo";
    f.look.clientSize = {610, 723};
    f.look.fontFamily = "MS Sans Serif";
    f.look.groupBox1 = "";
    f.look.groupBox3 = " Special functions ";
    f.look.groupBox4 = " DownOverBlockF ";
    f.look.progDevice = "Programm All";
    f.look.verifyAll = "Verify All";
    f.look.addressLabel = "Addr:";
    f.look.addressEditName = "edDownOverFlash";
    f.look.patchCaption = "patch Flash    ";
    f.look.patchIsCheckBox = true;
    // An editable LogMemo ignores scroll requests, which fits the Scroll::None in every status
    // line of this build.
    f.look.logEditable = true;

    // A reference, so the edits land in f itself. The prefixes for initChannel, getTargVolt,
    // downOverBlockF and downloadFile are not touched and stay as in the first build.
    LogPrefixes& p = f.prefixes;
    p.getFileNames = "GetFileNames Channel: 0 -> Result: ";
    p.closeAfile = "CloseAfile Channel: 0 -> Result: ";
    p.eraseDevice = "EraseDevice Channel: 0 -> Result: ";
    p.progDevice = "ProgDevice Channel: 0 -> Result: ";
    p.verifyDevice = "VerifyDevice Channel: 0 -> Result: ";
    p.verifyDeviceSuffix = "";
    p.getFuses = "GetFuse Channel: 0 -> Result: ";
    p.releaseTarget = "ReleaseTarget Channel: 0 -> Result: ";
    // Here the quotes around the file name are split between head and tail, giving 'a.hex'; change
    // both together.
    p.openAfile = {"OpenAFile Channel: 0 ,'", "' -> Result: "};
    p.deleteAfile = {"DeleteAfile Channel: 0 ,'", "' -> Result: "};
    p.deviceSeparator = "->";
    // ResultCode then prints the number even for codes that have a name.
    f.decimalResults = true;

    f.showWalk = ControlWalk::AllControls;
    f.showWalksAllBoxes = true;
    f.showEmptiesList = true;
    f.restartWalk = ControlWalk::AllControls;
    f.initEnablesPatchControls = true;
    f.getFilesClearsSelection = true;
    f.listEnabledOnlyWithFiles = true;
    f.listShowsSelection = true;
    f.openClearsStatus = true;
    f.openLocksDownload = true;
    f.openShowsOpenedEntry = true;
    f.deleteQuestionTitle = "Question";
    f.readAddressFirst = true;
    f.statusShowsProgFile = true;
    f.fusesShowBusyCursor = false;
    f.fusesLogLockReadAlways = true;
    // One tab follows the longest name and two follow the shorter ones, which line up only at a
    // suitable tab distance; AligningTabStop looks for it. With names 50 and 35 wide and a stop
    // every 20, one tab from 50 and two from 35 both reach 60.
    f.fuseLabels = {"   Lockbits\t : 0x", "   Fuse0\t\t : 0x", "   Fuse1\t\t : 0x",
                    "   Fuse2\t\t : 0x",  "   Fuse3\t\t : 0x", "   Fuse4\t\t : 0x",
                    "   Fuse5\t\t : 0x",  "   Cal0\t\t : 0x",  "   Cal1\t\t : 0x",
                    "   Cal2\t\t : 0x",   "   Cal3\t\t : 0x"};
    f.fusesWithoutFile = "GetFuse Channel: 0 , ERROR : no File open !!";
    f.toneAfterDownload = true;
    f.clearStatusEveryTick = false;
    f.tonesInPoll = true;
    f.doneHead = "\r\nGetProgStatus >done< in  ";
    f.doneTail = " sec.";
    f.doneStatus = " programming finished";
    f.timeOutLine = {"\r\nGetProgStatus >8< communication TimeOut\r\n", Scroll::None};
    f.errorLine = {"\r\nGetProgStatus >Error< \r\n", Scroll::None};
    // The assignment replaces the whole map instead of merging. A phase added only to the first
    // build would therefore be absent here.
    f.phaseLines = {
        {eraChip, {"\r\nGetProgStatus >c< erase Chip\r\n", Scroll::None}},
        {prgFlash, {"\r\nGetProgStatus >F< program Flash\r\n", Scroll::None}},
        {prgEEp, {"\r\nGetProgStatus >E< program EEprom \r\n", Scroll::None}},
        {prgUsrRow, {"\r\nGetProgStatus >U< program UserRow \r\n", Scroll::None}},
        {verifyFlash, {"\r\nGetProgStatus >V< verify Flash \r\n", Scroll::None}},
        {verifyEEp, {"\r\nGetProgStatus >E< verify EEprom \r\n", Scroll::None}},
        {verifyUsrRow, {"\r\nGetProgStatus >U< verify UserRow \r\n", Scroll::None}},
    };
    return f;
}

}  // namespace basics
