// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The screen as the station's logic sees it. The window implements this interface; the logic
// never touches a widget. Every method is called on the window's thread only.
//
// Texts are passed exactly as the station shows them ("\r" in a box text is a line break the
// window may show as one). Setting a list, its selection, a check mark or a button from here
// must not fire the window's own change handlers back into the logic.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include "serial_settings.h"

namespace tavox::station {

inline constexpr int kPanelCount = 8;

// The three buttons of a channel panel.
enum class PanelButton : std::uint8_t {
    DnLdBtn,       // "DwnLd"
    FileCheckBtn,  // the small check button beside the file list
    ProgBtn,       // "Prog"
};

// The buttons of the bottom row the logic switches.
enum class MainButton : std::uint8_t {
    SearchBtn,      // "Search for Tavo"
    LdPackFileBtn,  // "load Tavo File"
    ProgAllBtn,     // "Program All"
};

// Every entry of the channel popup menu and of its three submenus that the logic enables,
// disables or checks. Entries the logic never touches (separators) are not listed.
enum class MenuItem : std::uint8_t {
    progdeviceItem,
    VerifyDevItem,
    verifyFlashItem,
    eraDevItem,
    checkDevItem,
    progFlashItem,
    progEEpromItem,
    programUserRow,
    progFuseItem,
    progLockItem,
    ReadbackFuses1,
    readbachflash1,
    readback1,
    Overwritemodes,  // submenu
    downloadItem,
    checkFileItem,
    ChipBlockModes,  // submenu
    delFileItem,
    FileBlockModes,  // submenu
    closeFileItem,
    checkTavoItem,
    // "Overwrite modes" submenu (checkable)
    OverwriteFlash,
    OverwriteEEprom,
    OverwriteUserRow,
    // "File block modes" submenu
    FileBlockTestF,
    FileBlockTestE,
    FileTestblockUsrRow,
    // "Chip block modes" submenu
    ChipBlockTestF,
    ChipBlockTestE,
    ChipBlockTestU,
};
inline constexpr int kMenuItemCount = static_cast<int>(MenuItem::ChipBlockTestU) + 1;

// What the parameter list dialog shows: its caption ("Parameter list of " + project name) and
// twelve rows of caption (column 0) and value (column 1).
struct ParamListContents {
    QString caption;
    std::array<std::pair<QString, QString>, 12> rows;
};

// The twelve value labels of the fuse dialog, each ": $" + two or more hex digits, in this
// order: LockLab, FuseLowLab, FuseHighLab, FuseExtLab, FuseILab, FuseJLab, FuseKLab, FuseLLab,
// OscCal0Lab, OscCal1Lab, OscCal2Lab, OscCal3Lab.
using FuseContents = std::array<QString, 12>;

// A memory read back from a panel's target, as the read-back dialog shows it.
struct ReadBackImage {
    QString title;  // what was read from where: "Tavo 1 (5A170001): Flash of Alpha.pack, 300 bytes"
    std::uint32_t origin = 0;
    std::vector<std::uint8_t> bytes;
};
// How the operator left the read-back dialog.
enum class ReadBackChoice : std::uint8_t {
    Close,
    Save,  // "Save...": the image is to be written to a file
};

class View {
  public:
    virtual ~View() = default;

