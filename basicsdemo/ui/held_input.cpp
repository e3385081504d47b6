// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "ui/held_input.h"

#include <QCoreApplication>
#include <QEvent>

namespace basics {
namespace {

// Long enough for a burst of held events, short enough to go unnoticed.
constexpr int kDrainMs = 50;

// ShortcutOverride and Shortcut stand beside the key events because Qt can turn one key press into
// either. Types outside the list, such as paint, timer and mouse move, are delivered as usual.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

}  // namespace

void HeldInputDrop::DropHeldInput() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    app->installEventFilter(this);
    // AllEvents is needed: with user input excluded, the held clicks would stay queued and reach
    // their controls later. The filter sees them ahead of their targets, and it comes off right
    // after the drain so that new input works again.
    QCoreApplication::processEvents(QEventLoop::AllEvents, kDrainMs);
    app->removeEventFilter(this);
}

bool HeldInputDrop::eventFilter(QObject* watched, QEvent* event) {
    if (IsUserInput(event->type()))
        return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace basics
