// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/channel_panel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include "kit/gauge/gauge.h"
#include "kit/led/led_check.h"
#include "station/ui/fitted_text.h"
#include "station/ui/hint_tracker.h"
#include "station/ui/panel_layout.h"
#include "station/ui/pictures.h"
#include "station/ui/station_hints.h"

namespace tavox::station::ui {

using kit::TBevelCut;

namespace {

// Builds the controls of one channel panel and shows the station's texts in them. The constructor
// creates the child widgets in groups, placing them by PanelLayout, and ends with reset(), which
// gives the idle look. Later texts pass through showStatus(), showFileName() and showFiles(),
// which start from the full-size fonts kept in labelFont_ and listFont_ and shrink a copy where
// the room is short. A context menu request on the file list is stored in the panel as its menu
// point and then sent on as the panel's own signal.
QFont labelFont(bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setPixelSize(12);
    font.setBold(bold);
    return font;
}

// The file list opens the station's menu itself; it never pops up one of its own.
class FileListBox : public QComboBox {
  public:
    // The panel is kept as its own pointer, besides the parent, because contextMenuEvent() calls
    // members that only ChannelPanel has.
    FileListBox(ChannelPanel* panel, QWidget* parent) : QComboBox(parent), panel_(panel) {}

    // The width the selected entry's text has between the frame and the arrow.
    int textRoom() const {
        // The style is asked about the box as it stands now, so the geometry and the style sheet
        // set in buildFileRow() must be in place before this gives a useful width.
        QStyleOptionComboBox option;
        initStyleOption(&option);
        return style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
            .width();
    }

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        // The menu key has no pointer position of its own: the menu opens under the list.
        const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                              ? mapToGlobal(QPoint(0, height()))
                              : event->globalPos();
        // Stored before the signal goes out, so that a slot called directly by the emit already
        // gets this position from menuPoint().
        panel_->setMenuPoint(at);
        emit panel_->fileListMenuRequested(panel_->channel(), at);
        // Accepting ends the event here; otherwise it would go on to the parent panel.
        event->accept();
    }

  private:
    ChannelPanel* panel_;
};

// Channel 0 gives "Panel9" and channels 1 to 7 give "Panel1" to "Panel7", so the number in the
// name is the channel for all but the first.
QString panelName(int channel) {
    // The first panel keeps the name it has always had.
    return channel == 0 ? QStringLiteral("Panel9") : QStringLiteral("Panel%1").arg(channel);
}

}  // namespace

// The order matters at both ends: the fonts are initialised before buildFileRow() uses listFont_,
// and reset() comes last because it dereferences controls from every build step.
ChannelPanel::ChannelPanel(int channel, QWidget* parent)
    : QFrame(parent), channel_(channel), labelFont_(labelFont(false)), listFont_(labelFont(false)) {
    setObjectName(panelName(channel));
    setProperty("Tag", channel);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFixedSize(PanelLayout::kWidth, PanelLayout::kHeight);
    buildPicture();
    buildLabels();
    buildInstruments();
    buildFileRow();
    buildButtons();
    reset();
}

// The channel is appended to the name as it is, counting from zero: "LED" on channel 3 becomes
// "LED3".
void ChannelPanel::tag(QWidget* control, const QString& name) const {
    control->setObjectName(name + QString::number(channel_));
    control->setProperty("Tag", channel_);
}

void ChannelPanel::buildPicture() {
    // The pixmaps below are static and take their sizes from the layout of the first panel built.
    // They are made on that first call, not at program start, because a QPixmap needs the
    // application object to exist.
    const PanelLayout layout;
    // Drawn once for all panels; the labels only copy the pictures when they repaint.
    static const QPixmap programmer =
        renderedPicture(QStringLiteral(":/station/programmer.svg"), layout.picture.size());
    static const QPixmap padlock =
        renderedPicture(QStringLiteral(":/station/encrypted.svg"), layout.encrypted.size());
    picture_ = new QLabel(this);
    // Pictures are numbered from one, so channel 0 has "Image1"; tag() would have given it the
    // suffix 0.
    picture_->setObjectName(QStringLiteral("Image%1").arg(channel_ + 1));
    picture_->setGeometry(layout.picture);
    picture_->setPixmap(programmer);

    encrypted_ = new QLabel(this);
    tag(encrypted_, QStringLiteral("EncrBMP"));
    encrypted_->setGeometry(layout.encrypted);
    encrypted_->setPixmap(padlock);
    HintTracker::setHint(encrypted_, QString::fromLatin1(hints::kEncrypted));
}

