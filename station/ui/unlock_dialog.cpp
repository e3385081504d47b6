// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/unlock_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavox::station::ui {

// Builds the login form and leaves its two entries for the caller, checking neither: pressing
// Unlock only ends the dialog as accepted, even with empty fields. The caller then reads login()
// and takePassword(), the latter once, since a second call finds the field empty.
UnlockDialog::UnlockDialog(const QString& group, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UnlockDlg"));
    setWindowTitle(QStringLiteral("Unlock the engineering steps"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral("An engineer (a member of %1) unlocks with their own login and password.")
            .arg(group),
        this);
    // The group name is part of this text, and a label's default format would render it as rich
    // text if it looked like markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* form = new QFormLayout;
    login_ = new QLineEdit(this);
    login_->setObjectName(QStringLiteral("LoginEdit"));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("PasswordEdit"));
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Login:"), login_);
    form->addRow(QStringLiteral("Password:"), password_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Unlock"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Blanks around the login are dropped, while takePassword() returns the password as typed, since
// blanks may belong to it.
QString UnlockDialog::login() const {
    return login_->text().trimmed();
}

QString UnlockDialog::takePassword() {
    QString password = password_->text();
    password_->clear();
    return password;
}

}  // namespace tavox::station::ui
