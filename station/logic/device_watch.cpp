// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Programmers plugged in or pulled while the station runs: the status bar says so and that a
// new search takes the change in, and a panel whose programmer was pulled shows it at once.
#include <chrono>
#include <utility>

#include "device_watch.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {
// The library sees a pulled device a moment after the bus reports it.
constexpr int kGoneLooks = 20;
constexpr std::chrono::milliseconds kGoneLookPause{50};
}  // namespace

void DeviceWatch::Arrived() {
    board_.SetStatus(text::kTavoPluggedIn);
}

QCoro::Task<> DeviceWatch::Removed() {
    board_.SetStatus(text::kTavoRemoved);
    if (board_.Searching()) {
        removedDuringSearch_ = true;
        co_return;
    }
    co_await ShowGonePanels();
}

QCoro::Task<> DeviceWatch::SearchEnded() {
    if (std::exchange(removedDuringSearch_, false)) {
        co_await ShowGonePanels();
    }
}

QCoro::Task<> DeviceWatch::ShowGonePanels() {
    const int generation = board_.SearchGeneration();
    for (int look = 0; look < kGoneLooks; ++look) {
        bool found = false;
        for (int ch = 0; ch < kPanelCount; ++ch) {
            // A new search builds the panels anew; an operation in flight ends on its own.
            if (board_.Searching() || generation != board_.SearchGeneration())
                co_return;
            if (board_.Panel(ch).State == TPanelState::psNone || board_.Panel(ch).InFlight)
                continue;
            const Reply reply =
                co_await board_.Lib(ch, [this, ch] { return board_.library.GetProgStatus(ch); });
            // What the status poll answers once the channel has seen its device go.
            const bool gone = reply.code == progTimeOutErr &&
                              Text(reply) == QStringLiteral("communication error");
            if (!gone || generation != board_.SearchGeneration())
                continue;
            found = true;
            board_.MarkState(ch, TPanelState::psNone);
            board_.SetProgStatus(ch, Text(reply));
            board_.SetGaugeValue(ch, 0);
            for (const PanelButton button :
                 {PanelButton::DnLdBtn, PanelButton::FileCheckBtn, PanelButton::ProgBtn})
                board_.SetPanelButton(ch, button, false);
            board_.SetChannelStatus(ch, text::kRemoved);
        }
        if (found)
            co_return;
        co_await board_.Pause(kGoneLookPause);
    }
}

}  // namespace tavox::station
