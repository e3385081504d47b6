// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The serial state file of earlier tavox versions, read once to carry its numbers over into
// the record store. Nothing in it is trusted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tavox::cli {

struct OldSerialState {
    std::uint64_t start = 0;
    std::uint64_t step = 1;
    std::uint64_t next = 0;
    std::vector<std::uint64_t> returned;
};

// UsageError for a file that cannot be read, is no JSON object, or holds anything but
// non-negative integers that fit 64 bits (start, step >= 1, next, returned). Whether the
// numbers belong to the series is the store's check.
OldSerialState ReadOldSerialState(const std::filesystem::path& path);

}  // namespace tavox::cli
