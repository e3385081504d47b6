// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// "Unlock": asks for an engineer's own login and password. The password field is emptied as
// soon as it is read, and the dialog keeps no copy.
#pragma once

#include <QDialog>

class QLineEdit;

namespace tavox::station::ui {

class UnlockDialog : public QDialog {
    Q_OBJECT

  public:
    // `group`: the engineers' group, named in the dialog's text.
    UnlockDialog(const QString& group, QWidget* parent);

    QString login() const;
    // The password typed; the field is empty afterwards.
    QString takePassword();

    QLineEdit* loginField() const { return login_; }
    QLineEdit* passwordField() const { return password_; }

  private:
    QLineEdit* login_ = nullptr;
    QLineEdit* password_ = nullptr;
};

}  // namespace tavox::station::ui
