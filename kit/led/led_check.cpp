// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/led/led_check.h"

#include <algorithm>

#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include "kit/common/draw.h"

namespace tavox::kit {

namespace {

constexpr TColor kDisabledBody = RGB(150, 150, 150);

// Three-dimensional frame of `width` pixels: top and left in one colour, bottom and right in
// the other. Returns the rectangle left inside.
Box frame3D(QPainter& painter, Box box, const QColor& topLeft, const QColor& bottomRight,
            int width) {
    // Each pass paints a ring one pixel wide and then shrinks the box, and the loop ends early if
    // the box runs out before width is reached. The top and left strips stop one pixel short, so
    // the top right and bottom left corners take the bottomRight colour: in a box from 0 to 10,
    // the top strip covers x 0 to 8 and the right strip covers x 9.
    for (int i = 0; i < width && !box.isEmpty(); ++i) {
        fillBox(painter, {box.left, box.top, box.right - 1, box.top + 1}, topLeft);
        fillBox(painter, {box.left, box.top, box.left + 1, box.bottom - 1}, topLeft);
        fillBox(painter, {box.right - 1, box.top, box.right, box.bottom}, bottomRight);
        fillBox(painter, {box.left, box.bottom - 1, box.right, box.bottom}, bottomRight);
        box = box.shrunk(1);
    }
    return box;
}

QRectF discRect(int cx, int cy, double radius) {
    return QRectF(cx - radius, cy - radius, 2 * radius, 2 * radius);
}

}  // namespace

TLedCheck::TLedCheck(QWidget* parent, TickService& ticks) : TRahmen(parent), ticks_(ticks) {
    resize(113, 17);
    setBevWidth(0);
    setColBtnBord(clBtnFace);
    setBordWidth(0);
    setBevelIn(TBevelCut::bvNone);
    setBevelOut(TBevelCut::bvNone);
    setPressLook(false);
    // Both callbacks hold a bare this, so the destructor must give both clients back. The tick
    // service is kept by reference and has to outlive the LED.
    blinkClient_ = ticks_.RegisterBlinker([this] { blinkStep(); });
    flashClient_ = ticks_.RegisterTicker([this] { flashStep(); });
    followBlinking();
}

TLedCheck::~TLedCheck() {
    ticks_.RemoveTicker(blinkClient_);
    ticks_.RemoveTicker(flashClient_);
}

// ---- setters ----

void TLedCheck::invalidateAll() {
    // A full repaint shows body and caption for the checked state again.
    bodyLit_ = Checked();
    captionChecked_ = Checked();
    update();
}

void TLedCheck::setCheckMode(TCheckMode mode) {
    if (mode == checkMode_) {
        return;
    }
    checkMode_ = mode;
    // A check box and a radio button are both toggles to the base class; what sets a radio button
    // apart is groupStep and the early return in mousePressEvent.
    setButtonMode(mode == lcNone     ? ButtonMode::none
                  : mode == lcButton ? ButtonMode::push
                                     : ButtonMode::toggle);
    if (painted_) {
        invalidateAll();
    }
}

void TLedCheck::setLedShape(TLedShape shape) {
    if (shape != ledShape_) {
        ledShape_ = shape;
        invalidateAll();
    }
}

void TLedCheck::setLedBevel(TBevelCut cut) {
    if (cut != ledBevel_) {
        ledBevel_ = cut;
        invalidateAll();
    }
}

void TLedCheck::setCaptPos(TOrientType position) {
    if (position != captPos_) {
        captPos_ = position;
        invalidateAll();
    }
}

void TLedCheck::setCaption(const QString& text) {
    if (text != caption_) {
        caption_ = text;
        invalidateAll();
    }
}

void TLedCheck::setCaption1(const QString& text) {
    if (text != caption1_) {
        caption1_ = text;
        invalidateAll();
    }
}

void TLedCheck::setLedSize(int size) {
    // Limiting comes before the comparison, so asking for 50 when the size is already 30 changes
    // nothing.
    size = std::clamp(size, kMinLedSize, kMaxLedSize);
    if (size != ledSize_) {
        ledSize_ = size;
        // The size hints depend on the LED size, so a surrounding layout has to ask for them
        // again.
        updateGeometry();
        invalidateAll();
    }
}

void TLedCheck::setLedCol(TColor colour) {
    if (colour != ledCol_) {
        ledCol_ = colour;
        drawBody(Checked());
    }
}

void TLedCheck::setLedBlink(bool on) {
    if (on != ledBlink_) {
        ledBlink_ = on;
        followBlinking();
        // Brings the body back to the checked state, since blinking may just have left it dark.
        drawBody(Checked());
    }
}

void TLedCheck::setCaptFrame(bool on) {
    if (on == captFrame_) {
        return;
    }
    captFrame_ = on;
    // The fixed and the automatic frame exclude each other. The other flag is cleared directly, so
    // one repaint serves both changes; switching a frame off leaves the other flag alone.
    if (on) {
        captAutoFrm_ = false;
    }
    invalidateAll();
}

void TLedCheck::setCaptAutoFrm(bool on) {
    if (on == captAutoFrm_) {
        return;
    }
    captAutoFrm_ = on;
    if (on) {
        captFrame_ = false;
    }
    invalidateAll();
}

void TLedCheck::setCaptFrmCol(TColor colour) {
    if (colour != captFrmCol_) {
        captFrmCol_ = colour;
        drawCaption(Checked());
    }
}

void TLedCheck::setCaptionCol(TColor colour) {
    if (colour != captionCol_) {
        captionCol_ = colour;
        drawCaption(Checked());
    }
}

void TLedCheck::setCaptionCol1(TColor colour) {
    if (colour != captionCol1_) {
        captionCol1_ = colour;
        drawCaption(Checked());
    }
}

void TLedCheck::setGroupIndex(int index) {
    // Negative numbers become 0, which means no group.
    groupIndex_ = std::max(index, 0);
}

void TLedCheck::setLedFlashTime(int ms) {
    // Only stored here: a flash already running keeps its period, and the new time counts from the
    // next setLedFlash(true).
    ledFlashTime_ = std::max(ms, kMinFlashTime);
}

// There is no test for an unchanged value, because flashStep leaves ledFlash_ set: each call with
// true lights the body and sets the time again. Without the limit a time of 70000 would wrap to
// 4464 in 16 bits; with it, 65535 is used.
void TLedCheck::setLedFlash(bool on) {
    ledFlash_ = on;
    if (on) {
        // The tick service takes 16-bit periods; longer flashes are held at the longest.
        ticks_.SetTickerTime(flashClient_,
                             static_cast<std::uint16_t>(std::min(ledFlashTime_, 0xFFFF)));
    } else {
        ticks_.StopTicker(flashClient_);  // its step does nothing while the flash is off
    }
    drawBody(on);
}

void TLedCheck::setChecked(bool checked) {
    if (checked == Checked()) {
        return;
    }
    // The field must change first, because followBlinking and groupStep both read Checked().
    setCheckedField(checked);
    followBlinking();
    drawBody(checked);
    drawCaption(checked);
    // On a painted LED drawBody has already done this; the call here serves an LED not yet
    // painted, where drawBody returns early.
    groupStep();
}

// ---- state drawing ----

QColor TLedCheck::bodyColour(bool lit) const {
    if (!isEnabled()) {
        return qcolor(kDisabledBody);
    }
    return lit ? qcolor(ledCol_) : darkVariant(ledCol_, palette());
}

LedLayout TLedCheck::ledLayout() const {
    LedLayoutInput in;
    in.size = size();
    in.inner = innerRect();
    in.ledSize = ledSize_;
    in.captPos = captPos_;
    // QFontInfo gives the pixel size of the font really in use, also when the font was set in
    // points, where QFont::pixelSize() would return -1.
    in.fontPixelHeight = QFontInfo(font()).pixelSize();
    // An automatic frame counts even while it is not showing, so checking the LED does not alter
    // this layout input.
    in.captionFramed = captFrame_ || captAutoFrm_;
    return layoutLed(in);
}

// Only records the state and asks for a repaint of the LED's rectangle; paintBody reads bodyLit_
// later. Before the first paint nothing is recorded, as paintInside then starts from Checked().
void TLedCheck::drawBody(bool lit) {
    if (!painted_) {
        return;
    }
    bodyLit_ = lit;
    update(ledLayout().ledRect.toQRect());
    groupStep();
}

void TLedCheck::drawCaption(bool checked) {
    if (!painted_) {
        return;
    }
    captionChecked_ = checked;
    update(ledLayout().captionRect.toQRect());
}

// Has to run after every change of Checked() or ledBlink_, otherwise the blink client keeps
// running or stays asleep wrongly.
void TLedCheck::followBlinking() {
    // Only a checked, blinking LED needs the blink step: an idle lamp lets the tick sleep. The
    // client keeps its slot, and the phase is the shared one whenever it runs again.
    if (Checked() && ledBlink_) {
        ticks_.StartBlinker(blinkClient_);
    } else {
        ticks_.StopTicker(blinkClient_);
    }
}

void TLedCheck::blinkStep() {
    if (painted_ && Checked() && ledBlink_) {
        drawBody(ticks_.blinkHigh());
    }
}

void TLedCheck::flashStep() {
    // The body goes dark whatever Checked() says. ledFlash_ stays set and the ticker is not
    // stopped here, so a further step just draws dark again.
    if (painted_ && ledFlash_) {
        drawBody(false);
    }
}

// ---- radio groups ----

void TLedCheck::groupStep() {
    QWidget* parent = parentWidget();
    // Groups reach only as far as the direct children of one parent; equal indexes under different
    // parents do not affect each other.
    if (checkMode_ != lcRadioBtn || !Checked() || groupIndex_ == 0 || parent == nullptr) {
        return;
    }
    // The children are copied into guarded pointers first, so a sibling added or deleted while
    // members are being switched off neither upsets the loop nor leaves a dangling pointer.
    QList<QPointer<TLedCheck>> members;
    for (QObject* child : parent->children()) {
        if (auto* led = qobject_cast<TLedCheck*>(child)) {
            members.append(led);
        }
    }
    for (const QPointer<TLedCheck>& member : members) {
        if (!member.isNull()) {
            member->receiveGroupMessage(groupIndex_, this);
        }
    }
}

void TLedCheck::receiveGroupMessage(int groupIndex, const TLedCheck* sender) {
    // The sender also gets its own message and skips it. Its state is asked again for each member,
    // since it may have changed during the round. The resulting setChecked(false) does not start
    // another round, because groupStep returns for an unchecked LED.
    if (checkMode_ == lcRadioBtn && groupIndex == groupIndex_ && sender != this &&
        sender->Checked()) {
        setChecked(false);
    }
}

// ---- events ----

void TLedCheck::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (groupIndex_ != 0 && parentWidget() != nullptr && checkMode_ == lcRadioBtn && Checked()) {
        return;  // a checked radio LED is switched off only by another member or by code
    }
    if (checkMode_ != lcNone) {
        // Shows the opposite state while the button is held; mouseReleaseEvent draws the real one
        // afterwards.
        drawBody(!Checked());
        drawCaption(!Checked());
    }
    handlePress();
    followBlinking();
    groupStep();
}

