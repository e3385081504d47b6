// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One call of the programming interface with a fresh result variable and a full-size text
// buffer, as an Outcome; every call can be watched (tavox -v).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "device_record.h"
#include "tavoxlink.h"

namespace tavox::cli {

// Sees each call with its channel (-1 for calls without one), function name and outcome. Called
// from the thread that made the call.
using CallObserver =
    std::function<void(int channel, std::string_view function, const Outcome& outcome)>;

// Set before the device threads start and left alone while they run; empty to stop watching.
void SetCallObserver(CallObserver observer);
const CallObserver& CurrentCallObserver();

template <typename F>
Outcome CallLibrary(int channel, std::string_view function, F&& call) {
    std::int32_t result = resNone;
    std::array<char, TAVOX_TEXT_MAX + 1> text{};
    call(&result, text.data());
    text.back() = '\0';
    Outcome outcome{result, text.data()};
    if (const CallObserver& observer = CurrentCallObserver())
        observer(channel, function, outcome);
    return outcome;
}

}  // namespace tavox::cli
