// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "handler_tasks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace tavox::station {

void HandlerTasks::Adopt(QCoro::Task<> task) {
    // The wrapper runs on by itself once dropped (a started QCoro task is not cancelled).
    QCoro::Task<> owned = Own(std::move(task));
}

QCoro::Task<> HandlerTasks::Own(QCoro::Task<> task) {
    ++running_;
    try {
        co_await std::move(task);
    } catch (const HandlerEnded&) {
        // Ended at shutdown: nothing more to show.
    }
    --running_;
}

void HandlerTasks::EndAll(std::chrono::milliseconds bound) {
    ending_ = true;
    if (QCoreApplication::instance() == nullptr) {
        return;  // without an event loop no wait can come back
    }
    const QDeadlineTimer deadline(bound);
    while (waiting_ > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
}

}  // namespace tavox::station
