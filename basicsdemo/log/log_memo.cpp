// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "log/log_memo.h"

#include <QScrollBar>
#include <QTextCursor>

namespace basics {
namespace {

// Keeps the log text in a plain text widget and turns CR LF and lone CR into the line feeds it
// works with. Texts enter as new paragraphs or directly after the last character, and can be read
// back as lines. Whether the log is editable is fixed at construction and also decides whether the
// scroll calls do anything.
QString WithPlainBreaks(QString text) {
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text;
}

}  // namespace

LogMemo::LogMemo(bool editable, QWidget* parent)
    : QPlainTextEdit(parent), programScrolls_(!editable) {
    setReadOnly(!editable);
    setVerticalScrollBarPolicy(editable ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

// appendPlainText starts a new paragraph by itself, so a text with a leading CR LF shows an empty
// line first.
void LogMemo::Add(const QString& text) {
    appendPlainText(WithPlainBreaks(text));
}

void LogMemo::AppendAtEnd(const QString& text) {
    // A separate cursor on the document leaves the user's selection alone and can insert even
    // while the widget is read-only.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(WithPlainBreaks(text));
}

void LogMemo::ScrollPage() {
    if (programScrolls_)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
}

void LogMemo::ScrollToEnd() {
    if (programScrolls_)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QStringList LogMemo::Lines() const {
    // Splitting an empty string would give one empty line instead of none.
    if (document()->isEmpty())
        return {};
    return toPlainText().split('\n');
}

void LogMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class goes first, so its word selection is already made when listeners get the
    // signal.
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

}  // namespace basics
