// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// TProgMain: the station window's behaviour without widgets. It keeps the panel records and the
// window-wide values, reaches the programmers through the Library on a ChannelExecutor, and shows
// everything through the View.
//
// Every handler and every View call runs on the window's thread; only the library calls go to the
// executor. Handlers that call the library are coroutines: they may be awaited, or dropped (the
// work goes on to its end). A panel with an operation in flight refuses a second one with the
// status bar's " busy".
//
// In the program: a ThreadExecutor, a Library, a HintSetting and the window (the View) are made
// first and outlive this object; FormCreate() then resets the panels and reads the setting. The
// window calls the handler named after each of its events; it drives Timer1Timer() from a 100 ms
// timer that View::SetTimer1Enabled switches, and SmartTimerTimerEvent() from the kit's blinking
// timer. No library message pump is registered.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QString>

#include "channel_executor.h"
#include "cycle_records.h"
#include "library.h"
#include "panel_record.h"
#include "parm_list.h"
#include "settings.h"
#include "station_clock.h"
#include "unattended_gang.h"
#include "view.h"

namespace tavox::station {

class TProgMain {
  public:
    // A cycle that has not ended after this long is ended by the station itself: longer than any
    // real cycle (the biggest parts take a minute or two), short enough for an operator.
    static constexpr std::chrono::minutes kCycleBound{10};

    // `records` (may be null) writes a production record of every operation a panel ends.
    TProgMain(View& view, ChannelExecutor& executor, Library& library, const HintSetting& settings,
              const StationClock& clock = SteadyStationClock(), RecordWriter* records = nullptr);
    TProgMain(const TProgMain&) = delete;
    TProgMain& operator=(const TProgMain&) = delete;

    // ---- start-up, shutdown, hints ----
    void FormCreate();
    // Stops the poll and saves the hint setting; the window may close (always true).
    bool FormCloseQuery();
    // Saves the hint setting; the window then ends the application.
    void BitBtn1Click();
    void HintsCheckClick(bool checked);

    // ---- search, poll, blink ----
    QCoro::Task<> SearchBtnClick();  // also the menu's "Search and check all Tavo"
    QCoro::Task<> Timer1Timer();
    void SmartTimerTimerEvent(bool blinkHigh);

    // ---- popup menu and programming ----
    void FileList0ContextPopup(int ch);    // sets ActiveChannel, enables entries, shows the menu
    QCoro::Task<> ProgFlashClick(int ch);  // a panel's "Prog" button
    QCoro::Task<> progdeviceItemClick();
    QCoro::Task<> ProgAllBtnClick();
    // The "Unattended" switch beside Program All.
    QCoro::Task<> UnattendedCheckClick(bool on) { return unattended_.Switch(on); }
    const UnattendedGang& Unattended() const { return unattended_; }
    QCoro::Task<> VerifyDevItemClick();
    QCoro::Task<> verifyFlashItemClick();
    QCoro::Task<> eraDevItemClick();
    QCoro::Task<> checkDevItemClick();
    QCoro::Task<> progFlashItemClick();
    QCoro::Task<> progFuseItemClick();
    QCoro::Task<> progLockItemClick();
    QCoro::Task<> progEEpromItemClick();
    QCoro::Task<> programUserRowClick();

    // ---- files ----
    QCoro::Task<> LdPackFileBtnClick();
    QCoro::Task<> DownloadButtonClick(int ch);  // a panel's "DwnLd" button
    QCoro::Task<> downloadItemClick();          // the menu entry, on ActiveChannel
    QCoro::Task<> FileCheckBtn0Click(int ch);   // a panel's check button; sets ActiveChannel
    QCoro::Task<> checkFileItemClick();
    // The operator selected entry `index` of panel ch's list.
    QCoro::Task<> FileList0Select(int ch, int index);
    QCoro::Task<> delFileItemClick();
    QCoro::Task<> closeFileItemClick();

    // ---- test and overwrite modes ----
    void OverwritemodesClick();  // a submenu is about to open
    void FileBlockModesClick();
    void ChipBlockModesClick();
    void OverwriteFlashClick();
    void OverwriteEEpromClick();
    void OverwriteUserRowClick();
    QCoro::Task<> FileBlockTestFClick();
    QCoro::Task<> FileBlockTestEClick();
    QCoro::Task<> FileBlockTestUsrRow();
    QCoro::Task<> ChipBlockTestFClick();
    QCoro::Task<> ChipBlockTestEClick();
    QCoro::Task<> ChipBlockTestUsrRow();

    // ---- read-backs ----
    QCoro::Task<> readbachflash1Click();
    QCoro::Task<> readback1Click();
    QCoro::Task<> ReadFuseBtnClick();

    // A programmer was plugged in or pulled (the library's device-change handler).
    void DeviceArrived();
    QCoro::Task<> DeviceRemoved();

    // ---- what the logic holds ----
    const TChannelPanel& Panel(int ch) const { return panels_.at(ch); }
    int ActiveChannel() const { return activeChannel_; }
    int ReadyCount() const { return readyCount_; }
    const TParmListDlg& ParmList() const { return parmList_; }
    bool ShowHint() const { return showHint_; }
    QString ChosenFile() const { return chosenFile_; }
    bool Timer1Enabled() const { return timer1_; }
    bool Searching() const { return searching_; }
    bool MenuChecked(MenuItem item) const;
    const std::vector<std::uint8_t>& ReadBackBuffer() const { return readBackBuffer_; }

