// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/frame/rahmen.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "kit/common/draw.h"

namespace tavox::kit {

// Keeps the frame settings and press state of the control and paints from them. Setters store a
// changed value and ask for a repaint; painting then builds a fresh FrameStyle, has layoutFrame
// work out the geometry and draws it from outside to inside. Mouse events go through handlePress
// and handleRelease, which change checked_ according to the button mode and emit the signals.
TRahmen::TRahmen(QWidget* parent) : QWidget(parent) {
    resize(200, 100);
    QFont arial = font();
    arial.setFamily(QStringLiteral("Arial"));
    setFont(arial);
}

TRahmen::~TRahmen() = default;

void TRahmen::setFramed(bool framed) {
    if (framed != framed_) {
        framed_ = framed;
        update();
    }
}

void TRahmen::setColBtnBord(TColor colour) {
    if (colour != colBtnBord_) {
        colBtnBord_ = colour;
        update();
    }
}

void TRahmen::setColBgnd(TColor colour) {
    if (colour != colBgnd_) {
        colBgnd_ = colour;
        update();
    }
}

void TRahmen::setBevelIn(TBevelCut cut) {
    if (cut != bevelIn_) {
        bevelIn_ = cut;
        update();
    }
}

void TRahmen::setBevelOut(TBevelCut cut) {
    if (cut != bevelOut_) {
        bevelOut_ = cut;
        update();
    }
}

void TRahmen::setBevWidth(int width) {
    if (width != bevWidth_) {
        // Kept within 0 to 5, so 9 is stored as 5; a negative width would make layoutFrame grow
        // the rectangle instead of shrinking it.
        bevWidth_ = std::clamp(width, 0, kMaxBandWidth);
        update();
    }
}

void TRahmen::setBordWidth(int width) {
    if (width != bordWidth_) {
        bordWidth_ = std::clamp(width, 0, kMaxBandWidth);
        update();
    }
}

void TRahmen::setSide(bool Sides::*side, bool on) {
    if (sides_.*side != on) {
        sides_.*side = on;
        update();
    }
}

void TRahmen::setBordLeft(bool on) {
    setSide(&Sides::left, on);
}
void TRahmen::setBordTop(bool on) {
    setSide(&Sides::top, on);
}
void TRahmen::setBordRight(bool on) {
    setSide(&Sides::right, on);
}
void TRahmen::setBordBottom(bool on) {
    setSide(&Sides::bottom, on);
}

FrameStyle TRahmen::frameStyle() const {
    FrameStyle style;
    // A button mode with the press look forces the frame on even when framed_ is false, so the
    // inner area loses one more pixel on each side.
    style.framed = framed_ || (buttonMode_ != ButtonMode::none && pressLook_);
    style.bevelOut = bevelOut_;
    style.bevelIn = bevelIn_;
    style.bevWidth = bevWidth_;
    style.bordWidth = bordWidth_;
    style.sides = sides_;
    style.pressed = checked_ && pressLook_;
    return style;
}

Box TRahmen::innerRect() const {
    return layoutFrame(frameStyle(), Box{0, 0, width(), height()}).inner;
}

void TRahmen::markPressed(bool pressed) {
    checked_ = pressed;
    // checked_ reaches this class's drawing only through the press look, so without it no repaint
    // is requested.
    if (pressLook_) {
        update();
    }
}

void TRahmen::handlePress() {
    switch (buttonMode_) {
        case ButtonMode::push:
            // The state is stored before the signal goes out, so a directly connected slot already
            // sees the new Checked().
            markPressed(true);
            emit OnDown();
            break;
        case ButtonMode::toggle:
            // Toggle changes on the press; the release then only emits onClick.
            if (checked_) {
                markPressed(false);
                emit OnUp();
            } else {
                markPressed(true);
                emit OnDown();
            }
            break;
        case ButtonMode::none:
            break;
    }
}

void TRahmen::handleRelease() {
    if (buttonMode_ == ButtonMode::push) {
        markPressed(false);
        emit OnUp();
    }
    emit onClick();
}

void TRahmen::paintInside(QPainter& /*painter*/, const Box& /*inner*/) {}

void TRahmen::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const FrameLayout layout = layoutFrame(frameStyle(), Box{0, 0, width(), height()});
    if (layout.frame) {
        frameBox(painter, *layout.frame, qcolor(colBtnBord_));
    }
    // With the default pen the polygon edges would be stroked as well, painting pixels beyond the
    // band.
    painter.setPen(Qt::NoPen);
    for (const FrameBand& band : layout.bands) {
        // A bevel of width 0 still gets an entry in the layout, so it is skipped here.
        if (band.width <= 0) {
            continue;
        }
        const BandPolygons polygons = bandPolygons(band.box, band.width);
        painter.setBrush(qcolor(band.topLeft));
        painter.drawPolygon(polygons.topLeft.data(), static_cast<int>(polygons.topLeft.size()));
        painter.setBrush(qcolor(band.bottomRight));
        painter.drawPolygon(polygons.bottomRight.data(),
                            static_cast<int>(polygons.bottomRight.size()));
    }
    fillBox(painter, layout.inner, qcolor(colBgnd_));
    paintInside(painter, layout.inner);
    // Emitted while the painter is still active on this widget; a slot that calls update() here
    // would keep the control repainting.
    emit OnRepaint();
}

void TRahmen::mousePressEvent(QMouseEvent* event) {
    handlePress();
    event->accept();
}

void TRahmen::mouseReleaseEvent(QMouseEvent* event) {
    handleRelease();
    event->accept();
}

}  // namespace tavox::kit
