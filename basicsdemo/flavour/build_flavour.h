// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// The two builds of the demonstration share one window and one set of handlers; everything in
// which the second build looks or behaves differently is a field here.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>

namespace basics {

// A log prefix around a file name: head + name + tail.
struct NamedPrefix {
    QString head, tail;
    QString With(const QString& name) const { return head + name + tail; }
};

struct LogPrefixes {
    QString initChannel, getFileNames, closeAfile;
    NamedPrefix openAfile, deleteAfile;
    QString eraseDevice, getTargVolt, downOverBlockF, progDevice, verifyDevice, downloadFile,
        getFuses, releaseTarget;
    QString verifyDeviceSuffix;  // after the library's text
    QString deviceSeparator;     // between a device number and its serial number
};

// How the log moves after a status line.
enum class Scroll { None, Page, End };

struct StatusLine {
    QString text;
    Scroll scroll = Scroll::None;
};

// Which controls a walk over a group box touches.
enum class ControlWalk { Buttons, AllControls };

struct WindowLook {
    QString title;
    QSize clientSize;
    QString fontFamily;
    QString groupBox1, groupBox3, groupBox4;
    QString progDevice, verifyAll, addressLabel, addressEditName, patchCaption;
    bool patchIsCheckBox = false;
    bool logEditable = false;  // editable, without a scroll bar, never scrolled by the program
};

struct BuildFlavour {
    WindowLook look;
    LogPrefixes prefixes;
    bool decimalResults = false;

    // Show and Restart All.
    ControlWalk showWalk = ControlWalk::Buttons;
    bool showWalksAllBoxes = false;  // all four boxes, or only GroupBox1 and GroupBox2
    bool showEmptiesList = false;
    ControlWalk restartWalk = ControlWalk::Buttons;

    bool initEnablesPatchControls = false;
    // GetFileNames and the file list.
    bool getFilesClearsSelection = false;
    bool listEnabledOnlyWithFiles = false;
    bool listShowsSelection = false;  // " Fileselected: " in the status panel
    // OpenAFile and the close step.
    bool openClearsStatus = false;
    bool openLocksDownload = false;     // open disables "FileUp to MMC", close enables it
    bool openShowsOpenedEntry = false;  // a successful open chooses its entry in the list
    QString deleteQuestionTitle;
    // Program.
    bool readAddressFirst = false;
    bool statusShowsProgFile = false;
    // ReadFuses.
    bool fusesShowBusyCursor = true;
    bool fusesLogLockReadAlways = false;
    std::array<QString, 11> fuseLabels;
    QString fusesWithoutFile;
    // FileUp to MMC.
    bool toneAfterDownload = false;
    // Status polling.
    bool clearStatusEveryTick = true;
    bool tonesInPoll = false;  // tones instead of the default beep
    QString doneHead, doneTail, doneStatus;
    StatusLine timeOutLine, errorLine;
    std::map<std::int32_t, StatusLine> phaseLines;
};

// The build that binds the library by name.
BuildFlavour FirstBuild();
// The build that binds the library by ordinal.
BuildFlavour SecondBuild();

}  // namespace basics
