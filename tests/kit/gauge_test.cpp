// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/gauge/gauge.h"
#include "kit/gauge/gauge_geometry.h"
#include "kit_test_support.h"

namespace tavox::kit {
namespace {

// Checks how a gauge turns a percentage into pixels, first on the plain geometry functions and
// then on a whole TGaugeGp widget. The geometry tests pass in a box and a shown percentage and
// compare counts and boxes, whose right and bottom edges lie one pixel past the area they cover.
// The widget tests move time by calling tick() on the TickService they share with the gauge, so
// damping runs without waiting. A value travels from setPercent or setValue to shownPercent and
// then to lastDrawn, and the later stages stay untouched until the first paint, so several tests
// render or show the gauge first.
constexpr auto kHorizontal = TOrientation::orHorizontal;
constexpr auto kVertical = TOrientation::orVertical;

TEST(GaugeGeometry, RoundsHalvesToEven) {
    struct Case {
        double in;
        int out;
    };
    // A tie goes to the even neighbour, so 1.5 and 2.5 both give 2 and 0.5 gives 0. 2.4 and 2.6
    // are no ties and go to the nearest integer.
    for (const Case c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{82.5, 82}, Case{-0.5, 0},
                         Case{2.4, 2}, Case{2.6, 3}, Case{-1.5, -2}}) {
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
    }
}

TEST(GaugeGeometry, SegmentCountOnABarOf100Pixels) {
    const Box inner{0, 0, 104, 18};  // the bar runs 2 pixels inside: 100 pixels long
    struct Case {
        double shown;
        int width;
        int gap;
        int count;
    };
    // The counts agree with the lit length divided by the pitch (width plus gap), then rounded: 50
    // / 9 = 5.56 gives 6, 49.4 / 9 = 5.49 gives 5, and 5 / 2 = 2.5 is a tie that goes to the even
    // 2.
    for (const Case c : {Case{50, 8, 1, 6}, Case{0, 8, 1, 0}, Case{100, 8, 1, 11}, Case{5, 1, 1, 2},
                         Case{49.4, 8, 1, 5}}) {
        EXPECT_EQ(segmentCount(inner, c.shown, {c.width, c.gap, kHorizontal}), c.count)
            << c.shown << "% with segments " << c.width << "+" << c.gap;
    }
}

TEST(GaugeGeometry, SegmentsFillFromTheStartAndUnlitOnesStayInsideTheBar) {
    // With a pitch of 9 the sixth segment starts at 2 + 5 * 9 = 47. A twelfth would run from 101
    // to 109, past the bar's end at 102, so the unlit ones stop at the eleventh.
    const SegmentBar h = layoutSegments({0, 0, 104, 18}, 50, {8, 1, kHorizontal});
    ASSERT_EQ(h.lit.size(), 6u);
    EXPECT_EQ(h.lit[0], (Box{2, 2, 10, 16}));
    EXPECT_EQ(h.lit[5], (Box{47, 2, 55, 16}));
    ASSERT_EQ(h.unlit.size(), 5u);
    EXPECT_EQ(h.unlit.back(), (Box{92, 2, 100, 16}));

    // An upright bar counts from its bottom edge at 167 with a pitch of 7, so the twelfth segment
    // ends at 167 - 11 * 7 = 90. An unlit 24th would start at row 0, above the bar's top at 2,
    // which is why the total is 23.
    const SegmentBar v = layoutSegments({0, 0, 20, 169}, 50, {6, 1, kVertical});
    ASSERT_EQ(v.lit.size(), 12u);
    EXPECT_EQ(v.lit[0], (Box{2, 161, 18, 167}));
    EXPECT_EQ(v.lit[11], (Box{2, 84, 18, 90}));
    EXPECT_EQ(v.lit.size() + v.unlit.size(), 23u);
    EXPECT_GE(v.unlit.back().top, 2);
}

TEST(GaugeGeometry, MeterPointerAndFills) {
    // Scale (3, 3, 101, 15) inside the frame (2, 2, 102, 16): 98 pixels wide.
    MeterBar m = layoutMeter({0, 0, 104, 18}, 50, {0, kHorizontal});
    EXPECT_EQ(m.frame, (Box{2, 2, 102, 16}));
    // Half of 98 is 49, counted from the scale's start at 3. The pointer ends at this position,
    // and the two backgrounds join it without gap or overlap.
    EXPECT_EQ(m.position, 52);
    EXPECT_EQ(m.pointer, (Box{51, 3, 52, 15})) << "pointer 0 % is one pixel";
    EXPECT_EQ(m.backBefore, (Box{3, 3, 51, 15}));
    EXPECT_EQ(m.backAfter, (Box{52, 3, 101, 15}));

    m = layoutMeter({0, 0, 104, 18}, 50, {100, kHorizontal});
    EXPECT_EQ(m.pointer, (Box{3, 3, 52, 15})) << "pointer 100 % fills like a bar";
    EXPECT_TRUE(m.backBefore.isEmpty());

    m = layoutMeter({0, 0, 104, 18}, 0, {0, kHorizontal});
    EXPECT_EQ(m.position, 3);
    EXPECT_EQ(m.pointer, (Box{3, 3, 4, 15})) << "held one pixel inside the scale";

    // The tie 24.5 rounds to 24. The pointer length is 10 % of 98, 9.8 rounded to 10 pixels, and
    // it lies below the position because the scale grows upwards; backBefore is therefore the
    // lower part.
    m = layoutMeter({0, 0, 18, 104}, 25, {10, kVertical});
    EXPECT_EQ(m.position, 77);  // 101 - round(24.5)
    EXPECT_EQ(m.pointer, (Box{3, 77, 15, 87}));
    EXPECT_EQ(m.backBefore, (Box{3, 87, 15, 101}));
    EXPECT_EQ(m.backAfter, (Box{3, 3, 15, 77}));
}

TEST(GaugeGeometry, SizeRule) {
    struct Case {
        QSize in;
        TOrientation orientation;
        QSize out;
    };
    // The longer side sets the orientation, and a square counts as horizontal. The thin side is
    // held between 12 and 100 pixels, while the long side is left as it is.
    for (const Case& c :
         {Case{{20, 169}, kVertical, {20, 169}}, Case{{100, 120}, kVertical, {100, 120}},
          Case{{200, 150}, kHorizontal, {200, 100}}, Case{{8, 40}, kVertical, {12, 40}},
          Case{{50, 5}, kHorizontal, {50, 12}}, Case{{30, 30}, kHorizontal, {30, 30}}}) {
        const GaugeShape shape = gaugeShapeFor(c.in);
        EXPECT_EQ(shape.orientation, c.orientation) << c.in.width() << "x" << c.in.height();
        EXPECT_EQ(shape.size, c.out) << c.in.width() << "x" << c.in.height();
    }
}

class GaugeTest : public ::testing::Test {
  protected:
    // Must stay declared before the gauge, which receives a reference to it: members are built in
    // this order and destroyed in reverse, so the service outlives the gauge.
    TickService ticks;
    TGaugeGp gauge{nullptr, ticks};
};

TEST_F(GaugeTest, CreationDefaults) {
    EXPECT_EQ(gauge.size(), QSize(100, 18));
    EXPECT_EQ(gauge.ValueMin(), 0);
    EXPECT_EQ(gauge.ValueMax(), 10);
    EXPECT_EQ(gauge.SegmWidth(), 8);
    EXPECT_EQ(gauge.SegmGap(), 1);
    EXPECT_EQ(gauge.Orientation(), kHorizontal);
    // -1 stands for "not painted yet"; after a paint the number is 0 or more.
    EXPECT_EQ(gauge.lastDrawn(), -1);
    EXPECT_FALSE(ticks.isActive(gauge.dampingClient()));
}

TEST_F(GaugeTest, ValuesAreLimitedToTheirRanges) {
    gauge.setPercent(-5);
    EXPECT_EQ(gauge.Percent(), 0);
    gauge.setPercent(150);
    EXPECT_EQ(gauge.Percent(), 100);
    EXPECT_EQ(gauge.Value(), 10);

    // Back to 0 first, so that the 100 % below comes from setValue and not from the earlier
    // setPercent.
    gauge.setPercent(0);
    gauge.setValue(12);
    EXPECT_EQ(gauge.Value(), 10);
    EXPECT_EQ(gauge.Percent(), 100);
    gauge.setValue(2.5);
    EXPECT_EQ(gauge.Percent(), 25);

    // A minimum above the maximum of 10 is held one below it, at 9. The value of 2.5 then lies
    // under the range and is raised to 9, which is 0 %.
    gauge.setValueMin(11);
    EXPECT_EQ(gauge.ValueMin(), 9);
    EXPECT_EQ(gauge.Value(), 9) << "the value follows into the new range";
    EXPECT_EQ(gauge.Percent(), 0);
    // The same rule from the other side: 3 lies under the minimum of 9, so the maximum ends one
    // above it.
    gauge.setValueMax(3);
    EXPECT_EQ(gauge.ValueMax(), 10);

    gauge.setDamping(15);
    EXPECT_EQ(gauge.Damping(), 10);
    // NaN fails every ordered comparison, so a plain range check could let it through; here it
    // ends as 0.
    gauge.setPntrPercent(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(gauge.PntrPercent(), 0);
    gauge.setPntrPercent(250);
    EXPECT_EQ(gauge.PntrPercent(), 100);
    gauge.setSegmWidth(0);
    gauge.setSegmGap(-1);
    EXPECT_EQ(gauge.SegmWidth(), 8);
    EXPECT_EQ(gauge.SegmGap(), 1);
}

TEST_F(GaugeTest, EmptyRangeShowsAnEmptyBarInsteadOfNoNumber) {
    gauge.setValue(10);
    // A minimum equal to the maximum is accepted, unlike one above it. The percentage would then
    // be 0 / 0, so it has to be settled as 0 without dividing.
    gauge.setValueMin(10);
    EXPECT_EQ(gauge.ValueMin(), 10);
    EXPECT_EQ(gauge.Percent(), 0);
    gauge.setPercent(40);
    EXPECT_EQ(gauge.Value(), 10);
    EXPECT_FALSE(std::isnan(gauge.Percent()));
}

TEST_F(GaugeTest, NothingIsDrawnBeforeTheFirstPaint) {
    // Before the first paint a new percentage is stored but not shown; the paint itself brings
    // shownPercent up to it.
    gauge.setPercent(60);
    EXPECT_EQ(gauge.shownPercent(), 0);
    EXPECT_EQ(gauge.lastDrawn(), -1);
    test::render(gauge);
    EXPECT_EQ(gauge.shownPercent(), 60);
    EXPECT_GE(gauge.lastDrawn(), 0);
}

TEST_F(GaugeTest, DampingOneHalvesTheRemainingDistanceEachTick) {
    // Needed first, because shownPercent does not move before the gauge has been painted once.
    test::render(gauge);
    gauge.setDamping(1);
    EXPECT_TRUE(ticks.isActive(gauge.dampingClient()));
    // The first step is taken inside the setter, before any tick: from 0 halfway to 100. Each tick
    // then halves what is left, 50 to 75 to 87.5.
    gauge.setPercent(100);
    EXPECT_DOUBLE_EQ(gauge.shownPercent(), 50);
    ticks.tick();
    EXPECT_DOUBLE_EQ(gauge.shownPercent(), 75);
    ticks.tick();
    EXPECT_DOUBLE_EQ(gauge.shownPercent(), 87.5);

    // Without damping the gauge needs no ticks, so its client is switched off and the next
    // percentage is shown at once.
    gauge.setDamping(0);
    EXPECT_FALSE(ticks.isActive(gauge.dampingClient()));
    gauge.setPercent(20);
    EXPECT_DOUBLE_EQ(gauge.shownPercent(), 20);
}

TEST_F(GaugeTest, RedrawsOnlyWhenTheSegmentCountChanges) {
    gauge.resize(104, 18);
    gauge.setBevelOut(TBevelCut::bvNone);
    gauge.setBordWidth(0);  // the bar is 100 pixels long
    // The paints caused by showing must be over before the counter is attached, or they would be
    // counted too.
    test::showAndSettle(gauge);
    test::PaintCounter paints(gauge);

    gauge.setPercent(50);
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 1);
    EXPECT_EQ(gauge.lastDrawn(), 6);

    // 51 / 9 = 5.67 still rounds to 6, so neither the setter nor the 20 ticks may request a paint.
    gauge.setPercent(51);  // still 6 segments
    gauge.setDamping(3);
    for (int i = 0; i < 20; ++i) {
        ticks.tick();
    }
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 1);

