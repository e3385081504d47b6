// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

namespace tavox::kit {

enum class TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

}  // namespace tavox::kit
