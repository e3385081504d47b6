// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Program All: every ready panel starts at once; the outcomes are shown in panel order.
#include <memory>
#include <vector>

#include "prog_main.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {

// A refused start closes the file and leaves the panel idle.
bool StartRefused(std::int32_t result) {
    return result == progTimeOutErr || result == PwrDownErr || result == SignatureErr ||
           result == VerifyErr || result == FileErr;
}

}  // namespace

QCoro::Task<> TProgMain::ProgAllBtnClick() {
    SetTimer1(false);

    // What one channel's start did on the programmer.
    struct Start {
        int ch = 0;
        QString name;
        bool opened = false;
        Reply open;
        Reply start;
    };
    // The panels allowed to start run their library steps at once; the outcomes are shown in
    // panel order.
    std::vector<std::unique_ptr<PanelHold>> holds;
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
        holds.push_back(std::make_unique<PanelHold>(*this, ch));
        Start plan{ch, name, false, {}, {}};
        starts.push_back(Lib(ch, [this, plan]() mutable {
            const int c = plan.ch;
            if (library_.GetFileState(c).result == invFName) {
                library_.CloseAfile(c);
                plan.opened = true;
                plan.open = library_.OpenAfile(c, plan.name);
                if (plan.open.result != resOk) {
                    library_.CloseAfile(c);
                    return plan;
                }
            }
            plan.start = library_.ProgDevice(c);
            if (StartRefused(plan.start.result)) {
                library_.CloseAfile(c);
            }
            return plan;
        }));
    }

    bool started = false;
    for (auto& task : starts) {
        const Start done = co_await std::move(task);
        const int ch = done.ch;
        if (done.opened) {
            SetFName(ch, done.name);
            if (done.open.result != resOk) {
                SetBusy(false);
                SetProgStatus(ch, done.open.text);
                view_.Beep();
                co_await view_.ShowErrorBox(done.name + QStringLiteral(": ") + done.open.text);
                continue;
            }
        }
        SetProgStatus(ch, done.start.text);
        if (StartRefused(done.start.result)) {
            continue;
        }
        SetChannelStatus(ch, QStringLiteral(" programming"));
        SetProgStatus(ch, text::kProgramming);
        panels_[ch].State = TPanelState::psProgram;
        started = true;
    }

    if (started) {
        SetBusy(true);
        SetTimer1(true);
        SetMainButton(MainButton::ProgAllBtn, false);
        SetMainButton(MainButton::SearchBtn, false);
        SetMainButton(MainButton::LdPackFileBtn, false);
    } else {
        // Cycles started before keep being followed.
        for (const auto& panel : panels_) {
            if (IsRunning(panel.State)) {
                SetTimer1(true);
                break;
            }
        }
    }
}

}  // namespace tavox::station
