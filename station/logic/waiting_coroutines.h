// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <coroutine>
#include <utility>
#include <vector>

#include <QMetaObject>
#include <QObject>

namespace tavox::station {

// Coroutines parked until their owner frees up. Each one is resumed exactly once, from the owner's
// event loop (never inside the call that wakes them), and only while the owner lives.
//
// Waiting on a signal of the owner instead is not safe: a signal emitted twice before the event
// loop turns queues two resumptions for one waiter, and the second one finds the waiter gone.
class WaitingCoroutines {
  public:
    explicit WaitingCoroutines(QObject& owner) : owner_(owner) {}

    auto Wait() {
        struct Awaiter {
            WaitingCoroutines& list;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> waiter) { list.parked_.push_back(waiter); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

    // Every coroutine parked so far goes on with the next turn of the event loop; one that parks
    // after this call waits for the next.
    void WakeAll() {
        if (parked_.empty()) {
            return;
        }
        QMetaObject::invokeMethod(
            &owner_,
            [woken = std::exchange(parked_, {})] {
                for (auto waiter : woken) {
                    waiter.resume();
                }
            },
            Qt::QueuedConnection);
    }

  private:
    QObject& owner_;
    std::vector<std::coroutine_handle<>> parked_;
};

}  // namespace tavox::station
