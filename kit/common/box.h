// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QRect>

namespace tavox::kit {

// A rectangle by its edges, right and bottom exclusive, as the kit's geometry is stated.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr Box shrunk(int by) const { return {left + by, top + by, right - by, bottom - by}; }
    constexpr bool operator==(const Box&) const = default;

    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    static Box fromQRect(const QRect& r) {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
};

}  // namespace tavox::kit
