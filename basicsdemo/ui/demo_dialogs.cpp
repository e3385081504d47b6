// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "ui/demo_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace basics {

// Qt's modal dialogs put the window's questions to the user, and each call blocks until its box is
// closed. A cancelled file choice comes back from Qt as an empty path and becomes nullopt.
std::optional<QString> QtDialogs::ChooseFile(QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(parent, "Open");
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool QtDialogs::AskYesNo(QWidget* parent, const QString& title, const QString& question) {
    return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

void QtDialogs::ShowError(QWidget* parent, const QString& message) {
    // Without a parent there is no window title to borrow.
    QMessageBox::critical(parent, parent != nullptr ? parent->windowTitle() : QString(), message);
}

}  // namespace basics
