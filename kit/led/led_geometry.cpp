// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/led/led_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace tavox::kit {

// Works out, in integer pixels and with no stored state, where an LED and its caption go in a
// control. layoutLed sets the LED against the side of the inner box opposite the caption, cuts the
// caption to one line, then derives round radii and square rectangles from one ring width,
// whichever shape is drawn. Divisions round down: ledSize 30 gives a ring of 3 + 2 + 1 = 6.
int ledRingWidth(int ledSize) {
    return ledSize / 9 + ledSize / 15 + 1;
}

namespace {

// Keeps at most `height` of the caption, counted up from its bottom or down from its top.
void limitFromBottom(Box& caption, int height) {
    // The max leaves a caption that is already low enough as it is.
    caption.top = std::max(caption.top, caption.bottom - height);
}
void limitFromTop(Box& caption, int height) {
    caption.bottom = std::min(caption.bottom, caption.top + height);
}
void centreIfTaller(Box& caption, int centreY, int height) {
    if (caption.height() > height) {
        // Halving drops a pixel from odd heights: 15 gives 7 up and 7 down.
        caption.top = centreY - height / 2;
        caption.bottom = centreY + height / 2;
    }
}

}  // namespace

LedLayout layoutLed(const LedLayoutInput& in) {
    LedLayout out;
    const int r = in.ledSize;
    const Box& inner = in.inner;
    const int W = in.size.width();
    const int H = in.size.height();

    out.captionRect = inner.shrunk(2);
    // The sign of the font height is dropped; 11 gives 13 + 1 = 14, or 16 when framed.
    out.lineHeight = std::abs(in.fontPixelHeight) * 12 / 10 + 1 + (in.captionFramed ? 2 : 0);

    switch (in.captPos) {
        case TOrientType::orTop:
            out.centreX = W / 2;
            out.centreY = inner.bottom - (r + 2);
            // The extra 2 keeps a gap between LED and caption.
            out.captionRect.bottom = out.centreY - (in.ledSize + 2);
            limitFromBottom(out.captionRect, out.lineHeight);
            break;
        case TOrientType::orBottom:
            out.centreX = W / 2;
            out.centreY = inner.top + r + 2;
            out.captionRect.top = out.centreY + in.ledSize + 2;
            limitFromTop(out.captionRect, out.lineHeight);
            break;
        case TOrientType::orLeft:
            out.centreX = inner.right - (r + 2);
            out.centreY = H / 2;
            out.captionRect.right = out.centreX - (in.ledSize + 2);
            centreIfTaller(out.captionRect, out.centreY, out.lineHeight);
            break;
        case TOrientType::orRight:
            out.centreX = inner.left + r + 2;
            out.centreY = H / 2;
            out.captionRect.left = out.centreX + in.ledSize + 2;
            centreIfTaller(out.captionRect, out.centreY, out.lineHeight);
            break;
    }

    out.ledRect = {out.centreX - r, out.centreY - r, out.centreX + r, out.centreY + r};
    out.ringWidth = ledRingWidth(in.ledSize);
    out.ringRadius = r - 1;
    out.bodyRadius = out.ringRadius - out.ringWidth;

    out.ring3dRect = out.ledRect.shrunk(1);
    // The frame takes the remainder, so both parts add up to ringWidth: 6 splits into 4 and 2, 1
    // into 1 and 0.
    out.ring3dWidth = out.ringWidth - out.ringWidth / 3;
    out.faceWidth = out.ringWidth / 3;
    out.bodyRect = out.ring3dRect.shrunk(out.ring3dWidth + out.faceWidth);
    return out;
}

QSize ledMinimumSize(int ledSize, int bevWidth, int bevelsInUse) {
    // For example, ledSize 8 with one bevel of 2 needs 16 + 2 + 4 = 22.
    const int side = ledSize * 2 + 2 + bevWidth * 2 * bevelsInUse;
    return {side, side};
}

}  // namespace tavox::kit