void ChannelPanel::buildLabels() {
    const PanelLayout layout;
    const auto makeLabel = [this](const QString& name, const QRect& where, bool bold) {
        auto* label = new QLabel(QStringLiteral("?"), this);
        tag(label, name);
        label->setGeometry(where);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(labelFont(bold));
        label->setStyleSheet(QStringLiteral("color: black;"));
        HintTracker::setHint(label, QString::fromLatin1(hints::kPanelState));
        return label;
    };
    status_ = makeLabel(QStringLiteral("ProgStatus"), layout.status, false);
    fileName_ = makeLabel(QStringLiteral("FName"), layout.fileName, false);
    serial_ = makeLabel(QStringLiteral("ProgSerNum"), layout.serial, true);
    serial_->setWordWrap(true);
    // The serial sits in the picture's display window.
    serial_->setAttribute(Qt::WA_TranslucentBackground);
    serial_->setStyleSheet(QStringLiteral("color: #10202c; background: transparent;"));
    boardNumber_ = makeLabel(QStringLiteral("BoardNumber"), layout.boardNumber, false);
    boardNumber_->setAttribute(Qt::WA_TranslucentBackground);
    // Small, to fit between the display and the keys.
    boardNumber_->setStyleSheet(
        QStringLiteral("color: #10202c; background: transparent; font-size: 10px;"));
    boardNumber_->clear();
    unit_ = makeLabel(QStringLiteral("BoardUnit"), layout.unit, false);
    // Over the picture's keys, on a plate of its own so that it reads.
    unit_->setStyleSheet(QStringLiteral(
        "color: #10202c; background: #e4ecdf; border-radius: 2px; font-size: 10px;"));
    unit_->clear();
}

void ChannelPanel::buildInstruments() {
    const PanelLayout layout;
    gauge_ = new kit::TGaugeGp(this);
    tag(gauge_, QStringLiteral("Gauge"));
    gauge_->setGeometry(layout.gauge);
    gauge_->setOrientation(kit::TOrientation::orVertical);
    gauge_->setValueMax(10);
    gauge_->setSegmWidth(6);
    gauge_->setSegmGap(1);
    gauge_->setSegmBorder(true);
    gauge_->setSegmColor(kit::clNavy);
    gauge_->setColBack(kit::clBtnFace);
    gauge_->setColBorder(kit::clGray);
    gauge_->setBevelOut(TBevelCut::bvRaised);
    gauge_->setBevWidth(0);
    gauge_->setBordWidth(0);
    gauge_->setDamping(0);

    led_ = new kit::TLedCheck(this);
    tag(led_, QStringLiteral("LED"));
    led_->setGeometry(layout.led);
    led_->setLedShape(kit::TLedShape::ledCircle);
    led_->setLedSize(8);
    led_->setLedCol(kit::clRed);
    led_->setLedBevel(TBevelCut::bvLowered);
    led_->setBevelOut(TBevelCut::bvNone);
    led_->setBevWidth(0);
    led_->setBordWidth(0);
    led_->setCaption(QString());
    led_->setLedBlink(false);
}

void ChannelPanel::buildFileRow() {
    const PanelLayout layout;
    // showFiles() casts fileList_ to FileListBox without a check, so no other kind of combo box
    // may be put here.
    fileList_ = new FileListBox(this, this);
    tag(fileList_, QStringLiteral("FileList"));
    fileList_->setGeometry(layout.fileList);
    fileList_->setEditable(false);
    fileList_->setMaxVisibleItems(4);
    fileList_->setCursor(Qt::PointingHandCursor);
    fileList_->setFont(listFont_);
    // The open list keeps the full size; it is as wide as its longest entry needs.
    fileList_->view()->setFont(listFont_);
    // A narrow arrow leaves room for a whole card file name.
    fileList_->setStyleSheet(QStringLiteral(
        "QComboBox { padding: 1px 0px 1px 1px; } QComboBox::drop-down { width: 12px; }"));
    HintTracker::setHint(fileList_, QString::fromLatin1(hints::kFileList));

    checkButton_ = new QToolButton(this);
    tag(checkButton_, QStringLiteral("FileCheckBtn"));
    checkButton_->setGeometry(layout.checkButton);
    checkButton_->setIconSize(QSize(14, 14));
    checkButton_->setIcon(renderedIcon(QStringLiteral(":/station/check.svg"), QSize(14, 14)));
    HintTracker::setHint(checkButton_, QString::fromLatin1(hints::kCheckButton));
}