    gauge.setDamping(0);
    // 80 / 9 = 8.89 rounds to 9, a new count, hence the second paint.
    gauge.setPercent(80);
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 2);
    EXPECT_EQ(gauge.lastDrawn(), 9);
}

TEST_F(GaugeTest, StationGaugeIsVerticalAndLightsFromTheBottom) {
    gauge.setGeometry(0, 0, 20, 169);
    gauge.setSegmWidth(6);
    gauge.setBevWidth(0);
    gauge.setBordWidth(0);
    test::showAndSettle(gauge);
    EXPECT_EQ(gauge.Orientation(), kVertical);
    EXPECT_EQ(gauge.innerRect(), (Box{0, 0, 20, 169}));

    gauge.setPercent(50);
    const QImage image = test::render(gauge);
    EXPECT_EQ(gauge.lastDrawn(), 12);
    const QPalette& pal = gauge.palette();
    // The rows follow from the pitch of 7: the first segment covers 161 to 166, the twelfth 84 to
    // 89, row 83 is the gap and the thirteenth covers 77 to 82.
    EXPECT_EQ(image.pixel(10, 164), toQColor(clNavy, pal).rgb()) << "first segment";
    EXPECT_EQ(image.pixel(10, 87), toQColor(clNavy, pal).rgb()) << "twelfth segment";
    EXPECT_EQ(image.pixel(10, 80), toQColor(clBtnFace, pal).rgb()) << "thirteenth, unlit";
    EXPECT_EQ(image.pixel(2, 80), toQColor(clGray, pal).rgb()) << "unlit outline";
    EXPECT_EQ(image.pixel(10, 83), toQColor(clBtnFace, pal).rgb()) << "gap";
}

