// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <exception>

#include <qcoro/qcorotask.h>

namespace tavox::station {

// What a handler's wait throws once its owner is ending: the handler unwinds (its panel holds
// let go) and its owner catches it.
struct HandlerEnded final : std::exception {
    const char* what() const noexcept override { return "station handler ended at shutdown"; }
};

// The owner of the handler tasks the window starts and does not await.
//
// A handler suspends in three kinds of wait: a library call on the channel executor, a pause,
// and a box or dialog of the window. The first two resume from the event loop later, so a
// handler still waiting in one when the controller goes would resume into freed memory. Every
// such wait is counted here; EndAll() lets the counted waits come back and ends their handlers
// there. A box's wait never resumes once the window that owns the box is gone.
class HandlerTasks {
  public:
    HandlerTasks() = default;
    HandlerTasks(const HandlerTasks&) = delete;
    HandlerTasks& operator=(const HandlerTasks&) = delete;

    // Takes a started handler; it runs on to its end unless EndAll() ends it first.
    void Adopt(QCoro::Task<> task);

    // Handlers adopted and not ended.
    int Running() const { return running_; }
    // Waits on the executor or the clock that have not come back.
    int Waiting() const { return waiting_; }
    bool Ending() const { return ending_; }

    // Ends the owned handlers: from now on every wait that comes back throws HandlerEnded.
    // Runs the calling thread's events until no counted wait is left or `bound` has passed
    // (library calls are bounded well below it).
    void EndAll(std::chrono::milliseconds bound = std::chrono::seconds(30));

    // Counts one wait for its lifetime; Back() throws once the owner is ending.
    class Wait {
      public:
        explicit Wait(HandlerTasks& owner) : owner_(owner) { ++owner_.waiting_; }
        ~Wait() { --owner_.waiting_; }
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;
        // Called when the wait has come back.
        void Back() const {
            if (owner_.ending_) {
                throw HandlerEnded();
            }
        }

      private:
        HandlerTasks& owner_;
    };

  private:
    QCoro::Task<> Own(QCoro::Task<> task);

    int running_ = 0;
    int waiting_ = 0;
    bool ending_ = false;
};

}  // namespace tavox::station
