// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The parameter record of a project, as the programmer sends it, and its twelve-line text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>

namespace tavox::protocol {

// The bytes of the record that the text is built from.
inline constexpr std::size_t kParamRecordSize = 191;

// Twelve lines, each ended by CR LF but the first, which gets CR and LF only while it stays
// within 15 and 16 characters. Bytes beyond `record` read as 0. `now` stands in for a creation
// time that names no date. Month names, the time layout and the decimal separator follow the
// process's C locale.
std::string ParamText(std::span<const std::uint8_t> record, std::uint8_t protection,
                      const std::tm& now);

}  // namespace tavox::protocol
