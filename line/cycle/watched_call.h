// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The library calls of a board's cycle, each shown to whoever watches them (tavox -v).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "tavoxlink.hpp"

namespace tavox::line {

// Sees each call with its channel, the function's name and its outcome, on the thread that
// made the call. Empty: nobody watches.
using CallWatch =
    std::function<void(int channel, std::string_view function, const tavoxlink::Result& outcome)>;

inline tavoxlink::Result Watched(const CallWatch& watch, int channel, std::string_view function,
                                 tavoxlink::Result outcome) {
    if (watch)
        watch(channel, function, outcome);
    return outcome;
}

// Runs `call(int32_t* result, char* text)` once and shows it.
template <typename F>
tavoxlink::Result CallWatched(const CallWatch& watch, int channel, std::string_view function,
                              F&& call) {
    return Watched(watch, channel, function, tavoxlink::Call(std::forward<F>(call)));
}

}  // namespace tavox::line
