// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "programmer_list.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "channel_selection.h"
#include "library_call.h"
#include "tavoxlink.h"

namespace tavox::cli {

// Finds the connected programmers and picks the ones a command works on. A search runs AbortAll,
// counts the channels, matches serial numbers to them and then selects by serial number or by
// channel list; the order matters, as the later steps ask about what that search found. Between
// the steps goes a list whose index is the channel number, with an empty string where no serial
// number is known.
int CountChannels() {
    int count = 0;
    // `count` is also the channel being tried, so the first failure ends the loop: channels 0 to 2
    // accepted and 3 refused gives 3.
    while (count < TAVOX_MAX_CHANNELS && CallLibrary(count, "ClosePort", [&](auto r, auto t) {
                                             ClosePort(count, r, t);
                                         }).code == resNone)
        ++count;
    return count;
}

std::vector<std::string> ProgrammerSerials(int channelCount) {
    std::int32_t count = 0;
    std::array<char, TAVOX_TEXT_MAX + 1> text{};
    GetProgIDs(&count, text.data());
    std::vector<std::string> lines;
    std::string all(text.data());
    // A last line without CR LF is kept, because a failed find is clamped to the text's length;
    // `at` then lies past the end and stops the loop.
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = std::min(all.find("\r\n", at), all.size());
        lines.push_back(all.substr(at, end - at));
        at = end + 2;
    }
    // With as many lines as channels, each channel has its own line in channel order, and no
    // programmer needs to be asked.
    if (static_cast<int>(lines.size()) == channelCount)
        return lines;
    // A programmer without a serial number has no line: ask each channel which one it is.
    std::vector<std::optional<std::string>> checked(static_cast<std::size_t>(channelCount));
    for (int ch = 0; ch < channelCount; ++ch) {
        const Outcome check =
            CallLibrary(ch, "CheckProgrammer", [&](auto r, auto t) { CheckProgrammer(ch, r, t); });
        // What follows the last marker in the text is the serial number. An empty rest means a
        // programmer without one; a text without the marker leaves the entry unset, which
        // AlignSerials treats differently.
        const std::string_view marker = "at Port ";
        if (const std::size_t at = check.text.rfind(marker); at != std::string::npos)
            checked[static_cast<std::size_t>(ch)] = check.text.substr(at + marker.size());
    }
    return AlignSerials(lines, checked);
}

// Walks the channels once and uses known serial numbers as anchors in the lines. With lines A, B,
// C and checks nothing, B, nothing, channel 0 waits until B is found at index 1; one line lies
// before it for one waiting channel, so channel 0 gets A, and the end of the list gives C to
// channel 2. With lines A, X, B, two lines would face one channel and channel 0 would stay empty.
std::vector<std::string> AlignSerials(const std::vector<std::string>& lines,
                                      const std::vector<std::optional<std::string>>& checked) {
    std::vector<std::string> serials(checked.size());
    std::vector<std::size_t> unnamed;  // channels since the last named one
    std::size_t next = 0;              // the first line not yet given to a channel
    // Places the lines from `next` up to but not including `end`. The waiting channels are cleared
    // even when the counts differ, so they can't take lines from a later gap.
    const auto settle = [&](std::size_t end) {
        if (end - next == unnamed.size()) {
            for (std::size_t i = 0; i < unnamed.size(); ++i)
                serials[unnamed[i]] = lines[next + i];
        }
        unnamed.clear();
    };
    for (std::size_t ch = 0; ch < checked.size(); ++ch) {
        if (!checked[ch]) {
            unnamed.push_back(ch);
            continue;
        }
        serials[ch] = *checked[ch];
        // Such a channel is no anchor: those waiting before it go on waiting and settle together
        // with those after it.
        if (checked[ch]->empty())
            continue;  // no line of its own
        const auto own =
            std::find(lines.begin() + static_cast<std::ptrdiff_t>(next), lines.end(), *checked[ch]);
        if (own == lines.end()) {
            // Not in the list (a list from before a change): nothing before it can be placed.
            unnamed.clear();
            continue;
        }
        const auto at = static_cast<std::size_t>(own - lines.begin());
        settle(at);
        // Steps over the anchor's own line, so that the next gap starts behind it.
        next = at + 1;
    }
    settle(lines.size());
    return serials;
}

namespace {

std::optional<std::vector<Device>> ByChannel(std::string_view channels,
                                             const std::vector<std::string>& serials,
                                             std::ostream& err) {
    const int count = static_cast<int>(serials.size());
    std::vector<Device> devices;
    for (const int ch : ParseChannels(channels, count)) {
        // One channel out of range refuses the whole choice, and the check keeps the index into
        // `serials` below in range.
        if (ch >= count) {
            err << fmt::format("tavox: no programmer on channel {}: {} found (channels 0 to {})\n",
                               ch, count, count - 1);
            return std::nullopt;
        }
        devices.push_back({ch, serials[static_cast<std::size_t>(ch)]});
    }
    return devices;
}

// A serial number's position in `serials` is its channel. Missing ones are gathered over the whole
// loop, so a single message names them all beside what was found.
std::optional<std::vector<Device>> ByProgrammer(const std::vector<std::string>& wanted,
                                                const std::vector<std::string>& serials,
                                                std::ostream& err) {
    std::vector<Device> devices;
    std::vector<std::string> missing;
    for (const std::string& serial : wanted) {
        const auto at = std::find(serials.begin(), serials.end(), serial);
        if (at == serials.end())
            missing.push_back(serial);
        else
            devices.push_back({static_cast<int>(at - serials.begin()), serial});
    }
    if (missing.empty())
        return devices;
    std::string found;
    for (std::size_t ch = 0; ch < serials.size(); ++ch) {
        found += fmt::format("{}{} (ch {})", found.empty() ? "" : ", ",
                             serials[ch].empty() ? "no serial number" : Printable(serials[ch]), ch);
    }
    std::string list;
    for (const std::string& m : missing)
        list += (list.empty() ? "" : ", ") + m;
    err << fmt::format("tavox: no programmer with serial number {}; found: {}\n", list, found);
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<Device>> ChooseDevices(const std::vector<std::string>& wanted,
                                                 std::string_view channels,
                                                 const std::vector<std::string>& serials,
                                                 std::ostream& err) {
    return wanted.empty() ? ByChannel(channels, serials, err) : ByProgrammer(wanted, serials, err);
}

std::optional<FoundProgrammers> FindProgrammers(const std::vector<std::string>& wanted,
                                                std::string_view channels, std::ostream& err) {
    AbortAll();
    const int count = CountChannels();
    // Returning here keeps the channel choice from running with a count of 0, where its message
    // would name channels 0 to -1.
    if (count == 0) {
        err << "tavox: no programmer found\n";
        return std::nullopt;
    }
    std::optional<std::vector<Device>> chosen =
        ChooseDevices(wanted, channels, ProgrammerSerials(count), err);
    if (!chosen)
        return std::nullopt;
    return FoundProgrammers{count, std::move(*chosen)};
}

}  // namespace tavox::cli
