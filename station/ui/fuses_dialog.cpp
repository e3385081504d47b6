// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/fuses_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace tavox::station::ui {

// Builds a modal panel of twelve caption and value labels once and afterwards only rewrites the
// values, so one dialog can serve many readouts. This table drives the constructor: a row's index
// gives its caption, the object name of its value label and its slot in values_. showValues()
// takes its texts by the same index, so a new order here must be matched by whoever fills that
// array. Exit accepts the dialog, which hides it and leaves the labels as they were.
const std::array<FusesDialog::Row, FusesDialog::kRows> FusesDialog::kRowsInOrder = {{
    {"Lock bits", "LockLab"},
    {"Fuses 0", "FuseLowLab"},
    {"Fuses 1", "FuseHighLab"},
    {"Fuses 2", "FuseExtLab"},
    {"Fuses 3", "FuseILab"},
    {"Fuses 4", "FuseJLab"},
    {"Fuses 5", "FuseKLab"},
    {"Fuses 6", "FuseLLab"},
    {"OscCal 0", "OscCal0Lab"},
    {"OscCal 1", "OscCal1Lab"},
    {"OscCal 2", "OscCal2Lab"},
    {"OscCal 3", "OscCal3Lab"},
}};

namespace {
// Rows 0 to 7 go left and the remaining four right; the frame's height follows from this number
// too.
constexpr int kLeftRows = 8;
constexpr int kRowHeight = 20;
constexpr int kCaptionWidth = 70;
constexpr int kValueWidth = 62;
}  // namespace

FusesDialog::FusesDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FusesDlg"));
    setWindowTitle(QStringLiteral("Fuses read out"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(304, 231);
    setModal(true);
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(12);
    setFont(font);

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // The height is 8 + 8 * 20 + 8 = 176, so the frame ends at y 184, above the button's top at
    // 231 - 38 = 193.
    frame->setGeometry(8, 8, 288, 8 + kLeftRows * kRowHeight + 8);
    for (int row = 0; row < kRows; ++row) {
        const bool left = row < kLeftRows;
        // Row 9, for example, goes right: x 150 and y 8 + (9 - 8) * 20 = 28, level with row 1.
        const int x = left ? 10 : 150;
        const int y = 8 + (left ? row : row - kLeftRows) * kRowHeight;
        auto* caption = new QLabel(
            QString::fromLatin1(kRowsInOrder[static_cast<std::size_t>(row)].caption), frame);
        caption->setGeometry(x, y, kCaptionWidth, kRowHeight);
        auto* value = new QLabel(QString::fromLatin1(kEmptyValue), frame);
        value->setObjectName(
            QString::fromLatin1(kRowsInOrder[static_cast<std::size_t>(row)].label));
        value->setGeometry(x + kCaptionWidth, y, kValueWidth, kRowHeight);
        // The -1 leaves the point size unset; the style sheet gives the size in pixels.
        value->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), -1));
        value->setStyleSheet(QStringLiteral("font-size: 12px;"));
        values_[static_cast<std::size_t>(row)] = value;
        if (row == kLockAgainRow) {
            // Read with the lock bits' own selector: the operator must not take it for a
            // seventh fuse byte, which no part has.
            caption->setToolTip(QString::fromLatin1(kLockAgainHint));
            value->setToolTip(QString::fromLatin1(kLockAgainHint));
        }
    }

    ok_ = new QPushButton(QStringLiteral("Exit"), this);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    ok_->setGeometry((width() - 88) / 2, height() - 38, 88, 28);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

// An empty text leaves its label blank; it does not bring kEmptyValue back.
void FusesDialog::showValues(const std::array<QString, kRows>& texts) {
    for (int row = 0; row < kRows; ++row) {
        values_[static_cast<std::size_t>(row)]->setText(texts[static_cast<std::size_t>(row)]);
    }
}

}  // namespace tavox::station::ui
