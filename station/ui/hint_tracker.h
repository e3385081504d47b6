// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace tavox::station::ui {

// The application hint handler. Each control may carry a two-part hint (set with setHint);
// whenever the pointer moves to another control, the status bar receives the status-bar
// part of the hint of that control or of the nearest enclosing control that has one (empty
// when none has). Highlighted menu entries give their whole hint. Tooltips show the first
// part, and only while hints are switched on; the status bar follows the pointer either way.
class HintTracker : public QObject {
    Q_OBJECT

  public:
    using StatusSink = std::function<void(const QString&)>;

    explicit HintTracker(StatusSink sink, QObject* parent = nullptr);
    ~HintTracker() override;

    static void setHint(QWidget* control, const QString& hint);
    static QString hintOf(const QWidget* control);
    // The hint that applies under the pointer: the control's own or its nearest parent's.
    static QString effectiveHint(const QWidget* control);

    void watchMenu(QMenu* menu);

    bool showHints() const { return showHints_; }
    void setShowHints(bool on) { showHints_ = on; }

    // The control the handler last reported (for tests).
    QWidget* current() const { return current_; }

    // Application-wide: swallows tooltips while hints are off, follows Enter and Leave.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void pointerNowOver(QWidget* control);
    void entryHighlighted(QAction* action);

    StatusSink sink_;
    QPointer<QWidget> current_;
    bool showHints_ = true;
};

}  // namespace tavox::station::ui
