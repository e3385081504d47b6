// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where a channel's library calls run. The handlers run on the window's thread and await each
// call; the executor decides where the call itself runs:
//  - ThreadExecutor: one worker thread per channel, calls of one channel in order, channels in
//    parallel; the handler resumes on the window's thread.
//  - ImmediateExecutor: the call is made at once on the caller's thread (deterministic tests).
// A call must not touch Qt objects or the View: it reads its inputs and leaves its outputs in
// variables of the awaiting handler, which stays suspended until the call has returned.
//
// A lambda written inside a co_await expression captures only references and plain values
// (ints, pointers), never a QString or another object with a destructor: GCC 12 destroys such
// a closure twice. Capture the handler's local by reference instead; it outlives the call.
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace tavox::station {

class ChannelExecutor {
  public:
    virtual ~ChannelExecutor() = default;

    // Runs `call` for channel `ch` after the channel's earlier calls.
    virtual QCoro::Task<> Run(int ch, std::function<void()> call) = 0;
    // Runs `call` (the search's AbortAll) once no channel call is in flight; no channel call
    // starts until it has returned.
    virtual QCoro::Task<> RunAlone(std::function<void()> call) = 0;
    // Whether a call may go on for long (an armed socket watched until it changes) without
    // holding up the window: true where calls run on workers of their own.
    virtual bool CallsRunApart() const { return false; }
};

// Runs a call that returns a value on channel ch and hands the value back.
template <typename F>
QCoro::Task<std::invoke_result_t<F&>> OnChannel(ChannelExecutor& executor, int ch, F call) {
    std::optional<std::invoke_result_t<F&>> out;
    co_await executor.Run(ch, [&out, &call] { out.emplace(call()); });
    co_return std::move(*out);
}

}  // namespace tavox::station
