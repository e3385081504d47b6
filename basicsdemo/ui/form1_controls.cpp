// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "ui/form1_controls.h"

#include <QCheckBox>
#include <QRadioButton>

namespace basics {
namespace {

// Builds the window's controls at fixed pixel places and returns plain pointers to them. Qt's
// parent objects own the widgets and the timer, so holders of the struct must not delete them.
// Places are relative to the parent, and the nested boxes follow the enabled state of the outer
// one. The panel, status bar and log get their places from a separate function, which runs at the
// end of building and can run again for each new size; the group boxes keep their first width.
template <typename Widget, typename... Args>
Widget* Make(QWidget* parent, const char* name, QRect geometry, Args&&... args) {
    // The parent goes last because Qt's widget constructors take it after the caption or text.
    auto* widget = new Widget(std::forward<Args>(args)..., parent);
    widget->setObjectName(name);
    // An empty {} gives an invalid rectangle; the panel and the status bar use it, since
    // PlaceForm1Controls places them.
    if (geometry.isValid())
        widget->setGeometry(geometry);
    return widget;
}

// A single radio button: once chosen it stays chosen.
class StickyRadioButton final : public QRadioButton {
  public:
    using QRadioButton::QRadioButton;

  protected:
    void nextCheckState() override { setChecked(true); }
};

QPushButton* Button(QWidget* parent, const char* name, int x, int y, const QString& caption) {
    return Make<QPushButton>(parent, name, QRect(x, y, 100, 25), caption);
}

}  // namespace

Form1Controls BuildForm1Controls(QWidget* form, const WindowLook& look) {
    // Starts with all pointers null.
    Form1Controls c{};
    // Both builds share the first build's places; the boxes on the right follow the width.
    const int box1Width = look.clientSize.width() - 19;
    // For a client width of 600, box1Width is 581 and box4X is 351. GroupBox4, 227 wide, then ends
    // at 578, 3 short of the outer box's edge, and GroupBox3 ends at 328, 23 before GroupBox4.
    const int box4X = box1Width - 230;

    c.Panel1 = Make<QWidget>(form, "Panel1", {});
    c.StatusBar = Make<QStatusBar>(form, "StatusBar", {});
    c.StatusBar->setSizeGripEnabled(false);
    c.statusPanel = new QLabel(c.StatusBar);
    c.statusPanel->setObjectName("statusPanel");
    c.statusPanel->setFixedWidth(300);
    c.StatusBar->addWidget(c.statusPanel);

    c.GroupBox1 = Make<QGroupBox>(c.Panel1, "GroupBox1", {8, 8, box1Width, 282}, look.groupBox1);
    c.btnAbortAll = Button(c.GroupBox1, "btnAbortAll", 24, 16, "Restart All");
    c.btnGetProgIDs = Button(c.GroupBox1, "btnGetProgIDs", 144, 16, "GetProgIDs");
    c.btnInitChannel = Button(c.GroupBox1, "btnInitChannel", 272, 16, "InitChannel");

    c.GroupBox2 = Make<QGroupBox>(c.GroupBox1, "GroupBox2", {3, 47, box1Width - 6, 114});
    c.btnGetFiles = Button(c.GroupBox2, "btnGetFiles", 21, 16, "GetFileNames");
    c.btnOpenAFile = Button(c.GroupBox2, "btnOpenAFile", 141, 16, kOpenCaption);
    c.btnEraseDevice = Button(c.GroupBox2, "btnEraseDevice", 269, 16, "EraseDevice");
    c.btnProgDevice = Button(c.GroupBox2, "btnProgDevice", 392, 16, look.progDevice);
    c.comboBoxFiles = Make<QComboBox>(c.GroupBox2, "comboBoxFiles", {15, 49, 124, 25});
    c.btnDeleteFile = Button(c.GroupBox2, "btnDeleteFile", 141, 47, "DeleteFile");
    c.btnTargetVoltage = Button(c.GroupBox2, "btnTargetVoltage", 269, 47, "GetTargetVoltage");
    c.btnVerifyAll = Button(c.GroupBox2, "btnVerifyAll", 392, 47, look.verifyAll);
    c.btngetFuses = Button(c.GroupBox2, "btngetFuses", 392, 78, "ReadFuses");

    c.GroupBox3 =
        Make<QGroupBox>(c.GroupBox1, "GroupBox3", {3, 166, box4X - 26, 105}, look.groupBox3);
    c.btnDownloadFile = Button(c.GroupBox3, "btnDownloadFile", 16, 24, "FileUp to MMC");
    c.btnGetProjParams = Button(c.GroupBox3, "btnGetProjParams", 141, 24, "GetProjParams");

    c.GroupBox4 = Make<QGroupBox>(c.GroupBox1, "GroupBox4", {box4X, 167, 227, 105}, look.groupBox4);
    c.GroupBox4->setToolTip("patch x-bytes while  ProgAll");
    const QRect optionPlace(16, 18, 160, 17);
    if (look.patchIsCheckBox)
        c.cbDownOverFlash =
            Make<QCheckBox>(c.GroupBox4, "cbDownOverFlash", optionPlace, look.patchCaption);
    else
        c.cbDownOverFlash =
            Make<StickyRadioButton>(c.GroupBox4, "cbDownOverFlash", optionPlace, look.patchCaption);
    c.Label1 = Make<QLabel>(c.GroupBox4, "Label1", {16, 42, 32, 21}, look.addressLabel);
    // The temporary name bytes live until Make returns, and the object name is a copy of them.
    c.edDownOverAddr = Make<QLineEdit>(c.GroupBox4, look.addressEditName.toLatin1().constData(),
                                       {48, 42, 89, 21}, "2000");
    c.Label2 = Make<QLabel>(c.GroupBox4, "Label2", {16, 69, 32, 21}, "Data:");
    c.edSerial = Make<QLineEdit>(c.GroupBox4, "edSerial", {48, 69, 89, 21}, "12345678");

    // The log's parent is the panel, not GroupBox1, so it stays usable while that box is disabled.
    c.Memo = new LogMemo(look.logEditable, c.Panel1);
    c.Memo->setObjectName("Memo");

    // Created stopped; nothing ticks until the form starts it.
    c.TimerProgStatus = new QTimer(form);
    c.TimerProgStatus->setObjectName("TimerProgStatus");
    c.TimerProgStatus->setInterval(150);

    PlaceForm1Controls(c, look.clientSize);
    return c;
}

void PlaceForm1Controls(const Form1Controls& c, QSize clientSize) {
    constexpr int statusHeight = 19;
    // A client size of 600 by 500 gives a panel height of 481 and a log of 575 by 179. The log's
    // top at 296 lies 6 below GroupBox1, which ends at 8 + 282 = 290.
    const int panelHeight = clientSize.height() - statusHeight;
    c.Panel1->setGeometry(0, 0, clientSize.width(), panelHeight);
    c.StatusBar->setGeometry(0, panelHeight, clientSize.width(), statusHeight);
    // The log keeps its margins: 11 left, 14 right, 6 below.
    c.Memo->setGeometry(11, 296, clientSize.width() - 25, panelHeight - 296 - 6);
}

}  // namespace basics