  private:
    // Marks a panel's operation in flight for the lifetime of the object.
    class PanelHold {
      public:
        PanelHold(TProgMain& main, int ch);
        ~PanelHold();
        PanelHold(const PanelHold&) = delete;
        PanelHold& operator=(const PanelHold&) = delete;

      private:
        TProgMain& main_;
        int ch_;
    };
    friend class PanelHold;
    friend class UnattendedGang;

    // What one channel's search steps found (run on all channels at once, applied in order).
    struct Probe {
        bool exists = false;  // the library has this channel
        Reply init;
        Reply check;
        Reply names;
        Reply params;  // of the entry the list will select
    };
    enum class Area : std::uint8_t { Flash, EEprom, UserRow };

    // ---- panel output: the record and the screen together ----
    void SetProgStatus(int ch, const QString& text);
    void SetFName(int ch, const QString& text);
    void SetSerial(int ch, const QString& text);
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

    // ---- shared steps ----
    void StatusInit();
    QString SelectedFile(int ch) const;
    bool PanelGuard(int ch);
    void NoFileReport(int ch);
    // The opening steps of an operation on the panel's selected file: the gauge empties, a file
    // must be selected and the panel free for it. Empty when a step refused (and reported it).
    QString FileForOperation(int ch);
    // False (and " busy" in the status bar) when the panel has an operation in flight.
    bool Available(int ch);
    // What making a project the open file did; `named` when the file is the one FName names.
    struct FileOpening {
        Reply reply;
        bool named = false;
        bool opened = false;  // OpenAfile was called: the reply is its answer
    };
    // On the channel's worker: the file state, then close another file and open `name`.
    // `closeFirst` closes before the open also when no file is open.
    static FileOpening OpenSelectedFile(Library& library, int ch, const QString& name,
                                        bool closeFirst);
    // Makes the panel's selected project the open file on the programmer: opens it when no file
    // is open, closes another open file first. The reply of the last call.
    QCoro::Task<Reply> EnsureFileOpen(int ch, QString name);
    // Stores a parameter text of panel ch's selected project: the panel's own parameters and
    // the parameter dialog's text.
    void StoreParams(int ch, const QString& text);
    // Reads the parameters of panel ch's selected project into the panel (no dialog, no box);
    // false when the programmer could not give them.
    QCoro::Task<bool> RefreshParams(int ch);

    // ---- cycles ----
    // After a cycle start: an accepted start is followed by the poll, a refused one ends here.
    // `action` names the operation in its record.
    void FollowStart(int ch, const Reply& start, TPanelState working, std::string_view action);
    // Ends a panel's cycle with a failure shown in the panel.
    void EndCycleFailed(int ch, std::int32_t code, const QString& text);
    bool AnyCycleRunning() const;
    // Error box name + ": " + text after an open failure.
    QCoro::Task<> OpenFailed(int ch, QString name, QString text);
    QCoro::Task<> ParamUploadFailed(QString name);
    static bool IsOpenFailure(std::int32_t result);

    // ---- search and poll ----
    static Probe RunProbe(Library& library, int ch, bool reset);
    QCoro::Task<Probe> ProbeChannel(int ch);
    static std::array<QString, kPanelCount> PanelSerials(const QStringList& lines,
                                                         const std::vector<Probe>& probes);
    static QStringList SplitFileList(const QString& text);
    QCoro::Task<> ApplyProbe(int ch, Probe probe, bool& allReady);
    void FillFileList(int ch, const QString& text);

    // ---- operation families ----
    enum class SingleOp : std::uint8_t {
        Verify,
        VerifyFlash,
        Erase,
        ProgFlash,
        Fuses,
        Locks,
        Check
    };
    QCoro::Task<> SingleChannelOp(SingleOp op);
    QCoro::Task<> ProgAreaItem(Area area);
    QCoro::Task<> Download(int ch);
    QCoro::Task<> ReloadFileList(int ch);
    QCoro::Task<> CheckFile(int ch);
    QCoro::Task<> FileBlockTest(Area area);
    QCoro::Task<> ChipBlockTest(Area area);
    QCoro::Task<bool> ReadBackOpenStep(int ch, const QString& name);
    QCoro::Task<> ReadBackFlash(int ch);
    QCoro::Task<> ReadBackEEprom(int ch);
    QCoro::Task<> ThreeBeeps();
    void SetSubmenu(MenuItem flash, MenuItem eeprom, MenuItem userRow);
    void ToggleOverwrite(MenuItem item, bool TChannelPanel::*flag);

    // A library call of channel ch on the channel's executor.
    template <typename F>
    QCoro::Task<std::invoke_result_t<F&>> Lib(int ch, F call) {
        return OnChannel(executor_, ch, std::move(call));
    }

    View& view_;
    ChannelExecutor& executor_;
    Library& library_;
    const HintSetting& settings_;
    const StationClock& clock_;
    CycleRecords records_;

    std::array<TChannelPanel, 16> panels_{};
    int activeChannel_ = 0;
    int readyCount_ = 0;
    bool showHint_ = true;
    QString chosenFile_;
    QString statusText_;
    bool timer1_ = false;
    bool searching_ = false;
    bool polling_ = false;
    // Program All is still taking its starts in: the poll does not end meanwhile.
    bool startingAll_ = false;
    int searchGeneration_ = 0;
    TParmListDlg parmList_;
    std::array<bool, kMenuItemCount> checked_{};
    std::vector<std::uint8_t> readBackBuffer_;
    UnattendedGang unattended_{*this};
};

}  // namespace tavox::station