void TLedCheck::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A handler run by handleRelease may delete this LED, so no member may be touched until the
    // pointer has been tested.
    const QPointer<TLedCheck> alive(this);
    handleRelease();
    if (alive.isNull()) {
        return;
    }
    followBlinking();
    if (checkMode_ != lcNone) {
        drawBody(Checked());
        drawCaption(Checked());
    }
}

void TLedCheck::changeEvent(QEvent* event) {
    TRahmen::changeEvent(event);
    // The body colour and the caption colour both depend on isEnabled().
    if (event->type() == QEvent::EnabledChange) {
        drawBody(Checked());
        drawCaption(Checked());
    }
}

QSize TLedCheck::minimumSizeHint() const {
    const int bevels =
        (BevelIn() != TBevelCut::bvNone ? 1 : 0) + (BevelOut() != TBevelCut::bvNone ? 1 : 0);
    return ledMinimumSize(ledSize_, BevWidth(), bevels);
}

QSize TLedCheck::sizeHint() const {
    return QSize(113, 17).expandedTo(minimumSizeHint());
}

void TLedCheck::resizeEvent(QResizeEvent* event) {
    TRahmen::resizeEvent(event);
    if (inResize_) {
        return;
    }
    // Each side is raised on its own: with a minimum of 20 x 20, a size of 113 x 10 becomes 113 x
    // 20.
    const QSize raised = size().expandedTo(minimumSizeHint());
    if (raised != size()) {
        // resize() can call this handler again before it returns; the flag lets that inner call do
        // the base class's part and stop there.
        inResize_ = true;
        resize(raised);
        inResize_ = false;
    }
}

