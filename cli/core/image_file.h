// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Memory read back from a chip, saved as Intel HEX or raw binary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavox::cli {

enum class ImageFormat { ihex, bin };

ImageFormat ParseImageFormat(std::string_view text);

// The file's bytes: Intel HEX with the data at `origin`, or just the bytes read for bin.
std::string ImageBytes(const std::vector<std::uint8_t>& image, std::uint32_t origin,
                       ImageFormat format);

}  // namespace tavox::cli
