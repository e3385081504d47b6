// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Names and texts as callers pass them and as the programmer sends them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavox::protocol {

// `s` without leading and trailing blanks and control characters (every byte up to 0x20).
std::string TrimBlanks(std::string_view s);

// The characters of the short string at `offset` of `bytes`: a length byte, then that many
// characters, at most `maxLength` of them and never beyond the end of `bytes`.
std::string ShortStringAt(std::span<const std::uint8_t> bytes, std::size_t offset,
                          std::size_t maxLength);

}  // namespace tavox::protocol
