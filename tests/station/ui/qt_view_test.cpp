// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The View on the window: what the logic sets arrives in the right control without calling
// back, and boxes and dialogs are awaited while the window keeps running.
#include <gtest/gtest.h>

#include <set>

#include <qcoro/qcorotask.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "kit/gauge/gauge.h"
#include "station/ui/channel_panel.h"
#include "station/ui/fuses_dialog.h"
#include "station/ui/parm_list_dialog.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/prog_pop_menu.h"
#include "station/ui/qt_view.h"
#include "station/ui/read_back_dialog.h"
#include "station/ui/serial_settings_dialog.h"
#include "ui_test_support.h"

namespace tavox::station::ui {
namespace {

using test::waitUntil;

// Each test gets a fresh window with a view on it. It calls the view as the logic would and then
// reads the window's own controls. A call that waits for the operator returns a QCoro task: the
// test keeps it, waits until the dialog is visible, closes it through its own button or slot, and
// then waits for isReady().
class QtViewTest : public ::testing::Test {
  protected:
    QtViewTest() {
        // Keeps only the newest widget the view reports, so a later box replaces an earlier one.
        // Tests reach boxes that the window has no accessor for through this pointer.
        QObject::connect(&view, &QtView::boxOpened, [this](QWidget* box) { opened = box; });
    }

    // Closes the box that is open now with this button (or the dialog's result).
    void answer(QMessageBox::StandardButton button) {
        // An ASSERT that fails here leaves only this helper, not the test that called it. The
        // visibility check matters because the pointer can be set before the box is on screen.
        ASSERT_TRUE(waitUntil([&] { return opened != nullptr && opened->isVisible(); }, 2000));
        auto* box = qobject_cast<QMessageBox*>(opened.data());
        ASSERT_NE(box, nullptr);
        // The box must have been built with this button, because button() gives null for one it
        // lacks. click() takes the same path as an operator's click, so the waiting task is
        // resumed as in real use.
        box->button(button)->click();
    }

    // The view is built from the window, so the window must be declared first. Members are
    // destroyed in reverse order, so the view also goes before the window.
    ProgMainWindow window;
    QtView view{window};
    // A QPointer turns null when its widget is deleted, so waiting on it cannot read a dialog that
    // has already gone.
    QPointer<QWidget> opened;
};

// Whether a label shows its whole text inside its own width.
bool fitsWhole(const QLabel* label, const QString& text) {
    // Both halves are needed: a shortened text would fit the width but differ from what was set,
    // and a full text could be equal yet run past the edge. contentsRect() leaves out the frame
    // and margins.
    return label->text() == text &&
           label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width();
}

TEST_F(QtViewTest, PanelTextsFitTheirLabelsWhole) {
    // The longest texts a panel shows, from the station and from the library.
    for (const char* text :
         {"Tavo found memory error", "MMC Reset fail", "Tavo no Media", "communication error",
          "operation successful", "device not empty", "cycle time-out", "no file selected",
          "read eeprom error", "DemoX128.PACK"}) {
        // The same text goes to both labels, since each has its own width to fit it into.
        view.SetProgStatus(0, QString::fromLatin1(text));
        view.SetFName(0, QString::fromLatin1(text));
        EXPECT_TRUE(fitsWhole(window.panel(0)->status(), QString::fromLatin1(text))) << text;
        EXPECT_TRUE(fitsWhole(window.panel(0)->fileName(), QString::fromLatin1(text))) << text;
    }
    // Short texts keep the panel's 12-pixel font.
    view.SetProgStatus(0, QStringLiteral("Tavo found"));
    // The long texts went to this same label just before, so a smaller size left over from them
    // would show up here.
    EXPECT_EQ(window.panel(0)->status()->font().pixelSize(), 12);
    // A text no size can hold is cut visibly, never clipped at both ends.
    const QString endless = QStringLiteral("programmer not found! at Port 00B00003 and more");
    view.SetProgStatus(0, endless);
    // U+2026 is the ellipsis. Finding it at the end shows that the start of the message stays
    // readable.
    EXPECT_TRUE(window.panel(0)->status()->text().endsWith(QChar(0x2026)));
}

// The records' state stays on its own line beside Unattended, whatever the status bar says
// meanwhile, and goes when it is over; the whole text is in its tooltip.
TEST_F(QtViewTest, TheRecordsStateStaysUntilItChanges) {
    // isVisible() is true only when the parents are shown as well, so the checks below need the
    // window on screen.
    window.show();
    // The label does not exist until the view has a state to show.
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("RecordsState")), nullptr);
    const QString out = QStringLiteral(
        "Records: store out (record store postgresql://line@db.plant/production: cannot "
        "connect: Connection refused), 3 waiting in the spool");
    view.SetRecordsState(out);
    auto* label = window.findChild<QLabel*>(QStringLiteral("RecordsState"));
    ASSERT_NE(label, nullptr);
    view.SetStatusText(QStringLiteral("ready"));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->toolTip(), out);
    // This measures the text the label really holds, which may be shorter than the one set; the
    // tooltip check above covers the full text.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_FALSE(label->geometry().intersects(window.statusBar()->geometry()));
    EXPECT_FALSE(label->geometry().intersects(window.unattendedCheck()->geometry()));
    // An empty state hides the label but must not delete it: the pointer fetched above is still
    // used on the next line.
    view.SetRecordsState(QString());
    EXPECT_FALSE(label->isVisible());
}

