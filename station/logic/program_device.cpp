// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Program device: the selected project opened afresh, the pending overwrite blocks, the start.
#include <utility>
#include <vector>

#include "channel_operations.h"
#include "shown_text.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

std::vector<std::uint8_t> Bytes(const char* text) {
    const std::string s(text);
    return {s.begin(), s.end()};
}

}  // namespace

// ---- program device ----

QCoro::Task<> ChannelOperations::ProgramDevice(int ch) {
    const auto operation = board_.OpenOperation(ch, PanelBoard::kOnSelectedProject);
    if (!operation) {
        co_return;
    }
    const QString& name = operation->File();
    const TChannelPanel& panel = board_.Panel(ch);
    // A new board: the number of the one before is no longer the panel's.
    board_.ShowBoardNumber(ch, QString());
    int flashAddress = 0;
    if (panel.OverFlash) {
        const Reply params = co_await board_.Lib(
            ch, [this, ch, &name] { return board_.library.GetProjParams(ch, name); });
        if (params.code != resOk) {
            board_.SetBusy(false);
            co_await board_.ParamUploadFailed(name);
            co_return;
        }
        board_.StoreParams(ch, Text(params));
        flashAddress = FlashBlockAddress(panel.Params.FlashSize);
    }

    // The selected project, whatever another operation left open.
    const PanelBoard::FileOpening opening = co_await board_.Lib(
        ch, [this, ch, &name] { return board_.OpenSelectedFile(board_.library, ch, name, true); });
    if (opening.named) {
        board_.SetFName(ch, name);
    }
    if (opening.result.code != resOk) {
        co_await board_.Lib(ch, [this, ch] { return board_.library.CloseAfile(ch); });
        board_.SetFName(ch, QStringLiteral("?"));
        board_.SetBusy(false);
        board_.SetProgStatus(ch, text::kError);
        board_.records.Refused(ch, "program", panel.ProgSerNum, name, opening.result.code,
                               Text(opening.result));
        board_.view.Beep();
        co_await board_.view.ShowErrorBox(AboutPanel(
            ch, panel.ProgSerNum, name + QStringLiteral(": ") + ShownText(opening.result)));
        co_return;
    }

    // The board's unit: one that passed before is programmed again only as rework.
    if (const QString refused = co_await board_.TakeUnit(ch); !refused.isEmpty()) {
        board_.SetBusy(false);
        co_await board_.view.ShowErrorBox(AboutPanel(ch, panel.ProgSerNum, refused));
        co_return;
    }

    // The board's serial number, issued before anything of it is sent.
    if (board_.serials.On()) {
        std::vector<std::pair<int, QString>> board{{ch, name}};
        const QString problem = co_await board_.DrawNumbers(std::move(board));
        if (!problem.isEmpty()) {
            board_.SetBusy(false);
            co_await board_.view.ShowErrorBox(board_.NoNumber(ch, name, problem));
            co_return;
        }
    }

    // Pending overwrite blocks; a refused block does not stop the cycle.
    const bool flash = panel.OverFlash;
    const bool eeprom = panel.OverEEprom;
    const bool userRow = panel.OverUserRow;
    if (flash || eeprom || userRow) {
        co_await board_.Lib(ch, [this, ch, flash, eeprom, userRow, flashAddress] {
            if (flash) {
                board_.library.DownOverBlock(ch, Area::Flash, Bytes("Flash Overwrite"),
                                             flashAddress);
            }
            if (eeprom) {
                board_.library.DownOverBlock(ch, Area::EEprom, Bytes("EEprom Overwrite"), 16);
            }
            if (userRow) {
                board_.library.DownOverBlock(ch, Area::UserRow, Bytes("UsrRow Overwrite"), 32);
            }
            return 0;
        });
    }

    // The number goes over whatever the marker blocks wrote; a board that did not take it is
    // not programmed.
    if (!co_await board_.WriteNumber(ch, name)) {
        board_.SetBusy(false);
        co_return;
    }

    board_.SetChannelStatus(ch, QStringLiteral(" programming"));
    board_.SetProgStatus(ch, text::kProgramming);
    board_.MarkState(ch, TPanelState::psProgram);
    // The project is open: the open above answered.
    const Reply start = StartOutcome(
        co_await board_.Lib(ch, [this, ch] { return board_.library.ProgDevice(ch); }), true);
    board_.NumberStarted(ch, start);
    if (start.code == resOk) {
        board_.SetTimer1(true);
        board_.SetProgStatus(ch, Text(start));
    }
    board_.FollowStart(ch, start, TPanelState::psProgram, "program");

    board_.SpendOverwrites(ch);
}

}  // namespace tavox::station
