// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "kit/frame/rahmen.h"
#include "kit/gauge/gauge_geometry.h"
#include "kit/tick/system_timer.h"

namespace tavox::kit {

// A value shown as a bar on the framed control: a row of segments, or in meter mode a
// continuous fill whose leading part acts as a pointer. The bar can follow the value with
// damping on the shared tick, and it is redrawn only when what it shows changes.
class TGaugeGp : public TRahmen {
    Q_OBJECT

  public:
    static constexpr int kMaxDamping = 10;

    explicit TGaugeGp(QWidget* parent = nullptr, TickService& ticks = tickService());
    ~TGaugeGp() override;

    double ValueMin() const { return valueMin_; }
    void setValueMin(double value);
    double ValueMax() const { return valueMax_; }
    void setValueMax(double value);
    double Value() const { return value_; }
    void setValue(double value);
    double Percent() const { return percent_; }
    void setPercent(double percent);

    TColor ColBack() const { return colBack_; }
    void setColBack(TColor colour);
    TColor ColBorder() const { return colBorder_; }
    void setColBorder(TColor colour);
    TColor SegmColor() const { return segmColor_; }
    void setSegmColor(TColor colour);
    int SegmWidth() const { return segmWidth_; }
    void setSegmWidth(int width);
    int SegmGap() const { return segmGap_; }
    void setSegmGap(int gap);
    TOrientation Orientation() const { return orientation_; }
    void setOrientation(TOrientation orientation);
    bool SegmBorder() const { return segmBorder_; }
    void setSegmBorder(bool on);
    bool MeterMode() const { return meterMode_; }
    void setMeterMode(bool on);
    double PntrPercent() const { return pntrPercent_; }
    void setPntrPercent(double percent);
    int Damping() const { return damping_; }
    void setDamping(int damping);

    // The damped percentage that the bar shows.
    double shownPercent() const { return shown_; }
    // Segment count or pointer position last drawn, -1 before the first paint.
    int lastDrawn() const { return lastDrawn_; }
    int dampingClient() const { return dampingClient_; }

  signals:
    void onDblClick();
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);
    void OnMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint position);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);

  protected:
    void paintInside(QPainter& painter, const Box& inner) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void applyValue(double value);
    void stepShown();
    int drawnKey(const Box& inner) const;
    void updateBar();
    void repaintIfPainted();
    void paintSegments(QPainter& painter, const Box& inner) const;
    void paintMeter(QPainter& painter, const Box& inner) const;

    TickService& ticks_;
    int dampingClient_ = -1;
    double valueMin_ = 0;
    double valueMax_ = 10;
    double value_ = 0;
    double percent_ = 0;
    TColor colBack_ = clBtnFace;
    TColor colBorder_ = clGray;
    TColor segmColor_ = clNavy;
    int segmWidth_ = 8;
    int segmGap_ = 1;
    TOrientation orientation_ = TOrientation::orHorizontal;
    bool segmBorder_ = true;
    bool meterMode_ = false;
    double pntrPercent_ = 0;
    int damping_ = 0;
    bool painted_ = false;
    bool inResize_ = false;
    int lastDrawn_ = -1;
    double shown_ = 0;
};

}  // namespace tavox::kit
