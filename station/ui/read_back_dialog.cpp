// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/read_back_dialog.h"

#include <algorithm>

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavox::station::ui {

namespace {
constexpr std::size_t kBytesPerLine = 16;
}  // namespace

QString ReadBackDialog::hexLines(std::uint32_t origin, const std::vector<std::uint8_t>& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size() / kBytesPerLine + 1) * 80);
    for (std::size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
        const std::size_t n = std::min(kBytesPerLine, bytes.size() - at);
        QString hex;
        QString chars;
        for (std::size_t i = 0; i < kBytesPerLine; ++i) {
            if (i < n) {
                const std::uint8_t b = bytes[at + i];
                hex += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
                chars += (b >= 0x20 && b < 0x7F) ? QChar(b) : QLatin1Char('.');
            } else {
                hex += QStringLiteral("   ");
            }
            if (i == 7) {
                hex += QLatin1Char(' ');
            }
        }
        const QString address =
            QStringLiteral("%1").arg(static_cast<qulonglong>(origin + at), 6, 16, QLatin1Char('0'));
        text += address.toUpper() + QStringLiteral("  ") + hex + QLatin1Char('|') + chars +
                QStringLiteral("|\n");
    }
    return text;
}

ReadBackDialog::ReadBackDialog(const QString& title, std::uint32_t origin,
                               const std::vector<std::uint8_t>& bytes, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ReadBackDlg"));
    setWindowTitle(QStringLiteral("Read back"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    resize(530, 400);

    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("TitleLab"));
    title_->setTextFormat(Qt::PlainText);

    hex_ = new QPlainTextEdit(this);
    hex_->setObjectName(QStringLiteral("HexView"));
    hex_->setReadOnly(true);
    hex_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    hex_->setFont(mono);
    hex_->setPlainText(hexLines(origin, bytes));

    save_ = new QPushButton(QStringLiteral("Save..."), this);
    save_->setObjectName(QStringLiteral("SaveBtn"));
    save_->setToolTip(QStringLiteral("Save the image as an Intel HEX file"));
    ok_ = new QPushButton(QStringLiteral("Exit"), this);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] { done(kSave); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(hex_, 1);
    layout->addLayout(buttons);
}

}  // namespace tavox::station::ui
