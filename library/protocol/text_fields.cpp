// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "protocol/text_fields.h"

#include <algorithm>

namespace tavox::protocol {
namespace {
// Without the cast, a signed char from 0x80 up would be negative and count as blank.
bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}
}  // namespace

std::string TrimBlanks(std::string_view s) {
    const auto first = std::find_if_not(s.begin(), s.end(), IsBlankOrControl);
    // base() turns the reverse hit into the position just past the last kept character. In an
    // all-blank string, first is the end and last the beginning, which gives an empty result.
    const auto last = std::find_if_not(s.rbegin(), s.rend(), IsBlankOrControl).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string ShortStringAt(std::span<const std::uint8_t> bytes, std::size_t offset,
                          std::size_t maxLength) {
    if (offset >= bytes.size())
        return {};
    // The offset check above keeps this from wrapping below zero.
    const std::size_t room = bytes.size() - offset - 1;
    // With 10 bytes, offset 7 and length byte 5, room is 2, so two characters come back.
    const std::size_t n = std::min({static_cast<std::size_t>(bytes[offset]), maxLength, room});
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(offset) + 1;
    return std::string(begin, begin + static_cast<std::ptrdiff_t>(n));
}

}  // namespace tavox::protocol
