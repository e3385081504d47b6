// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

#include <QObject>

#include "kit/tick/system_timer.h"
#include "kit/tick/tick_service.h"

namespace tavox::kit {

// A timer component on the shared tick: stopped, ticking at a period, blinking in step with
// the global blink phase, or ticking a fixed number of times.
class TSmartTimer : public QObject {
    Q_OBJECT

  public:
    enum TTimerMode : std::uint8_t { tmStopped, tmTicking, tmBlinking, tmIterate };
    Q_ENUM(TTimerMode)

    static constexpr int kMinTime = 50;

    explicit TSmartTimer(QObject* owner = nullptr, TickService& service = tickService());
    ~TSmartTimer() override;

    int Time() const { return time_; }
    void setTime(int ms);

    TTimerMode TimerMode() const { return mode_; }
    void setTimerMode(TTimerMode mode);

    // A plain field: a new run of tmIterate counts down from whatever it holds.
    int Cycles() const { return cycles_; }
    void setCycles(int cycles) { cycles_ = cycles; }

    int clientId() const { return clientId_; }

  signals:
    // Every event of the timer, in every mode, with the blink phase of that moment.
    void TimerEvent(tavox::kit::TSmartTimer* sender, bool blinkHigh);

  private:
    void dropClient();
    void onTick();

    TickService& service_;
    int clientId_ = -1;
    std::uint16_t time_ = kMinTime;
    std::int32_t cycles_ = 1;
    TTimerMode mode_ = tmStopped;
};

}  // namespace tavox::kit
