// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The state every operation family of the station shares: the panel records, the window-wide
// values, the screen output that keeps record and screen together, and the steps each operation
// takes (its opening frame, making the selected project the open file, following a cycle start).
//
// Everything runs on the window's thread; only the library calls go to the executor, through
// Lib(), which also counts the wait for the handler owner (see handler_tasks.h).
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include "channel_executor.h"
#include "cycle_records.h"
#include "handler_tasks.h"
#include "library.h"
#include "panel_record.h"
#include "parm_list.h"
#include "serial_numbers.h"
#include "station_clock.h"
#include "unit_scan.h"
#include "view.h"

namespace tavox::station {

// The memory areas of the block operations and the area-specific programming.
using Area = tavoxlink::MemoryArea;

class PanelBoard {
  public:
    PanelBoard(View& view, ChannelExecutor& executor, Library& library, const StationClock& clock,
               RecordWriter* records);
    PanelBoard(const PanelBoard&) = delete;
    PanelBoard& operator=(const PanelBoard&) = delete;

    // Marks a panel's operation in flight for the lifetime of the object.
    class PanelHold {
      public:
        PanelHold(PanelBoard& board, int ch);
        ~PanelHold();
        PanelHold(const PanelHold&) = delete;
        PanelHold& operator=(const PanelHold&) = delete;

      private:
        PanelBoard& board_;
        int ch_;
    };

    // The steps an operation on one panel takes before its first library call, in this order;
    // the first that refuses reports why and ends the operation.
    struct Opening {
        bool emptyGauge = false;  // the gauge starts from 0
        bool needsFile = false;   // a project must be selected in the panel's list
        bool idlePanel = false;   // the panel must be idle (a busy or failed panel says so)
        bool hourglass = false;   // the busy cursor on once the operation may go ahead
    };
    // A cycle or job on the panel's selected project.
    static constexpr Opening kOnSelectedProject{
        .emptyGauge = true, .needsFile = true, .idlePanel = true, .hourglass = true};

    // One operation on one panel, from its opening to its end: holds the panel meanwhile, so a
    // second operation is refused with " busy".
    class PanelOperation {
      public:
        PanelOperation(PanelBoard& board, int ch, QString file)
            : hold_(board, ch), ch_(ch), file_(std::move(file)) {}
        int Channel() const { return ch_; }
        // The selected project when the opening asked for one.
        const QString& File() const { return file_; }

      private:
        PanelHold hold_;
        int ch_;
        QString file_;
    };
    // Takes the opening steps on panel ch; empty when one refused (and reported it), or when
    // the panel has an operation in flight (" busy" in the status bar).
    std::optional<PanelOperation> OpenOperation(int ch, Opening opening);

    // ---- the panel records ----
    // What the logic last showed and knows of panel ch.
    const TChannelPanel& Panel(int ch) const { return panels_.at(ch); }
    // Every panel as at start-up: nothing shown, nothing known.
    void ClearPanels();
    // What the panel's programmer is doing now.
    void MarkState(int ch, TPanelState state);
    // A cycle of the panel starts now: the poll bounds it from here.
    void MarkCycleStart(int ch);
    // An armed panel of the unattended gang stays held between its boards (PanelHold holds a
    // panel for one operation).
    void MarkHeld(int ch, bool held);
    // Entry `index` of the panel's list is selected (-1: none); its project's parameters are
    // not known until they are read.
    void SelectEntry(int ch, int index);
    // The parameters of the panel's selected project, read from the programmer, or not known.
    void KnowParams(int ch, const QString& text);
    void ForgetParams(int ch);
    // The popup menu's overwrite marks: the panel's next Prog writes the marked areas' blocks.
    void MarkOverwrite(int ch, Area area, bool marked);
    // Prog sent them: every mark is off again, in the menu too.
    void SpendOverwrites(int ch);

