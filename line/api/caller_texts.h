// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The texts the C interface hands to its callers, written one way by every part: an `error`
// buffer of TAVOXLINE_TEXT_MAX bytes, and a text the caller releases with tavoxline_free.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "tavoxline.h"

namespace tavox::line {

// Writes `text` into the caller's `error` buffer (null: nothing), cut to fit and terminated.
inline void WriteCallerText(char* error, std::string_view text) {
    if (error == nullptr)
        return;
    const std::size_t size =
        std::min(text.size(), static_cast<std::size_t>(TAVOXLINE_TEXT_MAX - 1));
    std::memcpy(error, text.data(), size);
    error[size] = '\0';
}

// A copy of `text` for the caller, released with tavoxline_free; std::bad_alloc without memory.
inline char* CopyForCaller(const std::string& text) {
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr)
        throw std::bad_alloc();
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace tavox::line
