// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QPoint>

#include "kit/common/bevel.h"
#include "kit/common/box.h"
#include "kit/common/colors.h"

namespace tavox::kit {

struct Sides {
    bool left = true;
    bool top = true;
    bool right = true;
    bool bottom = true;
};

// A band of width w on a rectangle, as two filled polygons: the top-left part and the
// lower-right part. They meet on the diagonals at the corners.
struct BandPolygons {
    std::array<QPoint, 6> topLeft;
    std::array<QPoint, 6> bottomRight;
};

BandPolygons bandPolygons(const Box& box, int width);

// Sides without border are moved outward by w first, so that their part of a band falls
// outside the control and the inner area keeps the room.
Box moveUnborderedSidesOut(const Box& box, const Sides& sides, int width);

struct FrameStyle {
    bool framed = false;  // includes the frame that button modes with the press look get
    TBevelCut bevelOut = TBevelCut::bvRaised;
    TBevelCut bevelIn = TBevelCut::bvNone;
    int bevWidth = 2;
    int bordWidth = 2;
    Sides sides;
    bool pressed = false;  // pressed look: the outer bevel (else the inner one) is inverted
};

struct FrameBand {
    Box box;  // rectangle the band polygons are built on (after the side rule)
    int width = 0;
    TColor topLeft = clBtnFace;
    TColor bottomRight = clBtnFace;
};

struct FrameLayout {
    std::optional<Box> frame;  // one-pixel frame in the frame colour
    std::vector<FrameBand> bands;
    Box inner;  // filled with the background
};

FrameLayout layoutFrame(const FrameStyle& style, const Box& client);

}  // namespace tavox::kit
