// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/prog_main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "station/ui/channel_panel.h"
#include "station/ui/file_filter.h"
#include "station/ui/fuses_dialog.h"
#include "station/ui/hint_tracker.h"
#include "station/ui/panel_layout.h"
#include "station/ui/parm_list_dialog.h"
#include "station/ui/pictures.h"
#include "station/ui/prog_pop_menu.h"
#include "station/ui/station_hints.h"

namespace tavox::station::ui {

// Assembles the station window from fixed coordinates and leaves the controls' actions to be
// connected by its user. The build order matters: the pictures are registered before an icon is
// drawn, the status bar exists before the hint tracker that writes into it, and the tracker exists
// before the menus are handed to it. Hints and direct setStatusText() calls share the one status
// label, so the latest text wins. The file dialog is the exception to building up front: it comes
// and goes, and only its folder is kept between uses.
ProgMainWindow::ProgMainWindow(QWidget* parent) : QWidget(parent) {
    registerPictures();
    setObjectName(QStringLiteral("ProgMain"));
    setWindowTitle(QString::fromLatin1(kTitle));
    // Fixed single border: system menu, minimise and help, no maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowContextHelpButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(WindowLayout::kWidth, WindowLayout::kHeight);
    setWindowIcon(QIcon(QStringLiteral(":/station/tavostation.svg")));
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    setFont(font);

    buildStatusBar();
    hintTracker_ = new HintTracker([this](const QString& text) { setStatusText(text); }, this);
    buildPanels();
    buildBottomRow();
    buildDialogs();
}

// The child widgets are deleted by Qt through their parent; the plain pointers held here own
// nothing.
ProgMainWindow::~ProgMainWindow() = default;

void ProgMainWindow::buildPanels() {
    for (int n = 0; n < kPanelCount; ++n) {
        auto* panel = new ChannelPanel(n, this);
        // Panel 5, for example, is in column 1 of row 1: x 2 + 134 = 136 and y 2 + 262 = 264.
        panel->move(WindowLayout::panel(n).topLeft());
        panels_[static_cast<std::size_t>(n)] = panel;
    }
}

void ProgMainWindow::buildBottomRow() {
    const WindowLayout layout;
    hintsCheck_ = new QCheckBox(QStringLiteral("Show Hints"), this);
    hintsCheck_->setObjectName(QStringLiteral("HintsCheck"));
    hintsCheck_->setGeometry(layout.hintsCheck);
    // Agrees with the tracker, which also starts with hints on. The box is not connected to
    // setShowHints() here, so its user has to keep the two in step.
    hintsCheck_->setChecked(true);
    HintTracker::setHint(hintsCheck_, QString::fromLatin1(hints::kHintsCheck));

    const auto makeButton = [this](const char* name, const char* caption, const QRect& where,
                                   const char* hint, bool flat) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(where);
        button->setFlat(flat);
        // A null hint sets none, and the tracker then looks to the enclosing controls; the exit
        // button is made this way.
        if (hint != nullptr) {
            HintTracker::setHint(button, QString::fromLatin1(hint));
        }
        return button;
    };
    // The style's size for a button's icon, the size these buttons show it at.
    const int side = style()->pixelMetric(QStyle::PM_ButtonIconSize, nullptr, this);
    const QSize iconSize(side, side);
    searchButton_ = makeButton("SearchBtn", "Search for Tavo", layout.searchButton,
                               hints::kSearchButton, false);
    searchButton_->setIcon(renderedIcon(QStringLiteral(":/station/check.svg"), iconSize));
    loadFileButton_ = makeButton("LdPackFileBtn", "load Tavo File", layout.loadFileButton,
                                 hints::kLoadFileButton, true);
    loadFileButton_->setIcon(renderedIcon(QStringLiteral(":/station/download.svg"), iconSize));
    // This button and Program All start disabled and stay so until code outside this class enables
    // them.
    loadFileButton_->setEnabled(false);
    programAllButton_ = makeButton("ProgAllBtn", "Program All", layout.programAllButton,
                                   hints::kProgramAllButton, true);
    programAllButton_->setIcon(renderedIcon(QStringLiteral(":/station/program.svg"), iconSize));
    programAllButton_->setEnabled(false);
    unattendedCheck_ = new QCheckBox(QStringLiteral("Unattended"), this);
    unattendedCheck_->setObjectName(QStringLiteral("UnattendedCheck"));
    unattendedCheck_->setGeometry(layout.unattendedCheck);
    HintTracker::setHint(unattendedCheck_, QString::fromLatin1(hints::kUnattendedCheck));
    scanField_ = new QLineEdit(this);
    scanField_->setObjectName(QStringLiteral("ScanField"));
    scanField_->setGeometry(layout.scanField);
    scanField_->setPlaceholderText(QStringLiteral("scan unit (3:unit: panel 3)"));
    HintTracker::setHint(scanField_, QString::fromLatin1(hints::kScanField));
    // A scanner types wherever the focus is: here, unless the operator moves it.
    setFocusProxy(scanField_);
    scanField_->setFocus();
    reworkCheck_ = new QCheckBox(QStringLiteral("Rework"), this);
    reworkCheck_->setObjectName(QStringLiteral("ReworkCheck"));
    reworkCheck_->setGeometry(layout.reworkCheck);
    // Ticking the box must not take the keyboard from the scan field, or the next scan would miss
    // it.
    reworkCheck_->setFocusPolicy(Qt::NoFocus);
    HintTracker::setHint(reworkCheck_, QString::fromLatin1(hints::kReworkCheck));
    serialButton_ =
        makeButton("SerialBtn", "Serial No...", layout.serialButton, hints::kSerialButton, true);
    exitButton_ = makeButton("BitBtn1", "exit", layout.exitButton, nullptr, false);
    exitButton_->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
}