TEST_F(QtViewTest, TheFileListShowsTheLongestCardNameWhole) {
    window.show();
    const QStringList names = {QStringLiteral("Demo328P.PACK"), QStringLiteral("DemoX128.PACK"),
                               QStringLiteral("DemoSecu.ENU")};
    view.SetFileList(0, names, 1);
    QComboBox* list = window.panel(0)->fileList();
    // QComboBox keeps its own initStyleOption() protected, so the option is filled by hand. The
    // style then gives the edit field's rectangle, which is the room left for text beside the
    // arrow and inside the frame.
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.frame = true;
    const int room =
        list->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list)
            .width();
    for (const QString& name : names) {
        // Every name is measured, not just the selected one, because any of them can become the
        // current text.
        EXPECT_LE(list->fontMetrics().horizontalAdvance(name), room) << name.toStdString();
    }
}

TEST_F(QtViewTest, TheMenuKeyOpensTheMenuAtTheList) {
    window.show();
    QComboBox* list = window.panel(2)->fileList();
    QCursor::setPos(window.mapToGlobal(QPoint(500, 560)));  // the pointer far from the list
    // The event's global position is put off the list on purpose. Together with the distant
    // pointer, this means a menu near the list can have got its place from neither of them.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), QPoint(-400, -400));
    // sendEvent() delivers at once, so the event has been handled before ShowPopupMenu() runs.
    // That call carries only the panel number, so the way the menu was asked for has to be
    // remembered from this event.
    QApplication::sendEvent(list, &key);
    view.ShowPopupMenu(2);
    QMenu* menu = window.popMenu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, 2000));
    // This is the list's bottom left corner in screen coordinates, the same system in which the
    // position of a popup menu is given.
    const QPoint listCorner = list->mapToGlobal(QPoint(0, list->height()));
    // Where the screen leaves room for it: at most a little moved from the list's corner.
    EXPECT_LE((menu->pos() - listCorner).manhattanLength(), 40);
    // The menu must be hidden first, or the wait for the second opening would succeed at once on
    // the first one.
    menu->hide();

    // A right click opens it where the pointer is.
    const QPoint click = list->mapToGlobal(QPoint(30, 8));
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(30, 8), click);
    QApplication::sendEvent(list, &mouse);
    view.ShowPopupMenu(2);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, 2000));
    // manhattanLength() adds the horizontal and vertical distances, so a menu moved 25 pixels
    // across and 10 up counts as 35 and still passes.
    EXPECT_LE((menu->pos() - click).manhattanLength(), 40);
    menu->hide();
}