// ---- painting ----

void TLedCheck::paintInside(QPainter& painter, const Box& /*inner*/) {
    // Until this first paint the draw methods do nothing, so the shown states are taken from
    // Checked() here.
    if (!painted_) {
        painted_ = true;
        bodyLit_ = Checked();
        captionChecked_ = Checked();
    }
    const LedLayout layout = ledLayout();
    // The ring comes before the body, because the round shape first fills the whole LED disc with
    // the face colour.
    paintRing(painter, layout);
    paintBody(painter, layout);
    paintCaption(painter, layout);
}

void TLedCheck::paintRing(QPainter& painter, const LedLayout& layout) const {
    QColor topLeft = qcolor(ColBgnd());
    QColor bottomRight = topLeft;
    if (ledBevel_ == TBevelCut::bvRaised) {
        topLeft = qcolor(clBtnHighlight);
        bottomRight = qcolor(clBtnShadow);
    } else if (ledBevel_ != TBevelCut::bvNone) {  // lowered, and space drawn like it
        topLeft = qcolor(clBtnShadow);
        bottomRight = qcolor(clBtnHighlight);
    }
    const QColor face = qcolor(clBtnFace);
    if (ledShape_ == TLedShape::ledRectangle) {
        frameBox(painter, layout.ledRect, face);
        const Box afterRing =
            frame3D(painter, layout.ring3dRect, topLeft, bottomRight, layout.ring3dWidth);
        // Continues inwards from the rectangle that the coloured ring left over.
        frame3D(painter, afterRing, face, face, layout.faceWidth);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    painter.drawEllipse(layout.ledRect.toQRect());
    // The ring lies between the body and the outer radius.
    const double w = layout.ringWidth;
    // A pen is centred on its path, so half its width is taken off: with ring radius 10 and width
    // 2 the path has radius 9 and the ring covers 8 to 10.
    const QRectF ring = discRect(layout.centreX, layout.centreY, layout.ringRadius - w / 2.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(topLeft, w, Qt::SolidLine, Qt::FlatCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This half runs
    // from 45 to 225 degrees over the top left, the next one back to 45 over the bottom right.
    painter.drawArc(ring, 45 * 16, 180 * 16);
    painter.setPen(QPen(bottomRight, w, Qt::SolidLine, Qt::FlatCap));
    painter.drawArc(ring, 225 * 16, 180 * 16);
    painter.restore();
}

void TLedCheck::paintBody(QPainter& painter, const LedLayout& layout) const {
    // Uses bodyLit_ rather than Checked(), so that blinking, a flash and a held button show.
    const QColor fill = bodyColour(bodyLit_);
    const QColor outline = qcolor(clBlack);
    if (ledShape_ == TLedShape::ledRectangle) {
        outlinedBox(painter, layout.bodyRect, outline, fill);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawEllipse(discRect(layout.centreX, layout.centreY, layout.bodyRadius - 0.5));
    painter.restore();
}

void TLedCheck::paintCaption(QPainter& painter, const LedLayout& layout) const {
    const Box& box = layout.captionRect;
    if (box.isEmpty()) {
        return;
    }
    // The second text and its colour are used together, and only if that text is not empty;
    // otherwise a checked LED keeps the first pair.
    const bool second = captionChecked_ && !caption1_.isEmpty();
    const QString& text = second ? caption1_ : caption_;
    const QColor colour =
        !isEnabled() ? qcolor(clGray) : qcolor(second ? captionCol1_ : captionCol_);
    const QColor background = qcolor(ColBgnd());
    const bool framed = captFrame_ || (captAutoFrm_ && Checked());
    // Without a frame the outline is drawn in the background colour, which wipes out an earlier
    // frame.
    outlinedBox(painter, box, framed ? qcolor(captFrmCol_) : background, background);

    const Box textBox = box.shrunk(1);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text);
    int x = textBox.left + 1;
    switch (captPos_) {
        case TOrientType::orTop:
        case TOrientType::orBottom:
            // With left 1, width 50 and a text of 30 pixels, x is 1 + 25 - 15 = 11. A text wider
            // than the box starts left of it and is clipped on both sides.
            x = textBox.left + textBox.width() / 2 - textWidth / 2;
            break;
        case TOrientType::orLeft:
            x = textBox.right - textWidth - 1;
            break;
        case TOrientType::orRight:
            break;
    }
    painter.save();
    painter.setClipRect(textBox.toQRect(), Qt::IntersectClip);
    painter.setFont(font());
    painter.setPen(colour);
    // drawText takes the baseline, hence the ascent: with top 1 and ascent 11 the baseline lies at
    // 10.
    painter.drawText(QPoint(x, textBox.top - 2 + metrics.ascent()), text);
    painter.restore();
}

}  // namespace tavox::kit
