// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The serial number of a panel's board after its programming cycle: settled by how far it got,
// and the board verified with its number in place.
#include <utility>

#include "cycle/serial_place_check.h"
#include "host_identity.h"
#include "panel_board.h"
#include "shown_text.h"
#include "tavoxlink.h"

namespace tavox::station {

void PanelBoard::ShowBoardNumber(int ch, const QString& text) {
    panels_.at(ch).BoardNumber = text;
    view.SetBoardNumber(ch, text);
}

bool PanelBoard::CycleEnded(int ch, std::int32_t code) {
    if (!NumberToVerify(ch, code)) {
        NumberEnded(ch, code);
        return true;
    }
    // Running on at once, so the poll keeps following the panel.
    MarkState(ch, TPanelState::psVerify);
    tasks.Adopt(VerifyWithNumber(ch));
    return false;
}

bool PanelBoard::NumberToVerify(int ch, std::int32_t code) {
    const SerialNumbers::Board* const board = serials.Of(ch);
    return board != nullptr && board->running && !board->verifying && code == progDone;
}

void PanelBoard::NumberEnded(int ch, std::int32_t code) {
    SerialNumbers::Board* const numbered = serials.Of(ch);
    if (numbered == nullptr) {
        return;
    }
    SerialNumbers::Board board = *numbered;
    serials.Drop(ch);
    if (board.verifying) {
        return;  // settled when its programming cycle ended
    }
    if (board.running) {
        board.reach = Reached(code);
    }
    tasks.Adopt(SettleNumber(ch, board));
}

// A cycle that ran: the chip holds the number when the programmer reports the end from the chip;
// a time-out or a lost programmer tells nothing.
line::SerialReach PanelBoard::Reached(std::int32_t code) {
    return line::ReachAfterCycle(code, code == progTimeOutErr);
}

void PanelBoard::NumberStopped(int ch, line::SerialReach reach) {
    SerialNumbers::Board* const numbered = serials.Of(ch);
    if (numbered == nullptr) {
        return;
    }
    SerialNumbers::Board board = *numbered;
    serials.Drop(ch);
    board.reach = reach;
    if (reach == line::SerialReach::never) {
        // The chip never got it (it may go to the next board): the panel shows no number.
        ShowBoardNumber(ch, QString());
    }
    tasks.Adopt(SettleNumber(ch, board));
}

QCoro::Task<> PanelBoard::SettleNumber(int ch, SerialNumbers::Board board) {
    const QString problem = co_await Lib(
        ch, [this, &board] { return serials.Settle(board.settings, board.number, board.reach); });
    if (!problem.isEmpty()) {
        SetChannelStatus(ch, QStringLiteral(": ") + problem);
    }
}

QCoro::Task<Reply> PanelBoard::VerifyNumber(int ch) {
    SerialNumbers::Board* const numbered = serials.Of(ch);
    if (numbered == nullptr) {
        co_return Reply{resNone, {}};
    }
    numbered->reach = Reached(progDone);
    numbered->verifying = true;
    const SerialNumbers::Board board = *numbered;
    // The number went into the open project's working copy before the programming cycle; it is
    // put there again, so the chip is compared with the image that was programmed.
    const std::vector<std::uint8_t> bytes = SerialNumbers::Bytes(board.settings, board.number);
    struct Done {
        QString settled;
        Reply block;
        Reply start;
    };
    const Done done = co_await Lib(ch, [this, ch, &board, &bytes] {
        Done d;
        d.settled = serials.Settle(board.settings, board.number, board.reach);
        d.block = library.DownOverBlock(ch, board.settings.area, bytes, board.settings.address);
        if (d.block.code == resOk) {
            d.start = library.VerifyDevice(ch);
        }
        return d;
    });
    if (!done.settled.isEmpty()) {
        SetChannelStatus(ch, QStringLiteral(": ") + done.settled);
    }
    co_return done.block.code != resOk ? AsShown(done.block) : StartOutcome(done.start, true);
}

QCoro::Task<> PanelBoard::VerifyWithNumber(int ch) {
    const PanelHold hold(*this, ch);
    const Reply start = co_await VerifyNumber(ch);
    if (start.code == resOk) {
        SetChannelStatus(ch, QStringLiteral(" verify"));
    }
    SetProgStatus(ch, ShownText(start));
    FollowStart(ch, start, TPanelState::psVerify, "verify");
}

QCoro::Task<QString> PanelBoard::DrawNumbers(std::vector<std::pair<int, QString>> boards) {
    if (boards.empty()) {
        co_return QString();
    }
    const SerialSettings settings = serials.Settings();
    if (const QString problem = settings.Problem(); !problem.isEmpty()) {
        co_return problem;
    }
    // A number is never spent on a block the part cannot hold: checked against each panel's
    // project where its parameters are known (the programmer refuses the block otherwise).
    for (const auto& [ch, project] : boards) {
        const TChannelPanel& panel = panels_.at(ch);
        if (!panel.ParamsKnown) {
            continue;
        }
        const std::string problem = line::PartMemoryCheck()(panel.Params.ParamText.toStdString(),
                                                            SerialNumbers::Place(settings));
        if (!problem.empty()) {
            co_return QString::fromStdString(problem);
        }
    }
    std::vector<store::Recipient> recipients;
    for (const auto& [ch, project] : boards) {
        recipients.push_back({panels_.at(ch).ProgSerNum.toStdString(), ch, store::StationName(),
                              project.toStdString()});
    }
    // Captures by reference: the frame outlives the call, and GCC 12 frees a lambda's own
    // non-trivial captures twice when it is handed to a coroutine.
    const SerialNumbers::Drawn drawn = co_await Lib(
        boards.front().first,
        [this, &settings, &recipients] { return serials.Issue(settings, recipients); });
    if (!drawn.problem.isEmpty()) {
        co_return drawn.problem;
    }
    for (std::size_t i = 0; i < boards.size(); ++i) {
        serials.Take(boards[i].first, drawn.numbers.at(i), settings);
    }
    co_return QString();
}

QString PanelBoard::NoNumber(int ch, const QString& project, const QString& problem) {
    const QString why = QStringLiteral("no serial number issued: ") + problem;
    ShowBoardNumber(ch, QString());
    SetProgStatus(ch, QStringLiteral("no serial number"));
    records.Refused(ch, "program", panels_.at(ch).ProgSerNum, project, FileErr, why);
    view.Beep();
    return AboutPanel(ch, panels_.at(ch).ProgSerNum, project + QStringLiteral(": ") + why);
}

QCoro::Task<bool> PanelBoard::WriteNumber(int ch, const QString& project) {
    SerialNumbers::Board* const numbered = serials.Of(ch);
    if (numbered == nullptr) {
        co_return true;
    }
    const SerialSettings settings = numbered->settings;
    const std::uint64_t number = numbered->number;
    const std::vector<std::uint8_t> bytes = SerialNumbers::Bytes(settings, number);
    const Reply block = co_await Lib(ch, [this, ch, &settings, &bytes] {
        return library.DownOverBlock(ch, settings.area, bytes, settings.address);
    });
    if (NumberSent(ch, block)) {
        co_return true;
    }
    records.Begin(ch, "program", panels_.at(ch).ProgSerNum, project);
    records.Numbered(ch, settings.Definition().name, number);
    NumberRefused(ch, block);
    co_return false;
}

bool PanelBoard::NumberSent(int ch, const Reply& block) {
    SerialNumbers::Board* const sent = serials.Of(ch);
    if (sent == nullptr) {
        return true;
    }
    if (block.code == resOk) {
        // Sent: from here on nobody can say the chip never got it.
        sent->reach = line::SerialReach::unknown;
        ShowBoardNumber(ch, NumberShown(sent->number));
        return true;
    }
    ShowBoardNumber(ch, QString());
    NumberStopped(ch, line::ReachAfterBlock(block.code));
    return false;
}

void PanelBoard::NumberRefused(int ch, const Reply& block) {
    const QString why = ShownText(block);
    SetProgStatus(ch, why);
    records.End(ch, block.code, why);
    view.Beep();
}

void PanelBoard::NumberStarted(int ch, const Reply& start) {
    if (SerialNumbers::Board* const board = serials.Of(ch)) {
        if (start.code == resOk) {
            board->running = true;
        } else {
            NumberStopped(ch, line::ReachAfterStart(start.code));
        }
    }
}

}  // namespace tavox::station
