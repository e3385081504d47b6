// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/gallery/gallery_window.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "kit/frame/rahmen.h"
#include "kit/gauge/gauge.h"
#include "kit/ini/ini_editor.h"
#include "kit/led/led_check.h"
#include "kit/tick/smart_timer.h"

namespace tavox::gallery {

using namespace tavox::kit;

// Builds a fixed-size window that shows the kit's controls in various settings, one method per
// section, all placed by absolute coordinates. The widgets have the window as parent, or a frame
// inside it for the radio buttons, so Qt deletes them and nothing here has to. The timer set up
// last feeds one sweep value to two gauges that addGauges stores in members, so that method must
// run before the timer starts. The settings editor counts how often the window has been built.
GalleryWindow::GalleryWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Tavox instrument kit gallery"));
    setFixedSize(780, 640);
    // The arguments are section tops in pixels and leave room for the content above: the frames
    // end with captions at 8 + 92 + 16 = 116, before the gauges at 128. A taller section means
    // moving the tops below it, and perhaps the window height.
    addFrames(8);
    addGauges(128);
    addLeds(344);
    addTimerAndSettings(560);
}

QLabel* GalleryWindow::heading(const QString& text, int y) {
    // The tags make QLabel treat the text as rich text, so a < or & in a heading would be read as
    // markup.
    auto* label = new QLabel(QStringLiteral("<b>%1</b>").arg(text), this);
    label->setGeometry(10, y, 760, 18);
    return label;
}

QLabel* GalleryWindow::caption(const QString& text, int x, int y, int width) {
    auto* label = new QLabel(text, this);
    label->setGeometry(x, y, width, 16);
    return label;
}

void GalleryWindow::addFrames(int top) {
    heading(QStringLiteral("TRahmen: outer bevel, border band, inner bevel, sides"), top);
    // Right and bottom have no field because these samples leave those sides switched on.
    struct Variant {
        QString name;
        TBevelCut out;
        TBevelCut in;
        int bev;
        int bord;
        bool left;
        bool top;
        bool framed;
    };
    const Variant variants[] = {
        {QStringLiteral("raised (default)"), TBevelCut::bvRaised, TBevelCut::bvNone, 2, 2, true,
         true, false},
        {QStringLiteral("raised + lowered in"), TBevelCut::bvRaised, TBevelCut::bvLowered, 2, 3,
         true, true, false},
        {QStringLiteral("lowered, width 4"), TBevelCut::bvLowered, TBevelCut::bvNone, 4, 0, true,
         true, false},
        {QStringLiteral("bvSpace + frame"), TBevelCut::bvSpace, TBevelCut::bvRaised, 2, 2, true,
         true, true},
        {QStringLiteral("no left, no top"), TBevelCut::bvRaised, TBevelCut::bvLowered, 3, 2, false,
         false, false},
    };
    int x = 10;
    for (const Variant& v : variants) {
        auto* frame = new TRahmen(this);
        frame->setGeometry(x, top + 24, 140, 64);
        frame->setBevelOut(v.out);
        frame->setBevelIn(v.in);
        frame->setBevWidth(v.bev);
        frame->setBordWidth(v.bord);
        // With left and top off, the last sample's bands of 3, 2 and 3 take room only at the right
        // and bottom, so its inner area is 0 to 132 by 0 to 56.
        frame->setBordLeft(v.left);
        frame->setBordTop(v.top);
        frame->setFramed(v.framed);
        // Tests the inner bevel only, so the sample with a lowered outer bevel keeps the default
        // background.
        if (v.in == TBevelCut::bvLowered) {
            frame->setColBgnd(clWhite);
        }
        caption(v.name, x, top + 92);
        // The frame width of 140 plus a gap of 12; the fifth frame starts at 618 and ends at 758,
        // inside the window's 780.
        x += 152;
    }
}

