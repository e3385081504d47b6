// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSize>

#include <vector>

#include "kit/common/box.h"

namespace tavox::kit {

enum class TOrientation { orVertical, orHorizontal };

// Nearest whole number, halves to the even one.
int roundHalfEven(double value);

struct SegmentStyle {
    int segmWidth = 8;
    int segmGap = 1;
    TOrientation orientation = TOrientation::orHorizontal;
};

struct SegmentBar {
    int count = 0;  // lit segments, as compared with the last drawn value
    std::vector<Box> lit;
    std::vector<Box> unlit;
};

// Lit segments of a segment-mode bar for a shown percentage.
int segmentCount(const Box& inner, double shown, const SegmentStyle& style);
SegmentBar layoutSegments(const Box& inner, double shown, const SegmentStyle& style);

struct MeterStyle {
    double pntrPercent = 0;
    TOrientation orientation = TOrientation::orHorizontal;
};

struct MeterBar {
    Box frame;         // scale rectangle, framed when the segment border is on
    int position = 0;  // as compared with the last drawn value (before limiting)
    Box backBefore;    // background before the pointer along the fill direction (may be empty)
    Box pointer;
    Box backAfter;
};

int meterPosition(const Box& inner, double shown, TOrientation orientation);
MeterBar layoutMeter(const Box& inner, double shown, const MeterStyle& style);

// Orientation and size that a gauge takes on a size change: the longer side is the bar,
// the other side is held to 12..100 pixels.
struct GaugeShape {
    TOrientation orientation;
    QSize size;
};
GaugeShape gaugeShapeFor(const QSize& size);

}  // namespace tavox::kit
