// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "api/line_version.h"

namespace tavox::line {

const char* Version() {
    return TAVOX_VERSION;
}

}  // namespace tavox::line
