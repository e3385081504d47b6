// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/tick/system_timer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimerEvent>

namespace tavox::kit {

// Feeds the process-wide tick service from a Qt timer, created lazily by tickService() under the
// application object. Driven mode rules that timer out for good, leaving the same service to be
// ticked by hand.
SystemTimer::SystemTimer(TickService& service, QObject* parent)
    : QObject(parent), service_(service) {
    timerId_ = startTimer(TickService::kTickMs, Qt::PreciseTimer);
    // Qt returns 0 when it cannot start a timer.
    if (timerId_ == 0) {
        throw OutOfResources("no more timers");
    }
}

SystemTimer::~SystemTimer() {
    if (timerId_ != 0) {
        killTimer(timerId_);
    }
}

void SystemTimer::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_) {
        service_.tick();
    }
}

namespace {

struct GlobalTicks {
    TickService service;
    QPointer<SystemTimer> timer;  // owned by the application object, gone with it
    bool driven = false;
};

GlobalTicks& globalTicks() {
    static GlobalTicks ticks;
    return ticks;
}

}  // namespace

TickService& tickService() {
    GlobalTicks& ticks = globalTicks();
    // Without an application object the service is still returned; a later call can start the
    // timer.
    if (!ticks.driven && ticks.timer.isNull() && QCoreApplication::instance() != nullptr) {
        ticks.timer = new SystemTimer(ticks.service, QCoreApplication::instance());
    }
    return ticks.service;
}

bool BlinkHigh() {
    return globalTicks().service.blinkHigh();
}

void useDrivenTicks() {
    GlobalTicks& ticks = globalTicks();
    // Set first, so no later tickService() call creates another timer; deleting a null one does
    // nothing.
    ticks.driven = true;
    delete ticks.timer.data();
}

}  // namespace tavox::kit
