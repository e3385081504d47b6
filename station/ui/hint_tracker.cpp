// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "station/ui/hint_tracker.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

#include "station/ui/hint_text.h"

namespace tavox::station::ui {

namespace {
// Keeps a status line in step with the control under the pointer. setHint() stores the full hint
// under this property; the application-wide event filter follows Enter and Leave events, looks the
// hint up and passes its status-bar part to the sink. Menu entries take a separate way, through
// watchMenu() and their status tips.
constexpr const char* kHintProperty = "tavoxHint";
}

HintTracker::HintTracker(StatusSink sink, QObject* parent)
    : QObject(parent), sink_(std::move(sink)) {
    qApp->installEventFilter(this);
}

HintTracker::~HintTracker() {
    // qApp is null once the application object is gone, and then there is no filter left to
    // remove.
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

void HintTracker::setHint(QWidget* control, const QString& hint) {
    control->setProperty(kHintProperty, hint);
    control->setToolTip(tooltipText(hint));
}

QString HintTracker::hintOf(const QWidget* control) {
    return control->property(kHintProperty).toString();
}

QString HintTracker::effectiveHint(const QWidget* control) {
    for (const QWidget* w = control; w != nullptr; w = w->parentWidget()) {
        const QString hint = hintOf(w);
        if (!hint.isEmpty()) {
            return hint;
        }
        // The search ends at the window itself, so a dialog does not take over a hint from the
        // window that owns it.
        if (w->isWindow()) {
            break;
        }
    }
    return {};
}

void HintTracker::watchMenu(QMenu* menu) {
    connect(menu, &QMenu::hovered, this, &HintTracker::entryHighlighted);
}

bool HintTracker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip:
            // Swallowed while hints are off, so no tooltip of any control appears.
            return !showHints_;
        case QEvent::Enter:
            if (watched->isWidgetType()) {
                pointerNowOver(static_cast<QWidget*>(watched));
            }
            break;
        case QEvent::Leave:
            // Leaving a child puts the pointer over its parent; an Enter of a sibling follows
            // when the pointer went there instead.
            if (watched->isWidgetType()) {
                auto* left = static_cast<QWidget*>(watched);
                if (!left->isWindow()) {
                    pointerNowOver(left->parentWidget());
                }
            }
            break;
        default:
            break;
    }
    return false;
}

void HintTracker::pointerNowOver(QWidget* control) {
    // Repeated events for the same control stop here, so the sink is not called again with the
    // same text.
    if (control == current_) {
        return;
    }
    current_ = control;
    if (qobject_cast<QMenu*>(control) != nullptr) {
        return;  // menu entries report through entryHighlighted
    }
    // A control with no hint of its own or above it sends an empty text, which replaces the
    // previous control's hint.
    sink_(splitHint(effectiveHint(control)).statusBar);
}

void HintTracker::entryHighlighted(QAction* action) {
    sink_(action->statusTip());
}

}  // namespace tavox::station::ui
