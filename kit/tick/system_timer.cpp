// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kit/tick/system_timer.h"

#include <chrono>

#include <QCoreApplication>
#include <QPointer>
#include <QTimerEvent>

namespace tavox::kit {

namespace {

// Drives a tick service from a Qt timer that runs only while the service has active clients, and
// holds the process-wide service. A change of need reaches follow(), which stops the timer or,
// before restarting it, passes over the ticks missed meanwhile. Time comes from a steady clock, so
// setting the system's wall clock does not distort that count.
std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SystemTimer::SystemTimer(TickService& service, QObject* parent, Clock clock)
    : QObject(parent), service_(service), clock_(clock ? std::move(clock) : Clock(steadyMs)) {
    start();  // a timer the system cannot give shows at once, not at the first lamp
    lastTickMs_ = clock_();
    // setNeedObserver() records the current need without calling the observer, so a service that
    // is idle already has to be handled by hand below.
    service_.setNeedObserver([this](bool needsTicks) { follow(needsTicks); });
    if (!service_.needsTicks()) {
        follow(false);
    }
}

SystemTimer::~SystemTimer() {
    // The observer captures this, and the service can outlive the timer, as it does after
    // useDrivenTicks().
    service_.setNeedObserver({});
    if (timerId_ != 0) {
        killTimer(timerId_);
    }
}

void SystemTimer::start() {
    timerId_ = startTimer(TickService::kTickMs, Qt::PreciseTimer);
    if (timerId_ == 0) {
        throw OutOfResources("no more timers");
    }
}

void SystemTimer::follow(bool needsTicks) {
    if (needsTicks && timerId_ == 0) {
        // Whole ticks only: 200 ms of idling skips 3 and moves lastTickMs_ on by 165. The other 35
        // ms still count if the timer stops again before its next tick.
        const std::int64_t missed = (clock_() - lastTickMs_) / TickService::kTickMs;
        if (missed > 0) {
            service_.skipTicks(missed);
            lastTickMs_ += missed * TickService::kTickMs;
        }
        start();
    } else if (!needsTicks && timerId_ != 0) {
        killTimer(timerId_);
        timerId_ = 0;
    }
}

void SystemTimer::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_) {
        lastTickMs_ = clock_();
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
    ticks.driven = true;
    // The destructor detaches the observer and the QPointer turns null; with no timer this deletes
    // null, which does nothing.
    delete ticks.timer.data();
}

}  // namespace tavox::kit
