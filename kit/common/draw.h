// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QPainter>

#include "kit/common/box.h"

namespace tavox::kit {

// Drawing primitives with the kit's pixel conventions: right and bottom edges exclusive,
// no antialiasing, outlines one pixel inside the rectangle.

inline void fillBox(QPainter& painter, const Box& box, const QColor& colour) {
    if (!box.isEmpty()) {
        painter.fillRect(box.toQRect(), colour);
    }
}

// A one-pixel outline inside the box, nothing filled.
inline void frameBox(QPainter& painter, const Box& box, const QColor& colour) {
    if (box.isEmpty()) {
        return;
    }
    fillBox(painter, {box.left, box.top, box.right, box.top + 1}, colour);
    fillBox(painter, {box.left, box.bottom - 1, box.right, box.bottom}, colour);
    fillBox(painter, {box.left, box.top, box.left + 1, box.bottom}, colour);
    fillBox(painter, {box.right - 1, box.top, box.right, box.bottom}, colour);
}

// A rectangle with a one-pixel outline and a filled inside.
inline void outlinedBox(QPainter& painter, const Box& box, const QColor& outline,
                        const QColor& fill) {
    fillBox(painter, box, outline);
    fillBox(painter, box.shrunk(1), fill);
}

}  // namespace tavox::kit
