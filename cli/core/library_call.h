// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One call of the programming interface with a fresh result variable and a full-size text
// buffer, as an Outcome.
#pragma once

#include <array>
#include <cstdint>

#include "device_record.h"
#include "tavoxlink.h"

namespace tavox::cli {

template <typename F>
Outcome CallLibrary(F&& call) {
    std::int32_t result = resNone;
    std::array<char, TAVOX_TEXT_MAX + 1> text{};
    call(&result, text.data());
    text.back() = '\0';
    return {result, text.data()};
}

}  // namespace tavox::cli
