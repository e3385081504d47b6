// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFont>
#include <QFrame>
#include <QPoint>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace tavox::kit {
class TGaugeGp;
class TLedCheck;
}  // namespace tavox::kit

namespace tavox::station::ui {

// One channel panel: status and file-name labels, the programmer picture with the encrypted
// icon, the LED and the vertical gauge, the serial label, the card's file list with the check
// button, and the download and programming buttons. Every control carries the channel number
// as its "Tag" property and the station's name for it as its object name.
class ChannelPanel : public QFrame {
    Q_OBJECT

  public:
    ChannelPanel(int channel, QWidget* parent = nullptr);

    int channel() const { return channel_; }

    QLabel* status() const { return status_; }
    QLabel* fileName() const { return fileName_; }
    QLabel* serial() const { return serial_; }
    // The serial number the panel wrote into its board.
    QLabel* boardNumber() const { return boardNumber_; }
    // The unit of the board (scanned), or of the one the panel waits for.
    QLabel* unit() const { return unit_; }
    QLabel* picture() const { return picture_; }
    QLabel* encryptedIcon() const { return encrypted_; }
    kit::TGaugeGp* gauge() const { return gauge_; }
    kit::TLedCheck* led() const { return led_; }
    QComboBox* fileList() const { return fileList_; }
    QToolButton* checkButton() const { return checkButton_; }
    QPushButton* downloadButton() const { return downloadButton_; }
    QToolButton* programButton() const { return programButton_; }

    // The panel as start-up and every search leave it.
    void reset();

    // The state and file-name texts, in a smaller size where a long text would not fit.
    void showStatus(const QString& text);
    void showFileName(const QString& text);
    // The card's files, `selected` selected (-1 none), in a size that shows the longest whole.
    void showFiles(const QStringList& names, int selected);
    // Where the operations menu opens: at the pointer for a click, under the list for the
    // menu key.
    QPoint menuPoint() const;
    void setMenuPoint(QPoint globalPosition) { menuPoint_ = globalPosition; }

  signals:
    // Right click on the file list: the station opens its operations menu there.
    void fileListMenuRequested(int channel, QPoint globalPosition);

  private:
    void buildLabels();
    void buildPicture();
    void buildInstruments();
    void buildFileRow();
    void buildButtons();
    void tag(QWidget* control, const QString& name) const;

    int channel_;
    QFont labelFont_;
    QFont listFont_;
    QPoint menuPoint_;
    QLabel* status_ = nullptr;
    QLabel* fileName_ = nullptr;
    QLabel* serial_ = nullptr;
    QLabel* boardNumber_ = nullptr;
    QLabel* unit_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* encrypted_ = nullptr;
    kit::TGaugeGp* gauge_ = nullptr;
    kit::TLedCheck* led_ = nullptr;
    QComboBox* fileList_ = nullptr;
    QToolButton* checkButton_ = nullptr;
    QPushButton* downloadButton_ = nullptr;
    QToolButton* programButton_ = nullptr;
};

}  // namespace tavox::station::ui