void ChannelPanel::buildButtons() {
    const PanelLayout layout;
    downloadButton_ =
        new QPushButton(renderedIcon(QStringLiteral(":/station/download.svg"), QSize(13, 13)),
                        QStringLiteral("DwnLd"), this);
    tag(downloadButton_, QStringLiteral("DnLdBtn"));
    downloadButton_->setGeometry(layout.downloadButton);
    downloadButton_->setIconSize(QSize(13, 13));
    HintTracker::setHint(downloadButton_, QString::fromLatin1(hints::kDownloadButton));

    programButton_ = new QToolButton(this);
    tag(programButton_, QStringLiteral("ProgBtn"));
    programButton_->setGeometry(layout.programButton);
    programButton_->setText(QStringLiteral("Prog"));
    programButton_->setIcon(renderedIcon(QStringLiteral(":/station/program.svg"), QSize(13, 13)));
    programButton_->setIconSize(QSize(13, 13));
    programButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    programButton_->setAutoRaise(true);  // a flat button
    HintTracker::setHint(programButton_, QString::fromLatin1(hints::kProgramButton));
}

// The fit starts from labelFont_, not from the label's present font, so a label shrunk for a long
// text returns to full size with the next short one.
void ChannelPanel::showStatus(const QString& text) {
    showFitted(status_, text, labelFont_);
}

void ChannelPanel::showFileName(const QString& text) {
    showFitted(fileName_, text, labelFont_);
}

void ChannelPanel::showFiles(const QStringList& names, int selected) {
    fileList_->clear();
    fileList_->addItems(names);
    // Needed even for -1: adding entries to an empty combo box makes the first one current, and
    // this clears that selection again.
    fileList_->setCurrentIndex(selected);
    // One size serves the whole list, the smallest that any name needs: with names fitting at 12,
    // 10 and 11 pixels, the box uses 10. An empty list keeps the full size.
    int size = listFont_.pixelSize();
    int widest = 0;
    const int room = static_cast<FileListBox*>(fileList_)->textRoom();
    for (const QString& name : names) {
        size = std::min(size, fittingPixelSize(listFont_, name, room, kSmallestPixelSize));
        // Measured in the full-size font, because the open list is drawn in listFont_ while only
        // the closed box shrinks.
        widest = std::max(widest, QFontMetrics(listFont_).horizontalAdvance(name));
    }
    QFont shown = listFont_;
    shown.setPixelSize(size);
    fileList_->setFont(shown);
    // Set after the box's own font, so that the open list stays at the size `widest` was measured
    // with.
    fileList_->view()->setFont(listFont_);
    // A longest name of 150 pixels gives a minimum width of 174; with no names it is 24.
    fileList_->view()->setMinimumWidth(widest + 24);
}

// A null point, (0, 0), stands for "no position stored yet". Once stored, a position stays until
// the next setMenuPoint(); reset() does not clear it.
QPoint ChannelPanel::menuPoint() const {
    return menuPoint_.isNull() ? fileList_->mapToGlobal(QPoint(0, fileList_->height()))
                               : menuPoint_;
}

void ChannelPanel::reset() {
    showStatus(QStringLiteral("?"));
    showFileName(QStringLiteral("?"));
    showFiles({}, -1);
    gauge_->setPercent(0);
    led_->setLedBlink(false);
    led_->setChecked(false);
    serial_->clear();
    boardNumber_->clear();
    unit_->clear();
    downloadButton_->setEnabled(false);
    checkButton_->setEnabled(false);
    programButton_->setEnabled(false);
    encrypted_->hide();
}

}  // namespace tavox::station::ui