TEST_F(QtViewTest, EveryMenuItemHasItsOwnEntry) {
    std::set<QAction*> seen;
    // The cast relies on the enumerators running from 0 to kMenuItemCount - 1 without gaps.
    for (int i = 0; i < kMenuItemCount; ++i) {
        const auto item = static_cast<MenuItem>(i);
        QAction* action = view.action(item);
        ASSERT_NE(action, nullptr) << QtView::actionName(item);
        EXPECT_EQ(action->objectName(), QString::fromLatin1(QtView::actionName(item)));
        // insert() reports false in second when the action is already in the set, which would mean
        // that two menu items share one entry.
        EXPECT_TRUE(seen.insert(action).second) << QtView::actionName(item);
    }
    for (MenuItem item :
         {MenuItem::OverwriteFlash, MenuItem::OverwriteEEprom, MenuItem::OverwriteUserRow}) {
        EXPECT_TRUE(view.action(item)->isCheckable());
    }
}

TEST_F(QtViewTest, ProgrammaticChangesDoNotCallBack) {
    QComboBox* list = window.panel(3)->fileList();
    QSignalSpy activated(list, &QComboBox::activated);
    // Qt emits currentIndexChanged for changes made by code too, unlike activated. A count of zero
    // therefore shows that the view holds the signal back while it fills the list.
    QSignalSpy changed(list, &QComboBox::currentIndexChanged);
    view.SetFileList(3, {QStringLiteral("A.PACK"), QStringLiteral("B.ENU")}, 1);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), QStringLiteral("B.ENU"));
    // The second list replaces the first instead of adding to it, and index -1 leaves nothing
    // selected.
    view.SetFileList(3, {QStringLiteral("C.PACK")}, -1);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(changed.count(), 0);

    QAction* mark = view.action(MenuItem::OverwriteFlash);
    QSignalSpy triggered(mark, &QAction::triggered);
    // setChecked() on an action emits toggled but not triggered, so toggled is the one that would
    // give away an unblocked change.
    QSignalSpy toggled(mark, &QAction::toggled);
    view.SetMenuItemChecked(MenuItem::OverwriteFlash, true);
    EXPECT_TRUE(mark->isChecked());
    EXPECT_EQ(triggered.count() + toggled.count(), 0);

    QSignalSpy clicked(window.hintsCheck(), &QCheckBox::clicked);
    QSignalSpy stateChanged(window.hintsCheck(), &QCheckBox::stateChanged);
    view.SetShowHints(false);
    EXPECT_FALSE(window.hintsCheck()->isChecked());
    // The window's own hint state must follow although the check box sent no signal that could
    // have carried the change.
    EXPECT_FALSE(window.showHints());
    EXPECT_EQ(clicked.count() + stateChanged.count(), 0);
}

TEST_F(QtViewTest, PanelOutputsReachTheirControls) {
    view.SetProgStatus(6, QStringLiteral("programming"));
    view.SetFName(6, QStringLiteral("Demo328P.PACK"));
    view.SetProgSerNum(6, QStringLiteral("5A170007"));
    view.SetEncrypted(6, true);
    view.SetPanelButtonEnabled(6, PanelButton::ProgBtn, true);
    view.SetMainButtonEnabled(MainButton::ProgAllBtn, true);
    ChannelPanel* panel = window.panel(6);
    EXPECT_EQ(panel->status()->text(), QStringLiteral("programming"));
    EXPECT_EQ(panel->fileName()->text(), QStringLiteral("Demo328P.PACK"));
    EXPECT_EQ(panel->serial()->text(), QStringLiteral("5A170007"));
    // The window is never shown in this test, so isVisible() would be false for everything.
    // isVisibleTo() tells whether the icon would appear if the panel were shown.
    EXPECT_TRUE(panel->encryptedIcon()->isVisibleTo(panel));
    EXPECT_TRUE(panel->programButton()->isEnabled());
    // Enabling one button must leave the panel's other buttons as they were.
    EXPECT_FALSE(panel->downloadButton()->isEnabled());
    EXPECT_TRUE(window.programAllButton()->isEnabled());
    EXPECT_FALSE(window.panel(5)->programButton()->isEnabled());  // only panel 6
}

