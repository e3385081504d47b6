// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "thread_executor.h"

#include <memory>

#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPromise>

namespace tavox::station {

ThreadExecutor::ThreadExecutor(QObject* parent) : QObject(parent) {}

ThreadExecutor::~ThreadExecutor() {
    // A call queued behind the one that runs is dropped: a click made just before quitting must
    // not start a cycle on the programmer after the window is gone.
    for (auto& pool : pools_) {
        if (pool) {
            pool->clear();
            pool->waitForDone();
        }
    }
    if (alonePool_) {
        alonePool_->clear();
        alonePool_->waitForDone();
    }
}

QThreadPool& ThreadExecutor::PoolFor(int ch) {
    auto& pool = pools_.at(static_cast<std::size_t>(ch) % kChannels);
    if (!pool) {
        pool = std::make_unique<QThreadPool>();
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);  // the channel keeps its worker
    }
    return *pool;
}

QCoro::Task<> ThreadExecutor::RunOn(QThreadPool& pool, std::function<void()> call) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    pool.start([promise, call = std::move(call)] {
        call();
        promise->finish();
    });
    co_await done;
}

QCoro::Task<> ThreadExecutor::Run(int ch, std::function<void()> call) {
    // A call waiting to run alone goes first, so steady traffic cannot hold it off.
    while (alone_ || aloneWaiting_ > 0) {
        co_await waiting_.Wait();
    }
    ++inFlight_;
    co_await RunOn(PoolFor(ch), std::move(call));
    --inFlight_;
    if (inFlight_ == 0) {
        waiting_.WakeAll();
    }
}

QCoro::Task<> ThreadExecutor::RunAlone(std::function<void()> call) {
    ++aloneWaiting_;
    while (alone_ || inFlight_ > 0) {
        co_await waiting_.Wait();
    }
    --aloneWaiting_;
    alone_ = true;
    if (!alonePool_) {
        alonePool_ = std::make_unique<QThreadPool>();
        alonePool_->setMaxThreadCount(1);
    }
    co_await RunOn(*alonePool_, std::move(call));
    alone_ = false;
    waiting_.WakeAll();
}

}  // namespace tavox::station
