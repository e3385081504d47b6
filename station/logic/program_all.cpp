// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Program All: every ready panel starts at once; the outcomes are shown in panel order.
#include <array>
#include <memory>
#include <vector>

#include "prog_main.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

QCoro::Task<> TProgMain::ProgAllBtnClick() {
    SetTimer1(false);

    // What one channel's start did on the programmer.
    struct Start {
        int ch = 0;
        QString name;
        FileOpening open;
        Reply start;
    };
    // The panels allowed to start run their library steps at once; the outcomes are shown in
    // panel order.
    std::array<std::unique_ptr<PanelHold>, kPanelCount> holds;
    std::vector<QCoro::Task<Start>> starts;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        const QString name = SelectedFile(ch);
        if (name.isEmpty()) {
            continue;
        }
        if (!Available(ch)) {
            continue;
        }
        SetGaugeValue(ch, 0);
        const TPanelState state = panels_[ch].State;
        if (state == TPanelState::psMemError) {
            SetChannelStatus(ch, text::kMemoryError);
            continue;
        }
        if (state == TPanelState::psDownload || state == TPanelState::psProgram) {
            SetChannelStatus(ch, text::kBusy);
            continue;
        }
        if (state != TPanelState::psIdle) {
            continue;
        }
        holds.at(static_cast<std::size_t>(ch)) = std::make_unique<PanelHold>(*this, ch);
        Start plan{ch, name, {}, {}};
        starts.push_back(Lib(ch, [this, plan]() mutable {
            const int c = plan.ch;
            // The panel's selected project, whatever another operation left open.
            plan.open = OpenSelectedFile(library_, c, plan.name, true);
            if (plan.open.opened && plan.open.reply.result != resOk) {
                library_.CloseAfile(c);
                return plan;
            }
            plan.start = library_.ProgDevice(c);
            if (plan.start.result != resOk) {
                library_.CloseAfile(c);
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
    startingAll_ = true;
    for (auto& task : starts) {
        const Start done = co_await std::move(task);
        const int ch = done.ch;
        holds.at(static_cast<std::size_t>(ch)).reset();
        if (done.open.named) {
            SetFName(ch, done.name);
        }
        if (done.open.opened && done.open.reply.result != resOk) {
            SetFName(ch, QStringLiteral("?"));
            SetProgStatus(ch, done.open.reply.text);
            view_.Beep();
            boxes.append(done.name + QStringLiteral(": ") + done.open.reply.text);
            continue;
        }
        SetProgStatus(ch, done.start.text);
        // Any start the programmer did not accept leaves the panel idle with its text.
        if (done.start.result != resOk) {
            SetFName(ch, QStringLiteral("?"));
            continue;
        }
        SetChannelStatus(ch, QStringLiteral(" programming"));
        SetProgStatus(ch, text::kProgramming);
        panels_[ch].State = TPanelState::psProgram;
        panels_[ch].CycleStart = clock_.Now();
        if (!started) {
            started = true;
            SetBusy(true);
            SetTimer1(true);
            SetMainButton(MainButton::ProgAllBtn, false);
            SetMainButton(MainButton::SearchBtn, false);
            SetMainButton(MainButton::LdPackFileBtn, false);
        }
    }
    startingAll_ = false;

    if (!started && AnyCycleRunning()) {
        // Cycles started before keep being followed.
        SetTimer1(true);
    } else if (!started && !boxes.isEmpty()) {
        SetBusy(false);
    }
    for (const QString& box : boxes) {
        co_await view_.ShowErrorBox(box);
    }
}

}  // namespace tavox::station
