// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <memory>

#include <QObject>
#include <QThreadPool>

#include "channel_executor.h"
#include "waiting_coroutines.h"

namespace tavox::station {

// One worker thread per channel (a thread pool of one thread each, made when first used).
// Handlers resume on the thread that awaited, the window's thread; Run and RunAlone must be
// called from that thread. The destructor waits for the calls already started and drops the
// calls still queued.
class ThreadExecutor final : public QObject, public ChannelExecutor {
  public:
    static constexpr int kChannels = 16;

    explicit ThreadExecutor(QObject* parent = nullptr);
    ~ThreadExecutor() override;

    QCoro::Task<> Run(int ch, std::function<void()> call) override;
    QCoro::Task<> RunAlone(std::function<void()> call) override;
    bool CallsRunApart() const override { return true; }

    // Calls handed to workers and not yet resumed.
    int InFlight() const { return inFlight_; }

  private:
    QThreadPool& PoolFor(int ch);
    QCoro::Task<> RunOn(QThreadPool& pool, std::function<void()> call);

    std::array<std::unique_ptr<QThreadPool>, kChannels> pools_;
    std::unique_ptr<QThreadPool> alonePool_;
    // Calls held back until no call of the other kind runs.
    WaitingCoroutines waiting_{*this};
    int inFlight_ = 0;
    int aloneWaiting_ = 0;
    bool alone_ = false;
};

}  // namespace tavox::station
