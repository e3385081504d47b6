// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "kit/frame/frame_geometry.h"
#include "kit/frame/rahmen.h"
#include "kit_test_support.h"

namespace tavox::kit {
namespace {

// Checks the frame on two levels. The geometry tests call bandPolygons and layoutFrame directly
// and compare coordinates and colour names, without a widget. The TRahmen tests then render the
// widget, read single pixels and count signals, to show that painting and mouse handling follow
// the same rules. Where a test changes one style or frame step by step, each check builds on the
// settings before it.
TEST(FrameGeometry, BandPolygonsMeetOnTheDiagonals) {
    const BandPolygons band = bandPolygons({10, 20, 110, 70}, 3);
    const std::array<QPoint, 6> topLeft{QPoint(10, 20), QPoint(110, 20), QPoint(107, 23),
                                        QPoint(13, 23), QPoint(13, 67),  QPoint(10, 70)};
    // Both polygons share the edges (110,20) to (107,23) and (10,70) to (13,67), so the two
    // colours meet at the corners without a gap.
    const std::array<QPoint, 6> bottomRight{QPoint(110, 70), QPoint(110, 20), QPoint(107, 23),
                                            QPoint(107, 67), QPoint(13, 67),  QPoint(10, 70)};
    EXPECT_EQ(band.topLeft, topLeft);
    EXPECT_EQ(band.bottomRight, bottomRight);
}

TEST(FrameGeometry, InnerAreaLosesRoomOnlyOnBorderedSides) {
    struct Case {
        const char* name;
        FrameStyle style;
        Box inner;
    };
    FrameStyle plain;  // raised outer bevel 2, border 2
    FrameStyle noLeft = plain;
    noLeft.sides.left = false;
    FrameStyle onlyTop = plain;
    onlyTop.sides = {false, true, false, false};
    FrameStyle framedBoth = plain;
    framedBoth.framed = true;
    framedBoth.bevelIn = TBevelCut::bvLowered;
    FrameStyle nothing = plain;
    nothing.bevelOut = TBevelCut::bvNone;
    nothing.bordWidth = 0;
    // Each bordered side loses the widths of its bands: bevel 2 + border 2 = 4. With frame and
    // inner bevel it is 1 + 2 + 2 + 2 = 7. An unbordered side loses nothing, so its edge stays at
    // 0, 200 or 100.
    const Case cases[] = {
        {"all sides", plain, {4, 4, 196, 96}},
        {"no left side", noLeft, {0, 4, 196, 96}},
        {"top only", onlyTop, {0, 4, 200, 100}},
        {"frame and both bevels", framedBoth, {7, 7, 193, 93}},
        {"no bands", nothing, {0, 0, 200, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layoutFrame(c.style, {0, 0, 200, 100}).inner, c.inner) << c.name;
    }
}

TEST(FrameGeometry, BevelColoursByCutAndPressedLook) {
    FrameStyle style;
    // Without a border only the two bevels are left as bands, the outer one first.
    style.bordWidth = 0;
    style.bevelIn = TBevelCut::bvLowered;
    FrameLayout layout = layoutFrame(style, {0, 0, 50, 50});
    // The indexing below needs both bands, so the test stops here if one is missing.
    ASSERT_EQ(layout.bands.size(), 2u);
    EXPECT_EQ(layout.bands[0].topLeft, clBtnHighlight);
    EXPECT_EQ(layout.bands[0].bottomRight, clBtnShadow);
    EXPECT_EQ(layout.bands[1].topLeft, clBtnShadow);

    style.pressed = true;  // inverts the outer bevel only
    layout = layoutFrame(style, {0, 0, 50, 50});
    EXPECT_EQ(layout.bands[0].topLeft, clBtnShadow);
    EXPECT_EQ(layout.bands[1].topLeft, clBtnShadow);

    // With no outer bevel the pressed look moves to the inner one: lowered would show shadow at
    // the top left, inverted it shows highlight.
    style.bevelOut = TBevelCut::bvNone;  // then the inner one
    layout = layoutFrame(style, {0, 0, 50, 50});
    ASSERT_EQ(layout.bands.size(), 1u);
    EXPECT_EQ(layout.bands[0].topLeft, clBtnHighlight);
}

TEST(Rahmen, CreationDefaultsAndWidthLimits) {
    TRahmen frame;
    EXPECT_EQ(frame.size(), QSize(200, 100));
    EXPECT_EQ(frame.BevelOut(), TBevelCut::bvRaised);
    EXPECT_EQ(frame.BevelIn(), TBevelCut::bvNone);
    EXPECT_EQ(frame.BevWidth(), 2);
    EXPECT_EQ(frame.BordWidth(), 2);
    EXPECT_EQ(frame.font().family(), QStringLiteral("Arial"));
    // Values out of range are clamped, not rejected: 9 becomes the bevel's upper limit 5, and -3
    // becomes 0.
    frame.setBevWidth(9);
    frame.setBordWidth(-3);
    EXPECT_EQ(frame.BevWidth(), 5);
    EXPECT_EQ(frame.BordWidth(), 0);
}

TEST(Rahmen, SideWithoutBorderShowsNoBevelAndTheInnerAreaReachesTheEdge) {
    TRahmen frame;
    // Yellow differs from the bevel colours, so a pixel tells whether the background or a bevel
    // was painted there.
    frame.setColBgnd(clYellow);
    const QColor highlight = toQColor(clBtnHighlight, frame.palette());
    const QColor yellow = toQColor(clYellow, frame.palette());

    QImage image = test::render(frame);
    // Row 50 is halfway down, clear of the corners. Column 0 lies in the bevel, and column 4 is
    // the first one past bevel 2 and border 2.
    EXPECT_EQ(image.pixel(0, 50), highlight.rgb());
    EXPECT_EQ(image.pixel(4, 50), yellow.rgb());

    frame.setBordLeft(false);
    image = test::render(frame);
    EXPECT_EQ(image.pixel(0, 50), yellow.rgb());
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(frame.innerRect(), (Box{0, 4, 196, 96}));
    EXPECT_EQ(image.pixel(199, 50), toQColor(clBtnShadow, frame.palette()).rgb())
        << "the right side keeps its bevel";
}

// TRahmen's button modes are set by derived controls.
class ButtonFrame : public TRahmen {
  public:
    using TRahmen::ButtonMode;
    void mode(ButtonMode m) { setButtonMode(m); }
};

TEST(Rahmen, PushButtonIsPressedWhileHeldAndClicksOnRelease) {
    ButtonFrame frame;
    frame.mode(ButtonFrame::ButtonMode::push);
    QSignalSpy down(&frame, &TRahmen::OnDown);
    QSignalSpy up(&frame, &TRahmen::OnUp);
    QSignalSpy click(&frame, &TRahmen::onClick);

    // The button is held here, so the checked state and the pressed look can be seen before the
    // release ends both.
    test::press(frame);
    EXPECT_TRUE(frame.Checked());
    EXPECT_EQ(test::render(frame).pixel(1, 50), toQColor(clBtnShadow, frame.palette()).rgb())
        << "pressed look: frame, then the outer bevel inverted";
    EXPECT_EQ(down.count(), 1);
    test::release(frame);
    EXPECT_FALSE(frame.Checked());
    EXPECT_EQ(up.count(), 1);
    EXPECT_EQ(click.count(), 1);
}

TEST(Rahmen, ToggleFlipsOnPressAndPlainModeOnlyClicks) {
    ButtonFrame frame;
    QSignalSpy down(&frame, &TRahmen::OnDown);
    QSignalSpy up(&frame, &TRahmen::OnUp);
    QSignalSpy click(&frame, &TRahmen::onClick);
    test::press(frame);
    test::release(frame);
    // Plain mode, the default, reports a click but neither changes the checked state nor sends
    // OnDown or OnUp.
    EXPECT_FALSE(frame.Checked());
    EXPECT_EQ(click.count(), 1);
    EXPECT_EQ(down.count() + up.count(), 0);

    frame.mode(ButtonFrame::ButtonMode::toggle);
    test::press(frame);
    test::release(frame);
    EXPECT_TRUE(frame.Checked());
    test::press(frame);
    test::release(frame);
    EXPECT_FALSE(frame.Checked());
    // Two presses and two releases give one OnDown and one OnUp: the signals follow the switch
    // going on and off, not the mouse button.
    EXPECT_EQ(down.count(), 1);
    EXPECT_EQ(up.count(), 1);
    // The spies were never reset, so this is one click from plain mode plus two from toggle mode.
    EXPECT_EQ(click.count(), 3);
}

}  // namespace
}  // namespace tavox::kit
