// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// TProgMain: the station window's behaviour without widgets. The window calls one method per
// operator action; each is one line into the family of operations that does it (search, poll,
// menu, channel operations, gang programming, card files, read-backs, block tests), and all of
// them share one PanelBoard: the panel records, the window-wide values and the steps every
// operation takes.
//
// Every handler and every View call runs on the window's thread; only the library calls go to the
// executor. Handlers that call the library are coroutines: they may be awaited, or handed to
// Tasks() when the window starts them and goes on (EndTasks() ends those before the controller
// goes). A panel with an operation in flight refuses a second one with the status bar's " busy".
// The menu's entries act on the channel whose menu was opened last (ActiveChannel()).
//
// In the program: a ThreadExecutor, a Library, a HintSetting and the window (the View) are made
// first and outlive this object; Start() then resets the panels and reads the setting. The window
// drives PollCycles() from a 100 ms timer that View::SetTimer1Enabled switches, and BlinkLeds()
// from the kit's blinking timer. No library message pump is registered.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QString>

#include "block_tests.h"
#include "card_files.h"
#include "channel_executor.h"
#include "channel_menu.h"
#include "channel_operations.h"
#include "cycle_poll.h"
#include "device_watch.h"
#include "gang_programming.h"
#include "handler_tasks.h"
#include "library.h"
#include "operator_mode.h"
#include "operator_view.h"
#include "panel_board.h"
#include "parm_list.h"
#include "programmer_search.h"
#include "read_backs.h"
#include "settings.h"
#include "station_clock.h"
#include "station_exit.h"
#include "unattended_gang.h"
#include "view.h"

namespace tavox::station {

class TProgMain {
  public:
    static constexpr std::chrono::minutes kCycleBound = PanelBoard::kCycleBound;

    // `records` (may be null) writes a production record of every operation a panel ends.
    // `roles` (may be null: none) is the operator mode: while it is locked the engineering
    // operations are greyed and each handler of one refuses, saying so in the status bar.
    TProgMain(View& view, ChannelExecutor& executor, Library& library, const HintSetting& settings,
              const StationClock& clock = SteadyStationClock(), RecordWriter* records = nullptr,
              OperatorMode* roles = nullptr);
    TProgMain(const TProgMain&) = delete;
    TProgMain& operator=(const TProgMain&) = delete;

    // ---- start-up, shutdown, hints ----
    void Start();
    // The panels' sockets go to the line's dashboard through `writer` (into the records' store)
    // as `station`, while records are on; a panel shown before publishes at its next change.
    void PublishSockets(line::SocketPublisher::Writer writer, std::string station) {
        board_.records.Sockets().Use(std::move(writer), std::move(station));
    }
    // "exit", or the window closed through its frame: true once the window may close. With
    // cycles running it asks first; on yes it waits for them and for their records.
    QCoro::Task<bool> Exit() { return exit_.Run(); }
    // Cycles, unattended panels or operations the window would have to wait for.
    bool Working() const { return exit_.Busy(); }
    bool Exiting() const { return exit_.Exiting(); }
    // Stops the poll and saves the hint setting; the window may close (always true).
    bool PrepareToClose();
    // Saves the hint setting; the window then ends the application.
    void SaveOnExit();
    void SetHintsShown(bool shown);
    // The owner of the handler tasks the window starts and does not await.
    HandlerTasks& Tasks() { return board_.tasks; }
    // Ends those tasks; call before the controller goes (see HandlerTasks::EndAll).
    void EndTasks() { board_.tasks.EndAll(); }

    // ---- search, poll, blink ----
    QCoro::Task<> SearchProgrammers();
    QCoro::Task<> PollCycles() { return poll_.Tick(); }
    // True while an LED blinks (see CyclePoll::Blink).
    bool BlinkLeds(bool blinkHigh) { return poll_.Blink(blinkHigh); }

