// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Intel HEX files read with libsrecord, as the contiguous image a project stores.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sim/bytes.h"

namespace tavox::sim {

// The image from address 0 to the highest address the file sets; gaps read as erased (0xFF).
// Nothing, with the reason in `error`, when the file cannot be read or reaches beyond
// `maxSize` bytes.
std::optional<Bytes> ReadIntelHex(const std::filesystem::path& path, std::size_t maxSize,
                                  std::string& error);

// Writes `image` as an Intel HEX file from address `origin` on; false when it cannot be written.
bool WriteIntelHex(const std::filesystem::path& path, const Bytes& image, std::uint32_t origin = 0);

}  // namespace tavox::sim
