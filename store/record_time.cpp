// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "record_time.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace tavox::store {

std::string IsoTime(std::chrono::system_clock::time_point time) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() %
        1000;
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}Z",
                       std::chrono::floor<std::chrono::seconds>(time), millis);
}

}  // namespace tavox::store
