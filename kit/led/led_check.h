// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include "kit/frame/rahmen.h"
#include "kit/led/led_geometry.h"
#include "kit/tick/system_timer.h"

namespace tavox::kit {

// The kit's lamp: a round or square LED with a three-dimensional ring and an optional
// caption. It blinks with the global blink phase, can flash once, and can act as a push
// button, a check box or a radio button whose group members on one parent switch each
// other off.
class TLedCheck : public TRahmen {
    Q_OBJECT

  public:
    enum TCheckMode { lcNone, lcButton, lcCheckBox, lcRadioBtn };
    Q_ENUM(TCheckMode)

    static constexpr int kMinLedSize = 6;
    static constexpr int kMaxLedSize = 30;
    static constexpr int kMinFlashTime = 100;

    explicit TLedCheck(QWidget* parent = nullptr, TickService& ticks = tickService());
    ~TLedCheck() override;

    TCheckMode CheckMode() const { return checkMode_; }
    void setCheckMode(TCheckMode mode);
    TLedShape LedShape() const { return ledShape_; }
    void setLedShape(TLedShape shape);
    TBevelCut LedBevel() const { return ledBevel_; }
    void setLedBevel(TBevelCut cut);
    TColor LedCol() const { return ledCol_; }
    void setLedCol(TColor colour);
    bool LedBlink() const { return ledBlink_; }
    void setLedBlink(bool on);
    bool LedFlash() const { return ledFlash_; }
    void setLedFlash(bool on);
    int LedFlashTime() const { return ledFlashTime_; }
    void setLedFlashTime(int ms);
    int LedSize() const { return ledSize_; }
    void setLedSize(int size);

    QString Caption() const { return caption_; }
    void setCaption(const QString& text);
    QString Caption1() const { return caption1_; }
    void setCaption1(const QString& text);
    TColor CaptionCol() const { return captionCol_; }
    void setCaptionCol(TColor colour);
    TColor CaptionCol1() const { return captionCol1_; }
    void setCaptionCol1(TColor colour);
    TColor CaptFrmCol() const { return captFrmCol_; }
    void setCaptFrmCol(TColor colour);
    bool CaptFrame() const { return captFrame_; }
    void setCaptFrame(bool on);
    bool CaptAutoFrm() const { return captAutoFrm_; }
    void setCaptAutoFrm(bool on);
    TOrientType CaptPos() const { return captPos_; }
    void setCaptPos(TOrientType position);
    int GroupIndex() const { return groupIndex_; }
    void setGroupIndex(int index);

    void setChecked(bool checked);

    // Geometry at the current size, font and settings.
    LedLayout ledLayout() const;
    // What the body and the caption show now (lit or dark), once painted.
    bool bodyShownLit() const { return bodyLit_; }
    bool captionShownChecked() const { return captionChecked_; }
    QColor bodyColour(bool lit) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

  protected:
    void paintInside(QPainter& painter, const Box& inner) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void drawBody(bool lit);
    void drawCaption(bool checked);
    void invalidateAll();
    void groupStep();
    void receiveGroupMessage(int groupIndex, const TLedCheck* sender);
    void followBlinking();
    void blinkStep();
    void flashStep();
    void paintRing(QPainter& painter, const LedLayout& layout) const;
    void paintBody(QPainter& painter, const LedLayout& layout) const;
    void paintCaption(QPainter& painter, const LedLayout& layout) const;

    TickService& ticks_;
    int blinkClient_ = -1;
    int flashClient_ = -1;
    bool ledBlink_ = false;
    TLedShape ledShape_ = TLedShape::ledCircle;
    TColor ledCol_ = clRed;
    int ledSize_ = 8;
    TBevelCut ledBevel_ = TBevelCut::bvRaised;
    bool captFrame_ = false;
    bool captAutoFrm_ = false;
    TColor captionCol_ = clBlack;
    TColor captFrmCol_ = clBlack;
    TColor captionCol1_ = clBlack;
    QString caption_;
    QString caption1_;
    int groupIndex_ = 0;
    TOrientType captPos_ = TOrientType::orRight;
    TCheckMode checkMode_ = lcNone;
    int ledFlashTime_ = 300;
    bool ledFlash_ = false;
    bool painted_ = false;
    bool inResize_ = false;
    bool bodyLit_ = false;
    bool captionChecked_ = false;
};

}  // namespace tavox::kit