    // ---- the window-wide state ----
    // The panel whose menu was opened last: the menu's entries act on it.
    int ActiveChannel() const { return activeChannel_; }
    void MakeActive(int ch) { activeChannel_ = ch; }
    // Panels with a ready programmer and card, counted by the search.
    int ReadyCount() const { return readyCount_; }
    void CountReady() { ++readyCount_; }
    // The PC project file the downloads send.
    const QString& ChosenFile() const { return chosenFile_; }
    void ChooseFile(const QString& path) { chosenFile_ = path; }
    // The status bar's text.
    const QString& StatusText() const { return statusText_; }
    // Timer1, the 100 ms status poll, runs.
    bool Polling() const { return timer1_; }
    // A search runs. Each search that begins counts one generation: polls and device looks
    // still on their way from before it are dropped. Nothing is ready until it finds it.
    bool Searching() const { return searching_; }
    int SearchGeneration() const { return searchGeneration_; }
    void BeginSearch();
    void EndSearch() { searching_ = false; }
    // Program All is still taking its starts in: the poll does not end meanwhile.
    bool StartingAll() const { return startingAll_; }
    void MarkStartingAll(bool starting) { startingAll_ = starting; }
    // The station is closing once the running cycles end: nothing new starts.
    bool Exiting() const { return exiting_; }
    void MarkExiting() { exiting_ = true; }
    // The parameter dialog's text: the parameters last read of any panel.
    const TParmListDlg& ParmList() const { return parmList_; }
    // The memory last read back from a target.
    const std::vector<std::uint8_t>& ReadBack() const { return readBack_; }
    void KeepReadBack(std::vector<std::uint8_t> bytes) { readBack_ = std::move(bytes); }

    // ---- panel output: the record and the screen together ----
    void SetProgStatus(int ch, const QString& text);
    void SetFName(int ch, const QString& text);
    void SetSerial(int ch, const QString& text);
    // The serial number the panel wrote into its board; empty for none.
    void ShowBoardNumber(int ch, const QString& text);
    // The unit (label text) of the board in the panel, or the one waiting for its next board.
    void ShowBoardUnit(int ch);
    void SetFileList(int ch, const QStringList& names, int selected);
    void SetGaugeValue(int ch, int value);
    void SetGaugeMax(int ch, int max);
    void SetLed(int ch, bool on);
    void SetEncrypted(int ch, bool visible);
    void SetPanelButton(int ch, PanelButton button, bool enabled);
    void SetMainButton(MainButton button, bool enabled);
    void SetStatus(const QString& text);
    void SetChannelStatus(int ch, const QString& suffix);
    void SetTimer1(bool enabled);
    void SetBusy(bool busy);
    void SetMenu(MenuItem item, bool enabled);
    void SetChecked(MenuItem item, bool checked);
    bool MenuChecked(MenuItem item) const;

    // ---- shared steps ----
    // Every panel back to "?" with nothing found.
    void ResetPanels();
    QString SelectedFile(int ch) const;
    // True for an idle panel; a busy or failed panel says so in the status bar.
    bool PanelGuard(int ch);
    void NoFileReport(int ch);
    // False (and " busy" in the status bar) when the panel has an operation in flight.
    bool Available(int ch);
    // What making a project the open file did; `named` when the file is the one FName names.
    struct FileOpening {
        Reply result;
        bool named = false;
        bool opened = false;  // OpenAfile was called: the result is its answer
    };
    // On the channel's worker: the file state, then close another file and open `name`.
    // `closeFirst` closes before the open also when no file is open.
    static FileOpening OpenSelectedFile(Library& calls, int ch, const QString& name,
                                        bool closeFirst);
    // Makes the panel's selected project the open file on the programmer: opens it when no file
    // is open, closes another open file first. The reply of the last call.
    QCoro::Task<Reply> EnsureFileOpen(int ch, QString name);
    // Opens `name` when the programmer has no file open; false after the open failed (the
    // panel and a box say so).
    QCoro::Task<bool> OpenIfNone(int ch, const QString& name);
    // Stores a parameter text of panel ch's selected project: the panel's own parameters and
    // the parameter dialog's text.
    void StoreParams(int ch, const QString& text);
    // Reads the parameters of panel ch's selected project into the panel (no dialog, no box);
    // false when the programmer could not give them.
    QCoro::Task<bool> RefreshParams(int ch);
    // Reads the parameters of `name` for an operation on `area`: false (after a box) when they
    // cannot be read or the project has no such area; Flash is taken as always there.
    // `hourglassOffOnUploadFailure` turns the busy cursor off before the upload failure's box.
    QCoro::Task<bool> ReadAreaParams(int ch, const QString& name, Area area,
                                     bool hourglassOffOnUploadFailure);
    // The card's file list text as entries: the runs between CR, LF and NUL; only a text that
    // starts with a break gives an empty first entry.
    static QStringList SplitFileList(const QString& text);

