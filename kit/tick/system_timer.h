// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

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
// user-interface thread). Throws OutOfResources("no more timers") when no timer can be had.
class SystemTimer : public QObject {
    Q_OBJECT
  public:
    explicit SystemTimer(TickService& service, QObject* parent = nullptr);
    ~SystemTimer() override;

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    TickService& service_;
    int timerId_ = 0;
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
