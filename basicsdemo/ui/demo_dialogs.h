// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// The modal questions of the window, behind an interface so that tests can answer them.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace basics {

class DemoDialogs {
  public:
    virtual ~DemoDialogs() = default;
    // A file to open, with no filter; nothing when cancelled.
    virtual std::optional<QString> ChooseFile(QWidget* parent) = 0;
    virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& question) = 0;
    // An error that ended a handler.
    virtual void ShowError(QWidget* parent, const QString& message) = 0;
};

// The toolkit's own dialogs and message boxes.
class QtDialogs final : public DemoDialogs {
  public:
    std::optional<QString> ChooseFile(QWidget* parent) override;
    bool AskYesNo(QWidget* parent, const QString& title, const QString& question) override;
    void ShowError(QWidget* parent, const QString& message) override;
};

}  // namespace basics
