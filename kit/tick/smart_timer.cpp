// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/tick/smart_timer.h"

#include <algorithm>

#include <QPointer>

namespace tavox::kit {

// Turns a timer mode into at most one client of the tick service and passes its callbacks on as
// TimerEvent. Changing to a running mode replaces the client, while stopping only deactivates it;
// the destructor removes it, since the callback captures this object.
TSmartTimer::TSmartTimer(QObject* owner, TickService& service)
    : QObject(owner), service_(service) {}

TSmartTimer::~TSmartTimer() {
    dropClient();
}

void TSmartTimer::setTime(int ms) {
    // Limits to 50..65535 before narrowing: 20 becomes 50.
    const auto limited = static_cast<std::uint16_t>(std::clamp(ms, kMinTime, 0xFFFF));
    if (limited == time_) {
        return;
    }
    time_ = limited;
    // In the other modes the value is only stored; a tmIterate run keeps its period until
    // restarted.
    if (clientId_ >= 0 && mode_ == tmTicking) {
        service_.SetTickerTime(clientId_, time_);
    }
}

void TSmartTimer::dropClient() {
    if (clientId_ < 0) {
        return;
    }
    service_.StopTicker(clientId_);
    service_.RemoveTicker(clientId_);
    clientId_ = -1;
}

void TSmartTimer::setTimerMode(TTimerMode mode) {
    if (mode == mode_) {
        return;
    }
    mode_ = mode;
    switch (mode) {
        case tmStopped:
            if (clientId_ >= 0) {
                service_.StopTicker(clientId_);
            }
            break;
        case tmBlinking:
            dropClient();
            clientId_ = service_.RegisterBlinker([this] { onTick(); });
            break;
        case tmTicking:
        case tmIterate:
            dropClient();
            clientId_ = service_.RegisterTicker([this] { onTick(); });
            service_.SetTickerTime(clientId_, time_);
            break;
    }
}

void TSmartTimer::onTick() {
    if (mode_ == tmIterate) {
        --cycles_;
    }
    // A handler may delete this timer; nothing of it may be touched afterwards.
    const QPointer<TSmartTimer> alive(this);
    emit TimerEvent(this, service_.blinkHigh());
    if (alive.isNull()) {
        return;
    }
    // Tested after the event, so a handler may change mode or cycles. A run begun with 0 cycles
    // still gives one event.
    if (mode_ == tmIterate && cycles_ <= 0) {
        cycles_ = 0;
        service_.StopTicker(clientId_);
        mode_ = tmStopped;  // the field only: the client is kept for the next run
    }
}

}  // namespace tavox::kit
