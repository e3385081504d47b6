// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Program All: every ready panel starts at once; each takes its own answer as it comes.
#include <list>
#include <optional>
#include <utility>
#include <vector>

#include "gang_programming.h"
#include "shown_text.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

QCoro::Task<> GangProgramming::Run() {
    if (board_.Exiting()) {
        co_return;
    }
    board_.SetTimer1(false);

    // The panels allowed to start, in panel order.
    std::vector<std::pair<int, QString>> planned;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        QString name = board_.SelectedFile(ch);
        if (name.isEmpty()) {
            continue;
        }
        if (!board_.Available(ch)) {
            continue;
        }
        board_.SetGaugeValue(ch, 0);
        const TPanelState state = board_.Panel(ch).State;
        if (state == TPanelState::psMemError) {
            board_.SetChannelStatus(ch, text::kMemoryError);
            continue;
        }
        if (state == TPanelState::psDownload || state == TPanelState::psProgram) {
            board_.SetChannelStatus(ch, text::kBusy);
            continue;
        }
        if (state != TPanelState::psIdle) {
            continue;
        }
        planned.emplace_back(ch, std::move(name));
    }

    // Every start runs at once and is shown when its own answer comes: a cycle that runs is
    // followed by the poll at once, whatever another panel's programmer still keeps waiting.
    // Open failures are shown in boxes once every start is in: a box waiting for the operator
    // must not hold the other panels' cycles either.
    Launch launch;
    // Each board's unit, in panel order; a board whose unit is refused is not programmed.
    if (!planned.empty()) {
        std::list<PanelBoard::PanelHold> checking;
        for (const auto& [ch, name] : planned) {
            checking.emplace_back(board_, ch);
        }
        std::vector<std::pair<int, QString>> kept;
        for (auto& [ch, name] : planned) {
            if (const QString refused = co_await board_.TakeUnit(ch); refused.isEmpty()) {
                kept.emplace_back(ch, std::move(name));
            } else {
                launch.boxes.append(AboutPanel(ch, board_.Panel(ch).ProgSerNum, refused));
            }
        }
        planned = std::move(kept);
    }
    // One number per panel in panel order, all issued before any block is sent. Without
    // numbers nothing is programmed.
    if (board_.serials.On() && !planned.empty()) {
        QString problem;
        {
            // The panels are taken while the store draws their numbers: with a store slow to
            // answer, neither Program All again nor a panel's Prog may start them twice.
            std::list<PanelBoard::PanelHold> drawing;
            for (const auto& [ch, name] : planned) {
                drawing.emplace_back(board_, ch);
            }
            problem = co_await board_.DrawNumbers(planned);
        }
        if (!problem.isEmpty()) {
            for (const auto& [ch, name] : planned) {
                const QString box = board_.NoNumber(ch, name, problem);
                if (launch.boxes.isEmpty()) {
                    launch.boxes.append(box);
                }
            }
            planned.clear();
        }
    }
    board_.MarkStartingAll(true);
    std::vector<QCoro::Task<bool>> starts;
    starts.reserve(planned.size());
    for (auto& [ch, name] : planned) {
        starts.push_back(StartPanel(ch, name, launch));
    }
    int lastStarted = -1;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (co_await std::move(starts[i])) {
            lastStarted = planned[i].first;
        }
    }
    board_.MarkStartingAll(false);
    // The status bar as a start one panel after the other would leave it.
    if (lastStarted >= 0) {
        board_.SetChannelStatus(lastStarted, QStringLiteral(" programming"));
    }

    if (!launch.started && board_.AnyCycleRunning()) {
        // Cycles started before keep being followed.
        board_.SetTimer1(true);
    } else if (!launch.started && !launch.boxes.isEmpty()) {
        board_.SetBusy(false);
    }
    for (const QString& box : launch.boxes) {
        co_await board_.view.ShowErrorBox(box);
    }
}

QCoro::Task<bool> GangProgramming::StartPanel(int ch, QString name, Launch& launch) {
    // What the start did on the programmer.
    struct Start {
        PanelBoard::FileOpening open;
        Reply block;  // the serial number's overwrite block
        Reply start;
    } done;
    const PanelBoard::PanelHold hold(board_, ch);
    // A new board: the number of the one before is no longer the panel's.
    board_.ShowBoardNumber(ch, QString());
    // The record's time is the start's own: it is taken before the start is sent.
    board_.records.Begin(ch, "program", board_.Panel(ch).ProgSerNum, name);
    // The panel's serial number and its bytes, when it has one.
    std::optional<std::pair<SerialSettings, std::vector<std::uint8_t>>> number;
    if (const SerialNumbers::Board* numbered = board_.serials.Of(ch)) {
        board_.records.Numbered(ch, numbered->settings.Definition().name, numbered->number);
        number.emplace(numbered->settings,
                       SerialNumbers::Bytes(numbered->settings, numbered->number));
    }
    done = co_await board_.Lib(ch, [this, ch, &name, &number]() {
        Start s;
        // The panel's selected project, whatever another operation left open.
        s.open = board_.OpenSelectedFile(board_.library, ch, name, true);
        if (s.open.opened && s.open.result.code != resOk) {
            board_.library.CloseAfile(ch);
            return s;
        }
        if (number) {
            const auto& [settings, bytes] = *number;
            s.block = board_.library.DownOverBlock(ch, settings.area, bytes, settings.address);
            if (s.block.code != resOk) {
                board_.library.CloseAfile(ch);
                return s;
            }
        }
        s.start = board_.library.ProgDevice(ch);
        if (s.start.code != resOk) {
            board_.library.CloseAfile(ch);
        }
        return s;
    });
    if (done.open.named) {
        board_.SetFName(ch, name);
    }
    if (done.open.opened && done.open.result.code != resOk) {
        const QString why = ShownText(done.open.result);
        board_.SetFName(ch, QStringLiteral("?"));
        board_.SetProgStatus(ch, why);
        board_.records.Refused(ch, "program", board_.Panel(ch).ProgSerNum, name,
                               done.open.result.code, why);
        board_.view.Beep();
        launch.boxes.append(
            AboutPanel(ch, board_.Panel(ch).ProgSerNum, name + QStringLiteral(": ") + why));
        board_.NumberStopped(ch, line::ReachAfterOpen());
        co_return false;
    }
    if (number && !board_.NumberSent(ch, done.block)) {
        board_.NumberRefused(ch, done.block);
        board_.SetFName(ch, QStringLiteral("?"));
        co_return false;
    }
    // The project was open when the start went out.
    const Reply start = StartOutcome(done.start, done.open.result.code == resOk);
    board_.SetProgStatus(ch, ShownText(start));
    board_.NumberStarted(ch, start);
    // Any start the programmer did not accept leaves the panel idle with its text.
    if (start.code != resOk) {
        board_.records.End(ch, start.code, ShownText(start));
        board_.SetFName(ch, QStringLiteral("?"));
        co_return false;
    }
    board_.SetChannelStatus(ch, QStringLiteral(" programming"));
    board_.SetProgStatus(ch, text::kProgramming);
    board_.MarkState(ch, TPanelState::psProgram);
    board_.MarkCycleStart(ch);
    CycleStarted(launch);
    co_return true;
}

void GangProgramming::CycleStarted(Launch& launch) {
    if (std::exchange(launch.started, true)) {
        return;
    }
    board_.SetBusy(true);
    board_.SetTimer1(true);
    board_.SetMainButton(MainButton::ProgAllBtn, false);
    board_.SetMainButton(MainButton::SearchBtn, false);
    board_.SetMainButton(MainButton::LdPackFileBtn, false);
}

}  // namespace tavox::station
