// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "kit/led/led_check.h"
#include "kit/led/led_geometry.h"
#include "kit_test_support.h"

namespace tavox::kit {
namespace {

// Checks the LED widget from its pure geometry up to its behaviour in radio groups. The geometry
// tests call layoutLed and ledMinimumSize with plain numbers. The LedTest cases render a real
// TLedCheck, read pixels from the image at places its own layout reports, and send it mouse
// events. Time moves only when a test calls tick on the fixture's TickService, so blinking and
// flashing can be checked tick by tick. RadioGroupTest puts several LEDs on one parent to check
// how they switch each other.
TEST(LedGeometry, RingWidthAndBodyRadiusBySize) {
    struct Case {
        int size;
        int ring;
        int body;
    };
    // The expected numbers fit a ring of a fifth of the size, rounded down, and a body of size
    // minus ring minus one: 15 gives 3 and 15 - 3 - 1 = 11.
    for (const Case c : {Case{8, 1, 6}, Case{30, 6, 23}, Case{6, 1, 4}, Case{15, 3, 11}}) {
        LedLayoutInput in;
        in.size = {200, 100};
        in.inner = {0, 0, 200, 100};
        in.ledSize = c.size;
        const LedLayout layout = layoutLed(in);
        EXPECT_EQ(layout.ringWidth, c.ring) << "LedSize " << c.size;
        EXPECT_EQ(layout.bodyRadius, c.body) << "LedSize " << c.size;
    }
}

TEST(LedGeometry, CaptionSideDecidesWhereLedAndCaptionGo) {
    LedLayoutInput in;
    in.size = {100, 60};
    in.inner = {0, 0, 100, 60};
    in.fontPixelHeight = 11;  // line height 14
    struct Case {
        TOrientType pos;
        int cx;
        int cy;
        Box caption;
    };
    // The LED goes to the edge opposite its caption, so left mirrors right: centre 10 becomes 100
    // - 10 = 90, and caption 20 to 98 becomes 2 to 80. Each caption box is one line, 14 pixels,
    // high.
    const Case cases[] = {
        {TOrientType::orRight, 10, 30, {20, 23, 98, 37}},
        {TOrientType::orLeft, 90, 30, {2, 23, 80, 37}},
        {TOrientType::orTop, 50, 50, {2, 26, 98, 40}},
        {TOrientType::orBottom, 50, 10, {2, 20, 98, 34}},
    };
    for (const Case& c : cases) {
        // Only the side changes between cases; the rest of the input is shared.
        in.captPos = c.pos;
        const LedLayout layout = layoutLed(in);
        EXPECT_EQ(layout.centreX, c.cx) << static_cast<int>(c.pos);
        EXPECT_EQ(layout.centreY, c.cy) << static_cast<int>(c.pos);
        EXPECT_EQ(layout.captionRect, c.caption) << static_cast<int>(c.pos);
    }
}

TEST(LedGeometry, MinimumSizeCountsTheBevelsInUse) {
    // The numbers fit twice the size plus 2, plus twice the bevel width for each bevel in use. The
    // last line is 62 + 2 * 5 * 1 = 72.
    EXPECT_EQ(ledMinimumSize(8, 0, 0), QSize(18, 18));
    EXPECT_EQ(ledMinimumSize(8, 2, 2), QSize(26, 26));
    EXPECT_EQ(ledMinimumSize(30, 5, 1), QSize(72, 72));
}

class LedTest : public ::testing::Test {
  protected:
    // Uses widget coordinates as image coordinates, which match at a device pixel ratio of 1. Each
    // call renders afresh, so it sees the state of that moment.
    QColor pixelAtCentre() {
        const LedLayout layout = led.ledLayout();
        return QColor(test::render(led).pixel(layout.centreX, layout.centreY));
    }

