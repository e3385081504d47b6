// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The channel popup menu's enabling, and program device with its overwrite blocks.
#include <vector>

#include "prog_main.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

// Decides which popup entries a panel offers and starts a full programming cycle on one panel. The
// popup leaves its channel in activeChannel_, which the menu's click handler passes on to the
// common routine. That routine takes a hold on the panel, reads the parameters if a Flash
// overwrite needs them, opens the selected project, sends the pending overwrite blocks and only
// then starts the cycle. Each library call is awaited, so other handlers can run in between and
// have to judge the panel by its stored state. Bytes turns the overwrite texts into payloads
// without their terminating zero.
std::vector<std::uint8_t> Bytes(const char* text) {
    const std::string s(text);
    return {s.begin(), s.end()};
}

}  // namespace

// ---- the popup ----

void TProgMain::FileList0ContextPopup(int ch) {
    // The menu's click handlers carry no channel of their own, so the panel the popup was opened
    // on is remembered here for them.
    activeChannel_ = ch;
    const auto& panel = panels_.at(ch);
    // The panel's own project decides; a project whose parameters could not be read is not
    // taken for a plain one.
    const bool plain = panel.ParamsKnown && !panel.Params.Encrypted();
    const TParmListDlg& params = panel.Params;
    const bool ready = panel.State == TPanelState::psIdle && panel.FileIndex >= 0;
    // These entries work on a project as a whole and stay on for an encrypted one; an idle panel
    // with a selected file is enough.
    for (MenuItem item : {MenuItem::checkFileItem, MenuItem::delFileItem, MenuItem::progdeviceItem,
                          MenuItem::ReadbackFuses1, MenuItem::eraDevItem, MenuItem::checkDevItem}) {
        SetMenu(item, ready);
    }
    // These also need parameters that are known and not encrypted. While ParamsKnown is false they
    // stay off, even if Params itself looks like a plain project.
    for (MenuItem item :
         {MenuItem::VerifyDevItem, MenuItem::progFuseItem, MenuItem::progLockItem,
          MenuItem::ChipBlockModes, MenuItem::FileBlockModes, MenuItem::Overwritemodes}) {
        SetMenu(item, ready && plain);
    }
    // A memory the project has no data for gets no entry: with EEpromSize 0 the EEprom entry is
    // off even on a ready, plain panel.
    SetMenu(MenuItem::progFlashItem, ready && plain && params.FlashSize > 0);
    SetMenu(MenuItem::verifyFlashItem, ready && plain && params.FlashSize > 0);
    SetMenu(MenuItem::progEEpromItem, ready && plain && params.EEpromSize > 0);
    SetMenu(MenuItem::programUserRow, ready && plain && params.UserRowSize > 0);
    const bool loadable = panel.State == TPanelState::psMemError ||
                          panel.State == TPanelState::psIdle || panel.State == TPanelState::psCheck;
    SetMenu(MenuItem::downloadItem, loadable && !chosenFile_.isEmpty());
    view_.ShowPopupMenu(ch);
}

// ---- program device ----

QCoro::Task<> TProgMain::progdeviceItemClick() {
    co_await ProgFlashClick(activeChannel_);
}

QCoro::Task<> TProgMain::ProgFlashClick(int ch) {
    if (!Available(ch)) {
        co_return;
    }
    // The hold is a local of the coroutine, so it spans the awaits below and is given up on
    // whichever co_return ends the handler.
    PanelHold hold(*this, ch);
    const QString name = FileForOperation(ch);
    if (name.isEmpty()) {
        co_return;
    }
    SetBusy(true);
    auto& panel = panels_[ch];
    int flashAddress = 0;
    // Only the Flash block's address depends on the project, so the parameters are read just for
    // it; the EEprom and user row blocks go to the fixed addresses 16 and 32.
    if (panel.OverFlash) {
        const Reply params =
            co_await Lib(ch, [this, ch, &name] { return library_.GetProjParams(ch, name); });
        if (params.result != resOk) {
            SetBusy(false);
            co_await ParamUploadFailed(name);
            co_return;
        }
        // The address below is worked out from panel.Params, so the fresh parameters have to be
        // stored first.
        StoreParams(ch, params.text);
        flashAddress = FlashBlockAddress(panel.Params.FlashSize);
    }

    // The selected project, whatever another operation left open.
    const FileOpening opening =
        co_await Lib(ch, [this, ch, &name] { return OpenSelectedFile(library_, ch, name, true); });
    if (opening.named) {
        SetFName(ch, name);
    }
    if (opening.reply.result != resOk) {
        // The close reply is dropped on purpose: the box below shows why the opening failed, from
        // the reply kept in `opening`.
        co_await Lib(ch, [this, ch] { return library_.CloseAfile(ch); });
        SetFName(ch, QStringLiteral("?"));
        SetBusy(false);
        SetProgStatus(ch, text::kError);
        view_.Beep();
        co_await view_.ShowErrorBox(name + QStringLiteral(": ") + opening.reply.text);
        co_return;
    }

    // Pending overwrite blocks; a refused block does not stop the cycle.
    const bool flash = panel.OverFlash;
    const bool eeprom = panel.OverEEprom;
    const bool userRow = panel.OverUserRow;
    if (flash || eeprom || userRow) {
        // The blocks share one call, so no other call of this channel can come between them. The
        // flags go in as copies, because the call may run on a worker thread and must not read the
        // panel.
        co_await Lib(ch, [this, ch, flash, eeprom, userRow, flashAddress] {
            if (flash) {
                // The text gives 15 bytes; the EEprom and user row texts give 16 each, so those
                // fill 16 to 31 and 32 to 47.
                library_.DownOverBlockF(ch, Bytes("Flash Overwrite"), flashAddress);
            }
            if (eeprom) {
                library_.DownOverBlockE(ch, Bytes("EEprom Overwrite"), 16);
            }
            if (userRow) {
                library_.DownOverBlockU(ch, Bytes("UsrRow Overwrite"), 32);
            }
            return 0;
        });
    }

    SetChannelStatus(ch, QStringLiteral(" programming"));
    SetProgStatus(ch, text::kProgramming);
    // Set before the start is awaited, so that a download or file selection arriving meanwhile
    // finds a running panel and is turned away.
    panel.State = TPanelState::psProgram;
    const Reply start = co_await Lib(ch, [this, ch] { return library_.ProgDevice(ch); });
    if (start.result == resOk) {
        SetTimer1(true);
        SetProgStatus(ch, start.text);
    }
    FollowStart(ch, start, TPanelState::psProgram);

    // The overwrite choices count for one start, accepted or refused. The failure exits above
    // return before this point and leave them set, so the next attempt still sends the blocks.
    SetChecked(MenuItem::OverwriteFlash, false);
    SetChecked(MenuItem::OverwriteEEprom, false);
    SetChecked(MenuItem::OverwriteUserRow, false);
    panel.OverFlash = panel.OverEEprom = panel.OverUserRow = false;
}

}  // namespace tavox::station
