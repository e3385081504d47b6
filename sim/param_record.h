// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The parameter record the programmer sends for (2, 'A'): 191 bytes of fixed fields.
#pragma once

#include <cstdint>

#include "sim/bytes.h"
#include "sim/project.h"

namespace tavox::sim {

inline constexpr std::size_t kParamRecordSize = 191;

struct CardFileFacts {
    std::int32_t downloaded = 0;   // day count times 100
    std::uint32_t programmed = 0;  // devices programmed from this file
};

Bytes BuildParamRecord(const Project& project, const CardFileFacts& facts);

}  // namespace tavox::sim
