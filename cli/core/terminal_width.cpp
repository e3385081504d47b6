// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "terminal_width.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace tavox::cli {

std::string FitToColumns(std::string line, int columns) {
    if (columns <= 0)
        return line;
    // Characters start at every byte that is not a UTF-8 continuation byte. One column is kept
    // free: some terminals wrap as soon as the last one is written.
    int characters = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
            continue;
        if (++characters == columns) {
            line.resize(at);
            break;
        }
    }
    return line;
}

int StderrColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

}  // namespace tavox::cli
