// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSize>

#include "kit/common/bevel.h"
#include "kit/common/box.h"

namespace tavox::kit {

enum class TLedShape { ledCircle, ledRectangle };
enum class TOrientType { orTop, orBottom, orLeft, orRight };

struct LedLayoutInput {
    QSize size;       // the control's size
    Box inner;        // the frame's inner rectangle
    int ledSize = 8;  // half the LED's diameter or side
    TOrientType captPos = TOrientType::orRight;
    int fontPixelHeight = 11;
    bool captionFramed = false;  // CaptFrame or CaptAutoFrm: two more pixels of line height
};

struct LedLayout {
    int centreX = 0;
    int centreY = 0;
    Box ledRect;  // bounds of the LED, cleared before the ring is drawn
    int ringWidth = 0;
    int ringRadius = 0;  // outer radius of the round ring
    int bodyRadius = 0;  // round body
    // Square LED: after one pixel of face colour, a three-dimensional frame of ring3dWidth,
    // then faceWidth pixels of face colour, leaving the body.
    Box ring3dRect;
    int ring3dWidth = 0;
    int faceWidth = 0;
    Box bodyRect;
    Box captionRect;
    int lineHeight = 0;
};

int ledRingWidth(int ledSize);
LedLayout layoutLed(const LedLayoutInput& in);

// The smallest size of an LED control: the LED and its margin, plus the bevels in use.
QSize ledMinimumSize(int ledSize, int bevWidth, int bevelsInUse);

}  // namespace tavox::kit
