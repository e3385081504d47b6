// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "auto_scan.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <utility>

#include <fmt/format.h>

#include "units/unit_text.h"

namespace tavox::cli {
namespace {

// Reads scanned text line by line from a descriptor and holds the units until boards claim them.
// Bind puts each unit into a one-entry slot per channel or into a shared first-in, first-out
// queue, and Take empties the channel's slot before it touches the queue. One mutex covers both
// containers; the reading loop knows neither and hands its lines on through a callback.
constexpr std::size_t kLongestLine = 4096;

// The channel "3:UNIT" names (digits, then a colon, then something), or nullopt.
std::optional<std::pair<int, std::string_view>> NamedChannel(std::string_view line) {
    const std::size_t colon = line.find(':');
    // At most three characters may stand before the colon: "3:AB" gives 3 and "AB", while ":AB",
    // "3:" and "1234:AB" name no channel and are judged whole as units.
    if (colon == 0 || colon == std::string_view::npos || colon > 3 || colon + 1 == line.size())
        return std::nullopt;
    int channel = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + colon, channel);
    // from_chars stops at the first character that is no digit, so "3a:AB" ends short of the colon
    // and names no channel.
    if (error != std::errc() || end != line.data() + colon)
        return std::nullopt;
    return std::pair{channel, line.substr(colon + 1)};
}

}  // namespace

std::string ScannedUnits::Bind(std::string_view line) {
    const std::string trimmed = line::TrimmedUnitLine(line);
    const auto named = NamedChannel(trimmed);
    const std::string unit = named ? line::TrimmedUnitLine(named->second) : trimmed;
    if (const auto problem = line::UnitProblem(unit))
        return fmt::format("the unit {}", *problem);
    std::scoped_lock lock(mutex_);
    if (named && !channels_.contains(named->first))
        return fmt::format("channel {} is not armed in this run", named->first);
    // A label scanned twice for one channel finds itself in forChannel_; without this exception
    // the repeat would be refused as waiting already.
    const bool replacesItself =
        named && forChannel_.contains(named->first) && forChannel_.at(named->first) == unit;
    if (!replacesItself && Waiting(unit))
        return fmt::format("the unit '{}' is scanned already and waits for its board", unit);
    if (named)
        forChannel_[named->first] = unit;
    else
        anySocket_.push_back(unit);
    return {};
}

std::optional<std::string> ScannedUnits::Take(int channel) {
    std::scoped_lock lock(mutex_);
    if (const auto own = forChannel_.find(channel); own != forChannel_.end()) {
        std::string unit = std::move(own->second);
        forChannel_.erase(own);
        return unit;
    }
    if (anySocket_.empty())
        return std::nullopt;
    std::string unit = std::move(anySocket_.front());
    anySocket_.pop_front();
    return unit;
}

std::string ScannedUnits::WaitingFor(int channel) const {
    std::scoped_lock lock(mutex_);
    const auto own = forChannel_.find(channel);
    return own != forChannel_.end() ? own->second : std::string();
}

std::size_t ScannedUnits::ForAnySocket() const {
    std::scoped_lock lock(mutex_);
    return anySocket_.size();
}

// Takes no lock itself: Bind calls it with mutex_ held, and a std::mutex must not be locked twice
// by one thread.
bool ScannedUnits::Waiting(const std::string& unit) const {
    return std::any_of(forChannel_.begin(), forChannel_.end(),
                       [&](const auto& waiting) { return waiting.second == unit; }) ||
           std::find(anySocket_.begin(), anySocket_.end(), unit) != anySocket_.end();
}

void ReadScanLines(int fd, const std::atomic<bool>& stop,
                   const std::function<void(const std::string&)>& onLine) {
    std::string pending;
    bool cut = false;  // the line in `pending` was handed on cut: the rest of it is dropped
    char chunk[512];
    while (!stop.load()) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, 100);
        if (polled < 0 && errno != EINTR)
            break;
        if (polled <= 0)
            continue;
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;  // the input ended
        pending.append(chunk, static_cast<std::size_t>(got));
        // One read may bring several lines or half of one; what follows the last line end stays in
        // `pending` for the next read.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            if (!std::exchange(cut, false))
                onLine(pending.substr(0, std::min(end, kLongestLine)));
            pending.erase(0, end + 1);
        }
        // 5000 bytes without a line end, read 512 at a time, pass the limit at 4608: the first
        // 4096 are handed on and the rest is dropped up to the next line end.
        if (pending.size() > kLongestLine) {
            if (!std::exchange(cut, true))
                onLine(pending.substr(0, kLongestLine));
            pending.clear();
        }
    }
    // A last line without a line end still counts when the input ends, but not after a stop.
    if (!pending.empty() && !cut && !stop.load())
        onLine(pending);
}

}  // namespace tavox::cli
