// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/gauge/gauge_geometry.h"

#include <algorithm>
#include <cmath>

namespace tavox::kit {

// Works out, without painting, where the parts of a gauge's bar lie. segmentCount and
// meterPosition turn a shown percentage into one whole number, which the gauge compares to decide
// on a redraw; layoutSegments and layoutMeter start from the same number and build the boxes, so
// the comparison and the picture agree. Horizontal bars fill from the left, vertical ones from the
// bottom up.
int roundHalfEven(double value) {
    const double rounded = std::round(value);
    // std::round takes halves away from zero, so exact halves go through half the value: 2.5 gives
    // 2 * round(1.25) = 2, and 3.5 gives 2 * round(1.75) = 4.
    if (std::fabs(value - std::trunc(value)) == 0.5) {
        return static_cast<int>(2.0 * std::round(value / 2.0));
    }
    return static_cast<int>(rounded);
}

namespace {

// The bar runs 2 pixels inside the inner rectangle.
Box barOf(const Box& inner) {
    return inner.shrunk(2);
}

bool horizontal(TOrientation o) {
    return o == TOrientation::orHorizontal;
}

}  // namespace

int segmentCount(const Box& inner, double shown, const SegmentStyle& style) {
    const Box bar = barOf(inner);
    const int length = horizontal(style.orientation) ? bar.width() : bar.height();
    const int step = style.segmWidth + style.segmGap;
    // Rounds twice, first to pixels and then to segments. With 96 pixels and a step of 9, 50
    // percent is 48 pixels and 5 segments; 100 percent is 10.67 steps and so 11 segments, the last
    // ending 2 pixels past the bar.
    const int n = roundHalfEven(shown / 100.0 * length);
    return roundHalfEven(static_cast<double>(n) / step);
}

SegmentBar layoutSegments(const Box& inner, double shown, const SegmentStyle& style) {
    const Box bar = barOf(inner);
    const int step = style.segmWidth + style.segmGap;
    SegmentBar result;
    result.count = segmentCount(inner, shown, style);
    if (horizontal(style.orientation)) {
        int x = bar.left;
        for (int i = 0; i < result.count; ++i, x += step) {
            result.lit.push_back({x, bar.top, x + style.segmWidth, bar.bottom});
        }
        // x goes on from the last lit segment. Only whole segments are added, so a remainder at
        // the end stays without a box.
        for (; x + style.segmWidth <= bar.right; x += step) {
            result.unlit.push_back({x, bar.top, x + style.segmWidth, bar.bottom});
        }
    } else {
        int bottom = bar.bottom;
        for (int i = 0; i < result.count; ++i, bottom -= step) {
            result.lit.push_back({bar.left, bottom - style.segmWidth, bar.right, bottom});
        }
        for (; bottom - style.segmWidth >= bar.top; bottom -= step) {
            result.unlit.push_back({bar.left, bottom - style.segmWidth, bar.right, bottom});
        }
    }
    return result;
}

namespace {

Box scaleOf(const Box& inner) {
    return barOf(inner).shrunk(1);
}

}  // namespace

int meterPosition(const Box& inner, double shown, TOrientation orientation) {
    // The result is a coordinate, not a length. A scale from 3 to 97 puts 50 percent at 47 + 3 =
    // 50; vertically the length is taken off the bottom, since y grows downwards.
    const Box s = scaleOf(inner);
    if (horizontal(orientation)) {
        return roundHalfEven(shown / 100.0 * s.width()) + s.left;
    }
    return s.bottom - roundHalfEven(shown / 100.0 * s.height());
}

MeterBar layoutMeter(const Box& inner, double shown, const MeterStyle& style) {
    MeterBar m;
    m.frame = barOf(inner);
    const Box s = scaleOf(inner);
    m.position = meterPosition(inner, shown, style.orientation);
    if (horizontal(style.orientation)) {
        const int pw = std::max(1, roundHalfEven(style.pntrPercent / 100.0 * s.width()));
        // The pointer keeps at least one pixel even at 0 percent. The inner max holds the upper
        // limit at or above the lower one, which std::clamp requires, when the scale is narrower
        // than a pixel.
        const int p = std::clamp(m.position, s.left + 1, std::max(s.left + 1, s.right));
        // The pointer trails the position: on a scale from 3 to 97 with a 10 percent pointer,
        // position 50 gives the pointer 41..50.
        const int start = std::max(s.left, p - pw);
        m.backBefore = {s.left, s.top, start, s.bottom};
        m.pointer = {start, s.top, p, s.bottom};
        m.backAfter = {p, s.top, s.right, s.bottom};
    } else {
        const int ph = std::max(1, roundHalfEven(style.pntrPercent / 100.0 * s.height()));
        const int p = std::clamp(m.position, s.top, std::max(s.top, s.bottom - 1));
        const int end = std::min(s.bottom, p + ph);
        m.backBefore = {s.left, end, s.right, s.bottom};
        m.pointer = {s.left, p, s.right, end};
        m.backAfter = {s.left, s.top, s.right, p};
    }
    return m;
}

GaugeShape gaugeShapeFor(const QSize& size) {
    // A square counts as horizontal. 150 x 200 becomes a vertical 100 x 200.
    if (size.width() >= size.height()) {
        return {TOrientation::orHorizontal,
                QSize(size.width(), std::clamp(size.height(), 12, 100))};
    }
    return {TOrientation::orVertical, QSize(std::clamp(size.width(), 12, 100), size.height())};
}

}  // namespace tavox::kit
