// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// The controls of the window, named as the handlers know them, and their layout.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "flavour/build_flavour.h"
#include "log/log_memo.h"

namespace basics {

// The open button's caption while no file is open, at start and after every close alike.
inline constexpr char kOpenCaption[] = "OpenAFile";

struct Form1Controls {
    QStatusBar* StatusBar;
    QLabel* statusPanel;  // the status bar's one panel
    QWidget* Panel1;
    QGroupBox* GroupBox1;
    QPushButton* btnAbortAll;
    QPushButton* btnGetProgIDs;
    QPushButton* btnInitChannel;
    QGroupBox* GroupBox2;
    QPushButton* btnGetFiles;
    QPushButton* btnOpenAFile;
    QPushButton* btnEraseDevice;
    QPushButton* btnProgDevice;
    QComboBox* comboBoxFiles;
    QPushButton* btnDeleteFile;
    QPushButton* btnTargetVoltage;
    QPushButton* btnVerifyAll;
    QPushButton* btngetFuses;
    QGroupBox* GroupBox3;
    QPushButton* btnDownloadFile;
    QPushButton* btnGetProjParams;
    QGroupBox* GroupBox4;
    QAbstractButton* cbDownOverFlash;  // a radio button, or a check box in the second build
    QLabel* Label1;
    QLineEdit* edDownOverAddr;
    QLabel* Label2;
    QLineEdit* edSerial;
    LogMemo* Memo;
    QTimer* TimerProgStatus;
};

// Creates the controls inside `form` and places them for its client size.
Form1Controls BuildForm1Controls(QWidget* form, const WindowLook& look);

// Places the status bar at the bottom and lets the panel and the log fill the rest.
void PlaceForm1Controls(const Form1Controls& c, QSize clientSize);

}  // namespace basics
