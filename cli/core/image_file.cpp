// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "image_file.h"

#include <fmt/format.h>

#include "images/intel_hex.h"
#include "usage_error.h"

namespace tavox::cli {

// Turns the --format word into a format, and memory read from a chip into the bytes of a file. The
// word must match exactly: "IHEX" is refused with a usage error.
ImageFormat ParseImageFormat(std::string_view text) {
    if (text == "ihex")
        return ImageFormat::ihex;
    if (text == "bin")
        return ImageFormat::bin;
    throw UsageError(fmt::format("invalid --format '{}': use ihex or bin", text));
}

std::string ImageBytes(const std::vector<std::uint8_t>& image, std::uint32_t origin,
                       ImageFormat format) {
    // Raw binary has no place for addresses, so `origin` is dropped here.
    if (format == ImageFormat::bin)
        return {image.begin(), image.end()};
    return images::IntelHex(image, origin);
}

}  // namespace tavox::cli
