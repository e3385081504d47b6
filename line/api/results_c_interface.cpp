// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The functions of tavoxline_results.h over the table of result codes.
#include "results/result_table.h"
#include "tavoxline.h"

extern "C" {

int32_t tavoxline_result_count(void) {
    return static_cast<int32_t>(tavox::line::kResultTable.size());
}

const char* tavoxline_result_name(int32_t code) {
    const auto entry = tavox::line::FindResult(code);
    return entry ? entry->name : "?";
}

const char* tavoxline_result_text(int32_t code) {
    const auto entry = tavox::line::FindResult(code);
    return entry ? entry->meaning : "";
}

}  // extern "C"