    // ---- the channel menu ----
    void OpenChannelMenu(int ch) { menu_.Open(ch); }  // ch becomes ActiveChannel
    void PrepareOverwriteMenu() { menu_.PrepareOverwriteModes(); }
    void PrepareFileTestMenu() { menu_.PrepareFileTestModes(); }
    void PrepareChipTestMenu() { menu_.PrepareChipTestModes(); }
    void ToggleOverwriteFlash() { ToggleOverwrite(Area::Flash, MenuItem::OverwriteFlash); }
    void ToggleOverwriteEEprom() { ToggleOverwrite(Area::EEprom, MenuItem::OverwriteEEprom); }
    void ToggleOverwriteUserRow() { ToggleOverwrite(Area::UserRow, MenuItem::OverwriteUserRow); }

    // ---- programming ----
    QCoro::Task<> StartProgramming(int ch) { return operations_.ProgramDevice(ch); }
    QCoro::Task<> StartProgramming() { return StartProgramming(board_.ActiveChannel()); }
    QCoro::Task<> ProgramAll() { return gang_.Run(); }
    // The "Unattended" switch beside Program All.
    QCoro::Task<> SwitchUnattended(bool on) { return unattended_.Switch(on); }
    const UnattendedGang& Unattended() const { return unattended_; }
    QCoro::Task<> VerifyDevice() { return RunJob(ChannelOperations::Job::Verify); }
    QCoro::Task<> VerifyFlash() { return RunJob(ChannelOperations::Job::VerifyFlash); }
    QCoro::Task<> EraseDevice() {
        return Engineering(line::Operation::erase,
                           [this] { return RunJob(ChannelOperations::Job::Erase); });
    }
    QCoro::Task<> CheckDevice() { return RunJob(ChannelOperations::Job::Check); }
    QCoro::Task<> ProgramFlash() { return RunJob(ChannelOperations::Job::ProgramFlash); }
    QCoro::Task<> ProgramFuses() {
        return Engineering(line::Operation::fuses,
                           [this] { return RunJob(ChannelOperations::Job::Fuses); });
    }
    QCoro::Task<> ProgramLockBits() {
        return Engineering(line::Operation::lockBits,
                           [this] { return RunJob(ChannelOperations::Job::Locks); });
    }
    QCoro::Task<> ProgramEEprom() {
        return operations_.ProgramArea(board_.ActiveChannel(), Area::EEprom);
    }
    QCoro::Task<> ProgramUserRow() {
        return operations_.ProgramArea(board_.ActiveChannel(), Area::UserRow);
    }

    // ---- units ----
    // The scan field's line (a keyboard-wedge scanner's text and Enter): binds the unit to the
    // next board of panel ch, or with UnitScan::kAnySocket to the next board in any socket. A
    // problem (not a unit, scanned already) is returned for the window to show; empty: bound.
    QString ScanUnit(const QString& line, int ch, bool rework) {
        const QString problem = board_.units.Bind(line, ch, rework);
        if (problem.isEmpty() && ch != UnitScan::kAnySocket) {
            board_.ShowBoardUnit(ch);
        }
        return problem;
    }
    const UnitScan& Units() const { return board_.units; }

    // ---- serial numbers ----
    // The serial number settings dialog; the settings taken are used from the next board on
    // and kept in the settings file.
    QCoro::Task<> ChooseSerialSettings();
    const SerialSettings& SerialNumbering() const { return board_.serials.Settings(); }

    // ---- files ----
    QCoro::Task<> ChooseProjectFile() {
        return Engineering(line::Operation::projectSettings,
                           [this] { return files_.ChooseProjectFile(); });
    }
    QCoro::Task<> DownloadProject(int ch) {
        return Engineering(line::Operation::download, [this, ch] { return files_.Download(ch); });
    }
    QCoro::Task<> DownloadProject() { return DownloadProject(board_.ActiveChannel()); }
    QCoro::Task<> CheckCardFile(int ch) { return files_.Check(ch); }
    QCoro::Task<> CheckCardFile() { return files_.Check(board_.ActiveChannel()); }
    QCoro::Task<> SelectCardFile(int ch, int index) { return files_.Select(ch, index); }
    QCoro::Task<> DeleteCardFile() {
        return Engineering(line::Operation::remove,
                           [this] { return files_.Delete(board_.ActiveChannel()); });
    }
    QCoro::Task<> CloseCardFile() { return files_.Close(board_.ActiveChannel()); }

