// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// Device texts are 8-bit and may hold anything; PostgreSQL's text columns take only UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tavox::store {

// Valid UTF-8 stays as it is; every other byte is read as Latin-1, and NUL becomes '?'.
std::string Utf8Text(std::string_view bytes);

}  // namespace tavox::store
