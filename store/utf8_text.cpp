// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

#include "utf8_text.h"

#include <utf8/cpp17.h>

namespace tavox::store {

// Turns arbitrary bytes into UTF-8 by copying each valid run, widening the one byte that ends it
// and resuming behind that byte.
std::size_t ValidUtf8Prefix(std::string_view bytes) {
    const std::size_t invalid = utf8::find_invalid(bytes);
    return invalid == std::string_view::npos ? bytes.size() : invalid;
}

std::string Utf8Text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t valid = ValidUtf8Prefix(bytes);
        // NUL is itself valid UTF-8, so it turns up inside these runs.
        for (const char c : bytes.substr(0, valid))
            out += c == '\0' ? '?' : c;
        if (valid == bytes.size())
            break;
        // Unsigned, so the shift brings in no sign bits: 0xE9 becomes 0xC3 0xA9.
        const auto latin1 = static_cast<unsigned char>(bytes[valid]);
        out += static_cast<char>(0xC0 | (latin1 >> 6));
        out += static_cast<char>(0x80 | (latin1 & 0x3F));
        bytes.remove_prefix(valid + 1);
    }
    return out;
}

}  // namespace tavox::store
