// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The functions of tavoxline.h itself; each part's functions live beside that part.
#include <cstdlib>

#include "api/line_version.h"
#include "tavoxline.h"

extern "C" {

const char* tavoxline_version(void) {
    return tavox::line::Version();
}

void tavoxline_free(void* text) {
    std::free(text);
}

}  // extern "C"