void ProgMainWindow::buildStatusBar() {
    const WindowLayout layout;
    statusBar_ = new QLabel(QString::fromLatin1(kInitialStatus), this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setGeometry(layout.statusBar);
    statusBar_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar_->setIndent(4);
    // A text with "<" or "&" in it, such as a file name, appears as written instead of being read
    // as markup.
    statusBar_->setTextFormat(Qt::PlainText);
}

// Needs hintTracker_, so it must run after the tracker is made. The three mode menus are
// registered one by one beside the main menu.
void ProgMainWindow::buildDialogs() {
    popMenu_ = new ProgPopMenu(this);
    hintTracker_->watchMenu(popMenu_);
    hintTracker_->watchMenu(popMenu_->overwriteModes());
    hintTracker_->watchMenu(popMenu_->fileBlockModes());
    hintTracker_->watchMenu(popMenu_->chipBlockModes());

    // Created in this order at start: the main window, the parameter list, the fuses.
    parmListDialog_ = new ParmListDialog(this);
    fusesDialog_ = new FusesDialog(this);
}

// Returns the same dialog until releaseOpenDialog(), then a new one. Connections and selections
// made on the old dialog do not carry over, so callers should ask again for each pick and not keep
// the pointer.
QFileDialog* ProgMainWindow::openDialog() {
    if (openDialog_ == nullptr) {
        openDialog_ = new QFileDialog(this);
        openDialog_->setObjectName(QStringLiteral("OpenDlg"));
        openDialog_->setFileMode(QFileDialog::ExistingFile);
        openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
        // The entry "Encrypted Files (*.enu)|*.en?", for example, becomes "Encrypted Files
        // (*.en?)".
        openDialog_->setNameFilters(qtNameFilters(QString::fromLatin1(kProjectFileFilter)));
        // Empty until a dialog has been released once; the first dialog therefore opens in Qt's
        // default folder.
        if (!openFolder_.isEmpty()) {
            openDialog_->setDirectory(openFolder_);
        }
    }
    return openDialog_;
}

void ProgMainWindow::releaseOpenDialog() {
    if (openDialog_ == nullptr) {
        return;
    }
    // Read while the dialog is still there. It is the folder on display, so it is kept even if the
    // operator cancelled.
    openFolder_ = openDialog_->directory().absolutePath();
    // Deletion waits for the event loop because the call may come from one of the dialog's own
    // signals. The pointer is cleared at once, so openDialog() can make a new dialog before the
    // old one is gone, and a second release does nothing.
    openDialog_->deleteLater();
    openDialog_ = nullptr;
}

void ProgMainWindow::setStatusText(const QString& text) {
    statusBar_->setText(text);
}

QString ProgMainWindow::statusText() const {
    return statusBar_->text();
}

bool ProgMainWindow::showHints() const {
    return hintTracker_->showHints();
}

void ProgMainWindow::setShowHints(bool on) {
    hintTracker_->setShowHints(on);
}

void ProgMainWindow::closeEvent(QCloseEvent* event) {
    // With no query set the window closes unasked. A refusal returns before closing() is emitted,
    // so listeners hear of it only when the close goes ahead.
    if (closeQuery_ && !closeQuery_()) {
        event->ignore();
        return;
    }
    emit closing();
    event->accept();
}

void ProgMainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centres on the first showing only, so a window the operator has moved stays put when it is
    // hidden and shown again. Without a screen the flag stays false and the next showing tries
    // again.
    if (!centred_ && screen() != nullptr) {
        centred_ = true;
        // The frame is centred, title bar included: a 538 x 630 frame in a free area of 1920 x
        // 1040 at the origin goes to x 691, y 205.
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace tavox::station::ui
