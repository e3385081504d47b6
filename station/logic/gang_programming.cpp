// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Program All: every ready panel starts at once; the outcomes are shown in panel order.
#include <array>
#include <memory>
#include <vector>

#include "gang_programming.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

QCoro::Task<> GangProgramming::Run() {
    board_.SetTimer1(false);

    // What one channel's start did on the programmer.
    struct Start {
        int ch = 0;
        QString name;
        PanelBoard::FileOpening open;
        Reply start;
    };
    // The panels allowed to start run their library steps at once; the outcomes are shown in
    // panel order.
    std::array<std::unique_ptr<PanelBoard::PanelHold>, kPanelCount> holds;
    std::vector<QCoro::Task<Start>> starts;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        const QString name = board_.SelectedFile(ch);
        if (name.isEmpty()) {
            continue;
        }
        if (!board_.Available(ch)) {
            continue;
        }
        board_.SetGaugeValue(ch, 0);
        const TPanelState state = board_.panels[ch].State;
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
        holds.at(static_cast<std::size_t>(ch)) =
            std::make_unique<PanelBoard::PanelHold>(board_, ch);
        Start plan{ch, name, {}, {}};
        starts.push_back(board_.Lib(ch, [this, plan]() mutable {
            const int c = plan.ch;
            // The panel's selected project, whatever another operation left open.
            plan.open = board_.OpenSelectedFile(board_.library, c, plan.name, true);
            if (plan.open.opened && plan.open.result.code != resOk) {
                board_.library.CloseAfile(c);
                return plan;
            }
            plan.start = board_.library.ProgDevice(c);
            if (plan.start.code != resOk) {
                board_.library.CloseAfile(c);
            }
            return plan;
        }));
    }

    // Each outcome is applied as it comes in, in panel order, and a started cycle is followed
    // at once: a programmer slow to answer (or gone) does not keep the others unwatched. Open
    // failures are shown in boxes once every start is in: a box waiting for the operator must
    // not hold the other panels' cycles either.
    QStringList boxes;
    bool started = false;
    board_.startingAll = true;
    for (auto& task : starts) {
        const Start done = co_await std::move(task);
        const int ch = done.ch;
        holds.at(static_cast<std::size_t>(ch)).reset();
        if (done.open.named) {
            board_.SetFName(ch, done.name);
        }
        if (done.open.opened && done.open.result.code != resOk) {
            board_.SetFName(ch, QStringLiteral("?"));
            board_.SetProgStatus(ch, Text(done.open.result));
            board_.records.Refused(ch, "program", board_.panels[ch].ProgSerNum, done.name,
                                   done.open.result.code, Text(done.open.result));
            board_.view.Beep();
            boxes.append(done.name + QStringLiteral(": ") + Text(done.open.result));
            continue;
        }
        board_.SetProgStatus(ch, Text(done.start));
        // Any start the programmer did not accept leaves the panel idle with its text.
        if (done.start.code != resOk) {
            board_.records.Refused(ch, "program", board_.panels[ch].ProgSerNum, done.name,
                                   done.start.code, Text(done.start));
            board_.SetFName(ch, QStringLiteral("?"));
            continue;
        }
        board_.SetChannelStatus(ch, QStringLiteral(" programming"));
        board_.SetProgStatus(ch, text::kProgramming);
        board_.panels[ch].State = TPanelState::psProgram;
        board_.panels[ch].CycleStart = board_.clock.Now();
        board_.records.Begin(ch, "program", board_.panels[ch].ProgSerNum, done.name);
        if (!started) {
            started = true;
            board_.SetBusy(true);
            board_.SetTimer1(true);
            board_.SetMainButton(MainButton::ProgAllBtn, false);
            board_.SetMainButton(MainButton::SearchBtn, false);
            board_.SetMainButton(MainButton::LdPackFileBtn, false);
        }
    }
    board_.startingAll = false;

    if (!started && board_.AnyCycleRunning()) {
        // Cycles started before keep being followed.
        board_.SetTimer1(true);
    } else if (!started && !boxes.isEmpty()) {
        board_.SetBusy(false);
    }
    for (const QString& box : boxes) {
        co_await board_.view.ShowErrorBox(box);
    }
}

}  // namespace tavox::station
