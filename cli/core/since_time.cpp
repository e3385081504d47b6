// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "since_time.h"

#include "store/report_time.h"
#include "usage_error.h"

namespace tavox::cli {

std::string ParseReportTime(std::string_view option, std::string_view text,
                            std::chrono::system_clock::time_point now) {
    // The line layer's reading, which the C interface and the Python module share.
    try {
        return line::ParseReportTime(option, text, now);
    } catch (const line::InvalidReportTime& e) {
        throw UsageError(e.what());
    }
}

std::string ParseSince(std::string_view text, std::chrono::system_clock::time_point now) {
    return ParseReportTime("--since", text, now);
}

}  // namespace tavox::cli
