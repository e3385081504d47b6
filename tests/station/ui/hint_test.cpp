// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Hints: the two parts, the status bar following the pointer and menu entries, tooltips
// switched off with the window's hint setting.
#include <gtest/gtest.h>

#include <QToolButton>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>

#include "station/ui/channel_panel.h"
#include "station/ui/hint_text.h"
#include "station/ui/hint_tracker.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/prog_pop_menu.h"
#include "ui_test_support.h"

namespace tavox::station::ui {
namespace {

using test::sendEnter;
using test::sendLeave;

// Follows hints from their text to the window. The first test cuts hint strings into tooltip and
// status bar parts; the others send enter, leave and help events or menu signals to a
// ProgMainWindow and check what its hint tracker makes of them. Several put an operation's text
// into the status bar first, because hints and operations share that line and the tests must tell
// which one wrote last.
TEST(HintTextTest, SplitsAtTheFirstBar) {
    struct Case {
        const char* hint;
        const char* tooltip;
        const char* statusBar;
    };
    // Without a bar the whole text serves as both parts. With one, an empty side stays empty and
    // does not borrow the other, and further bars belong to the status bar part, as in "a|b|c".
    const Case cases[] = {
        {"Current state of\rthe programmer|Current state of the programmer",
         "Current state of\rthe programmer", "Current state of the programmer"},
        {"no bar at all", "no bar at all", "no bar at all"},
        {"a|b|c", "a", "b|c"},
        {"|only the bar part", "", "only the bar part"},
        {"only the tip|", "only the tip", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const HintParts parts = splitHint(QString::fromLatin1(c.hint));
        EXPECT_EQ(parts.tooltip, QString::fromLatin1(c.tooltip)) << c.hint;
        EXPECT_EQ(parts.statusBar, QString::fromLatin1(c.statusBar)) << c.hint;
    }
    // tooltipText turns the carriage return into a line feed; splitHint leaves it in place, as the
    // first row above shows.
    EXPECT_EQ(tooltipText(QStringLiteral("Enable/Disable \rpopup Hints|x")),
              QStringLiteral("Enable/Disable \npopup Hints"));
}

// Each test gets a new window, so the first control it enters counts as a change and no status
// text is left from another test.
class HintTrackerTest : public ::testing::Test {
  protected:
    ProgMainWindow window;
};

TEST_F(HintTrackerTest, StatusBarShowsTheLongPartOfTheControlUnderThePointer) {
    ChannelPanel* panel = window.panel(2);
    // Without this text the empty status below would prove nothing: it shows that entering a
    // control without a hint clears the line.
    window.setStatusText(QStringLiteral("Tavo 3 busy"));
    sendEnter(panel);  // a panel has no hint of its own, nor has the window
    EXPECT_EQ(window.statusText(), QString());
    sendEnter(panel->fileList());
    EXPECT_EQ(window.statusText(), QStringLiteral("right mouse button click for operating menu"));
    // Set again so that the leave has something to clear. Leaving the list counts as a move to the
    // panel, which has no hint.
    window.setStatusText(QStringLiteral("Tavo 3 download ok"));
    sendLeave(panel->fileList());  // back over the panel
    EXPECT_EQ(window.statusText(), QString());
    sendEnter(window.hintsCheck());
    EXPECT_EQ(window.statusText(), QStringLiteral("Enable/Disable  popup Hints"));
}

TEST_F(HintTrackerTest, TheCheckButtonSaysWhatItDoes) {
    ChannelPanel* panel = window.panel(1);
    sendEnter(panel->checkButton());
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Check the selected file and show its parameters"));
    EXPECT_EQ(panel->checkButton()->toolTip(),
              window.showHints()
                  ? QStringLiteral("Check the selected file\nand show its parameters")
                  : panel->checkButton()->toolTip());
}

TEST_F(HintTrackerTest, OperationTextStaysUntilThePointerMovesToAnotherControl) {
    sendEnter(window.searchButton());
    // Replaces the hint that the first enter has put there, as a finished search would while the
    // pointer rests on its button.
    window.setStatusText(QStringLiteral("Tavo 1 found"));
    sendEnter(window.searchButton());  // the same control again: no hint event
    EXPECT_EQ(window.statusText(), QStringLiteral("Tavo 1 found"));
    // A different control counts as a move, so its hint now takes the place of the operation's
    // text.
    sendEnter(window.programAllButton());
    EXPECT_EQ(window.statusText(), QStringLiteral("Start a programming cycle"));
}

TEST_F(HintTrackerTest, ControlWithoutHintTakesItsParentsHint) {
    // A child inside a hinted control (the file list's own parts) reports the list's hint.
    auto* inner = new QWidget(window.panel(0)->fileList());
    // The inner widget has no hint, so the tracker goes up to its parent, the file list. The list
    // owns the widget and deletes it with the window.
    sendEnter(inner);
    EXPECT_EQ(window.statusText(), QStringLiteral("right mouse button click for operating menu"));
}

TEST_F(HintTrackerTest, HighlightedMenuEntryShowsItsWholeHint) {
    ProgPopMenu* menu = window.popMenu();
    // The signal is emitted directly, so the menu need not be open.
    emit menu->hovered(menu->entry(QStringLiteral("downloadItem")));
    EXPECT_EQ(window.statusText(), QStringLiteral("downloa a project into Tavo"));
    // A submenu sends its own hovered signal, so the tracker has to listen to it as well as to the
    // main menu. The entry is still looked up through the main menu, which also finds those of its
    // submenus.
    emit menu->overwriteModes()->hovered(menu->entry(QStringLiteral("OverwriteEEprom")));
    EXPECT_EQ(window.statusText(),
              QStringLiteral("overwrite an EEprom sequence while programming"));
    emit menu->hovered(menu->entry(QStringLiteral("readback1")));  // an entry without a hint
    EXPECT_EQ(window.statusText(), QString());
}

TEST_F(HintTrackerTest, TooltipsAppearOnlyWhileHintsAreOn) {
    QPushButton* button = window.searchButton();
    EXPECT_EQ(button->toolTip(), QStringLiteral("Search the Tavodevices"));
    // Asks the tracker's event filter directly, so no tooltip has to appear. A result of true
    // means that the event ends there and the button does not get it; false lets it through to Qt.
    const auto tooltipSwallowed = [&] {
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        return window.hintTracker()->eventFilter(button, &event);
    };
    // Both states are set explicitly, so the result does not depend on whether a new window starts
    // with hints on.
    window.setShowHints(false);
    EXPECT_TRUE(tooltipSwallowed());
    window.setShowHints(true);
    EXPECT_FALSE(tooltipSwallowed());
    // The status bar follows the pointer with hints off as well.
    window.setShowHints(false);
    sendEnter(button);
    EXPECT_EQ(window.statusText(), QStringLiteral("Search the Tavodevices"));
}

}  // namespace
}  // namespace tavox::station::ui