TEST_F(QtViewTest, GaugeTakesItsMaximumBeforeTheValue) {
    kit::TGaugeGp* gauge = window.panel(1)->gauge();
    struct Case {
        int value;
        int max;
        double percent;
    };
    // The value is limited by the maximum in force when it is set.
    for (const Case& c : {Case{4, 16, 25.0}, Case{16, 16, 100.0}, Case{12, 10, 100.0},
                          Case{0, 0, 0.0}, Case{1, 1, 100.0}}) {
        view.SetGauge(1, c.value, c.max);
        EXPECT_DOUBLE_EQ(gauge->Percent(), c.percent) << c.value << "/" << c.max;
    }
    view.SetGauge(1, 16, 10);  // a larger value after a smaller maximum
    // With the value set first, 16 would be cut to the old maximum of 10, and raising the maximum
    // to 16 afterwards would leave 62.5 percent.
    view.SetGauge(1, 16, 16);
    EXPECT_DOUBLE_EQ(gauge->Percent(), 100.0);
}

TEST_F(QtViewTest, Timer1AndTheBusyCursorFollowTheLogic) {
    view.SetTimer1Enabled(true);
    EXPECT_TRUE(view.timer1()->isActive());
    EXPECT_EQ(view.timer1()->interval(), 100);
    view.SetTimer1Enabled(false);
    EXPECT_FALSE(view.timer1()->isActive());

    // Qt stacks override cursors, and each one set needs its own restore. The view therefore has
    // to push the cursor only once, however often it is told to be busy.
    view.SetBusyCursor(true);
    view.SetBusyCursor(true);  // set twice, cleared once: no cursor left behind
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    view.SetBusyCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(QtViewTest, ErrorBoxIsAwaitedUntilClosed) {
    // The coroutine runs up to its first wait as soon as it is called, so the call returns while
    // the box is still open.
    QCoro::Task<> shown = view.ShowErrorBox(QStringLiteral("Tavo is busy!\rReset Tavo?"));
    ASSERT_TRUE(waitUntil([&] { return opened != nullptr; }, 2000));
    auto* box = qobject_cast<QMessageBox*>(opened.data());
    ASSERT_NE(box, nullptr);
    // The logic separates lines with a carriage return, which the view turns into the newline that
    // Qt breaks lines at.
    EXPECT_EQ(box->text(), QStringLiteral("Tavo is busy!\nReset Tavo?"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    // The window keeps running while the box waits: a timer fires.
    bool ticked = false;
    QTimer::singleShot(5, [&] { ticked = true; });
    EXPECT_TRUE(waitUntil([&] { return ticked; }, 2000));
    EXPECT_FALSE(shown.isReady());
    answer(QMessageBox::Ok);
    EXPECT_TRUE(waitUntil([&] { return shown.isReady(); }, 2000));
}

TEST_F(QtViewTest, QuestionAnswersYesOrNo) {
    for (const auto& [button, expected] :
         {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
        // Without this, answer() could find the first round's box still there and click that one
        // instead of the new one.
        opened = nullptr;
        QCoro::Task<bool> asked = view.AskYesNo(QStringLiteral("Tavo is busy!\rReset Tavo?"));
        answer(button);
        EXPECT_TRUE(waitUntil([&] { return asked.isReady(); }, 2000));
        // Once the task is ready, waitFor() merely hands out its result.
        EXPECT_EQ(QCoro::waitFor(std::move(asked)), expected);
    }
}

TEST_F(QtViewTest, CancelledFileChoiceGivesNoPath) {
    // A native dialog is drawn by the platform; with Qt's own one the test can watch isVisible()
    // and call reject() on the widget.
    window.openDialog()->setOption(QFileDialog::DontUseNativeDialog);
    QCoro::Task<QString> chosen = view.ChooseProjectFile(QStringLiteral("Packed|*.pack"));
    ASSERT_TRUE(waitUntil([&] { return window.openDialog()->isVisible(); }, 2000));
    // The logic gives its filter as "name|pattern", and the view rewrites it into Qt's "name
    // (pattern)" form.
    EXPECT_EQ(window.openDialog()->nameFilters(), QStringList{QStringLiteral("Packed (*.pack)")});
    window.openDialog()->reject();
    EXPECT_TRUE(waitUntil([&] { return chosen.isReady(); }, 2000));
    EXPECT_EQ(QCoro::waitFor(std::move(chosen)), QString());
}

// The file dialog's model reads and watches its folder, partly on the window's thread: it must
// not exist while the station works, only while a file is picked; the folder is kept.
TEST_F(QtViewTest, FileDialogLivesOnlyWhileAFileIsPickedAndKeepsItsFolder) {
    // findChildren() searches the whole tree below the window, so a dialog owned by one of its
    // child widgets is counted too.
    const auto dialogs = [&] { return window.findChildren<QFileDialog*>().size(); };
    EXPECT_EQ(dialogs(), 0);

    QTemporaryDir folder;
    // No dialog existed a moment ago, so openDialog() itself creates one on demand. The settings
    // made here stay in force for the choice that follows.
    window.openDialog()->setOption(QFileDialog::DontUseNativeDialog);
    window.openDialog()->setDirectory(folder.path());
    QCoro::Task<QString> chosen = view.ChooseProjectFile(QStringLiteral("Packed|*.pack"));
    ASSERT_TRUE(waitUntil([&] { return window.openDialog()->isVisible(); }, 2000));
    window.openDialog()->reject();
    ASSERT_TRUE(waitUntil([&] { return chosen.isReady(); }, 2000));
    // The dialog may go a little after the task is ready, so its end is waited for and not checked
    // at once.
    EXPECT_TRUE(waitUntil([&] { return dialogs() == 0; }, 2000));

    // This call creates a new dialog, so the folder can only come from what was kept when the old
    // one went. Both paths pass through QDir so that they are written alike.
    EXPECT_EQ(window.openDialog()->directory().absolutePath(), QDir(folder.path()).absolutePath());
}

TEST_F(QtViewTest, FuseValuesFillTheRowsInTheirOrder) {
    FuseContents values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Each row gets a text of its own, padded to two decimal digits: index 3 gives ": $03" and
        // index 11 gives ": $11". Any two rows swapped would therefore show.
        values[i] = QStringLiteral(": $%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    QCoro::Task<> shown = view.ShowFuses(values);
    FusesDialog* dialog = window.fusesDialog();
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }, 2000));
    // The names stand in the index order of FuseContents and are read with the same index, so the
    // list must have an entry for each of its values.
    const char* labels[] = {"LockLab",    "FuseLowLab", "FuseHighLab", "FuseExtLab",
                            "FuseILab",   "FuseJLab",   "FuseKLab",    "FuseLLab",
                            "OscCal0Lab", "OscCal1Lab", "OscCal2Lab",  "OscCal3Lab"};
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(labels[i]));
        ASSERT_NE(label, nullptr) << labels[i];
        EXPECT_EQ(label->text(), values[i]) << labels[i];
    }
    dialog->okButton()->click();
    EXPECT_TRUE(waitUntil([&] { return shown.isReady(); }, 2000));
}

