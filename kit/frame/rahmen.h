// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

#include "kit/common/bevel.h"
#include "kit/common/box.h"
#include "kit/common/colors.h"
#include "kit/frame/frame_geometry.h"

class QPainter;

namespace tavox::kit {

// The framed base control of the kit: an optional one-pixel frame, an outer bevel, a border
// band, an inner bevel and a background, each band only on the sides that are switched on.
// It also gives derived controls the press handling of push and toggle buttons.
class TRahmen : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMaxBandWidth = 5;

    explicit TRahmen(QWidget* parent = nullptr);
    ~TRahmen() override;

    bool Framed() const { return framed_; }
    void setFramed(bool framed);
    TColor ColBtnBord() const { return colBtnBord_; }
    void setColBtnBord(TColor colour);
    TColor ColBgnd() const { return colBgnd_; }
    void setColBgnd(TColor colour);

    TBevelCut BevelIn() const { return bevelIn_; }
    void setBevelIn(TBevelCut cut);
    TBevelCut BevelOut() const { return bevelOut_; }
    void setBevelOut(TBevelCut cut);
    int BevWidth() const { return bevWidth_; }
    void setBevWidth(int width);
    int BordWidth() const { return bordWidth_; }
    void setBordWidth(int width);

    bool BordLeft() const { return sides_.left; }
    void setBordLeft(bool on);
    bool BordTop() const { return sides_.top; }
    void setBordTop(bool on);
    bool BordRight() const { return sides_.right; }
    void setBordRight(bool on);
    bool BordBottom() const { return sides_.bottom; }
    void setBordBottom(bool on);

    bool Checked() const { return checked_; }

    // The area left inside frame, bevels and border at the control's current size.
    Box innerRect() const;
    FrameStyle frameStyle() const;

  signals:
    void onClick();
    void OnRepaint();
    void OnDown();
    void OnUp();

  protected:
    enum class ButtonMode { none = 0, push = 1, toggle = 2 };

    void setButtonMode(ButtonMode mode) { buttonMode_ = mode; }
    ButtonMode buttonMode() const { return buttonMode_; }
    void setPressLook(bool on) { pressLook_ = on; }

    // Stores the pressed or checked state and redraws the bevel for it.
    void markPressed(bool pressed);
    void setCheckedField(bool checked) { checked_ = checked; }

    // Press handling of the button modes: push marks pressed until release, toggle flips.
    void handlePress();
    // Release handling: a push button comes up; onClick fires in every mode.
    void handleRelease();

    // Derived controls draw their content here, after the frame.
    virtual void paintInside(QPainter& painter, const Box& inner);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    QColor qcolor(TColor colour) const { return toQColor(colour, palette()); }

  private:
    void setSide(bool Sides::*side, bool on);

    bool framed_ = false;
    TColor colBtnBord_ = clBlack;
    TColor colBgnd_ = clBtnFace;
    ButtonMode buttonMode_ = ButtonMode::none;
    bool pressLook_ = true;
    TBevelCut bevelIn_ = TBevelCut::bvNone;
    TBevelCut bevelOut_ = TBevelCut::bvRaised;
    int bevWidth_ = 2;
    int bordWidth_ = 2;
    Sides sides_;
    bool checked_ = false;
};

}  // namespace tavox::kit
