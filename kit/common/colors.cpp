// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/common/colors.h"

namespace tavox::kit {

namespace {

// Windows system colour indexes that the kit's forms use, mapped to palette roles.
QPalette::ColorRole roleOfSystemIndex(std::uint32_t index) {
    switch (index) {
        case 5:  // window background
            return QPalette::Base;
        case 8:  // window text
            return QPalette::Text;
        case 13:  // selection
            return QPalette::Highlight;
        case 14:  // selected text
            return QPalette::HighlightedText;
        case 16:  // button shadow
            return QPalette::Dark;
        case 18:  // button text
            return QPalette::ButtonText;
        case 20:  // button highlight
            return QPalette::Light;
        case 15:  // button face
        default:
            return QPalette::Button;
    }
}

}  // namespace

QColor toQColor(TColor color, const QPalette& palette) {
    if (isSystemColor(color)) {
        return palette.color(QPalette::Active, roleOfSystemIndex(color & 0xFF));
    }
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

QColor darkVariant(TColor color, const QPalette& palette) {
    const QColor lit = toQColor(color, palette);
    return QColor(lit.red() & 0x60, lit.green() & 0x60, lit.blue() & 0x60);
}

}  // namespace tavox::kit
