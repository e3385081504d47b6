// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "hex_image.h"

#include <srecord/input/file/intel.h>
#include <srecord/memory.h>
#include <srecord/quit/exception.h>

#include <fstream>

#include "images/intel_hex.h"

namespace tavox::sim {

// Turns an Intel HEX file into a flat image with libsrecord, and an image back into a file.
// Reading goes through a sparse memory first, so the size is checked against maxSize before the
// image is allocated, and each failure puts its own reason in error.
std::optional<Bytes> ReadIntelHex(const std::filesystem::path& path, std::size_t maxSize,
                                  std::string& error) {
    if (!std::ifstream(path)) {
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    srecord::memory memory;
    try {
        // A malformed file ends in an exception instead of ending the program.
        srecord::quit_exception quitter;
        srecord::input::pointer input = srecord::input_file_intel::create(path.string());
        // Has to be set before the reader parses anything, or the catch below would not see the
        // failure.
        input->set_quit(quitter);
        memory.reader(input, srecord::defcon_warning, srecord::defcon_fatal_error);
    } catch (const srecord::quit_exception::vomit&) {
        error = path.string() + " is not a valid Intel HEX file";
        return std::nullopt;
    }
    if (memory.get_upper_bound() == 0) {
        error = path.string() + " holds no data";
        return std::nullopt;
    }
    // The upper bound is one past the highest address: a file whose last byte is at 0x01FF gives
    // 512. Bytes below the first record count too.
    const unsigned long size = memory.get_upper_bound();
    if (size > maxSize) {
        error = path.string() + " reaches beyond " + std::to_string(maxSize) + " bytes";
        return std::nullopt;
    }
    Bytes image(size, 0xFF);
    for (unsigned long address = 0; address < size; ++address) {
        if (memory.set_p(address))
            image[address] = static_cast<std::uint8_t>(memory.get(address));
    }
    return image;
}

bool WriteIntelHex(const std::filesystem::path& path, const Bytes& image, std::uint32_t origin) {
    std::ofstream out(path, std::ios::binary);
    out << images::IntelHex(image, origin);
    // Flushing first pushes out buffered bytes, so a failed write shows in the result as well as a
    // failed open.
    return static_cast<bool>(out.flush());
}

}  // namespace tavox::sim
