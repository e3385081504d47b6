// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Programmers plugged in or pulled while the station runs: the status bar says so and that a
// new search takes the change in, and a panel whose programmer was pulled shows it at once.
#include <chrono>

#include "prog_main.h"
#include "tavoxlink.h"
#include "texts.h"

namespace tavox::station {

namespace {
// The library sees a pulled device a moment after the bus reports it.
constexpr int kGoneLooks = 20;
constexpr std::chrono::milliseconds kGoneLookPause{50};
}  // namespace

void TProgMain::DeviceArrived() {
    SetStatus(text::kTavoPluggedIn);
}

QCoro::Task<> TProgMain::DeviceRemoved() {
    SetStatus(text::kTavoRemoved);
    const int generation = searchGeneration_;
    for (int look = 0; look < kGoneLooks; ++look) {
        bool found = false;
        for (int ch = 0; ch < kPanelCount; ++ch) {
            // A search builds the panels anew; an operation in flight ends on its own.
            if (searching_ || generation != searchGeneration_)
                co_return;
            if (panels_[ch].State == TPanelState::psNone || panels_[ch].InFlight)
                continue;
            const Reply reply = co_await Lib(ch, [this, ch] { return library_.GetProgStatus(ch); });
            // What the status poll answers once the channel has seen its device go.
            const bool gone = reply.result == progTimeOutErr &&
                              reply.text == QStringLiteral("communication error");
            if (!gone || generation != searchGeneration_)
                continue;
            found = true;
            panels_[ch].State = TPanelState::psNone;
            SetProgStatus(ch, reply.text);
            SetGaugeValue(ch, 0);
            for (const PanelButton button :
                 {PanelButton::DnLdBtn, PanelButton::FileCheckBtn, PanelButton::ProgBtn})
                SetPanelButton(ch, button, false);
            SetChannelStatus(ch, text::kRemoved);
        }
        if (found)
            co_return;
        co_await view_.Pause(kGoneLookPause);
    }
}

}  // namespace tavox::station
