// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The units an operator scans while `tavox auto` runs, one line each (a keyboard-wedge scanner
// types the label and Enter): "UNIT" goes with the next board that appears in any armed socket,
// "3:UNIT" with the next board of channel 3. A channel's second scan replaces its first.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tavox::cli {

class ScannedUnits {
  public:
    // `channels`: the line's armed channels, the ones a scan may name.
    explicit ScannedUnits(std::set<int> channels) : channels_(std::move(channels)) {}

    // Binds the scanned line (its line end and surrounding spaces dropped). Why it cannot (not
    // a unit text, a channel the line does not have, a unit that waits already), or empty.
    std::string Bind(std::string_view line);
    // The unit of the board that starts on `channel` now: the channel's own, else the first
    // scanned for any socket; used up. Nothing when none waits.
    std::optional<std::string> Take(int channel);
    // The unit waiting for `channel`'s next board, or empty (for its live line).
    std::string WaitingFor(int channel) const;
    // How many wait for any socket.
    std::size_t ForAnySocket() const;

  private:
    bool Waiting(const std::string& unit) const;

    std::set<int> channels_;
    mutable std::mutex mutex_;
    std::map<int, std::string> forChannel_;
    std::deque<std::string> anySocket_;
};

// Hands each line read from `fd` to `onLine` (without its line end) until the input ends or
// `stop` is set; the input is polled every 100 ms, so a run's end never waits for a terminal
// nobody types into. A line longer than 4 KiB is handed on cut at that length (Bind refuses it).
void ReadScanLines(int fd, const std::atomic<bool>& stop,
                   const std::function<void(const std::string&)>& onLine);

}  // namespace tavox::cli
