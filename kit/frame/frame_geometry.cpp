// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/frame/frame_geometry.h"

#include <utility>

namespace tavox::kit {

// Turns a frame style and a client box into what a painter needs: an optional one-pixel frame,
// coloured bands from outside to inside, and the inner box left over. layoutFrame carries one
// shrinking rectangle through these steps, and bandPolygons splits a band box into two mitred
// halves for drawing. No state is kept between calls.
BandPolygons bandPolygons(const Box& b, int w) {
    const int L = b.left;
    const int T = b.top;
    const int R = b.right;
    const int B = b.bottom;
    return {
        {QPoint(L, T), QPoint(R, T), QPoint(R - w, T + w), QPoint(L + w, T + w),
         QPoint(L + w, B - w), QPoint(L, B)},
        {QPoint(R, B), QPoint(R, T), QPoint(R - w, T + w), QPoint(R - w, B - w),
         QPoint(L + w, B - w), QPoint(L, B)},
    };
}

Box moveUnborderedSidesOut(const Box& box, const Sides& sides, int w) {
    Box moved = box;
    if (!sides.right) {
        moved.right += w;
    }
    if (!sides.left) {
        moved.left -= w;
    }
    if (!sides.top) {
        moved.top -= w;
    }
    if (!sides.bottom) {
        moved.bottom += w;
    }
    return moved;
}

namespace {

// Only bvRaised puts the highlight at the top left, so bvSpace gets the same colours as bvLowered.
std::pair<TColor, TColor> bevelColours(TBevelCut cut) {
    if (cut == TBevelCut::bvRaised) {
        return {clBtnHighlight, clBtnShadow};
    }
    return {clBtnShadow, clBtnHighlight};
}

}  // namespace

FrameLayout layoutFrame(const FrameStyle& style, const Box& client) {
    FrameLayout layout;
    Box rect = client;
    if (style.framed) {
        layout.frame = rect;
        rect = rect.shrunk(1);
    }
    const bool pressedOnOuter = style.bevelOut != TBevelCut::bvNone;
    auto addBand = [&](int width, TColor topLeft, TColor bottomRight) {
        // A side switched off moves out by the width and the shrink brings it back, so it costs no
        // room: with the left side off, 0 to 100 becomes -2 to 100 for a 2-pixel band, then 0 to
        // 98.
        rect = moveUnborderedSidesOut(rect, style.sides, width);
        layout.bands.push_back({rect, width, topLeft, bottomRight});
        rect = rect.shrunk(width);
    };
    auto addBevel = [&](TBevelCut cut, bool pressed) {
        auto [topLeft, bottomRight] = bevelColours(cut);
        if (pressed) {
            std::swap(topLeft, bottomRight);
        }
        addBand(style.bevWidth, topLeft, bottomRight);
    };
    if (style.bevelOut != TBevelCut::bvNone) {
        addBevel(style.bevelOut, style.pressed);
    }
    if (style.bordWidth > 0) {
        addBand(style.bordWidth, clBtnFace, clBtnFace);
    }
    if (style.bevelIn != TBevelCut::bvNone) {
        // Inverted only when there is no outer bevel, so a press flips one bevel, never both.
        addBevel(style.bevelIn, style.pressed && !pressedOnOuter);
    }
    layout.inner = rect;
    return layout;
}

}  // namespace tavox::kit
