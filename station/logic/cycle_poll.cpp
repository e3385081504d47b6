// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The 100 ms status poll of the running cycles, and the LED blinking.
#include <array>
#include <deque>
#include <utility>
#include <vector>

#include "cycle/cycle_status.h"
#include "cycle_poll.h"
#include "shown_text.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {
namespace {

// A programmer that sent nothing but changes of phase would otherwise hold the tick for ever.
constexpr int kMostAsksAtOnce = 64;

}  // namespace

// ---- status poll ----

QCoro::Task<> CyclePoll::Tick() {
    if (!board_.Polling() || polling_ || board_.Searching()) {
        co_return;
    }
    if (unattended_.Active()) {
        unattended_.Tick();
        co_return;
    }
    polling_ = true;
    const int generation = board_.SearchGeneration();

    // Ask every running channel at once, then react in panel order. A cycle past the bound is
    // not asked any more: it ends here.
    int idle = 0;
    std::vector<int> overdue;
    std::deque<std::pair<int, QCoro::Task<Reply>>> asks;  // grows while it is read (below)
    const std::chrono::milliseconds now = board_.clock.Now();
    for (int ch = 0; ch < kPanelCount; ++ch) {
        const TChannelPanel& panel = board_.Panel(ch);
        if (!IsRunning(panel.State)) {
            ++idle;
        } else if (panel.InFlight) {
            continue;
        } else if (now - panel.CycleStart >= PanelBoard::kCycleBound) {
            overdue.push_back(ch);
        } else {
            asks.emplace_back(
                ch, board_.Lib(ch, [this, ch] { return board_.library.GetProgStatus(ch); }));
        }
    }
    for (const int ch : overdue) {
        board_.EndCycleFailed(ch, progTimeOutErr, QStringLiteral("cycle time-out"));
        board_.SetChannelStatus(ch,
                                QStringLiteral(": no end of cycle after %1 minutes")
                                    .arg(std::chrono::minutes(PanelBoard::kCycleBound).count()));
        ++idle;
    }
    bool changed = false;
    // Each answer takes one change of phase. A channel whose answer showed a new phase is asked
    // again at once, since a fast chip may have gone on or ended meanwhile, until an answer shows
    // nothing new; such an answer leaves the panel alone (the gauge moves once a tick).
    const std::size_t firstAsks = asks.size();
    std::array<int, kPanelCount> askedAgain{};
    for (std::size_t next = 0; next < asks.size(); ++next) {
        auto& [ch, ask] = asks[next];
        const Reply reply = AsShown(co_await std::move(ask));
        if (generation != board_.SearchGeneration() || !IsRunning(board_.Panel(ch).State)) {
            continue;
        }
        // The line's one reading: "Busy" (another call holds the channel) is asked again.
        const line::CycleStatus status = line::ReadCycleStatus(reply.code, reply.text);
        const bool running = line::CycleGoesOn(status);
        const bool newPhase = !Text(reply).isEmpty() && Text(reply) != board_.Panel(ch).ProgStatus;
        if (next >= firstAsks && running && !newPhase) {
            continue;
        }
        if (newPhase && running && status != line::CycleStatus::busy &&
            ++askedAgain[ch] < kMostAsksAtOnce) {
            const int again = ch;
            asks.emplace_back(again, board_.Lib(again, [this, again] {
                return board_.library.GetProgStatus(again);
            }));
        }
        if (!Text(reply).isEmpty()) {
            changed = Text(reply) != board_.Panel(ch).ProgStatus;
            if (changed) {
                board_.SetProgStatus(ch, Text(reply));
            }
            board_.records.Phase(ch, Text(reply));
        }
        const std::int32_t result = reply.code;
        if (result == progDone) {
            board_.records.End(ch, result, Text(reply));
            board_.MarkState(ch, TPanelState::psIdle);
            board_.SetGaugeValue(ch, 0);
            // A board with a serial number runs on into its verify.
            if (board_.CycleEnded(ch, result)) {
                ++idle;
            }
        } else if (!running /* "Busy" is asked again next tick */) {
            // An error byte, a refused start or a programmer that is gone: the library's text
            // stays in the panel (a code without one is named).
            board_.EndCycleFailed(
                ch, result,
                Text(reply).isEmpty() ? QStringLiteral("cycle error %1").arg(result) : Text(reply));
            ++idle;
        } else if (result == prgFlash || result == verifyFlash) {
            // The gauge stops at its maximum: the tick after it restarts from 0.
            const TChannelPanel& panel = board_.Panel(ch);
            board_.SetGaugeValue(ch, panel.GaugeValue >= panel.GaugeMax ? 0 : panel.GaugeValue + 1);
        } else if (result == prgEEp || result == verifyEEp) {
            if (changed) {
                board_.SetGaugeValue(ch, 0);
            }
            board_.SetGaugeValue(ch, board_.Panel(ch).GaugeValue + 1);
        }
    }
    polling_ = false;
    // A search or Program All that began meanwhile has taken the timer over.
    if (generation != board_.SearchGeneration() || !board_.Polling()) {
        co_return;
    }
    if (idle >= kPanelCount && !board_.StartingAll()) {
        board_.SetBusy(false);
        board_.SetTimer1(false);
        board_.SetMainButton(MainButton::ProgAllBtn, true);
        board_.SetMainButton(MainButton::SearchBtn, true);
        board_.SetMainButton(MainButton::LdPackFileBtn, true);
        board_.SetStatus(text::kReady);
    }
}

// ---- LEDs ----

bool CyclePoll::Blink(bool blinkHigh) {
    bool blinking = false;
    for (int ch = 0; ch < kPanelCount; ++ch) {
        if (unattended_.Led(ch, blinkHigh)) {
            blinking = blinking || unattended_.LedBlinks(ch);
            continue;
        }
        switch (board_.Panel(ch).State) {
            case TPanelState::psNone:
                board_.SetLed(ch, false);
                break;
            case TPanelState::psIdle:
                board_.SetLed(ch, true);
                break;
            case TPanelState::psCheck:
                break;
            default:
                board_.SetLed(ch, blinkHigh);
                blinking = true;
                break;
        }
    }
    return blinking;
}

}  // namespace tavox::station
