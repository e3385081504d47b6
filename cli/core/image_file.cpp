// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "image_file.h"

#include <fmt/format.h>
#include <srecord/output/file/binary.h>
#include <srecord/output/file/intel.h>
#include <srecord/record.h>

#include <algorithm>
#include <fstream>

#include "usage_error.h"

namespace tavox::cli {

ImageFormat ParseImageFormat(std::string_view text) {
    if (text == "ihex")
        return ImageFormat::ihex;
    if (text == "bin")
        return ImageFormat::bin;
    throw UsageError(fmt::format("invalid --format '{}': use ihex or bin", text));
}

bool WriteImage(const std::filesystem::path& path, const std::vector<std::uint8_t>& image,
                std::uint32_t origin, ImageFormat format) {
    // Checked first: libsrecord ends the program when it cannot create its output.
    if (!std::ofstream(path))
        return false;
    srecord::output::pointer output;
    switch (format) {
        case ImageFormat::ihex:
            output = srecord::output_file_intel::create(path.string());
            break;
        case ImageFormat::bin:
            output = srecord::output_file_binary::create(path.string());
            break;
    }
    constexpr std::size_t kLine = 16;
    for (std::size_t at = 0; at < image.size(); at += kLine) {
        const std::size_t n = std::min(kLine, image.size() - at);
        output->write(srecord::record(srecord::record::type_data,
                                      static_cast<srecord::record::address_t>(origin + at),
                                      image.data() + at, n));
    }
    // Closing the output writes the end record.
    return true;
}

}  // namespace tavox::cli