// The "Fuses 6" row shows the lock byte read again with its selector, and says so.
TEST_F(QtViewTest, FusesSixSaysItIsTheLockBitsAgain) {
    FusesDialog* dialog = window.fusesDialog();
    auto* value = dialog->findChild<QLabel*>(QStringLiteral("FuseLLab"));
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->toolTip().contains(QStringLiteral("lock bits")))
        << value->toolTip().toStdString();
    // The row before it has no such hint, so the note is tied to this one value.
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("FuseKLab"))->toolTip().isEmpty());
}

// The read-back dialog shows the image byte by byte; "Save..." asks for a file in the save
// dialog, which offers the suggested name, and "Exit" just closes.
TEST_F(QtViewTest, ReadBackShowsTheBytesAndOffersToSaveThem) {
    ReadBackImage image;
    image.title = QStringLiteral("Tavo 1 (5A170001): Flash of Alpha.pack, 20 bytes");
    for (int i = 0; i < 20; ++i) {
        // The bytes rise by 7 from 3, except the second, which is a letter. Index 2 gives 17 (11
        // in hex), index 15 gives 108 (6C), and the last, index 19, gives 136 (88), so nothing
        // overflows a byte.
        image.bytes.push_back(static_cast<std::uint8_t>(i == 1 ? 'A' : i * 7 + 3));
    }
    const struct {
        bool save;
        ReadBackChoice expected;
    } cases[] = {{true, ReadBackChoice::Save}, {false, ReadBackChoice::Close}};
    for (const auto& c : cases) {
        QCoro::Task<ReadBackChoice> shown = view.ShowReadBack(image);
        ASSERT_TRUE(waitUntil([&] { return opened != nullptr && opened->isVisible(); }, 2000));
        auto* dialog = qobject_cast<ReadBackDialog*>(opened.data());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), image.title);
        const QStringList lines = dialog->hexView()->toPlainText().split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 2);
        // A line holds 16 bytes with a wider gap after the eighth. Bytes that cannot be printed,
        // such as 03 and 11, appear as dots in the text column.
        EXPECT_EQ(lines[0],
                  QStringLiteral("000000  03 41 11 18 1F 26 2D 34  3B 42 49 50 57 5E 65 6C "
                                 "|.A...&-4;BIPW^el|"));
        // The offset is in hex, so 000010 is byte 16: 16 * 7 + 3 = 115, which is 73. Only four
        // bytes are left for this line.
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("000010  73 7A 81 88 ")))
            << lines[1].toStdString();
        (c.save ? dialog->saveButton() : dialog->okButton())->click();
        ASSERT_TRUE(waitUntil([&] { return shown.isReady(); }, 2000));
        EXPECT_EQ(QCoro::waitFor(std::move(shown)), c.expected);
        // Cleared for the next round, and after the last one for the save dialog below, so that
        // neither wait is met by a dialog already closed.
        opened = nullptr;
    }

    QTemporaryDir folder;
    QCoro::Task<QString> chosen = view.ChooseImageFile(QStringLiteral("Alpha-flash-5A170001.hex"));
    ASSERT_TRUE(waitUntil([&] { return opened != nullptr && opened->isVisible(); }, 2000));
    auto* save = qobject_cast<QFileDialog*>(opened.data());
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    save->setDirectory(folder.path());
    save->selectFile(folder.filePath(QStringLiteral("Alpha-flash-5A170001.hex")));
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(save)->accept();
    ASSERT_TRUE(waitUntil([&] { return chosen.isReady(); }, 2000));
    EXPECT_EQ(QCoro::waitFor(std::move(chosen)),
              folder.filePath(QStringLiteral("Alpha-flash-5A170001.hex")));
}

