// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "channel_selection.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <string>

#include "tavoxlink.h"
#include "usage_error.h"

namespace tavox::cli {
namespace {

// Strips spaces and tabs only. The result is a view into the caller's text and must not outlive
// it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Accepts digits with blanks around them. from_chars stops at the first other character, so "4x"
// and "4 5" leave a rest and are refused, as are an empty item and a number too large for int.
// `whole` serves the message only.
int ParseNumber(std::string_view item, std::string_view whole) {
    item = Trim(item);
    int value = -1;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    if (item.empty() || ec != std::errc{} || end != item.data() + item.size() || value < 0 ||
        value >= TAVOX_MAX_CHANNELS) {
        throw UsageError(
            fmt::format("invalid channel list '{}': '{}' is no channel number (0 to {})", whole,
                        item, TAVOX_MAX_CHANNELS - 1));
    }
    return value;
}

}  // namespace

// The set sorts and folds repeats: "4,0-2,1" gives 0, 1, 2, 4. `count` matters for "all" only,
// where 0 gives an empty result; ParseNumber bounds the numbers of a list.
std::vector<int> ParseChannels(std::string_view list, int count) {
    const std::string_view whole = Trim(list);
    std::set<int> chosen;
    if (whole == "all") {
        for (int ch = 0; ch < count; ++ch)
            chosen.insert(ch);
        return {chosen.begin(), chosen.end()};
    }
    if (whole.empty())
        throw UsageError("empty channel list");
    std::size_t start = 0;
    // With `<=` a trailing comma yields one last, empty item, which ParseNumber refuses: in "1,"
    // start reaches 2, the size. After a last item without a comma start is size + 1 and the loop
    // ends.
    while (start <= whole.size()) {
        const std::size_t comma = std::min(whole.find(',', start), whole.size());
        const std::string_view item = whole.substr(start, comma - start);
        const std::size_t dash = item.find('-');
        if (dash == std::string_view::npos) {
            chosen.insert(ParseNumber(item, whole));
        } else {
            // The split is at the first dash, so "1-2-3" leaves "2-3" as the end and "-3" leaves
            // an empty beginning; ParseNumber refuses both.
            const int first = ParseNumber(item.substr(0, dash), whole);
            const int last = ParseNumber(item.substr(dash + 1), whole);
            if (last < first)
                throw UsageError(fmt::format("invalid channel list '{}': range '{}' runs backwards",
                                             whole, item));
            for (int ch = first; ch <= last; ++ch)
                chosen.insert(ch);
        }
        start = comma + 1;
    }
    return {chosen.begin(), chosen.end()};
}

// A vector with a search, not a set, because the order given must survive. An empty list counts as
// one empty item and is refused.
std::vector<std::string> ParseProgrammers(std::string_view list) {
    const std::string_view whole = Trim(list);
    std::vector<std::string> serials;
    std::size_t start = 0;
    while (start <= whole.size()) {
        const std::size_t comma = std::min(whole.find(',', start), whole.size());
        const std::string_view item = Trim(whole.substr(start, comma - start));
        const bool hex =
            !item.empty() && item.size() <= 8 && std::all_of(item.begin(), item.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0;
            });
        if (!hex) {
            throw UsageError(fmt::format(
                "invalid programmer list '{}': '{}' is no serial number (1 to 8 hexadecimal "
                "digits, as tavox list shows them)",
                whole, item));
        }
        // Padding and upper case come before the search for repeats: "1a3" becomes "000001A3", so
        // a later "01A3" is found to be the same programmer.
        std::string serial(8 - item.size(), '0');
        for (const char c : item)
            serial += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::find(serials.begin(), serials.end(), serial) != serials.end())
            throw UsageError(fmt::format("programmer {} is given twice", serial));
        serials.push_back(serial);
        start = comma + 1;
    }
    return serials;
}

}  // namespace tavox::cli