    // ---- block tests ----
    QCoro::Task<> TestFlashFileBlock() {
        return Engineering(line::Operation::blockTests, [this] {
            return tests_.FileBlock(board_.ActiveChannel(), Area::Flash);
        });
    }
    QCoro::Task<> TestEEpromFileBlock() {
        return Engineering(line::Operation::blockTests, [this] {
            return tests_.FileBlock(board_.ActiveChannel(), Area::EEprom);
        });
    }
    QCoro::Task<> TestUserRowFileBlock() {
        return Engineering(line::Operation::blockTests, [this] {
            return tests_.FileBlock(board_.ActiveChannel(), Area::UserRow);
        });
    }
    QCoro::Task<> TestFlashChipBlock() {
        return Engineering(line::Operation::blockTests, [this] {
            return tests_.ChipBlock(board_.ActiveChannel(), Area::Flash);
        });
    }
    QCoro::Task<> TestEEpromChipBlock() {
        return Engineering(line::Operation::blockTests, [this] {
            return tests_.ChipBlock(board_.ActiveChannel(), Area::EEprom);
        });
    }
    QCoro::Task<> TestUserRowChipBlock() {
        return Engineering(line::Operation::blockTests, [this] {
            return tests_.ChipBlock(board_.ActiveChannel(), Area::UserRow);
        });
    }

    // ---- read-backs ----
    QCoro::Task<> ReadBackFlash() { return readBacks_.Flash(board_.ActiveChannel()); }
    QCoro::Task<> ReadBackEEprom() { return readBacks_.EEprom(board_.ActiveChannel()); }
    QCoro::Task<> ReadFuses() { return readBacks_.Fuses(board_.ActiveChannel()); }

    // A programmer was plugged in or pulled (the library's device-change handler).
    void DeviceArrived() { devices_.Arrived(); }
    QCoro::Task<> DeviceRemoved() { return devices_.Removed(); }

    // ---- what the logic holds ----
    const TChannelPanel& Panel(int ch) const { return board_.Panel(ch); }
    int ActiveChannel() const { return board_.ActiveChannel(); }
    int ReadyCount() const { return board_.ReadyCount(); }
    const TParmListDlg& ParmList() const { return board_.ParmList(); }
    bool ShowHint() const { return showHint_; }
    QString ChosenFile() const { return board_.ChosenFile(); }
    bool Timer1Enabled() const { return board_.Polling(); }
    bool Searching() const { return board_.Searching(); }
    bool MenuChecked(MenuItem item) const { return board_.MenuChecked(item); }
    const std::vector<std::uint8_t>& ReadBackBuffer() const { return board_.ReadBack(); }

    // ---- operator mode ----
    // Null without one (everything allowed).
    OperatorMode* Roles() const { return roles_; }
    // "Unlock": an engineer's login checked off the window's thread; empty on success, the
    // reason otherwise (also in the status bar). The engineering controls follow.
    QCoro::Task<QString> Unlock(QString login, QString password);
    // "Lock", at once.
    void Lock();
    // From the window's timer: an unlock whose time ran out locks again.
    void ExpireUnlock();

  private:
    // Starts an engineering operation unless operator mode refuses it now.
    template <typename Start>
    QCoro::Task<> Engineering(line::Operation operation, Start start) {
        if (Refused(operation))
            return Nothing();
        return start();
    }
    // Says so in the status bar when operator mode refuses `operation`.
    bool Refused(line::Operation operation);
    static QCoro::Task<> Nothing() { co_return; }
    void ToggleOverwrite(Area area, MenuItem item);

    QCoro::Task<> RunJob(ChannelOperations::Job job) {
        return operations_.RunJob(board_.ActiveChannel(), job);
    }

    const HintSetting& settings_;
    bool showHint_ = true;
    OperatorMode* roles_;
    OperatorView screen_;  // the window's View with the locked controls greyed
    PanelBoard board_;
    UnattendedGang unattended_{board_};
    ProgrammerSearch search_{board_};
    CyclePoll poll_{board_, unattended_};
    DeviceWatch devices_{board_};
    ChannelMenu menu_{board_};
    ChannelOperations operations_{board_};
    GangProgramming gang_{board_};
    CardFiles files_{board_};
    ReadBacks readBacks_{board_};
    BlockTests tests_{board_};
    StationExit exit_;
};

}  // namespace tavox::station
