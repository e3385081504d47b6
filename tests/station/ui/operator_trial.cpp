// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Not a test: an operator's shift on eight virtual programmers, through the real window, its
// buttons and its boxes, in real time, with the pictures of the documentation taken on the way:
//   TAVOX_SIM=8 xvfb-run -a -s "-screen 0 1280x1024x24" station_operator_trial OUTPUT_FOLDER
// The magnifier on the encrypted project before a search; a Flash read-back looked at and saved;
// "exit" during Program All (no, then yes); Unattended switched off and on with the boards in;
// the window closed during an unattended cycle. Every check prints "ok" or "FAULT"; the exit
// status is the number of faults.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "logic/library.h"
#include "logic/prog_main.h"
#include "logic/settings.h"
#include "logic/thread_executor.h"
#include "record_store.h"
#include "station/ui/channel_panel.h"
#include "station/ui/parm_list_dialog.h"
#include "station/ui/pictures.h"
#include "station/ui/prog_main_window.h"
#include "station/ui/prog_pop_menu.h"
#include "station/ui/qt_view.h"
#include "station/ui/read_back_dialog.h"
#include "station/ui/station_app.h"

namespace {

using tavox::station::TPanelState;
using tavox::station::UnattendedState;
using tavox::station::ui::ChannelPanel;
using tavox::station::ui::StationApp;

// Raised by Check alone and returned by main as the exit status, so it adds up over the three
// shifts and a run without one ends in 0.
int faults = 0;

// A failed check is counted and the trial goes on, which is why callers that need the checked
// pointer test it again before using it.
void Check(bool ok, const QString& what) {
    std::printf("%s  %s\n", ok ? "ok   " : "FAULT", qUtf8Printable(what));
    // Flushed line by line, so that a piped log keeps pace with the trial and keeps its last line
    // should the program end abruptly.
    std::fflush(stdout);
    faults += ok ? 0 : 1;
}

// Runs the event loop by hand, as main has no exec(): clicks, boxes and painting go forward only
// while something waits here. The condition is tested before the deadline, so one that already
// holds gives true at once, and one met by the last round of events still counts.
bool WaitFor(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A condition that can't come true makes WaitFor run its full time with the window alive; its
// false is expected and dropped.
void Idle(int ms) {
    WaitFor([] { return false; }, ms);
}

// The screen where the window is, with any box open over it.
void Picture(const QWidget& window, const QString& path) {
    // Time for the window and a box just opened to be painted before the screen is read.
    Idle(150);
    // Window id 0 below means the whole screen, from which the frame's rectangle is cut. Grabbing
    // the widget itself would leave out a separate box standing over it.
    const QRect where = window.frameGeometry();
    const QPixmap shot =
        window.screen()->grabWindow(0, where.x(), where.y(), where.width(), where.height());
    Check(shot.save(path, "PNG"), QStringLiteral("picture ") + path);
}

// One run of the station, from its start to its end.
class Shift {
  public:
    // Both signals are connected before start(), so nothing sent while the station starts is
    // missed. The executor, the library and the settings belong to main and have to outlive the
    // shift.
    Shift(tavox::station::ChannelExecutor& executor, tavox::station::Library& library,
          const tavox::station::HintSetting& settings)
        : station(executor, library, settings) {
        // Counted rather than flagged, so that a check can tell no exit from exactly one.
        QObject::connect(&station, &StationApp::exitRequested, [this] { ++exits; });
        QObject::connect(&station.view(), &tavox::station::ui::QtView::boxOpened,
                         [this](QWidget* opened) { box = opened; });
        station.start();
    }
    auto& window() { return station.window(); }
    auto& logic() { return station.logic(); }
    ChannelPanel* panel(int ch) { return window().panel(ch); }

    // Done only when the logic has finished searching and the button can be pressed again, so the
    // next step finds the window ready; false after 20 seconds.
    bool Search() {
        window().searchButton()->click();
        return WaitFor([&] { return !logic().Searching() && window().searchButton()->isEnabled(); },
                       20000);
    }
    // The box that opens now; null when none opened.
    QWidget* OpenedBox() {
        // Waits up to 5 seconds for a visible box. It doesn't clear `box`: a second call returns
        // the same one at once while it stays open, so whoever has finished with a box sets `box`
        // to null before expecting another.
        WaitFor([&] { return box != nullptr && box->isVisible(); }, 5000);
        return box;
    }
    // Presses the button as the operator would. If what opened is no message box, that is one
    // fault and nothing is pressed.
    void Answer(QMessageBox::StandardButton button) {
        auto* question = qobject_cast<QMessageBox*>(OpenedBox());
        Check(question != nullptr, QStringLiteral("a question box opened"));
        if (question != nullptr) {
            question->button(button)->click();
        }
        box = nullptr;
    }
    // Stops at the first panel that doesn't hold. The eight is fixed here and matches the
    // TAVOX_SIM=8 of the command line.
    bool AllPanels(const std::function<bool(int)>& holds) {
        for (int ch = 0; ch < 8; ++ch) {
            if (!holds(ch)) {
                return false;
            }
        }
        return true;
    }

    StationApp station;
    int exits = 0;  // "exit" let the window go
    // Becomes null by itself when Qt deletes the box, so a dialog that is gone leaves no dangling
    // pointer.
    QPointer<QWidget> box;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: TAVOX_SIM=8 %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QApplication app(argc, argv);
    // One QApplication serves three shifts, and windows close on the way; the last one closing
    // must not ask the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    tavox::station::ui::registerPictures();
    tavox::station::Library library;
    const tavox::station::HintSetting settings;
    // Shared by the shifts, each of which holds it by reference; it is therefore created before
    // the first and reset after the last.
    auto executor = std::make_unique<tavox::station::ThreadExecutor>();
    const std::string db = qgetenv("TAVOX_DB").toStdString();
    // Opens the store anew for each count. Checks compare a count with one taken earlier in the
    // same shift, so records already in the store don't matter. Without TAVOX_DB it gives 0 and
    // those checks pass by their db.empty() part.
    const auto records = [&db] {
        return db.empty() ? std::size_t{0} : tavox::store::OpenStore(db)->Records({}).size();
    };

    {
        std::printf("-- the magnifier on the encrypted project, then a search\n");
        Shift s(*executor, library, settings);
        Check(s.Search(), QStringLiteral("search"));
        QComboBox* list = s.panel(0)->fileList();
        const int secure = list->findText(QStringLiteral("DemoSecu.ENU"));
        Check(secure >= 0, QStringLiteral("panel 1 lists DemoSecu.ENU"));
        list->setCurrentIndex(secure);
        // setCurrentIndex doesn't send activated, which Qt keeps for a choice by the user; it is
        // sent by hand so that the station sees the operator choosing.
        emit list->activated(secure);
        Idle(300);
        s.panel(0)->checkButton()->click();
        auto* params = qobject_cast<tavox::station::ui::ParmListDialog*>(s.OpenedBox());
        Check(params != nullptr, QStringLiteral("the magnifier shows the parameter list"));
        if (params != nullptr) {
            params->okButton()->click();
        }
        // Answer clears `box` for questions; this dialog was closed directly, so it is cleared
        // here.
        s.box = nullptr;
        Idle(300);
        Check(s.Search(), QStringLiteral("search after the magnifier"));
        for (int ch = 0; ch < 8; ++ch) {
            const QString selected = s.panel(ch)->fileList()->currentText();
            const bool padlock = s.logic().Panel(ch).EncrBMP;
            // Holds in both directions: Demo328P.PACK must come without the padlock and
            // DemoSecu.ENU with it. Either one with the opposite padlock state is a fault.
            Check(
                padlock == selected.endsWith(QStringLiteral(".ENU")),
                QStringLiteral("panel %1: %2, padlock %3").arg(ch + 1).arg(selected).arg(padlock));
        }

        // A panel that selects the encrypted project shows the padlock, the others none.
        QComboBox* third = s.panel(2)->fileList();
        third->setCurrentIndex(third->findText(QStringLiteral("DemoSecu.ENU")));
        emit third->activated(third->currentIndex());
        Check(WaitFor([&] { return s.logic().Panel(2).EncrBMP; }, 3000),
              QStringLiteral("panel 3 with DemoSecu.ENU selected shows the padlock"));
        Check(!s.logic().Panel(1).EncrBMP, QStringLiteral("panel 2 still shows none"));

        std::printf("-- Flash read-backs, looked at and saved\n");
        // Panel 2's chip programmed first, so that its read-back has something to show.
        s.panel(1)->programButton()->click();
        Check(WaitFor(
                  [&] {
                      return s.logic().Panel(1).ProgStatus ==
                             QStringLiteral("operation successful");
                  },
                  15000),
              QStringLiteral("panel 2 programmed"));
        // Takes a channel counted from 0 and prints it from 1. The menu is opened for that channel
        // first, then closed, and its action is triggered directly instead of through a mouse
        // click. Returns null if no read-back dialog came, so callers test the result.
        const auto readBack = [&](int ch) {
            s.logic().OpenChannelMenu(ch);
            QApplication::processEvents();
            s.window().popMenu()->close();
            s.station.view().action(tavox::station::MenuItem::readbachflash1)->trigger();
            auto* dialog = qobject_cast<tavox::station::ui::ReadBackDialog*>(s.OpenedBox());
            // Cleared while the dialog is still open, so that the next OpenedBox waits for the
            // save dialog and doesn't return this one.
            s.box = nullptr;
            Check(dialog != nullptr, QStringLiteral("panel %1: the read-back dialog").arg(ch + 1));
            return dialog;
        };
        if (auto* dialog = readBack(1)) {
            Check(dialog->titleLabel()->text() ==
                      QStringLiteral("Tavo 2 (5A170002): Flash of Demo328P.PACK, 7822 bytes"),
                  dialog->titleLabel()->text());
            // Erased flash reads as FF, so a first line beginning with FF FF would mean that the
            // programming above left nothing at address 0.
            Check(!dialog->hexView()->toPlainText().startsWith(QStringLiteral("000000  FF FF")),
                  QStringLiteral("it shows the program: ") +
                      dialog->hexView()->toPlainText().left(40));
            Idle(200);
            Check(dialog->grab().save(out + QStringLiteral("/station-readback.png"), "PNG"),
                  QStringLiteral("picture station-readback.png"));
            dialog->okButton()->click();
        }
        // Panel 4's chip is as new: its image is the one `tavox readback` gives of a new chip.
        if (auto* dialog = readBack(3)) {
            dialog->saveButton()->click();
            auto* save = qobject_cast<QFileDialog*>(s.OpenedBox());
            s.box = nullptr;
            Check(save != nullptr, QStringLiteral("the save dialog opened"));
            if (save != nullptr) {
                // value(0) gives an empty string when nothing is selected, which fails the check
                // instead of reading past the list.
                Check(save->selectedFiles().value(0).endsWith(
                          QStringLiteral("Demo328P-flash-5A170004.hex")),
                      QStringLiteral("it offers ") + save->selectedFiles().value(0));
                save->setDirectory(out);
                // QFileDialog makes accept() protected while QDialog has it public; the call
                // through the base class still reaches the file dialog's own version.
                static_cast<QDialog*>(save)->accept();
            }
            Check(
                WaitFor(
                    [&] {
                        return QFile::exists(out + QStringLiteral("/Demo328P-flash-5A170004.hex"));
                    },
                    5000),
                QStringLiteral("saved: ") + s.window().statusText());
        }

        std::printf("-- exit during Program All: no, then yes\n");
        const std::size_t before = records();
        s.window().programAllButton()->click();
        // All eight have to be programming at the same moment, so that the exit below meets a full
        // set of running cycles.
        Check(WaitFor(
                  [&] {
                      return s.AllPanels([&](int ch) {
                          return s.logic().Panel(ch).State == TPanelState::psProgram;
                      });
                  },
                  5000),
              QStringLiteral("eight cycles run"));
        Idle(1000);
        s.window().exitButton()->click();
        // The box is left in `box` for the picture, and Answer then finds the same one.
        QWidget* question = s.OpenedBox();
        Check(question != nullptr, QStringLiteral("exit asks first"));
        Picture(s.window(), out + QStringLiteral("/station-exit-question.png"));
        s.Answer(QMessageBox::No);
        Idle(300);
        Check(s.exits == 0 && s.logic().Working(), QStringLiteral("no: the cycles go on"));
        s.window().exitButton()->click();
        s.Answer(QMessageBox::Yes);
        Idle(100);
        Check(s.window().statusText().startsWith(QStringLiteral("exit: waiting")),
              QStringLiteral("status: ") + s.window().statusText());
        Picture(s.window(), out + QStringLiteral("/station-exit-waiting.png"));
        // Exactly one exit: had the "no" also let the window go, the count would be 2 by now and
        // this wait would run out.
        Check(WaitFor([&] { return s.exits == 1; }, 30000),
              QStringLiteral("yes: the window goes once the cycles have ended"));
        Check(s.AllPanels([&](int ch) {
            return s.logic().Panel(ch).ProgStatus == QStringLiteral("operation successful");
        }),
              QStringLiteral("every cycle ended well"));
        // Counted while the station still exists: eight panels with one cycle each make 8 new
        // records.
        Check(db.empty() || records() - before == 8,
              QStringLiteral("%1 records written before the end").arg(records() - before));
    }

    {
        std::printf("-- Unattended off and on with the boards in\n");
        Shift s(*executor, library, settings);
        Check(s.Search(), QStringLiteral("search"));
        const std::size_t before = records();
        QCheckBox* unattended = s.window().unattendedCheck();
        unattended->click();
        const QString passed = QStringLiteral("passed: take the board out");
        Check(WaitFor(
                  [&] {
                      return s.AllPanels(
                          [&](int ch) { return s.logic().Panel(ch).ProgStatus == passed; });
                  },
                  20000),
              QStringLiteral("every board programmed once"));
        unattended->click();
        Check(WaitFor([&] { return s.window().programAllButton()->isEnabled(); }, 5000),
              QStringLiteral("off: the window is the operator's"));
        Check(s.AllPanels([&](int ch) { return s.logic().Panel(ch).ProgStatus == passed; }),
              QStringLiteral("off: the panels still say take the board out"));
        Picture(s.window(), out + QStringLiteral("/station-unattended-off.png"));
        unattended->click();
        // A fixed wait, because the point is that nothing happens: a board programmed a second
        // time would need this time to show up in the counts.
        Idle(4000);
        int boards = 0;
        for (int ch = 0; ch < 8; ++ch) {
            boards +=
                s.logic().Unattended().PassedCount(ch) + s.logic().Unattended().FailedCount(ch);
        }
        // Passed and failed are added, so a repeat shows however it ended: eight boards once each
        // give 8, one repeat gives 9.
        Check(boards == 8, QStringLiteral("on again: %1 boards programmed in all (8)").arg(boards));
        unattended->click();
        // Lets the station leave unattended mode before the records are counted; the result isn't
        // checked.
        WaitFor([&] { return s.window().programAllButton()->isEnabled(); }, 5000);
        Check(db.empty() || records() - before == 8,
              QStringLiteral("%1 records for 8 boards").arg(records() - before));
    }

    {
        std::printf("-- the window closed during an unattended cycle\n");
        Shift s(*executor, library, settings);
        Check(s.Search(), QStringLiteral("search"));
        const std::size_t before = records();
        s.window().unattendedCheck()->click();
        // Panel 1 alone is watched, since one running cycle is enough for closing to have
        // something to wait for.
        Check(
            WaitFor([&] { return s.logic().Unattended().State(0) == UnattendedState::Programming; },
                    10000),
            QStringLiteral("a cycle runs"));
        s.window().close();
        // Tested straight after close(), without waiting: the window has to refuse the close event
        // itself and stay until the question is answered.
        Check(s.window().isVisible(), QStringLiteral("closing asks first"));
        s.Answer(QMessageBox::Yes);
        Idle(100);
        Picture(s.window(), out + QStringLiteral("/station-exit-unattended.png"));
        Check(WaitFor([&] { return !s.window().isVisible(); }, 30000),
              QStringLiteral("the window goes once the cycles have ended"));
        // How many boards got their cycle before the close isn't known beforehand, so the records
        // are compared with the station's own counts: 3 passed and 1 failed need 4 new records.
        int boards = 0;
        for (int ch = 0; ch < 8; ++ch) {
            boards +=
                s.logic().Unattended().PassedCount(ch) + s.logic().Unattended().FailedCount(ch);
        }
        Check(db.empty() || records() - before == static_cast<std::size_t>(boards),
              QStringLiteral("%1 records for %2 boards").arg(records() - before).arg(boards));
    }
    // Only after the last shift's block has ended, as its station used the executor until then.
    executor.reset();
    std::printf("%d faults\n", faults);
    return faults;
}
