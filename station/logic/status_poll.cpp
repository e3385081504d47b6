// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The 100 ms status poll of the running cycles, and the LED blinking.
#include <utility>
#include <vector>

#include "prog_main.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

// ---- status poll ----

QCoro::Task<> TProgMain::Timer1Timer() {
    if (!timer1_ || polling_ || searching_) {
        co_return;
    }
    if (unattended_.Active()) {
        unattended_.Tick();
        co_return;
    }
    polling_ = true;
    const int generation = searchGeneration_;

    // Ask every running channel at once, then react in panel order. A cycle past the bound is
    // not asked any more: it ends here.
    int idle = 0;
    std::vector<int> overdue;
    std::vector<std::pair<int, QCoro::Task<Reply>>> asks;
    const std::chrono::milliseconds now = clock_.Now();
    for (int ch = 0; ch < kPanelCount; ++ch) {
        const auto& panel = panels_[ch];
        if (!IsRunning(panel.State)) {
            ++idle;
        } else if (panel.InFlight) {
            continue;
        } else if (now - panel.CycleStart >= kCycleBound) {
            overdue.push_back(ch);
        } else {
            asks.emplace_back(ch, Lib(ch, [this, ch] { return library_.GetProgStatus(ch); }));
        }
    }
    for (const int ch : overdue) {
        EndCycleFailed(ch, progTimeOutErr, QStringLiteral("cycle time-out"));
        SetChannelStatus(ch, QStringLiteral(": no end of cycle after %1 minutes")
                                 .arg(std::chrono::minutes(kCycleBound).count()));
        ++idle;
    }
    bool changed = false;
    for (auto& [ch, ask] : asks) {
        const Reply reply = co_await std::move(ask);
        if (generation != searchGeneration_ || !IsRunning(panels_[ch].State)) {
            continue;
        }
        if (!reply.text.isEmpty()) {
            changed = reply.text != panels_[ch].ProgStatus;
            if (changed) {
                SetProgStatus(ch, reply.text);
            }
            records_.Phase(ch, reply.text);
        }
        const std::int32_t result = reply.result;
        if (result == progDone) {
            records_.End(ch, result, reply.text);
            panels_[ch].State = TPanelState::psIdle;
            ++idle;
            SetGaugeValue(ch, 0);
        } else if (!TavoxLinkCycleRunning(result)) {
            // An error byte, a refused start or a programmer that is gone: the library's text
            // stays in the panel (a code without one is named).
            EndCycleFailed(
                ch, result,
                reply.text.isEmpty() ? QStringLiteral("cycle error %1").arg(result) : reply.text);
            ++idle;
        } else if (result == prgFlash || result == verifyFlash) {
            // The gauge stops at its maximum: the tick after it restarts from 0.
            const auto& panel = panels_[ch];
            SetGaugeValue(ch, panel.GaugeValue >= panel.GaugeMax ? 0 : panel.GaugeValue + 1);
        } else if (result == prgEEp || result == verifyEEp) {
            if (changed) {
                SetGaugeValue(ch, 0);
            }
            SetGaugeValue(ch, panels_[ch].GaugeValue + 1);
        }
    }
    polling_ = false;
    // A search or Program All that began meanwhile has taken the timer over.
    if (generation != searchGeneration_ || !timer1_) {
        co_return;
    }
    if (idle >= kPanelCount && !startingAll_) {
        SetBusy(false);
        SetTimer1(false);
        SetMainButton(MainButton::ProgAllBtn, true);
        SetMainButton(MainButton::SearchBtn, true);
        SetMainButton(MainButton::LdPackFileBtn, true);
        SetStatus(text::kReady);
    }
}

// ---- LEDs ----

void TProgMain::SmartTimerTimerEvent(bool blinkHigh) {
    for (int ch = 0; ch < kPanelCount; ++ch) {
        if (unattended_.Led(ch, blinkHigh)) {
            continue;
        }
        switch (panels_[ch].State) {
            case TPanelState::psNone:
                SetLed(ch, false);
                break;
            case TPanelState::psIdle:
                SetLed(ch, true);
                break;
            case TPanelState::psCheck:
                break;
            default:
                SetLed(ch, blinkHigh);
                break;
        }
    }
}

}  // namespace tavox::station
