// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A memory image as the text of an Intel HEX file, as every host of the line writes it: data
// records of 16 bytes from `origin` on, the extended address records libsrecord puts in where
// they are needed, and the end record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavox::images {

// Throws std::runtime_error when the text cannot be made.
std::string IntelHex(const std::vector<std::uint8_t>& image, std::uint32_t origin);

}  // namespace tavox::images