void GalleryWindow::addGauges(int top) {
    heading(QStringLiteral("TGaugeGp: segments, meter, damping"), top);

    auto* station = new TGaugeGp(this);
    station->setGeometry(10, top + 24, 20, 169);  // the station's progress gauge
    station->setSegmWidth(6);
    station->setBevWidth(0);
    station->setBordWidth(0);
    station->setPercent(60);
    caption(QStringLiteral("20 x 169"), 4, top + 196, 60);

    auto* segments = new TGaugeGp(this);
    segments->setGeometry(80, top + 24, 300, 22);
    segments->setPercent(50);
    caption(QStringLiteral("segments, 50 %"), 390, top + 27);

    auto* green = new TGaugeGp(this);
    green->setGeometry(80, top + 56, 300, 22);
    green->setSegmColor(clGreen);
    green->setSegmWidth(4);
    green->setSegmGap(2);
    green->setSegmBorder(false);
    green->setBevelOut(TBevelCut::bvLowered);
    // The maximum goes in before the value that is measured against it; 150 of 200 is 75 percent.
    green->setValueMax(200);
    green->setValue(150);
    caption(QStringLiteral("value 150 of 200, no border"), 390, top + 59, 200);

    auto* meter = new TGaugeGp(this);
    meter->setGeometry(80, top + 88, 300, 22);
    meter->setMeterMode(true);
    meter->setPntrPercent(8);
    meter->setPercent(70);
    caption(QStringLiteral("meter, pointer 8 %"), 390, top + 91);

    auto* bar = new TGaugeGp(this);
    bar->setGeometry(80, top + 120, 300, 22);
    bar->setMeterMode(true);
    bar->setPntrPercent(100);
    bar->setSegmColor(clMaroon);
    bar->setPercent(35);
    caption(QStringLiteral("meter, pointer 100 %"), 390, top + 123);

    // Kept in a member, like sweepGauge_ below, because the timer handler sets both; the other
    // gauges are set once and need only their parent.
    dampedGauge_ = new TGaugeGp(this);
    dampedGauge_->setGeometry(80, top + 152, 300, 22);
    dampedGauge_->setDamping(4);
    dampedGauge_->setSegmColor(clTeal);
    caption(QStringLiteral("damping 4, follows the sweep"), 390, top + 155, 220);

    sweepGauge_ = new TGaugeGp(this);
    sweepGauge_->setGeometry(620, top + 24, 28, 169);
    sweepGauge_->setMeterMode(true);
    sweepGauge_->setPntrPercent(100);
    caption(QStringLiteral("vertical meter"), 600, top + 196, 100);

    auto* pointer = new TGaugeGp(this);
    pointer->setGeometry(700, top + 24, 24, 169);
    pointer->setMeterMode(true);
    pointer->setPntrPercent(5);
    pointer->setPercent(40);
}

void GalleryWindow::addLeds(int top) {
    heading(QStringLiteral("TLedCheck: shapes, sizes, captions, blinking, check modes"), top);

    int x = 10;
    for (int size : {6, 8, 12, 20}) {
        auto* led = new TLedCheck(this);
        // The side is twice the LED size plus 4, and the step below leaves 8 pixels between
        // widgets: sizes 6, 8, 12 and 20 start at x = 10, 34, 62 and 98, and the dark LED follows
        // at 150.
        led->setGeometry(x, top + 24, size * 2 + 4, size * 2 + 4);
        led->setLedSize(size);
        led->setChecked(true);
        x += size * 2 + 12;
    }
    auto* dark = new TLedCheck(this);
    dark->setGeometry(x, top + 24, 44, 44);
    dark->setLedSize(20);
    dark->setLedBevel(TBevelCut::bvLowered);
    x += 52;
    auto* square = new TLedCheck(this);
    square->setGeometry(x, top + 24, 44, 44);
    square->setLedSize(18);
    square->setLedShape(TLedShape::ledRectangle);
    square->setLedCol(clLime);
    square->setChecked(true);
    x += 52;
    auto* squareDark = new TLedCheck(this);
    squareDark->setGeometry(x, top + 24, 44, 44);
    squareDark->setLedSize(18);
    squareDark->setLedShape(TLedShape::ledRectangle);
    squareDark->setLedCol(clLime);
    caption(QStringLiteral("sizes 6 to 20, lit and dark, round and square"), 10, top + 72, 320);

    struct Placed {
        TOrientType pos;
        QString text;
        int x;
        int y;
        int w;
        int h;
    };
    const Placed placed[] = {
        {TOrientType::orRight, QStringLiteral("orRight"), 400, top + 22, 113, 17},
        {TOrientType::orLeft, QStringLiteral("orLeft"), 400, top + 42, 113, 17},
        {TOrientType::orTop, QStringLiteral("orTop"), 530, top + 18, 80, 40},
        {TOrientType::orBottom, QStringLiteral("orBottom"), 620, top + 18, 80, 40},
    };
    for (const Placed& p : placed) {
        auto* led = new TLedCheck(this);
        led->setGeometry(p.x, p.y, p.w, p.h);
        led->setCaptPos(p.pos);
        led->setCaption(p.text);
        led->setLedCol(clYellow);
        // Lights one LED of each pair: orRight above an unchecked orLeft, orTop beside an
        // unchecked orBottom.
        led->setChecked(p.pos == TOrientType::orRight || p.pos == TOrientType::orTop);
    }

    auto* blink = new TLedCheck(this);
    blink->setGeometry(10, top + 96, 130, 17);
    blink->setCaption(QStringLiteral("blinking"));
    blink->setLedBlink(true);
    blink->setChecked(true);

    auto* check = new TLedCheck(this);
    check->setGeometry(10, top + 118, 130, 17);
    check->setCheckMode(TLedCheck::lcCheckBox);
    check->setLedCol(clLime);
    check->setCaption(QStringLiteral("check box: off"));
    check->setCaption1(QStringLiteral("check box: ON"));
    check->setCaptionCol1(clGreen);
    check->setCaptAutoFrm(true);
    check->setChecked(true);

    auto* push = new TLedCheck(this);
    push->setGeometry(10, top + 140, 130, 17);
    push->setCheckMode(TLedCheck::lcButton);
    push->setLedCol(clBlue);
    push->setCaption(QStringLiteral("push button"));

    auto* disabled = new TLedCheck(this);
    disabled->setGeometry(10, top + 162, 130, 17);
    disabled->setCaption(QStringLiteral("disabled"));
    disabled->setChecked(true);
    // Qt sends no mouse events to a disabled widget, so clicks do not reach this one.
    disabled->setEnabled(false);

    // A radio group needs its own parent: members on one parent switch each other off.
    auto* radios = new TRahmen(this);
    radios->setGeometry(180, top + 92, 150, 90);
    radios->setBevelOut(TBevelCut::bvLowered);
    radios->setBevWidth(1);
    radios->setBordWidth(0);
    for (int i = 0; i < 3; ++i) {
        auto* radio = new TLedCheck(radios);
        // Coordinates are relative to the radios frame: the rows start at 6, 32 and 58, and the
        // last ends at 80 of its 90 pixels.
        radio->setGeometry(6, 6 + i * 26, 136, 22);
        radio->setCheckMode(TLedCheck::lcRadioBtn);
        // Mode and group are set before setChecked, so the button already belongs to the group
        // when its state is given.
        radio->setGroupIndex(1);
        radio->setLedCol(clFuchsia);
        radio->setLedSize(9);
        radio->setCaption(QStringLiteral("radio %1").arg(i + 1));
        radio->setCaptFrame(i == 1);
        radio->setChecked(i == 1);
    }
    caption(QStringLiteral("radio group"), 180, top + 184);

    auto* flash = new TLedCheck(this);
    flash->setGeometry(360, top + 100, 150, 26);
    flash->setLedSize(10);
    flash->setLedCol(clAqua);
    flash->setFramed(true);
    flash->setColBtnBord(clGray);
    // The 300 ms is only text; no flash time is set here, so a change of the control's time has to
    // be repeated in this caption.
    flash->setCaption(QStringLiteral("flashes 300 ms"));
    auto* flashButton = new QPushButton(QStringLiteral("Flash"), this);
    flashButton->setGeometry(520, top + 100, 70, 26);
    // flash is also the context object, so Qt drops the connection if the LED is deleted before
    // the button, and the captured pointer is not used afterwards.
    connect(flashButton, &QPushButton::clicked, flash, [flash] { flash->setLedFlash(true); });

    auto* bevelled = new TLedCheck(this);
    bevelled->setGeometry(360, top + 136, 150, 40);
    bevelled->setBevelOut(TBevelCut::bvRaised);
    bevelled->setBevWidth(2);
    bevelled->setLedSize(12);
    bevelled->setLedCol(clRed);
    bevelled->setCaption(QStringLiteral("on a raised bevel"));
    bevelled->setChecked(true);
}

