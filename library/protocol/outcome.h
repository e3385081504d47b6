// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// How an operation hands back its outcome: a result code and the text that goes with it.
#pragma once

#include <cstdint>
#include <string>

namespace tavox::protocol {

inline void Report(std::int32_t& result, std::string& text, std::int32_t code,
                   const char* message) {
    result = code;
    text = message;
}

}  // namespace tavox::protocol
