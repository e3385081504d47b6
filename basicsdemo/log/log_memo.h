// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

// The on-screen log: every logged text on lines of its own at the end, CR LF inside a text
// breaking it into lines. In the second build it is editable, has no scroll bar and the program
// never scrolls it.
#pragma once

#include <QPlainTextEdit>

namespace basics {

class LogMemo : public QPlainTextEdit {
    Q_OBJECT
  public:
    LogMemo(bool editable, QWidget* parent);

    // The text on new lines after everything logged so far.
    void Add(const QString& text);
    // The text right after the last character, not on a line of its own.
    void AppendAtEnd(const QString& text);
    void ScrollPage();
    void ScrollToEnd();

    // The log as lines (without their line breaks).
    QStringList Lines() const;

  signals:
    void doubleClicked();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    bool programScrolls_;
};

}  // namespace basics