void GalleryWindow::addTimerAndSettings(int top) {
    heading(QStringLiteral("TSmartTimer and TIniEditor"), top);

    sweepTimer_ = new TSmartTimer(this);
    sweepTimer_->setTime(110);
    connect(sweepTimer_, &TSmartTimer::TimerEvent, this, [this](TSmartTimer*, bool) {
        // Steps run from 0 to 39 and make a triangle: 19 gives 95, 20 gives 100, 21 gives 95, 39
        // gives 5 and 0 gives 0. At 110 ms a step the whole sweep takes 4.4 seconds.
        sweepStep_ = (sweepStep_ + 1) % 40;
        const double percent = sweepStep_ < 20 ? sweepStep_ * 5.0 : (40 - sweepStep_) * 5.0;
        sweepGauge_->setPercent(percent);
        dampedGauge_->setPercent(percent);
    });
    // Ticking is switched on last, when the interval and the handler are in place.
    sweepTimer_->setTimerMode(TSmartTimer::tmTicking);
    caption(QStringLiteral("a ticking TSmartTimer (110 ms) sweeps the vertical meter and the "
                           "damped gauge"),
            10, top + 22, 600);

    auto* ini = new TIniEditor(this);
    ini->setFileLocation(TFileLocation::PathInFileName);
    ini->setFileName(QDir::tempPath() + QStringLiteral("/TavoGallery.ini"));
    // A missing count is read as 0, so the first run shows 1. It goes up once per window built,
    // not per process, and starts again if the file in the temporary folder is removed.
    const int runs = ini->ReadInt(QStringLiteral("Gallery"), QStringLiteral("Runs"), 0) + 1;
    ini->WriteInt(QStringLiteral("Gallery"), QStringLiteral("Runs"), runs);
    caption(QStringLiteral("TIniEditor: %1 keeps Runs=%2").arg(ini->fullPath()).arg(runs), 10,
            top + 42, 600);
}

}  // namespace tavox::gallery
