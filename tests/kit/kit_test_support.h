// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

namespace tavox::kit::test {

// The widget as it paints itself now.
inline QImage render(QWidget& widget) {
    return widget.grab().toImage();
}

inline void sendMouse(QWidget& widget, QEvent::Type type) {
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}
inline void press(QWidget& widget) {
    sendMouse(widget, QEvent::MouseButtonPress);
}
inline void release(QWidget& widget) {
    sendMouse(widget, QEvent::MouseButtonRelease);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }
};

// Shows a widget offscreen and lets its pending events (resize, first paint) arrive.
inline void showAndSettle(QWidget& widget) {
    widget.show();
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
}

}  // namespace tavox::kit::test
