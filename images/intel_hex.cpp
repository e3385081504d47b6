// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "intel_hex.h"

#include <fcntl.h>
#include <srecord/output/file/intel.h>
#include <srecord/record.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace tavox::images {

// libsrecord writes only to named files and ends the process when a write fails, so it writes
// into a pipe that cannot fill a disk; the caller then saves the text with errors of its own.
std::string IntelHex(const std::vector<std::uint8_t>& image, std::uint32_t origin) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make the image: ") + std::strerror(errno));
    std::string text;
    std::jthread reader([&text, in = pipe[0]] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    });
    try {
        const srecord::output::pointer output =
            srecord::output_file_intel::create("/proc/self/fd/" + std::to_string(pipe[1]));
        constexpr std::size_t kLine = 16;
        for (std::size_t at = 0; at < image.size(); at += kLine) {
            const std::size_t n = std::min(kLine, image.size() - at);
            output->write(srecord::record(srecord::record::type_data,
                                          static_cast<srecord::record::address_t>(origin + at),
                                          image.data() + at, n));
        }
        // Releasing the output writes the end record and closes its end of the pipe.
    } catch (...) {
        ::close(pipe[1]);
        throw;
    }
    ::close(pipe[1]);
    reader.join();
    ::close(pipe[0]);
    return text;
}

}  // namespace tavox::images