TEST_F(GaugeTest, FullStationGaugeStaysInsideTheControl) {
    gauge.setGeometry(0, 0, 20, 169);
    gauge.setSegmWidth(6);
    gauge.setBevWidth(0);
    gauge.setBordWidth(0);
    gauge.setBevelOut(TBevelCut::bvNone);
    gauge.setPercent(100);
    test::showAndSettle(gauge);
    const QImage image = test::render(gauge);
    // 165 / 7 = 23.57 rounds to 24, one more than fits between the margins. The lit 24th segment
    // covers rows 0 to 5, so it uses the top margin but ends exactly at the control's edge.
    EXPECT_EQ(gauge.lastDrawn(), 24);
    EXPECT_EQ(image.pixel(10, 0), toQColor(clNavy, gauge.palette()).rgb());
}

TEST_F(GaugeTest, SizeChangesSetOrientationAndLimitTheThinSide) {
    // A hidden widget gets its resize event when it is shown, so the size is checked after
    // settling. The height of 150 is cut to 100.
    gauge.resize(200, 150);
    test::showAndSettle(gauge);
    EXPECT_EQ(gauge.size(), QSize(200, 100));
    EXPECT_EQ(gauge.Orientation(), kHorizontal);

    gauge.setOrientation(kVertical);  // against the shape: lasts until the next size change
    EXPECT_EQ(gauge.Orientation(), kVertical);
    gauge.resize(8, 40);
    QApplication::processEvents();
    EXPECT_EQ(gauge.size(), QSize(12, 40));
    EXPECT_EQ(gauge.Orientation(), kVertical);
    gauge.resize(60, 20);
    QApplication::processEvents();
    EXPECT_EQ(gauge.Orientation(), kHorizontal);
}

