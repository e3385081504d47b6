// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The token a browser must show to read the dashboard from another host: kept in a file that
// only its owner and group may read, compared in constant time.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavox::dashboard {

// The file's first line. A file that others may read, that cannot be read, or whose token is
// shorter than 16 characters or holds anything but printable ASCII is an error that says why.
std::string ReadAccessToken(const std::filesystem::path& file);

// Whether `offered` is `token`, in a time that depends on the lengths only.
bool SameToken(std::string_view offered, std::string_view token);

}  // namespace tavox::dashboard
