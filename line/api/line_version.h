// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The version of the line layer, as the project's build gives it.
#pragma once

namespace tavox::line {

const char* Version();

}  // namespace tavox::line