// The serial number settings: the dialog shows the settings it is given, "OK" takes what its
// fields say only when they can number a board (the reason shows otherwise), "Cancel" none.
TEST_F(QtViewTest, SerialSettingsAreTakenOnlyWhenTheyCanNumberABoard) {
    SerialSettings current;
    current.on = true;
    current.series = QStringLiteral("line 3");
    current.start = 5000;
    current.end = 5999;
    current.area = tavoxlink::MemoryArea::UserRow;
    current.address = 16;
    current.format = QStringLiteral("ascii");
    current.width = 6;

    QCoro::Task<std::optional<SerialSettings>> shown = view.ChooseSerialSettings(current);
    ASSERT_TRUE(waitUntil([&] { return opened != nullptr && opened->isVisible(); }, 2000));
    auto* dialog = qobject_cast<SerialSettingsDialog*>(opened.data());
    ASSERT_NE(dialog, nullptr);
    // The fields are read back into a SerialSettings, so a value lost either on the way in or on
    // the way out breaks the equality.
    EXPECT_EQ(dialog->settings(), current) << "it shows what it was given";
    EXPECT_EQ(dialog->areaCombo()->currentText(), QStringLiteral("user row"));

    // A start its format cannot hold, then one that is no number: refused, the dialog stays.
    dialog->endEdit()->clear();
    // Seven digits do not fit the "ascii" format at a width of 6.
    dialog->startEdit()->setText(QStringLiteral("1234567"));
    dialog->okButton()->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->problemLabel()->text().contains(QStringLiteral("digits")))
        << dialog->problemLabel()->text().toStdString();
    dialog->startEdit()->setText(QStringLiteral("12ab"));
    dialog->okButton()->click();
    EXPECT_EQ(dialog->problemLabel()->text(), QStringLiteral("the start is no number"));
    // A refused "OK" must not finish the task, or the caller would get settings the dialog had
    // just turned down.
    EXPECT_FALSE(shown.isReady());

    // With the 0x prefix the start is read as hex, so this one is 4096.
    dialog->startEdit()->setText(QStringLiteral("0x1000"));
    dialog->formatCombo()->setCurrentText(QStringLiteral("u32be"));
    dialog->okButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shown.isReady(); }, 2000));
    // Starting from a copy of what was given makes the comparison cover the untouched fields too:
    // series, area, address and width must come back unchanged, even with another format.
    SerialSettings taken = current;
    taken.start = 0x1000;
    // An empty end field means no end at all, which is not the same as an end of 0.
    taken.end.reset();
    taken.format = QStringLiteral("u32be");
    EXPECT_EQ(QCoro::waitFor(std::move(shown)), std::optional(taken));
    opened = nullptr;

    QCoro::Task<std::optional<SerialSettings>> cancelled = view.ChooseSerialSettings(current);
    ASSERT_TRUE(waitUntil([&] { return opened != nullptr && opened->isVisible(); }, 2000));
    qobject_cast<SerialSettingsDialog*>(opened.data())->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cancelled.isReady(); }, 2000));
    // Cancelling gives an empty optional, so the caller can tell it from "OK" on unchanged
    // settings.
    EXPECT_FALSE(QCoro::waitFor(std::move(cancelled)).has_value());
}

