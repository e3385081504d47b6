// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The serial number state file: the next free number of a series and the numbers handed back
// by devices that failed. One tavox at a time holds it (a lock file beside it); every change is
// written atomically, so a crash can lose numbers but never hands one out twice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

#include "serial_number.h"

namespace tavox::cli {

class SerialState {
  public:
    // Locks and reads the state file, or starts a new series there when it does not exist.
    // Throws UsageError when another process holds the lock, when the file is damaged, or when
    // it continues a series with another start or step.
    SerialState(std::filesystem::path path, SerialSeries series);
    ~SerialState();
    SerialState(const SerialState&) = delete;
    SerialState& operator=(const SerialState&) = delete;

    // Hands out `count` numbers in ascending order: returned numbers first, then new ones; the
    // file is written before they are used.
    std::vector<std::uint64_t> Take(std::size_t count);
    // Numbers that were not used after all go back to the pool for the next devices.
    void GiveBack(const std::vector<std::uint64_t>& numbers);

    // The number the next device would get.
    std::uint64_t Next() const;

  private:
    void Load();
    void Store() const;

    std::filesystem::path path_;
    SerialSeries series_;
    std::uint64_t next_;
    std::set<std::uint64_t> returned_;
    int lockFd_ = -1;
};

}  // namespace tavox::cli
