// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One call of the programming interface as an Outcome; every call can be watched (tavox -v).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "device_record.h"
#include "tavoxlink.hpp"

namespace tavox::cli {

// Sees each call with its channel (-1 for calls without one), function name and outcome. Called
// from the thread that made the call.
using CallObserver =
    std::function<void(int channel, std::string_view function, const Outcome& outcome)>;

// Set before the device threads start and left alone while they run; empty to stop watching.
void SetCallObserver(CallObserver observer);
const CallObserver& CurrentCallObserver();

// Shows the observer a call made through the companion header and hands its outcome on.
inline Outcome Observed(int channel, std::string_view function, Outcome outcome) {
    if (const CallObserver& observer = CurrentCallObserver())
        observer(channel, function, outcome);
    return outcome;
}

template <typename F>
Outcome CallLibrary(int channel, std::string_view function, F&& call) {
    return Observed(channel, function, tavoxlink::Call(std::forward<F>(call)));
}

}  // namespace tavox::cli
