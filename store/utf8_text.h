// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Device texts are 8-bit and may hold anything; PostgreSQL's text columns, JSON and a terminal
// take only UTF-8. One rule says which bytes are UTF-8, for the store and every host.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavox::store {

// The length of the longest start of `bytes` that is well-formed UTF-8: a cut sequence, an
// overlong form, a surrogate or anything above U+10FFFF ends it. bytes.size() when all of it is.
std::size_t ValidUtf8Prefix(std::string_view bytes);

// Valid UTF-8 stays as it is; every other byte is read as Latin-1, and NUL becomes '?'.
std::string Utf8Text(std::string_view bytes);

}  // namespace tavox::store