TEST_F(QtViewTest, ParameterListShowsCaptionAndGrid) {
    ParamListContents contents;
    contents.caption = QStringLiteral("Parameter list of Demo 328P");
    for (int row = 0; row < 12; ++row) {
        // Each row is a caption and a value. The row number in the value shows whether a line
        // ended up in the wrong place.
        contents.rows[static_cast<std::size_t>(row)] = {
            QString::fromLatin1(ParmListDialog::kCaptions[static_cast<std::size_t>(row)]),
            QStringLiteral("value %1").arg(row)};
    }
    QCoro::Task<> shown = view.ShowParamList(contents);
    ParmListDialog* dialog = window.parmListDialog();
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }, 2000));
    EXPECT_EQ(dialog->windowTitle(), contents.caption);
    EXPECT_EQ(dialog->grid()->rowCount(), 12);
    EXPECT_EQ(dialog->grid()->columnCount(), 2);
    EXPECT_EQ(dialog->grid()->item(5, 0)->text(), QStringLiteral("Flash to program"));
    EXPECT_EQ(dialog->grid()->item(11, 1)->text(), QStringLiteral("value 11"));
    EXPECT_EQ(dialog->size(), QSize(420, 352));
    // All twelve rows are in view without scrolling.
    const QRect last = dialog->grid()->visualItemRect(dialog->grid()->item(11, 1));
    EXPECT_TRUE(dialog->grid()->viewport()->rect().contains(last));
    dialog->okButton()->click();
    EXPECT_TRUE(waitUntil([&] { return shown.isReady(); }, 2000));
}

}  // namespace
}  // namespace tavox::station::ui