TEST_F(GaugeTest, MeterDrawsPointerAndBackground) {
    gauge.resize(104, 18);
    gauge.setBevelOut(TBevelCut::bvNone);
    gauge.setBordWidth(0);
    gauge.setMeterMode(true);
    gauge.setPntrPercent(10);
    // The position is 52 as in the geometry test and the pointer is 10 pixels long, so it covers
    // columns 42 to 51. Columns 40 and 60 lie in the backgrounds on either side.
    gauge.setPercent(50);
    const QImage image = test::render(gauge);
    const QPalette& pal = gauge.palette();
    EXPECT_EQ(image.pixel(2, 9), toQColor(clGray, pal).rgb()) << "scale frame";
    EXPECT_EQ(image.pixel(50, 9), toQColor(clNavy, pal).rgb()) << "pointer end";
    EXPECT_EQ(image.pixel(42, 9), toQColor(clNavy, pal).rgb()) << "pointer start";
    EXPECT_EQ(image.pixel(40, 9), toQColor(clBtnFace, pal).rgb());
    EXPECT_EQ(image.pixel(60, 9), toQColor(clBtnFace, pal).rgb());
    // In meter mode this holds the pointer position in pixels, not a number of segments.
    EXPECT_EQ(gauge.lastDrawn(), 52);
}

}  // namespace
}  // namespace tavox::kit