    // Declared before the LED, which refers to it, so that it is destroyed after the LED.
    TickService ticks;
    TLedCheck led{nullptr, ticks};
};

TEST_F(LedTest, DefaultLedGeometry) {
    EXPECT_EQ(led.size(), QSize(113, 17));
    EXPECT_EQ(led.LedSize(), 8);
    EXPECT_EQ(led.innerRect(), (Box{0, 0, 113, 17}));
    const LedLayout layout = led.ledLayout();
    EXPECT_EQ(layout.centreX, 10);
    EXPECT_EQ(layout.centreY, 8);
    // The box is twice the LED size, 16 pixels, around centre (10, 8), and the caption begins 2
    // pixels to its right. The height of 17 halves to 8, rounded down.
    EXPECT_EQ(layout.ledRect, (Box{2, 0, 18, 16}));
    EXPECT_EQ(layout.captionRect.left, 20);
}

TEST_F(LedTest, CannotBeMadeSmallerThanTheLedNeeds) {
    led.resize(5, 40);
    test::showAndSettle(led);
    // Only the width was too small and is raised; the height of 40 stays as asked.
    EXPECT_EQ(led.size(), QSize(18, 40));
    led.setBevelOut(TBevelCut::bvRaised);
    led.setBevWidth(2);
    led.resize(5, 5);
    QApplication::processEvents();
    // One bevel of width 2 adds 2 pixels on each side: 18 + 4 = 22.
    EXPECT_EQ(led.size(), QSize(22, 22));
    EXPECT_EQ(led.minimumSizeHint(), QSize(22, 22));
}

TEST_F(LedTest, SettersLimitTheirValues) {
    led.setLedSize(4);
    EXPECT_EQ(led.LedSize(), 6);
    led.setLedSize(31);
    EXPECT_EQ(led.LedSize(), 30);
    led.setLedFlashTime(50);
    EXPECT_EQ(led.LedFlashTime(), 100);
    led.setGroupIndex(-3);
    EXPECT_EQ(led.GroupIndex(), 0);

    // The two frame settings exclude each other, and the later call wins. Both orders are tried,
    // so each setter must clear the other's flag.
    led.setCaptFrame(true);
    led.setCaptAutoFrm(true);
    EXPECT_FALSE(led.CaptFrame());
    led.setCaptFrame(true);
    EXPECT_FALSE(led.CaptAutoFrm());
}

TEST_F(LedTest, BodyColourLitDarkAndDisabled) {
    EXPECT_EQ(pixelAtCentre(), QColor(96, 0, 0)) << "dark red";
    led.setChecked(true);
    EXPECT_EQ(pixelAtCentre(), QColor(255, 0, 0));
    // Disabled goes before checked: the grey is the same whether the LED is on or off.
    led.setEnabled(false);
    EXPECT_EQ(pixelAtCentre(), QColor(150, 150, 150));
    led.setChecked(false);
    EXPECT_EQ(pixelAtCentre(), QColor(150, 150, 150));
}

TEST_F(LedTest, SquareLedDrawsItsBodyRectangle) {
    led.setLedShape(TLedShape::ledRectangle);
    led.setLedSize(12);
    // Size 12 needs 2 * 12 + 2 = 26 pixels of height, more than the default 17.
    led.resize(113, 30);
    led.setChecked(true);
    const LedLayout layout = led.ledLayout();
    const QImage image = test::render(led);
    // Reads along the middle row from the edge inwards: the body's leftmost pixel is its black
    // outline and the next one is already the lit fill.
    EXPECT_EQ(image.pixel(layout.bodyRect.left, layout.centreY), QColor(0, 0, 0).rgb());
    EXPECT_EQ(image.pixel(layout.bodyRect.left + 1, layout.centreY), QColor(255, 0, 0).rgb());
    EXPECT_EQ(image.pixel(layout.ring3dRect.left, layout.centreY),
              toQColor(clBtnHighlight, led.palette()).rgb());
}

TEST_F(LedTest, PushButtonIsLitOnlyWhileHeld) {
    // In this mode the press checks the LED and the release unchecks it, unlike lcCheckBox, where
    // a full click leaves the state changed.
    led.setCheckMode(TLedCheck::lcButton);
    test::render(led);
    test::press(led);
    EXPECT_TRUE(led.Checked());
    EXPECT_EQ(pixelAtCentre(), QColor(255, 0, 0));
    test::release(led);
    EXPECT_FALSE(led.Checked());
    EXPECT_EQ(pixelAtCentre(), QColor(96, 0, 0));
}

TEST_F(LedTest, FlashLightsAtOnceAndDarkensAfterItsTime) {
    test::render(led);
    led.setChecked(true);
    led.setLedFlash(false);
    EXPECT_FALSE(led.bodyShownLit()) << "flash off draws dark even when checked";

    led.setLedFlash(true);  // 300 ms: 5 ticks
    EXPECT_TRUE(led.bodyShownLit());
    // Four of the five ticks must leave the lamp lit; the fifth, below, ends the flash.
    for (int i = 0; i < 4; ++i) {
        ticks.tick();
    }
    EXPECT_TRUE(led.bodyShownLit());
    ticks.tick();
    EXPECT_FALSE(led.bodyShownLit());
}

TEST_F(LedTest, BlinksWithTheGlobalPhaseOnlyWhileChecked) {
    test::render(led);
    led.setLedBlink(true);
    // 14 ticks cover both halves of a blink period, so blinking would have shown.
    for (int i = 0; i < 14; ++i) {
        ticks.tick();
    }
    EXPECT_FALSE(led.bodyShownLit()) << "an unchecked LED does not blink";

    led.setChecked(true);
    std::vector<bool> shown;
    // 28 ticks are four half-periods of 7. The LED is redrawn at its slot, once in each, so
    // sampling there gives four values that alternate.
    for (int i = 0; i < 28; ++i) {
        ticks.tick();
        if (ticks.phase() == ticks.slotOf(0)) {
            shown.push_back(led.bodyShownLit());
            EXPECT_EQ(led.bodyShownLit(), ticks.blinkHigh());
        }
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
}

// Only a lamp that blinks or flashes needs the tick; a steady one lets it sleep.
TEST_F(LedTest, NeedsTheTickOnlyWhileBlinkingOrFlashing) {
    struct Case {
        bool checked;
        bool blink;
        bool flash;
        bool needsTicks;
    };
    // Blinking needs the tick only together with checked, while a flash needs it even on an
    // unchecked LED.
    for (const Case c : {Case{false, false, false, false}, Case{true, false, false, false},
                         Case{false, true, false, false}, Case{true, true, false, true},
                         Case{false, false, true, true}, Case{true, true, true, true}}) {
        led.setChecked(c.checked);
        led.setLedBlink(c.blink);
        led.setLedFlash(c.flash);
        EXPECT_EQ(ticks.needsTicks(), c.needsTicks)
            << "checked " << c.checked << ", blink " << c.blink << ", flash " << c.flash;
        // The LED is shared by the cases, so each one must hand it on steady and unchecked.
        led.setLedFlash(false);
        led.setLedBlink(false);
        led.setChecked(false);
        EXPECT_FALSE(ticks.needsTicks()) << "back to steady";
    }
}

TEST_F(LedTest, AToggleClickStartsAndStopsItsBlinking) {
    test::render(led);
    led.setCheckMode(TLedCheck::lcCheckBox);
    led.setLedBlink(true);
    // The first click checks the LED and so starts the blinking that was already set; the second
    // unchecks it and lets the tick sleep.
    test::press(led);
    test::release(led);
    ASSERT_TRUE(led.Checked());
    EXPECT_TRUE(ticks.needsTicks());
    test::press(led);
    test::release(led);
    EXPECT_FALSE(ticks.needsTicks());
}

// A lamp that starts blinking after all lamps were steady shows the shared phase at its slot,
// as one that blinked all along does.
TEST_F(LedTest, StartsBlinkingInTheSharedPhase) {
    test::render(led);
    TLedCheck steadyOne{nullptr, ticks};
    test::render(steadyOne);
    steadyOne.setLedBlink(true);
    led.setLedBlink(true);
    led.setChecked(true);
    // Ten ticks end three ticks into a half-period, so the second lamp starts off the beat and has
    // to find the shared phase.
    for (int i = 0; i < 10; ++i) {
        ticks.tick();
    }
    steadyOne.setChecked(true);
    std::vector<bool> shown;
    for (int i = 0; i < 28; ++i) {
        ticks.tick();
        if (ticks.phase() != 0) {  // both slots (0 and 1) have drawn this half-period
            EXPECT_EQ(steadyOne.bodyShownLit(), led.bodyShownLit()) << "tick " << i;
        }
        // Repeated values are recorded once, so four entries mean that the lamp changed at least
        // three times.
        if (shown.empty() || shown.back() != steadyOne.bodyShownLit()) {
            shown.push_back(steadyOne.bodyShownLit());
        }
    }
    EXPECT_GE(shown.size(), 4u) << "it blinks";
}

// Three radio LEDs of one group on one parent.
class RadioGroupTest : public ::testing::Test {
  protected:
    // The LEDs belong to the parent widget, which deletes them, so the array holds plain pointers.
    // The first LED starts checked so that the tests can see it switched off.
    void SetUp() override {
        for (auto*& led : leds) {
            led = new TLedCheck(&parent, ticks);
            led->setCheckMode(TLedCheck::lcRadioBtn);
            led->setGroupIndex(4);
        }
        leds[0]->setChecked(true);
    }
    void click(TLedCheck& led) {
        test::press(led);
        test::release(led);
    }
    std::vector<bool> states() const {
        return {leds[0]->Checked(), leds[1]->Checked(), leds[2]->Checked()};
    }

    // Members are destroyed in reverse order, so the parent deletes the LEDs while the service
    // they refer to still exists.
    TickService ticks;
    QWidget parent;
    std::array<TLedCheck*, 3> leds{};
};

TEST_F(RadioGroupTest, CheckingOneSwitchesTheOthersOff) {
    click(*leds[2]);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
    // Checking from code must switch the others off just as a click does.
    leds[1]->setChecked(true);
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false}));
}

TEST_F(RadioGroupTest, ClickingTheCheckedOneChangesNothingButStillClicks) {
    QSignalSpy clicks(leds[0], &TRahmen::onClick);
    // A radio LED can't be unchecked by clicking it, yet the click signal is still sent once.
    click(*leds[0]);
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(RadioGroupTest, OtherGroupsAndModesAreLeftAlone) {
    auto* otherGroup = new TLedCheck(&parent, ticks);
    otherGroup->setCheckMode(TLedCheck::lcRadioBtn);
    otherGroup->setGroupIndex(5);
    otherGroup->setChecked(true);
    auto* checkBox = new TLedCheck(&parent, ticks);
    checkBox->setCheckMode(TLedCheck::lcCheckBox);
    // Same group number and parent as the radio LEDs, so the mode alone keeps this one out of the
    // group.
    checkBox->setGroupIndex(4);
    checkBox->setChecked(true);
    click(*leds[1]);
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(otherGroup->Checked());
    EXPECT_TRUE(checkBox->Checked());
}

}  // namespace
}  // namespace tavox::kit