    // ---- one channel panel (ch = 0 to 7) ----
    virtual void SetProgStatus(int ch, const QString& text) = 0;
    virtual void SetFName(int ch, const QString& text) = 0;
    virtual void SetProgSerNum(int ch, const QString& text) = 0;
    // The serial number the panel wrote into its board ("No. 1001"); empty shows none.
    virtual void SetBoardNumber(int /*ch*/, const QString& /*text*/) {}
    // The unit (label text) of the panel's board or of the one it waits for; empty shows none.
    virtual void SetBoardUnit(int /*ch*/, const QString& /*text*/) {}
    // Replaces the whole file list; `selected` is the selected entry, -1 for none.
    virtual void SetFileList(int ch, const QStringList& names, int selected) = 0;
    // The segmented gauge: value from 0 to max (max may be 0: show it empty).
    virtual void SetGauge(int ch, int value, int max) = 0;
    // The LED lit or dark. The LED's own blinking stays off; the logic blinks it.
    virtual void SetLed(int ch, bool on) = 0;
    // A panel's state changed, so its LED may have to blink or show another steady light: the
    // blinking, stopped while every LED is steady, is to run again (BlinkLeds).
    virtual void LampsMayChange() {}
    virtual void SetEncrypted(int ch, bool visible) = 0;
    virtual void SetPanelButtonEnabled(int ch, PanelButton button, bool enabled) = 0;

    // ---- the window ----
    virtual void SetMainButtonEnabled(MainButton button, bool enabled) = 0;
    virtual void SetStatusText(const QString& text) = 0;
    // The state of the station's records as a lasting line (store out, records waiting in the
    // spool and when they went through, records switched off); empty hides it.
    virtual void SetRecordsState(const QString& /*text*/) {}
    // Hourglass on or off. Set and cleared exactly where the operations say; one for the window.
    virtual void SetBusyCursor(bool busy) = 0;
    // Tooltips on or off, and the "Show Hints" box checked to match.
    virtual void SetShowHints(bool on) = 0;
    // The 100 ms status poll timer; while enabled it calls TProgMain::PollCycles.
    virtual void SetTimer1Enabled(bool enabled) = 0;
    virtual void Beep() = 0;
    // The "Unattended" switch beside Program All shown on or off (a refused switch goes back).
    virtual void SetUnattendedSwitch(bool /*on*/) {}
    // A pause that keeps the window running (between the error beeps of a read-back).
    virtual QCoro::Task<> Pause(std::chrono::milliseconds duration) = 0;

    // ---- the popup menu ----
    virtual void SetMenuItemEnabled(MenuItem item, bool enabled) = 0;
    virtual void SetMenuItemChecked(MenuItem item, bool checked) = 0;
    // Shows ProgPopMenu at the pointer for the file list of panel ch; does not wait.
    virtual void ShowPopupMenu(int ch) = 0;

    // ---- boxes and dialogs, awaited without blocking the window ----
    // Error box with an OK button; resumes when it is closed.
    virtual QCoro::Task<> ShowErrorBox(const QString& text) = 0;
    // Warning box with Yes and No; true for Yes.
    virtual QCoro::Task<bool> AskYesNo(const QString& text) = 0;
    // The file-open dialog with this filter ("Name|patterns|Name|patterns" form); the chosen
    // path, or empty when cancelled.
    virtual QCoro::Task<QString> ChooseProjectFile(const QString& filter) = 0;
    // TParmListDlg shown modally with these contents; resumes when it is closed.
    virtual QCoro::Task<> ShowParamList(const ParamListContents& contents) = 0;
    // TFusesDlg shown modally with these values; resumes when it is closed.
    virtual QCoro::Task<> ShowFuses(const FuseContents& values) = 0;
    // The read-back dialog: the image's bytes in a hex view, "Save..." and "Exit".
    virtual QCoro::Task<ReadBackChoice> ShowReadBack(const ReadBackImage& /*image*/) {
        co_return ReadBackChoice::Close;
    }
    // The serial number settings dialog, showing `current`; the settings the operator took, or
    // none when the dialog was cancelled.
    virtual QCoro::Task<std::optional<SerialSettings>> ChooseSerialSettings(
        const SerialSettings& /*current*/) {
        co_return std::nullopt;
    }
    // The save dialog for an Intel HEX image, offering `suggested`; the chosen path, or empty
    // when cancelled.
    virtual QCoro::Task<QString> ChooseImageFile(const QString& /*suggested*/) {
        co_return QString();
    }
};

}  // namespace tavox::station
