// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The one way tavox writes a field of a CSV line (the log, the report, the series list).
#pragma once

#include <string>
#include <string_view>

namespace tavox::cli {

// The field as it is, or, when it holds a comma, a quote or a line end, in quotes with each of
// its quotes doubled (RFC 4180).
std::string CsvField(std::string_view field);

}  // namespace tavox::cli
