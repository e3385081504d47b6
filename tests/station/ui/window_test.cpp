// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's shape: sizes, panel placement, control names and tags, the initial look.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "kit/gauge/gauge.h"
#include "kit/led/led_check.h"
#include "station/ui/channel_panel.h"
#include "station/ui/panel_layout.h"
#include "station/ui/prog_main_window.h"

namespace tavox::station::ui {
namespace {

// Checks the window's geometry in two stages. The layout tests work on plain rectangles from
// PanelLayout and WindowLayout and need no widgets. The window tests then build a ProgMainWindow,
// without showing it, and compare its controls with fixed texts, sizes and settings, and the
// panels' places with WindowLayout. A change to the layout numbers can therefore fail in both
// stages, first as an overlap and then as a size that no longer matches.
TEST(PanelLayoutTest, EveryControlLiesInsideThePanelAndTheRowsDoNotOverlap) {
    const PanelLayout layout;
    // Control rectangles are relative to their panel, so the panel itself starts at 0,0 here. The
    // loop sees only what all() returns, so a new control has to be added there to be checked.
    const QRect panel(0, 0, PanelLayout::kWidth, PanelLayout::kHeight);
    for (const QRect& control : layout.all()) {
        EXPECT_TRUE(panel.contains(control)) << control.x() << "," << control.y();
    }
    // Top to bottom: labels, picture with gauge, file row, buttons; none runs into the next.
    EXPECT_LE(layout.status.bottom(), layout.fileName.top());
    // QRect::bottom() is the last pixel row inside the rectangle: top 10 and height 5 give 14.
    // Strictly less therefore means that the two rows share no pixel, although they may touch.
    EXPECT_LT(layout.fileName.bottom(), layout.picture.top());
    EXPECT_LT(layout.gauge.bottom(), layout.fileList.top());
    EXPECT_LT(layout.fileList.bottom(), layout.downloadButton.top());
    // This pair and the next two stand side by side, so comparing top and bottom says nothing
    // about them and the rectangles are intersected instead.
    EXPECT_FALSE(layout.fileList.intersects(layout.checkButton));
    EXPECT_FALSE(layout.downloadButton.intersects(layout.programButton));
    EXPECT_FALSE(layout.picture.intersects(layout.gauge));
    EXPECT_EQ(layout.gauge.size(), QSize(20, 169));
    // Icon top left, LED top right and serial across the middle of the picture.
    EXPECT_TRUE(layout.picture.contains(layout.encrypted));
    EXPECT_TRUE(layout.picture.contains(layout.led));
    EXPECT_TRUE(layout.picture.contains(layout.serial));
    // Comparing the centres fixes only the side of the picture, so the icon and the LED can be
    // moved a little without breaking the test.
    EXPECT_LT(layout.encrypted.center().x(), layout.picture.center().x());
    EXPECT_GT(layout.led.center().x(), layout.picture.center().x());
}

TEST(WindowLayoutTest, PanelsAndBottomRowFitTheClientAreaWithoutOverlapping) {
    const WindowLayout layout;
    const QRect client(0, 0, WindowLayout::kWidth, WindowLayout::kHeight);
    std::vector<QRect> parts;
    for (int n = 0; n < WindowLayout::kPanels; ++n) {
        parts.push_back(WindowLayout::panel(n));
    }
    EXPECT_LT(WindowLayout::panel(3).top(), WindowLayout::panel(4).top());  // 0-3 on top
    EXPECT_LT(WindowLayout::panel(0).left(), WindowLayout::panel(3).left());
    for (const QRect& r :
         {layout.hintsCheck, layout.searchButton, layout.loadFileButton, layout.programAllButton,
          layout.exitButton, layout.scanField, layout.reworkCheck, layout.recordsState,
          layout.unattendedCheck, layout.serialButton, layout.statusBar}) {
        parts.push_back(r);
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(client.contains(parts[i])) << i;
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            EXPECT_FALSE(parts[i].intersects(parts[j])) << i << " and " << j;
        }
    }
}

TEST(ProgMainWindowTest, StartsAsTheOperatorKnowsIt) {
    ProgMainWindow window;
    EXPECT_EQ(window.windowTitle(),
              QStringLiteral("Norwen Tavox Production-Programmer DLL Demonstration"));
    EXPECT_EQ(window.size(), QSize(538, 600));
    // Equal minimum and maximum sizes are what keep the operator from resizing the window, so the
    // fixed layout always fits.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window.statusText(), QStringLiteral("Norwen Tavo Programmer-DLL Demo"));
    // This is the state of the bare form. A station that loads its settings may change it
    // afterwards.
    EXPECT_TRUE(window.hintsCheck()->isChecked());
    EXPECT_TRUE(window.searchButton()->isEnabled());
    // Before a search there is no programmer to work with, so only the search and exit buttons
    // start enabled.
    EXPECT_FALSE(window.loadFileButton()->isEnabled());
    EXPECT_FALSE(window.programAllButton()->isEnabled());
    EXPECT_TRUE(window.exitButton()->isEnabled());
    EXPECT_EQ(window.exitButton()->text(), QStringLiteral("exit"));
    EXPECT_EQ(window.searchButton()->text(), QStringLiteral("Search for Tavo"));
    EXPECT_EQ(window.loadFileButton()->text(), QStringLiteral("load Tavo File"));
    EXPECT_EQ(window.programAllButton()->text(), QStringLiteral("Program All"));
}

TEST(ProgMainWindowTest, PanelsCarryTheirNamesTagsAndResetLook) {
    ProgMainWindow window;
    for (int ch = 0; ch < ProgMainWindow::kPanelCount; ++ch) {
        SCOPED_TRACE(ch);
        ChannelPanel* panel = window.panel(ch);
        // The panel of channel 0 is named Panel9 and the others carry their channel number, so
        // code that looks panels up by name has to treat channel 0 separately.
        EXPECT_EQ(panel->objectName(),
                  ch == 0 ? QStringLiteral("Panel9") : QStringLiteral("Panel%1").arg(ch));
        EXPECT_EQ(panel->size(), QSize(132, 260));
        EXPECT_EQ(panel->geometry(), WindowLayout::panel(ch));
        const QString n = QString::number(ch);
        for (const QString& name :
             {QStringLiteral("ProgStatus"), QStringLiteral("FName"), QStringLiteral("ProgSerNum"),
              QStringLiteral("FileList"), QStringLiteral("DnLdBtn"), QStringLiteral("FileCheckBtn"),
              QStringLiteral("ProgBtn"), QStringLiteral("Gauge"), QStringLiteral("LED"),
              QStringLiteral("EncrBMP")}) {
            // The name is the control's base name with the channel added, such as ProgStatus3. The
            // search covers the whole window, so the parent check below is what proves that the
            // control sits on its own panel.
            auto* control = window.findChild<QWidget*>(name + n);
            ASSERT_NE(control, nullptr) << name.toStdString();
            EXPECT_EQ(control->parentWidget(), panel);
            EXPECT_EQ(control->property("Tag").toInt(), ch);
        }
        EXPECT_EQ(panel->status()->text(), QStringLiteral("?"));
        EXPECT_EQ(panel->fileName()->text(), QStringLiteral("?"));
        EXPECT_TRUE(panel->serial()->text().isEmpty());
        EXPECT_EQ(panel->fileList()->count(), 0);
        EXPECT_FALSE(panel->downloadButton()->isEnabled());
        EXPECT_FALSE(panel->checkButton()->isEnabled());
        EXPECT_FALSE(panel->programButton()->isEnabled());
        // The window is not shown here, so isVisible would be false for every control. isVisibleTo
        // tells whether the icon itself is hidden.
        EXPECT_FALSE(panel->encryptedIcon()->isVisibleTo(panel));
        EXPECT_FALSE(panel->led()->Checked());
        EXPECT_EQ(panel->gauge()->Percent(), 0);
        EXPECT_EQ(panel->downloadButton()->text(), QStringLiteral("DwnLd"));
        EXPECT_EQ(panel->programButton()->text(), QStringLiteral("Prog"));
    }
}

TEST(ProgMainWindowTest, GaugeAndLedHaveThePanelSettings) {
    ProgMainWindow window;
    // One panel stands for all of them here.
    kit::TGaugeGp* gauge = window.panel(5)->gauge();
    EXPECT_EQ(gauge->Orientation(), kit::TOrientation::orVertical);
    EXPECT_EQ(gauge->size(), QSize(20, 169));
    // This is the maximum before any SetGauge call, which brings its own.
    EXPECT_EQ(gauge->ValueMax(), 10);
    // A segment and its gap take 6 + 1 = 7 pixels of the gauge's 169-pixel length.
    EXPECT_EQ(gauge->SegmWidth(), 6);
    EXPECT_EQ(gauge->SegmGap(), 1);
    EXPECT_EQ(gauge->SegmColor(), kit::clNavy);
    EXPECT_EQ(gauge->BevWidth(), 0);
    EXPECT_EQ(gauge->BordWidth(), 0);
    EXPECT_EQ(gauge->Damping(), 0);
    kit::TLedCheck* led = window.panel(5)->led();
    EXPECT_EQ(led->LedSize(), 8);
    EXPECT_EQ(led->LedCol(), kit::clRed);
    EXPECT_EQ(led->LedBevel(), kit::TBevelCut::bvLowered);
    EXPECT_FALSE(led->LedBlink());
    EXPECT_TRUE(led->Caption().isEmpty());
}

}  // namespace
}  // namespace tavox::station::ui