    // ---- cycles ----
    // A cycle that has not ended after this long is ended by the station itself: longer than any
    // real cycle (the biggest parts take a minute or two), short enough for an operator.
    static constexpr std::chrono::minutes kCycleBound{10};
    // After a cycle start: an accepted start is followed by the poll, a refused one ends here.
    // `action` names the operation in its record.
    void FollowStart(int ch, const Reply& start, TPanelState working, std::string_view action);
    // Ends a panel's cycle with a failure shown in the panel.
    void EndCycleFailed(int ch, std::int32_t code, const QString& text);
    bool AnyCycleRunning() const;
    // A cycle that ran on panel ch ended with `code`: a panel that programmed a serial number
    // settles it and verifies its board with the number in place; a panel whose verify ended
    // is done with its number. False when the panel runs on (its verify started).
    bool CycleEnded(int ch, std::int32_t code);
    // True when the panel's board passed its programming cycle with a number, which it is to
    // be verified with.
    bool NumberToVerify(int ch, std::int32_t code);
    // Settles the number used (its programming cycle ended from the chip), puts it into the open
    // project again and starts the verify: the start's answer (resOk: the verify runs).
    QCoro::Task<Reply> VerifyNumber(int ch);
    // The board's last cycle ended with `code`: its number is settled by how far it got (a
    // verified one was settled before its verify) and the panel is done with it.
    void NumberEnded(int ch, std::int32_t code);
    // The board's number did not get as far as a cycle: settled by how far it got.
    void NumberStopped(int ch, line::SerialReach reach);
    // With serial numbers on: one number per panel (channel, project), issued in this order
    // before any block is sent, and kept by each panel. The problem when there are none.
    QCoro::Task<QString> DrawNumbers(std::vector<std::pair<int, QString>> boards);
    // A panel that gets no number programs nothing: the panel says so and the operation's record
    // tells why. The box text for the operator.
    QString NoNumber(int ch, const QString& project, const QString& problem);
    // Sends the panel's number in its overwrite block; false (the panel and the record say why,
    // the number is settled) when the programmer did not take it. True without a number.
    QCoro::Task<bool> WriteNumber(int ch, const QString& project);
    // The panel's overwrite block with its number was answered: true when it went out (the
    // panel shows the number); otherwise the number is settled. True without a number.
    bool NumberSent(int ch, const Reply& block);
    // After a block NumberSent did not take: the panel shows why and the operation's record ends.
    void NumberRefused(int ch, const Reply& block);
    // The programming cycle's start was answered: a number goes on with the cycle, or stops
    // where the start refused.
    void NumberStarted(int ch, const Reply& start);
    // The board starting on panel ch takes its scanned unit (the panel's own, else the next of
    // any socket), and the panel's records carry it. A unit that passed before (or whose history
    // the store cannot tell) is refused unless it was scanned as rework: the board is not
    // programmed and the box text is returned; empty when the board may go on.
    QCoro::Task<QString> TakeUnit(int ch);
    // Error box name + ": " + text after an open failure.
    QCoro::Task<> OpenFailed(int ch, QString name, QString text);
    QCoro::Task<> ParamUploadFailed(QString name);
    static bool IsOpenFailure(std::int32_t result);

    // ---- waits ----
    // A library call of channel ch on the channel's executor.
    template <typename F>
    QCoro::Task<std::invoke_result_t<F&>> Lib(int ch, F call) {
        return Counted(OnChannel(executor, ch, std::move(call)));
    }
    // A call with every channel quiet (the search's AbortAll and serial list).
    QCoro::Task<> Alone(std::function<void()> call);
    // A pause that keeps the window running.
    QCoro::Task<> Pause(std::chrono::milliseconds duration);

    View& view;
    ChannelExecutor& executor;
    Library& library;
    const StationClock& clock;
    CycleRecords records;
    SerialNumbers serials;
    // The units the operator scanned for the next boards.
    UnitScan units;
    // Ends the handlers the window started and did not await, at shutdown.
    HandlerTasks tasks;

  private:
    RecordWriter* const unitStore_;  // where a unit's attempts are looked up; null: nowhere
    QCoro::Task<> SettleNumber(int ch, SerialNumbers::Board board);
    QCoro::Task<> VerifyWithNumber(int ch);
    static line::SerialReach Reached(std::int32_t code);

    // The handler owner learns of the wait, and the handler ends there once it is ending.
    template <typename T>
    QCoro::Task<T> Counted(QCoro::Task<T> task) {
        const HandlerTasks::Wait wait(tasks);
        T out = co_await std::move(task);
        wait.Back();
        co_return out;
    }

    std::array<TChannelPanel, 16> panels_{};
    int activeChannel_ = 0;
    int readyCount_ = 0;
    QString chosenFile_;
    QString statusText_;
    bool timer1_ = false;
    bool searching_ = false;
    int searchGeneration_ = 0;
    bool startingAll_ = false;
    bool exiting_ = false;
    TParmListDlg parmList_;
    std::vector<std::uint8_t> readBack_;
    std::array<bool, kMenuItemCount> checked_{};
};

}  // namespace tavox::station
