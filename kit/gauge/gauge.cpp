// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/gauge/gauge.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "kit/common/draw.h"

namespace tavox::kit {

namespace {

// Keeps a value, its percentage and the damped percentage together, and draws the damped one as a
// bar. Value and range changes go through applyValue, which derives the percentage and calls
// updateBar; setPercent works the other way and derives the value. updateBar moves shown_ towards
// percent_ and asks for a repaint only when the segment count or pointer position changes; the
// tick callback runs this same step. Until the first paint sets painted_, updateBar and
// repaintIfPainted do nothing. NaN input is replaced before it is compared or clamped.
double finiteOr(double value, double fallback) {
    return std::isnan(value) ? fallback : value;
}

}  // namespace

TGaugeGp::TGaugeGp(QWidget* parent, TickService& ticks) : TRahmen(parent), ticks_(ticks) {
    dampingClient_ = ticks_.RegisterTicker([this] { updateBar(); });
    resize(100, 18);
}

TGaugeGp::~TGaugeGp() {
    // The registered callback holds this, so it has to leave the tick service before the gauge is
    // gone. The service must therefore outlive the gauge.
    ticks_.RemoveTicker(dampingClient_);
}

// ---- value range ----

void TGaugeGp::applyValue(double value) {
    // The range setters pass the old value_ in here to be limited again: with 3 in 0..10, raising
    // the minimum to 5 gives the value 5 and 0 percent.
    value = std::clamp(finiteOr(value, valueMin_), valueMin_, valueMax_);
    value_ = value;
    const double span = valueMax_ - valueMin_;
    // An empty range has no percentage; it shows an empty bar.
    const double p = span > 0 ? (value_ - valueMin_) / span * 100.0 : 0.0;
    if (p != percent_) {
        percent_ = p;
        updateBar();
    }
}

void TGaugeGp::setValue(double value) {
    const double limited = std::clamp(finiteOr(value, valueMin_), valueMin_, valueMax_);
    if (limited != value_) {
        applyValue(limited);
    }
}

void TGaugeGp::setValueMin(double value) {
    value = finiteOr(value, valueMin_);
    // A minimum above the maximum lands one below it: 12 against a maximum of 10 becomes 9. Equal
    // limits are let through and form the empty range that applyValue handles.
    if (value > valueMax_) {
        value = valueMax_ - 1;
    }
    if (value != valueMin_) {
        valueMin_ = value;
        applyValue(value_);
    }
}

void TGaugeGp::setValueMax(double value) {
    value = finiteOr(value, valueMax_);
    if (value < valueMin_) {
        value = valueMin_ + 1;
    }
    if (value != valueMax_) {
        valueMax_ = value;
        applyValue(value_);
    }
}

void TGaugeGp::setPercent(double percent) {
    percent = finiteOr(percent, 0.0);
    if (percent == percent_) {
        return;
    }
    percent_ = std::clamp(percent, 0.0, 100.0);
    // 25 percent of 0..10 gives 2.5. The percentage is stored directly and not worked back from
    // value_, so an empty range needs no division here.
    value_ = valueMin_ + (valueMax_ - valueMin_) * percent_ / 100.0;
    updateBar();
}

// ---- look ----

void TGaugeGp::repaintIfPainted() {
    // Before the first paint no request is needed, as that paint reads the current look anyway.
    if (painted_) {
        update();
    }
}

void TGaugeGp::setColBack(TColor colour) {
    if (colour != colBack_) {
        colBack_ = colour;
        repaintIfPainted();
    }
}

void TGaugeGp::setColBorder(TColor colour) {
    if (colour != colBorder_) {
        colBorder_ = colour;
        repaintIfPainted();
    }
}

void TGaugeGp::setSegmColor(TColor colour) {
    if (colour != segmColor_) {
        segmColor_ = colour;
        repaintIfPainted();
    }
}

void TGaugeGp::setSegmWidth(int width) {
    // A width of at least 1 and a gap of at least 0 keep the segment step positive; the geometry
    // divides by it and advances its loops with it.
    if (width > 0 && width != segmWidth_) {
        segmWidth_ = width;
        repaintIfPainted();
    }
}

void TGaugeGp::setSegmGap(int gap) {
    if (gap >= 0 && gap != segmGap_) {
        segmGap_ = gap;
        repaintIfPainted();
    }
}

void TGaugeGp::setSegmBorder(bool on) {
    if (on != segmBorder_) {
        segmBorder_ = on;
        repaintIfPainted();
    }
}

void TGaugeGp::setMeterMode(bool on) {
    if (on != meterMode_) {
        meterMode_ = on;
        repaintIfPainted();
    }
}

void TGaugeGp::setOrientation(TOrientation orientation) {
    // Lasts until the next size change, which sets the orientation by the shape again.
    if (orientation != orientation_) {
        orientation_ = orientation;
        repaintIfPainted();
    }
}

void TGaugeGp::setPntrPercent(double percent) {
    percent = std::clamp(finiteOr(percent, 0.0), 0.0, 100.0);
    if (percent != pntrPercent_) {
        pntrPercent_ = percent;
        // The drawn key does not include the pointer's width, so the old key is dropped to make
        // updateBar ask for a repaint.
        lastDrawn_ = -1;
        updateBar();
    }
}

void TGaugeGp::setDamping(int damping) {
    if (damping == damping_) {
        return;
    }
    damping_ = std::clamp(damping, 0, kMaxDamping);
    if (damping_ > 0) {
        ticks_.SetTickerTime(dampingClient_, 10);  // every tick
    } else {
        ticks_.StopTicker(dampingClient_);
    }
}

// ---- bar ----

void TGaugeGp::stepShown() {
    // Weighted mean of the old shown value and the target. With damping 4, going from 0 to 100
    // percent gives 20, then 36, then 48.8; with damping 0 the target is taken at once.
    shown_ = damping_ > 0 ? (damping_ * shown_ + percent_) / (damping_ + 1) : percent_;
}

// Reduces the bar to the one whole number that decides its picture. With a bar 96 pixels long and
// a step of 9, both 50 and 52 percent give 5 segments, so moving between them draws nothing.
int TGaugeGp::drawnKey(const Box& inner) const {
    if (meterMode_) {
        return meterPosition(inner, shown_, orientation_);
    }
    return segmentCount(inner, shown_, {segmWidth_, segmGap_, orientation_});
}

void TGaugeGp::updateBar() {
    if (!painted_) {
        return;
    }
    // Each call is one damping step, whether it comes from the tick or from a setter.
    stepShown();
    const Box inner = innerRect();
    const int key = drawnKey(inner);
    if (key == lastDrawn_) {
        return;  // nothing visible changes: no drawing at all
    }
    lastDrawn_ = key;
    update(inner.toQRect());
}

void TGaugeGp::paintInside(QPainter& painter, const Box& inner) {
    // updateBar has left shown_ alone so far, so the first paint takes the first step itself.
    // Later paints draw shown_ as it is, and a mere repaint does not advance the damping.
    if (!painted_) {
        painted_ = true;
        stepShown();
    }
    // Look changes request a paint without touching the key, and a new segment width can alter the
    // count, so the key is taken again from what is really drawn.
    lastDrawn_ = drawnKey(inner);
    painter.save();
    // Segments that the rounding lets pass the bar's end must not cover the frame.
    painter.setClipRect(inner.toQRect(), Qt::IntersectClip);
    if (meterMode_) {
        paintMeter(painter, inner);
    } else {
        paintSegments(painter, inner);
    }
    painter.restore();
}

void TGaugeGp::paintSegments(QPainter& painter, const Box& inner) const {
    const SegmentBar bar = layoutSegments(inner, shown_, {segmWidth_, segmGap_, orientation_});
    const QColor lit = qcolor(segmColor_);
    for (const Box& segment : bar.lit) {
        fillBox(painter, segment, lit);
    }
    const QColor back = qcolor(colBack_);
    // Without borders the outline takes the background colour, so unlit segments keep their size.
    const QColor outline = segmBorder_ ? qcolor(colBorder_) : back;
    for (const Box& segment : bar.unlit) {
        outlinedBox(painter, segment, outline, back);
    }
}

void TGaugeGp::paintMeter(QPainter& painter, const Box& inner) const {
    const MeterBar meter = layoutMeter(inner, shown_, {pntrPercent_, orientation_});
    if (segmBorder_) {
        frameBox(painter, meter.frame, qcolor(colBorder_));
    }
    const QColor back = qcolor(colBack_);
    fillBox(painter, meter.backBefore, back);
    fillBox(painter, meter.pointer, qcolor(segmColor_));
    fillBox(painter, meter.backAfter, back);
}

// ---- events ----

void TGaugeGp::resizeEvent(QResizeEvent* event) {
    TRahmen::resizeEvent(event);
    // The resize below can come back as a nested event, which must not choose a shape again: 5 x 3
    // is horizontal and grows to 5 x 12, which a second pass would take for vertical. The base
    // class still sees both events.
    if (inResize_) {
        return;
    }
    inResize_ = true;
    const GaugeShape shape = gaugeShapeFor(size());
    orientation_ = shape.orientation;
    if (shape.size != size()) {
        resize(shape.size);
    }
    inResize_ = false;
}

void TGaugeGp::mousePressEvent(QMouseEvent* event) {
    emit OnMouseDown(event->button(), event->modifiers(), event->position().toPoint());
    TRahmen::mousePressEvent(event);
}

void TGaugeGp::mouseMoveEvent(QMouseEvent* event) {
    // A move reports the set of held buttons, because Qt gives no single button for move events.
    emit OnMouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
    TRahmen::mouseMoveEvent(event);
}

void TGaugeGp::mouseReleaseEvent(QMouseEvent* event) {
    emit OnMouseUp(event->button(), event->modifiers(), event->position().toPoint());
    TRahmen::mouseReleaseEvent(event);
}

void TGaugeGp::mouseDoubleClickEvent(QMouseEvent* event) {
    emit onDblClick();
    TRahmen::mouseDoubleClickEvent(event);
}

}  // namespace tavox::kit
