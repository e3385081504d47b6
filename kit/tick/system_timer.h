// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>

#include <QObject>

#include "kit/tick/tick_service.h"

namespace tavox::kit {

// Start-up failure of the tick service: the system gave no timer.
class OutOfResources : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The 55 ms system timer that drives a tick service on the thread that creates it (the
// user-interface thread). It runs only while the service needs ticks, so an idle program is
// not woken; when it starts again the ticks missed meanwhile are skipped over, and the blink
// phase is where it would be had the timer never stopped. Throws OutOfResources("no more
// timers") when no timer can be had.
class SystemTimer : public QObject {
    Q_OBJECT
  public:
    // Milliseconds on a steady clock; tests give their own.
    using Clock = std::function<std::int64_t()>;

    explicit SystemTimer(TickService& service, QObject* parent = nullptr, Clock clock = {});
    ~SystemTimer() override;

    bool running() const { return timerId_ != 0; }

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    void start();
    void follow(bool needsTicks);

    TickService& service_;
    Clock clock_;
    int timerId_ = 0;
    std::int64_t lastTickMs_ = 0;  // when the last tick was, or was due had the timer run
};

// The process-wide tick service of the components. Its system timer starts on the first call
// made while a Qt application object exists, unless driven ticks were chosen.
TickService& tickService();

// The global blink phase that every blinking thing in the program follows.
bool BlinkHigh();

// Tests and benchmarks: never start the system timer; ticks come only from
// tickService().tick(). Stops a timer already running.
void useDrivenTicks();

}  // namespace tavox::kit
