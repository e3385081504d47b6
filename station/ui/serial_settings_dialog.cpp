// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/serial_settings_dialog.h"

#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavox::station::ui {
namespace {

// A number field: decimal, or 0x-prefixed hexadecimal.
std::optional<std::uint64_t> NumberIn(const QLineEdit* edit) {
    const QString text = edit->text().trimmed();
    bool ok = false;
    const std::uint64_t value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                    ? text.mid(2).toULongLong(&ok, 16)
                                    : text.toULongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

QLineEdit* NumberEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(20);
    return edit;
}

}  // namespace

SerialSettingsDialog::SerialSettingsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SerialDlg"));
    setWindowTitle(QStringLiteral("Serial numbers"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(12);
    setFont(font);

    on_ = new QCheckBox(QStringLiteral("write a serial number into every board"), this);
    on_->setObjectName(QStringLiteral("SerialOnCheck"));

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* form = new QFormLayout(frame);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    series_ = new QLineEdit(frame);
    series_->setObjectName(QStringLiteral("SeriesEdit"));
    series_->setMaxLength(64);
    series_->setToolTip(QStringLiteral("The series in the record store that gives the numbers"));
    start_ = NumberEdit("StartEdit", frame);
    step_ = NumberEdit("StepEdit", frame);
    end_ = NumberEdit("EndEdit", frame);
    end_->setPlaceholderText(QStringLiteral("none"));
    end_->setToolTip(QStringLiteral("The last number the series may give; empty for none"));
    area_ = new QComboBox(frame);
    area_->setObjectName(QStringLiteral("AreaCombo"));
    area_->addItem(QStringLiteral("Flash"), QChar(QLatin1Char('F')));
    area_->addItem(QStringLiteral("EEprom"), QChar(QLatin1Char('E')));
    area_->addItem(QStringLiteral("user row"), QChar(QLatin1Char('U')));
    address_ = NumberEdit("AddressEdit", frame);
    address_->setToolTip(QStringLiteral("Byte address of the number in the area"));
    format_ = new QComboBox(frame);
    format_->setObjectName(QStringLiteral("FormatCombo"));
    format_->addItems({QStringLiteral("u32le"), QStringLiteral("u32be"), QStringLiteral("ascii"),
                       QStringLiteral("hex")});
    format_->setToolTip(QStringLiteral(
        "u32le, u32be: 4 bytes; ascii, hex: as many decimal or hexadecimal digits as the width"));
    width_ = new QSpinBox(frame);
    width_->setObjectName(QStringLiteral("WidthSpin"));
    width_->setRange(1, 32);
    width_->setToolTip(QStringLiteral("Digits of the ascii and hex formats"));
    burn_ = new QCheckBox(QStringLiteral("use up numbers of failed boards"), frame);
    burn_->setObjectName(QStringLiteral("BurnCheck"));
    burn_->setToolTip(
        QStringLiteral("Every number issued is used up, also when it provably never reached the "
                       "chip (a board that failed after its number was sent always keeps it)"));
    form->addRow(QStringLiteral("Series"), series_);
    form->addRow(QStringLiteral("Start"), start_);
    form->addRow(QStringLiteral("Step"), step_);
    form->addRow(QStringLiteral("End"), end_);
    form->addRow(QStringLiteral("Area"), area_);
    form->addRow(QStringLiteral("Address"), address_);
    form->addRow(QStringLiteral("Format"), format_);
    form->addRow(QStringLiteral("Width"), width_);
    form->addRow(QString(), burn_);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("ProblemLab"));
    problem_->setWordWrap(true);
    problem_->setTextFormat(Qt::PlainText);
    problem_->setStyleSheet(QStringLiteral("color: #b00000;"));

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("CancelBtn"));
    connect(ok_, &QPushButton::clicked, this, &SerialSettingsDialog::take);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(on_);
    layout->addWidget(frame);
    layout->addWidget(problem_);
    layout->addLayout(buttons);
    setFixedWidth(340);
}

void SerialSettingsDialog::showSettings(const SerialSettings& s) {
    on_->setChecked(s.on);
    series_->setText(s.series);
    start_->setText(QString::number(s.start));
    step_->setText(QString::number(s.step));
    end_->setText(s.end ? QString::number(*s.end) : QString());
    area_->setCurrentIndex(area_->findData(AreaChar(s.area)));
    address_->setText(QString::number(s.address));
    format_->setCurrentText(s.format);
    width_->setValue(s.width);
    burn_->setChecked(s.burnOnFail);
    problem_->clear();
}

SerialSettings SerialSettingsDialog::settings(QString* problem) const {
    SerialSettings s;
    QString why;
    s.on = on_->isChecked();
    s.series = series_->text().trimmed();
    const auto start = NumberIn(start_);
    const auto step = NumberIn(step_);
    const auto address = NumberIn(address_);
    if (!start) {
        why = QStringLiteral("the start is no number");
    } else if (!step) {
        why = QStringLiteral("the step is no number");
    } else if (!end_->text().trimmed().isEmpty() && !NumberIn(end_)) {
        why = QStringLiteral("the end is no number (leave it empty for none)");
    } else if (!address || *address > 0x7FFFFFFF) {
        why = QStringLiteral("the address is no number of 0 to 0x7FFFFFFF");
    }
    s.start = start.value_or(s.start);
    s.step = step.value_or(s.step);
    s.end = NumberIn(end_);
    s.area = AreaOfChar(area_->currentData().toChar()).value_or(s.area);
    s.address = static_cast<std::int32_t>(address.value_or(0) & 0x7FFFFFFF);
    s.format = format_->currentText();
    s.width = width_->value();
    s.burnOnFail = burn_->isChecked();
    if (why.isEmpty()) {
        why = s.Problem();
    }
    if (problem != nullptr) {
        *problem = why;
    }
    return s;
}

void SerialSettingsDialog::take() {
    QString problem;
    settings(&problem);
    problem_->setText(problem);
    if (problem.isEmpty()) {
        accept();
    }
}

}  // namespace tavox::station::ui
