// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The form in which records keep their times: UTC, ISO 8601 with milliseconds.
#pragma once

#include <chrono>
#include <string>

namespace tavox::store {

// "2026-12-14T16:05:05.123Z"
std::string IsoTime(std::chrono::system_clock::time_point time);

}  // namespace tavox::store
